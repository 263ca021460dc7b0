/*
 * Wires a small polyphonic patch on a TestDesign, plays notes into it and collects the left output
 * as samples. The constructor sets the voice count, connects the modules and compiles once, after
 * which a test alternates Note and Run. Note changes the voice state between blocks, and Run
 * renders blocks and ages the voices after each one.
 */
#pragma once

// A playable design built by hand, as a user wires it in the designer.

#include <utility>
#include <vector>

#include "spmodules/envelope_modules.h"
#include "spmodules/fader_module.h"
#include "spmodules/math_modules.h"
#include "spmodules/midi_sources.h"
#include "spmodules/oscillator_modules.h"
#include "spmodules/voice_modules.h"
#include "test_design.h"

namespace spm_test {

// Note pitch -> sine -> ADSR gated by the note (the gate carries the velocity) -> voice
// combiner -> output.
// With a fader, the sustain comes from a fader as the host card's parameter.
struct SynthDesign {
    // 44 samples at 44100 Hz last about 0.998 ms, which lets Run treat one block as one
    // millisecond: Run(100) returns 4400 samples.
    static constexpr int32_t kBlock = 44;

    explicit SynthDesign(bool FaderSustain = false, int16_t VoiceCount = 1)
    {
        d.VoiceCount = VoiceCount;
        d.Voices().SetPolyphony(VoiceCount);
        osc.ConnectInput(0, 0, &pitch);
        env.ConnectInput(0, 0, &gate);
        for (auto [input, text] : {std::pair{1, "5"}, {2, "20"}, {3, "0.5"}, {4, "10"}}) {
            // The fader takes the place of the constant 0.5 on input 3, while the other inputs
            // keep their constants.
            if (input == 3 && FaderSustain) {
                fader = &d.Add<TSPFader>();
                env.ConnectInput(3, 0, fader);
                continue;
            }
            auto& c = d.Add<TSPConstant>();
            c.ValueText = text;
            c.PropertiesChanged();
            env.ConnectInput(int16_t(input), 0, &c);
        }
        mul.ConnectInput(0, 0, &osc);
        mul.ConnectInput(1, 0, &env);
        comb.ConnectInput(0, 0, &mul);
        out.ConnectInput(0, 0, &comb);
        d.Compile();
    }
    void Note(bool On, int16_t Key = 69, int16_t Velocity = 127)
    {
        TCardMidiEvent e;
        e.Kind = On ? 0x90 : 0x80;
        e.Number = Key;
        e.Value = On ? Velocity : 0;
        if (On)
            d.Voices().NoteOn(e);
        else
            d.Voices().NoteOff(e);
        // Updated only after the voice manager has taken the event, so the new note state is
        // already in place.
        for (TSPBAse* m : {static_cast<TSPBAse*>(&pitch), static_cast<TSPBAse*>(&gate)})
            m->NonCriticalUpdate();
    }
    std::vector<float> Run(int Ms)
    {
        std::vector<float> v;
        for (int b = 0; b < Ms; ++b) {
            d.Render();
            int32_t n = kBlock;
            d.Voices().AdvanceAges(n);
            for (int i = 0; i < kBlock; ++i)
                v.push_back(out.StereoBlock()[2 * i]);
        }
        return v;
    }
    // Has to stay the first member: the initialisers below add their modules to it and keep
    // references to objects it owns.
    TestDesign d{44100, kBlock};
    TSPNotePitch& pitch = d.Add<TSPNotePitch>();
    TSPGate& gate = d.Add<TSPGate>();
    TSPSineOscillator& osc = d.Add<TSPSineOscillator>();
    TSPADSREnvelope& env = d.Add<TSPADSREnvelope>();
    TSPMultiply2& mul = d.Add<TSPMultiply2>();
    TSPVoiceCombiner& comb = d.Add<TSPVoiceCombiner>();
    TOutPutChannelSum& out = d.Add<TOutPutChannelSum>();
    TSPFader* fader = nullptr;
};

} // namespace spm_test
