/*
 * Plays a tiny physical model through a whole card, so tests can see both the sound and the calls
 * that reach each voice's model. The rig's constructor readies a card, notes go in as MIDI events,
 * and rendering runs the card block by block. While a voice sounds, a test can fetch it and read
 * its model's counters. The free functions give the expected pitch of a key and the level of a
 * render.
 */
#pragma once

// A card on each physical-model layer with a small model made of the toolkit's blocks: an
// enveloped noise burst ringing a two-pole resonator at the model's frequency. The model also
// counts what it is told. No FX rack; played offline by ProcessBlock as the rack does.

#include <cmath>
#include <string>
#include <vector>

#include "cards/physical/xseries_layer.h"
#include "dsp/stk_envelopes.h"
#include "dsp/stk_filters.h"
#include "dsp/stk_noise.h"

namespace physical_test {

class RingModel : public TDSPSTK_Instrmnt {
public:
    RingModel()
    {
        // Sustain is 0, so the burst dies some 6 ms after KeyOn even while the key is held; what
        // sounds after that is the resonator's own ringing.
        Burst.SetAllTimes(0.001f, 0.005f, 0.0f, 0.01f);
        Noise.SetNoiseType(9);
    }
    void NoteOn(float Hz, float Amplitude) override
    {
        ++NoteOns;
        LastHz = Hz;
        Level = Amplitude;
        Ring.SetResonance(Hz, 0.995f, true);
        Burst.KeyOn();
    }
    void NoteOff(float Amplitude) override
    {
        ++NoteOffs;
        LastOff = Amplitude;
        Burst.KeyOff();
    }
    void SetFrequency(float Hz) override
    {
        ++FrequencySets;
        LastHz = Hz;
        // Retunes without KeyOn, so a pitch change bends the ringing note and starts no new burst.
        Ring.SetResonance(Hz, 0.995f, true);
    }
    void Process() override
    {
        ++Samples;
        Noise.Generate();
        Burst.Process();
        // Noise and envelope must step first, as this reads their values for the current sample.
        Ring.InputValue = Noise.OutputValue * Burst.OutputValue * Level;
        Ring.Process();
        OutputValue = Ring.OutputValue;
    }
    void SetInfo(TDSPRateInfo& Record) override
    {
        TDSPSTK_Instrmnt::SetInfo(Record);
        Burst.SetInfo(Record);
        Ring.SetInfo(Record);
        // Set again after the new record arrives, because a time spans a different number of
        // samples at each rate: 0.001 s is 44.1 at 44100 Hz and 48 at 48000 Hz.
        Burst.SetAllTimes(0.001f, 0.005f, 0.0f, 0.01f);
    }

    TDSPSTK_ADSR Burst;
    TDSPSTK_Noise Noise;
    TDSPSTK_BiQuad Ring;
    // LastOff starts at -1 to tell "no note-off yet" from one with amplitude 0.
    float Level = 0.0f, LastHz = 0.0f, LastOff = -1.0f;
    int32_t NoteOns = 0, NoteOffs = 0, FrequencySets = 0;
    int64_t Samples = 0;
};

template <physical::Variant V, class Base = TDSPPLuginX> class TestCard : public TInstrXSeriesLayer<V, Base> {
public:
    TestCard()
    {
        this->EffectName = "Physical Test";
        this->SetUniqueId('x', 'T', 's', V == physical::Variant::Static ? 'S' : 'D');
        this->OldMaxVoices = 12;
    }
    std::unique_ptr<TDSPSTK_Instrmnt> CreateModel(int32_t) override { return std::make_unique<RingModel>(); }
};

template <physical::Variant V, class Base = TDSPPLuginX> struct Rig {
    using Card = TestCard<V, Base>;
    explicit Rig(int32_t Voices = 4)
    {
        C.Initialize();
        C.RequestPolyphony(Voices, false);
        C.SetParameter(C.Roles.ParamOf(zrp::kRoleVoices), float(Voices));
        C.SetParameter(C.Roles.ParamOf(zrp::kRoleEnv1 + zrp::kEnvAttack), -13160);
        C.SetParameter(C.Roles.ParamOf(zrp::kRoleEnv1 + zrp::kEnvSustain), 127);
        C.SetParameter(C.Roles.ParamOf(zrp::kRoleEnv1 + zrp::kEnvRelease), -13160);
        C.ProcessBlock();
    }
    void Note(int32_t Kind, int16_t Key)
    {
        TCardMidiEvent e;
        e.Kind = Kind;
        e.Number = Key;
        e.Value = 127;
        // Any Kind but 144, the MIDI note-on status, goes out as a note-off.
        if (Kind == 144)
            C.NoteOn(e);
        else
            C.NoteOff(e);
    }
    typename Card::VoiceT* Sounding()
    {
        // The lowest-numbered voice that is not free wins; the cast skips null entries.
        for (int32_t i = 0; i < C.HighestUsedVoice; ++i)
            if (auto* v = dynamic_cast<typename Card::VoiceT*>(C.Voice(i)); v && v->State != ::kVoiceFree) return v;
        return nullptr;
    }
    RingModel& Model(typename Card::VoiceT& Voice, int32_t N)
    {
        // The unchecked cast holds because CreateModel makes only RingModel.
        return static_cast<RingModel&>(*Voice.Models[size_t(N)]);
    }
    // Left channel of Blocks blocks.
    std::vector<float> Render(int32_t Blocks)
    {
        std::vector<float> out;
        for (int32_t b = 0; b < Blocks; ++b) {
            C.ProcessBlock();
            const float* o = C.OutputBlock(0);
            for (int32_t i = 0; i < C.Frames(); ++i)
                out.push_back(o[2 * i]);
        }
        return out;
    }
    Card C;
};

// Equal temperament: key 69 gives 440 Hz, key 81 gives 880.
inline double KeyHz(double Key) { return 440.0 * std::exp2((Key - 69.0) / 12.0); }

inline double Rms(const std::vector<float>& X)
{
    double s = 0.0;
    for (float v : X)
        s += double(v) * v;
    // Empty input gives 0 instead of dividing 0 by 0.
    return X.empty() ? 0.0 : std::sqrt(s / double(X.size()));
}

} // namespace physical_test
