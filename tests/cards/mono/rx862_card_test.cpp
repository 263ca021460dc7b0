/*
 * Plays the TRX862 card offline to check how its two oscillators are mixed, and how its wave
 * banks, stored programs and randomizer treat its parameters. The mix tests compare renders of
 * freshly built rigs that play the same key, so that samples line up and can be subtracted or
 * divided one by one. The mix runs from 0 for oscillator 1 to 1000 for oscillator 2, and LFO,
 * controller and envelope shift it from there. The program tests set or store 0.9 everywhere and
 * look at which parameters return to their defaults.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cards/mono/rx862_card.h"
#include "dsp/param_name_tables.h"
#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "support/card_rig.h"

namespace {

using mono::TRX862;
using mono_test::CardRig;
using mono_test::Energy;

constexpr const char* kRX862 = "SPLAUREL1LIB_XVXCC.DLL";
// The two numbers are of different kinds: 43 is a parameter index, while 38 is a value written to
// that parameter.
constexpr int32_t kFilterType = 43, kDummyFilter = 38;
// These are parameter indexes. They hold for this card only; RX451 uses 61 to 63 for other
// settings.
constexpr int32_t kOscMix = 61, kEnvToMix = 62, kLFOToMix = 63, kOsc1Wave = 66, kOsc1Amp = 67, kOsc2Wave = 70,
                  kOsc2Amp = 71;

TEST(RX862, MixEndsPlayOneOscillatorAndTheMiddleAverages)
{
    // Each oscillator alone at full amplitude; the middle of the mix is their average. The
    // voice filter passes everything, so that its rounding does not hide a mix a little off.
    auto play = [](float Mix, float Wave1, float Wave2) {
        // Each call builds its own card, so every run starts from the same state and two results
        // can be compared sample by sample.
        CardRig<TRX862> rig(kRX862, 1);
        rig.Card->SetParameter(kFilterType, float(kDummyFilter));
        rig.Card->SetParameter(kOscMix, Mix);
        rig.Card->SetParameter(kOsc1Wave, Wave1);
        rig.Card->SetParameter(kOsc2Wave, Wave2);
        rig.On(57);
        std::vector<float> mixed;
        for (int b = 0; b < 30; ++b) {
            rig.Render(1);
            auto& v = rig.Sounding<TDSPMonoSynthVoice2Osc>();
            // Osc1.OutputBlock carries the mixed signal, with oscillator 2's share in it, and not
            // oscillator 1 alone. It is copied after each block because the next one overwrites
            // it.
            mixed.insert(mixed.end(), v.Osc1.OutputBlock, v.Osc1.OutputBlock + rig.Card->Frames());
        }
        return mixed;
    };
    const auto only1 = play(0, 49, 73), only2 = play(1000, 49, 73), half = play(500, 49, 73);
    // The same mix ends again, now with another wave on the oscillator that should be silent. Any
    // difference from the first pair means that it leaks into the mix.
    const auto other2 = play(0, 49, 6), other1 = play(1000, 6, 73);
    for (size_t i = 0; i < only1.size(); ++i) {
        ASSERT_NEAR(only1[i], other2[i], 1e-6f) << "oscillator 2 reached the mix at 0, sample " << i;
        ASSERT_NEAR(only2[i], other1[i], 1e-6f) << "oscillator 1 reached the mix at 1000, sample " << i;
    }
    EXPECT_GT(Energy(only1), 1.0);
    EXPECT_GT(Energy(only2), 1.0);
    // Two equal waves would make the average check below pass at every mix position.
    EXPECT_NE(only1, only2);
    for (size_t i = 0; i < half.size(); ++i)
        ASSERT_NEAR(half[i], 0.5f * (only1[i] + only2[i]), 1e-6f) << i;
}

TEST(RX862, LFOMovesTheMixAndHoldsAtTheEnds)
{
    // Oscillator 1 silent: the card plays c times what a card with the mix at oscillator 2
    // plays; the voice chain after the mix is linear.
    const struct {
        const char* Case;
        float LFOToMix;
        float C70;
    } cases[] = {{"LFO depth 1000", 1000, 0}, {"controller 70", 0, 1}};
    for (const auto& c : cases) {
        CardRig<TRX862> rig(kRX862, 1), full(kRX862, 1);
        for (auto* r : {&rig, &full})
            r->Card->SetParameter(kOsc1Amp, 0.0f);
        full.Card->SetParameter(kOscMix, 1000.0f);
        rig.Card->SetParameter(kLFOToMix, c.LFOToMix);
        rig.Card->ControllerState.Raw[70] = c.C70;
        rig.On(57);
        full.On(57);
        int atZero = 0, atOne = 0, between = 0;
        for (int b = 0; b < 3000; ++b) {
            const auto m = rig.Render(1), s2 = full.Render(1);
            const float mix = std::clamp(rig.Card->Render.ModLFOValue + 0.5f, 0.0f, 1.0f);
            // The block's mix position, read where the full card is loudest.
            size_t at = 0;
            // Dividing near a zero crossing would blow up rounding errors, so the loudest sample
            // of the reference block is used. Blocks whose peak stays under 0.05 are skipped, as
            // are the first 50.
            for (size_t i = 1; i < s2.size(); ++i)
                if (std::fabs(s2[i]) > std::fabs(s2[at])) at = i;
            if (b < 50 || std::fabs(s2[at]) < 0.05f) continue;
            const float seen = m[at] / s2[at];
            ASSERT_NEAR(seen, mix, 0.1f) << c.Case << " block " << b;
            ASSERT_GE(seen, -0.02f) << c.Case << " block " << b;
            ASSERT_LE(seen, 1.02f) << c.Case << " block " << b;
            // The checks above would also accept a mix that hardly moves. These counters make sure
            // that the run reached both ends and passed through the range between.
            atZero += std::fabs(seen) < 0.02f;
            atOne += seen > 0.98f;
            between += seen > 0.1f && seen < 0.9f;
        }
        EXPECT_GT(atZero, 20) << c.Case;
        EXPECT_GT(atOne, 20) << c.Case;
        EXPECT_GT(between, 20) << c.Case;
    }
}

// With the same wave on both and oscillator 2 at -1000, the middle gives 0.5x - 0.5x = 0. The
// render starts with the note, so the cancelling must hold from the first block. OutputSounding
// stays true because it follows the playing voice and not the signal level.
TEST(RX862, OppositeLevelsCancelInTheMiddleOfANewNote)
{
    CardRig<TRX862> rig(kRX862, 1);
    rig.Card->SetParameter(kOsc2Wave, 49.0f);
    rig.Card->SetParameter(kOsc2Amp, -1000.0f);
    rig.On(57);
    EXPECT_LT(Energy(rig.Render(20)), 1e-8);
    EXPECT_TRUE(rig.Card->OutputSounding);
    // Off the middle the two no longer cancel.
    rig.Card->SetParameter(kOscMix, 300.0f);
    EXPECT_GT(Energy(rig.Render(20)), 0.01);
}

TEST(RX862, EnvelopeMovesTheMix)
{
    // Oscillator 2 silent, the mix at 0: the modulation envelope at full depth takes the mix
    // to oscillator 2 while it is up, so the note is quieter than without it.
    double e[2] = {};
    for (int depth = 0; depth < 2; ++depth) {
        CardRig<TRX862> rig(kRX862, 1);
        rig.Card->SetParameter(kOscMix, 0.0f);
        rig.Card->SetParameter(kOsc2Amp, 0.0f);
        rig.Card->SetParameter(kEnvToMix, depth ? 1000.0f : 0.0f);
        rig.On(57);
        e[depth] = Energy(rig.Render(200));
    }
    // A silent reference would make the comparison meaningless, so its energy is checked first.
    EXPECT_GT(e[0], 0.1);
    EXPECT_LT(e[1], 0.8 * e[0]);
}

// Parameter 73 is the bank of oscillator 2 alone: its names come from list 2 while those of
// oscillator 1 stay with list 0. The bank parameter 72 is itself no wave selector, so asking it
// for a wave name gives "Undefined!".
TEST(RX862, BanksNameTheirOwnSelectorAndRefreshAtTheNextBlock)
{
    CardRig<TRX862> rig(kRX862, 2);
    TRX862& card = *rig.Card;
    card.SetParameter(73, 2.0f);
    EXPECT_TRUE(card.WaveControlsPending);
    EXPECT_EQ(card.GetWaveParameterDisplay(kOsc1Wave, 4), std::string(WaveListItemName(0, 4)).substr(0, 20));
    EXPECT_EQ(card.GetWaveParameterDisplay(kOsc2Wave, 4), std::string(WaveListItemName(2, 4)).substr(0, 20));
    EXPECT_EQ(card.GetWaveParameterDisplay(72, 4), "Undefined!");
    rig.Render(1);
    EXPECT_FALSE(card.WaveControlsPending);
    EXPECT_EQ(card.GetWaveParameterDisplay(kOsc1Wave, 49), "HarmSaw1");
    EXPECT_EQ(card.GetWaveParameterDisplay(kOsc2Wave, 73).substr(0, 10),
              std::string(WaveListItemName(2, 73)).substr(0, 10));
}

// Each row names both the parameters that must fall back and some that must survive, so an upgrade
// that resets too much fails as well. Version 26, for example, resets only 78.
TEST(RX862, OlderProgramsRandomizeEntriesAndControllers)
{
    const struct {
        int32_t Version;
        std::vector<int32_t> Reset, Kept;
    } cases[] = {
        {11, {72, 73, 74, 75, 76, 77, 78, 79, 80, 81}, {61, 66, 71}},
        {18, {74, 78, 81}, {72, 73}},
        {26, {78}, {72, 73, 74, 77, 79, 80, 81}},
        {28, {}, {72, 73, 74, 78, 81}},
    };
    for (const auto& c : cases)
        mono_test::ExpectUpgrade(kRX862, c.Version, c.Reset, c.Kept);
    CardRig<TRX862> rig(kRX862);
    EXPECT_EQ(rig.Card->RandomizeMenuFlags, 15u);
    EXPECT_EQ(rig.Card->HelpContext, 4118);
    EXPECT_EQ(rig.Card->Description, "Easy synth with 2 dual mix-mode oscillators");
    rig.Card->ResetControllerMapToDefaults();
    std::vector<int32_t> mapped;
    for (int32_t n = 0; n < 64; ++n)
        if (TParamCtrl* m = rig.Card->CtrlMap->GetMapping(cards::kKindNRPN, n, 0)) mapped.push_back(m->Target);
    // Must stop the test when fewer than three targets are mapped, because end() - 3 would then
    // point before the start of the vector.
    ASSERT_GE(mapped.size(), 3u);
    EXPECT_EQ(std::vector<int32_t>(mapped.end() - 3, mapped.end()), (std::vector<int32_t>{61, 62, 63}));
}

TEST(RX862, OlderProgramChunksLoadWithLaterSettingsAtTheirDefaults)
{
    // A program chunk as an older version stored it: every value at 0.9 of its range.
    auto chunk = [](int16_t Version) {
        // The order is the stored layout: tag, 16-bit version, name, value count, then one
        // normalized float per parameter.
        TMemoryStream s;
        WriteTag(s, "PgCn");
        WriteInt16(s, Version);
        WriteLongStr(s, "Old");
        WriteInt32(s, mono::kRX862ParamCount);
        for (int32_t i = 0; i < mono::kRX862ParamCount; ++i)
            WriteFloat(s, 0.9f);
        s.SetPosition(0);
        return s;
    };
    const struct {
        int16_t Version;
        std::vector<int32_t> Reset, Kept;
    } cases[] = {
        {11, {72, 73, 74, 75, 76, 77, 78, 79, 80, 81}, {61, 70, 71}},
        {26, {78}, {72, 73, 74, 77, 79, 80, 81}},
        {28, {}, {72, 73, 74, 78, 81}},
    };
    CardRig<TRX862> fresh(kRX862);
    for (const auto& c : cases) {
        CardRig<TRX862> rig(kRX862);
        TMemoryStream s = chunk(c.Version);
        // Loading into the current program matters, since GetParameterNormalized reads the values
        // in use.
        ASSERT_GT(rig.Card->ReadProgramChunk(rig.Card->CurrentProgram, s), 0) << c.Version;
        for (int32_t i : c.Reset)
            EXPECT_NEAR(rig.Card->GetParameterNormalized(i), fresh.Card->GetParameterNormalized(i), 1e-6f)
                << c.Version << " " << i;
        for (int32_t i : c.Kept)
            EXPECT_NEAR(rig.Card->GetParameterNormalized(i), 0.9f, 1e-6f) << c.Version << " " << i;
    }
    EXPECT_EQ(fresh.Card->GetParameterInt(78), 328);
}

// The fixed seed makes the run repeatable. Mix settings and parameters 74 to 81 must keep their
// exact values.
TEST(RX862, RandomizeTouchesOscillatorsAndEnvelopesOnly)
{
    CardRig<TRX862> rig(kRX862);
    TRX862& card = *rig.Card;
    card.SetRandomSeed(5);
    TRandomizeSettings s;
    s.Envelope1Kind = 1;
    s.Envelope2Kind = 1;
    std::vector<float> before;
    for (int32_t i = 0; i < card.ParameterCount; ++i)
        before.push_back(card.GetParameter(i));
    card.Randomize(s);
    for (int32_t i : {61, 62, 63, 74, 75, 76, 77, 78, 79, 80, 81})
        EXPECT_EQ(card.GetParameter(i), before[size_t(i)]) << i;
    int changed = 0;
    for (int32_t i : {21, 23, 24, 25, 54, 56, 57, 58})
        changed += card.GetParameter(i) != before[size_t(i)];
    // A random value can happen to equal the old one, so a single change among the eight is
    // enough.
    EXPECT_GT(changed, 0);
}

} // namespace
