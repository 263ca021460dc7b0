// The family's Randomize through the framework's helpers, drawing from the card's generator.
#include <gtest/gtest.h>

#include <vector>

#include "support/card_rig.h"

namespace {

struct Range {
    int32_t Index;
    float Lo, Hi; // normalized
};

std::vector<float> Values(TMonoSynthBase& Card)
{
    std::vector<float> v;
    for (int32_t i = 0; i < Card.ParameterCount; ++i)
        v.push_back(Card.GetParameterNormalized(i));
    return v;
}

// Envelopes by their styles (short attack and high sustain for style 0; style 3 long decays
// and low sustains), oscillators of the record's family, nothing else.
TEST(MonoRandomize, EnvelopesAndOscillatorsByTheRecord)
{
    struct Case {
        const char* Library;
        std::vector<Range> Ranges;
        std::vector<int32_t> Kept;
        int32_t Wave, Bank, Amp;
    };
    const Case cases[] = {
        {"SPRX451_VER1XYZ.DLL",
         {{21, 0.001f, 0.055f}, {23, 0.3f, 0.55f}, {24, 0.8f, 1.0f}, {25, 0.25f, 0.55f}},
         {54, 68, 60, 64, 67},
         57,
         59,
         58},
        {"SPLAUREL1LIB_XVXCC.DLL",
         {{21, 0.001f, 0.055f}, {24, 0.8f, 1.0f}, {54, 0.001f, 0.15f}, {56, 0.2f, 0.75f}, {57, 0.1f, 0.3f}},
         {61, 62, 63, 74, 81},
         70,
         73,
         71},
        {"SPVELMORA_VER1XYZ.DLL",
         {{21, 0.001f, 0.055f}, {56, 0.2f, 0.75f}, {57, 0.1f, 0.3f}, {58, 0.25f, 0.55f}},
         {111, 118},
         99,
         110,
         100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Library);
        mono_test::PlayRig<TMonoSynthBase> rig(c.Library, 44100);
        ASSERT_TRUE(rig.Card);
        TMonoSynthBase& card = *rig.Card;
        EXPECT_EQ(card.RandomizeMenuFlags, 15u);
        const std::vector<float> before = Values(card);
        TRandomizeSettings s;
        s.Command = 0;
        s.Envelope1Kind = 0;
        s.Envelope2Kind = 3;
        s.OscCategory = 5; // waves 41..60 of list 1
        card.SetRandomSeed(7);
        card.Randomize(s);
        for (const Range& r : c.Ranges) {
            EXPECT_GE(card.GetParameterNormalized(r.Index), r.Lo) << r.Index;
            EXPECT_LE(card.GetParameterNormalized(r.Index), r.Hi) << r.Index;
        }
        for (int32_t i : c.Kept)
            EXPECT_EQ(card.GetParameterNormalized(i), before[size_t(i)]) << i;
        EXPECT_EQ(card.GetParameterInt(c.Bank), 1);
        EXPECT_GE(card.GetParameterInt(c.Wave), 41);
        EXPECT_LE(card.GetParameterInt(c.Wave), 60);
        EXPECT_GE(card.GetParameter(c.Amp), 750.0f);
        EXPECT_LE(card.GetParameter(c.Amp), 1020.0f);

        // The same seed draws the same values; a record without a family leaves the oscillators.
        const std::vector<float> first = Values(card);
        card.SetRandomSeed(7);
        card.Randomize(s);
        EXPECT_EQ(Values(card), first);
        s.OscCategory = -1;
        s.Envelope1Kind = s.Envelope2Kind = -1;
        card.SetRandomSeed(8);
        card.Randomize(s);
        EXPECT_EQ(Values(card), first);
    }
}

// RX451 takes the alternative waves of a family: category 1 then gives waves 81..90 of list 1
// in a third of the draws, never only 0..9.
TEST(MonoRandomize, RX451TakesTheAlternativeWaves)
{
    mono_test::PlayRig<TMonoSynthBase> rig("SPRX451_VER1XYZ.DLL", 44100);
    ASSERT_TRUE(rig.Card);
    bool alternative = false;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        TRandomizeSettings s;
        s.OscCategory = 1;
        s.Variety = 0.0f; // the card overrides it
        rig.Card->SetRandomSeed(seed);
        rig.Card->Randomize(s);
        const int32_t w = rig.Card->GetParameterInt(57);
        EXPECT_TRUE(w <= 9 || (w >= 81 && w <= 90)) << w;
        alternative |= w >= 81;
    }
    EXPECT_TRUE(alternative);
}

} // namespace
