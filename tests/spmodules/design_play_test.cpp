#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "spmodules/envelope_modules.h"
#include "spmodules/fader_module.h"
#include "spmodules/math_modules.h"
#include "spmodules/oscillator_modules.h"
#include "spmodules/voice_modules.h"
#include "support/test_design.h"

namespace {

using namespace spm_test;

constexpr int32_t kBlock = 44;

// Note pitch -> sine -> ADSR gated by the note, times velocity -> voice combiner -> output.
// With a fader, the sustain comes from a fader as the host card's parameter.
struct SynthDesign {
    explicit SynthDesign(bool FaderSustain = false)
    {
        d.VoiceCount = 1;
        d.Voices().SetPolyphony(1);
        osc.ConnectInput(0, 0, &pitch);
        env.ConnectInput(0, 0, &gate);
        for (auto [input, text] : {std::pair{1, "5"}, {2, "20"}, {3, "0.5"}, {4, "10"}}) {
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
    void Note(bool On)
    {
        TCardMidiEvent e;
        e.Kind = On ? 0x90 : 0x80;
        e.Number = 69;
        e.Value = On ? 127 : 0;
        if (On)
            d.Voices().NoteOn(e);
        else
            d.Voices().NoteOff(e);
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

float Peak(const std::vector<float>& V, size_t From, size_t To)
{
    float p = 0.0f;
    for (size_t i = From; i < To && i < V.size(); ++i)
        p = std::max(p, std::fabs(V[i]));
    return p;
}

TEST(DesignPlay, AHeldNoteRisesSustainsAndReleasesToSilence)
{
    SynthDesign s;
    s.Note(true);
    const auto held = s.Run(200);
    // Zero crossings of the sustained part: 440 Hz.
    int crossings = 0;
    for (size_t i = 100 * kBlock + 1; i < held.size(); ++i)
        crossings += (held[i] >= 0.0f) != (held[i - 1] >= 0.0f);
    EXPECT_NEAR(crossings, 2 * 440 * 0.1, 3);
    EXPECT_LT(Peak(held, 0, kBlock), Peak(held, 4 * kBlock, 8 * kBlock)) << "the attack rises";
    EXPECT_NEAR(Peak(held, 100 * kBlock, 200 * kBlock) / Peak(held, 5 * kBlock, 7 * kBlock), 0.5f, 0.05f)
        << "decays to the sustain level";
    s.Note(false);
    const auto released = s.Run(30);
    EXPECT_EQ(Peak(released, 12 * kBlock, released.size()), 0.0f) << "silent after the release";
}

TEST(DesignPlay, AFaderOnTheSustainSetsTheHeldLevel)
{
    SynthDesign s(true);
    ASSERT_NE(s.fader, nullptr);
    s.fader->SetNormalized(-1, 0.5f);
    s.Note(true);
    const auto half = s.Run(200);
    const float attack = Peak(half, 5 * kBlock, 7 * kBlock);
    EXPECT_NEAR(Peak(half, 100 * kBlock, 200 * kBlock) / attack, 0.5f, 0.05f);
    // The host card moves the parameter: the fader stores it and the envelope follows.
    s.fader->SetNormalized(-1, 0.25f);
    const auto quarter = s.Run(100);
    EXPECT_NEAR(Peak(quarter, 50 * kBlock, 100 * kBlock) / attack, 0.25f, 0.05f);
}

} // namespace
