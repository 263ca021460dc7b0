// The small cards that keep their own voices: Hi-Hat, the four-voice phase-bending FM card and
// the drum card.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cards/mono/tube_probe.h"
#include "foundation/conversions.h"
#include "render_scope.h"
#include "signal_peak.h"
#include "support/card_rig.h"
#include "support/mono_checks.h"
#include "synthengine/fx_rack.h"
#include "themes/button_controls.h"
#include "themes/gui_control.h"

namespace {

using mono_test::Crossings;
using mono_test::Energy;
using mono_test::Left;

constexpr const char* kHiHat = "SPHIHAT1LIB.DLL";
constexpr const char* kOrbek = "SPSUPERFM1LIB.DLL";
constexpr const char* kDrums = "SPPULSEDRUMSYNTH1LIB.DLL";
constexpr const char* kTube = "SPTUBE1LIB.DLL";

// Wraps the shared play rig with two ways to drive a card by hand. Raw and SoundingBlocks call
// Process directly, so they see the card's own samples, while Render goes through the play rig.
// Both advance the same card: blocks used up by one are gone for the other, so the order of calls
// within a test is part of its timing.
struct Rig : mono_test::PlayRig<TDSPPLuginX> {
    explicit Rig(std::string_view Library, int32_t SampleRate = 44100) : PlayRig(Library, SampleRate)
    {
        // The constructor stops here when there is no card, so that a test can still report it
        // with an assertion on Card instead of crashing during construction.
        if (!Card) return;
        Card->SetParameter(0, 127.0f);
        // The first block applies the declared values.
        Render(1);
    }
    // The card's own output of one block, before the framework's volume and pan.
    std::vector<float> Raw(int32_t Blocks = 1)
    {
        // The result is interleaved stereo, 2 x Frames floats per block: at 44.1 kHz a block is 44
        // frames, so Raw(5) returns 440 floats with left at even and right at odd indices. The
        // samples are copied out after each Process call, before the next block is rendered.
        std::vector<float> out;
        for (int32_t b = 0; b < Blocks; ++b) {
            Card->Process();
            const float* o = Card->OutputBlock(0);
            out.insert(out.end(), o, o + 2 * Card->Frames());
        }
        return out;
    }
    // Blocks rendered until the card stops sounding, at most Limit.
    int32_t SoundingBlocks(int32_t Limit = 10000)
    {
        // The block that finds the card silent has already been processed but is not counted, so
        // the card is one block further on than the result says. A result equal to Limit means the
        // card was still sounding when counting stopped, which the sustain test relies on.
        int32_t n = 0;
        while (n < Limit) {
            Card->Process();
            if (!Card->OutputSounding) break;
            ++n;
        }
        return n;
    }
};

// One expected parameter: its declaration, its default value and the place of its control. The
// texts are compared verbatim, so a change of spelling, spacing or a doubled ampersand in a card
// shows up as a failure.
struct Row {
    int32_t Index;
    const char* Name;
    const char* Hint;
    int16_t Kind;
    int32_t Min, Max;
    // This need not be in the unit of Min and Max. The Hi-Hat times default to timecents, 1200 x
    // log2(seconds), while their range reads 0 to 512: -13160 stands for about 0.5 ms and lies far
    // outside that range.
    float Default; // natural units
    uint8_t Random;
    const char* Label; // nullptr: no control
    int32_t Left;
    // Top also decides which control is expected: 6 marks the row of selectors, which must have
    // control kind 25 and flags 34, and other values mean kind 1. Moving a selector to another
    // height therefore changes more than its position check.
    int32_t Top = 36;
};

// Count is the card's full number of parameters, while Rows may list a selection of them: the drum
// card has 345 parameters and twelve rows here. A parameter without a row is covered by the count
// alone.
struct Layout {
    const char* Library;
    const char* Name;
    const char* Id;
    const char* Vendor;
    int32_t Count;
    bool Editor;
    std::vector<Row> Rows;
};

std::vector<Layout> Layouts()
{
    const char* pre = "Bandwidth of the pre-envelope filter";
    const char* preC = "Cutoff Frequency of the pre-envelope filter";
    const char* ms = "Attack Length in milliseconds";
    return {
        {kDrums,
         "DUrezAvida",
         "DrMs",
         "Brenmoor",
         345,
         true,
         {{10, "Start Frq", "Start Frequency in hertz", 45, 40, 4096, 200, 1, "StartF", 273, 42},
          {12, "Frq Decay", "Frequency down speed in milliseconds", 40, 10, 300, 65, 1, "F-Dcy", 379, 42},
          {13, "Start Amp (1)", "Starting Amplitude . Only compatible with 1", 34, 0, 32767, 10000, 1, "StartA", 61,
           42},
          {16, "Volume", "Volume", 27, 0, 32767, 16383, 1, "XVol", 167, 42},
          {17, "Dec Mode", "Decrement Mode", 8, 0, 3, 1, 1, "Dec Mode", 216, 6},
          {18, "Compatible(1/2)", "Compatible with version", 11, 0, 1, 0, 1, "Compat", 96, 6},
          {19, "NNf", "New Note Function", 8, 0, 1, 0, 1, "NNA", 318, 6},
          {21, "Decay up to (2)", "Decay from Attack to x/100 . Only for compatible = 2", 8, 1, 100, 63, 1, "Dcy", 485,
           42},
          {23, "Drum&&Thump Mix", "Mix of Drum and Thump Signals", 34, -100, 100, 0, 1, "Mix", 591, 42},
          {25, "Thump Freq", "Thump Frequency", 45, 10, 6000, 187, 1, "ThumpF", 697, 42},
          {26, "Reserved", "Do not use", 8, 0, 1, 0, 1, nullptr, 0, 0},
          {27, "Gain", "Gain", 75, 0, 1502, 350, 1, "Gain", 8, 42}}},
        {kTube,
         "Tube",
         "TuBe",
         "Brenmoor",
         74,
         false,
         {{10, "Gain", "Master gain", 8, 0, 1000, 36, 0, nullptr, 0},
          {13, "Use first note envelopes", "", 11, 0, 1, 0, 0, nullptr, 0},
          {14, "Voices", "Number of Voices", 8, 1, 12, 3, 0, nullptr, 0},
          {17, "Tube Length", "", 8, 4, 10000, 4096, 0, nullptr, 0},
          {20, "Env Sustain", "ENVELOPE SUSTAIN LEVEL - Scales to between 0 and 1.", 8, 0, 127, 112, 0, nullptr, 0},
          {25, "OscPhase/Randseed", "Phase of oscillator or randseed approximation", 46, 1, 100, 12, 0, nullptr, 0},
          {30, "ModFrq", "", 34, -128, 127, -24, 0, nullptr, 0},
          {36, "Reserved", "Do not use", 54, 0, 1, 0, 0, nullptr, 0},
          {37, "TubeFilter", "", 11, 0, 1, 0, 0, nullptr, 0},
          {39, "Cutoff", "", 53, 10, 16384, 4862, 0, nullptr, 0},
          {42, "FeedbackFilter", "", 11, 0, 1, 0, 0, nullptr, 0},
          {46, "B", "", 34, 1, 1000, 276, 0, nullptr, 0},
          {47, "FbkScale", "", 46, -150, 150, 70, 0, nullptr, 0},
          {51, "Q", "", 34, 1, 1000, 1, 0, nullptr, 0},
          {53, "AllpassOn", "", 11, 0, 1, 1, 0, nullptr, 0},
          {61, "CombDamp", "", 53, 0, 1000, 40, 0, nullptr, 0},
          {68, "Clip", "", 46, 10, 600, 140, 0, nullptr, 0},
          {69, "OutputFilter", "", 11, 0, 1, 0, 0, nullptr, 0},
          {73, "B", "", 34, 1, 1000, 1, 0, nullptr, 0}}},
        {kHiHat,
         "Hi-Hat",
         "HiHt",
         "Brenmoor",
         18,
         true,
         {{10, "Attack", ms, 72, 0, 512, -13160, 0, "Atk", 8},
          {11, "Decay", "Decay Length of the envelope in millisconds", 72, 0, 512, -4484, 0, "Dcy", 54},
          {12, "Amplify", "Amplification factor", 75, 100, 4096, 1000, 0, "Amp", 100},
          {13, "Pan", "Pan", 30, 0, 127, 64, 0, "Pan", 146},
          {14, "Pre-Bandwidth", pre, 59, 1, 1000, 500, 1, "PreB", 238},
          {15, "Pre-Cutoff", preC, 49, 10, 16384, 8192, 1, "PreC", 192},
          {16, "Post-Bandwidth", pre, 59, 1, 1000, 500, 1, "PostB", 330},
          {17, "Post-Cutoff", preC, 49, 10, 16384, 7042, 1, "PostC", 284}}},
        {kOrbek,
         "FMSynth",
         "FMOB",
         "Orbek / Koravy",
         30,
         false,
         {{10, "Osc Attack", ms, 40, 0, 8096, 3, 0, nullptr, 0},
          {12, "Osc Sustain Level", "Sustain Level", 34, 0, 127, 76, 0, nullptr, 0},
          {14, "Osc Release", "Osc Release Length", 40, 0, 8096, 100, 0, nullptr, 0},
          {15, "Osc Wave", "Osc Waveform - The wave of the carrier", 12, 0, 127, 6, 0, nullptr, 0},
          {16, "Modulator Wave", "Modulator Waveform - The wave of the modulator", 12, 0, 127, 6, 0, nullptr, 0},
          {20, "Mod Sustain Length", "Sustain Length of the modulator envelope in milliseconds", 40, 0, 8096, 101, 0,
           nullptr, 0},
          {21, "Mod Release", "Mod Release Length in milliseconds", 40, 0, 8096, 100, 0, nullptr, 0},
          {22, "Mod1 Depth", "Base value for Mod1", 34, 0, 127, 64, 1, nullptr, 0},
          {27, "Mod3 Env Amt", "Amount base value for Mod3 is scaled by Modulator envelope level", 34, -127, 127, 0, 1,
           nullptr, 0},
          {28, "FM Rout", "States the order in which the modulators are applied", 52, 0, 4, 0, 1, nullptr, 0},
          {29, "Finetune", "Finetune in cents . ( A cent is 1 hundredth of a semi-tone )", 26, -100, 100, 0, 1, nullptr,
           0}}},
    };
}

TEST(SmallCards, LayoutsArePinned)
{
    for (const Layout& l : Layouts()) {
        Rig rig(l.Library);
        // The assertion leaves the whole test, so the layouts after a missing card are not looked
        // at. It has to come before the reference below, which dereferences Card.
        ASSERT_TRUE(rig.Card) << l.Library;
        TDSPPLuginX& c = *rig.Card;
        EXPECT_EQ(c.EffectName, l.Name);
        EXPECT_EQ(c.VendorString, l.Vendor);
        // The length is given explicitly, so the comparison takes exactly four characters and does
        // not depend on a terminating zero after them.
        EXPECT_EQ(std::string(c.UniqueIDChars, 4), l.Id);
        EXPECT_EQ(c.ParameterCount, l.Count);
        EXPECT_EQ(c.HasEditor(), l.Editor) << l.Name;
        for (const Row& r : l.Rows) {
            const TParamInfo& info = c.ParamInfo(r.Index);
            const std::string at = std::string(l.Name) + " " + std::to_string(r.Index);
            EXPECT_EQ(info.Name, r.Name) << at;
            EXPECT_EQ(info.Hint, r.Hint) << at;
            EXPECT_EQ(info.Kind, r.Kind) << at;
            EXPECT_EQ(info.IntMin, r.Min) << at;
            EXPECT_EQ(info.IntMax, r.Max) << at;
            EXPECT_EQ(info.Randomizable, r.Random) << at;
            // This reads the live value, not a declared default, so it holds because the rig has
            // changed nothing but parameter 0 and the rows start at 10. The margin of 0.5 lets a
            // value pass that comes back slightly off its whole number.
            EXPECT_NEAR(c.GetParameter(r.Index), r.Default, 0.5f) << at;
            if (r.Label) {
                EXPECT_EQ(info.ControlKind, r.Top == 6 ? 25 : 1) << at;
                // The selectors' captions stand at their left, level with them.
                if (r.Top == 6) EXPECT_EQ(info.ControlFlags, 34u) << at;
                EXPECT_EQ(info.ControlLabel, r.Label) << at;
                EXPECT_EQ(info.ControlLeft, r.Left) << at;
                EXPECT_EQ(info.ControlTop, r.Top) << at;
            } else {
                EXPECT_EQ(info.ControlKind, -1) << at;
            }
        }
    }
}

// ---- Hi-Hat ----

TEST(HiHat, TheHitLastsAttackPlusDecayAndANoteOffFadesInSixMilliseconds)
{
    // Lengths count 44 samples to the millisecond here, and a block is 44 samples, so one block is
    // one millisecond. A hit of N ms sounds for N + 1 blocks, because its last sample falls at the
    // start of the next block: 10 + 20 ms end at sample 1320, which is in block 31. The 264-sample
    // fade likewise takes six full blocks and a seventh.
    const struct {
        float AttackMs, DecayMs;
        int32_t SampleRate;
        bool OffAfter10;
        int32_t Blocks;
    } cases[] = {
        {0, 75, 44100, false, 76},      // 75 x 44 = 3300 samples; the block holding sample 3300 still writes
        {0, 0, 44100, false, 1},        // the first sample ends the hit
        {10, 20, 44100, false, 31},     // 440 + 880 samples
        {0, 1000, 44100, true, 10 + 7}, // 264 samples of fade after ten blocks
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.AttackMs) + "/" + std::to_string(c.DecayMs));
        Rig rig(kHiHat, c.SampleRate);
        // Both time parameters take timecents, so milliseconds must be converted first: 75 ms goes
        // in as about -4484. A plain 75 would mean slightly more than one second.
        rig.Card->SetParameter(10, float(MsToTimecentsInt(c.AttackMs)));
        rig.Card->SetParameter(11, float(MsToTimecentsInt(c.DecayMs)));
        rig.On(60);
        int32_t blocks = 0;
        if (c.OffAfter10) {
            // These ten blocks are rendered without asking whether they sound, so they are added
            // to the count by hand. The decay of 1000 ms keeps the hit alive far beyond them,
            // which makes the note-off the cause of the end.
            rig.Raw(10);
            rig.Off(60);
            blocks = 10;
        }
        blocks += rig.SoundingBlocks();
        EXPECT_EQ(blocks, c.Blocks);
    }
}

// Times stay times at another rate: the card's lengths follow the new rate at once.
TEST(SmallCards, EnvelopeTimesFollowARateChange)
{
    // The rate changes on a card that has already rendered at 44.1 kHz, so lengths computed
    // earlier must be renewed. At 48 kHz the 3600 samples fill 75 blocks of 48 and end in the
    // 76th; a card that kept its old 3300 samples would stop after about 69.
    Rig hat(kHiHat);
    TDSPRateInfo rate48 = MakeRateInfo(48000, 48);
    hat.Card->SetInfo(rate48);
    hat.Render(1);
    hat.On(60);
    EXPECT_EQ(hat.SoundingBlocks(), 76) << "75 ms are 3600 samples at 48 kHz";

    Rig fm(kOrbek);
    // At the sustain level 127 the envelope would wait for a note-off and the count would run into
    // its limit. A lower level lets the note run through its stages and end by itself.
    fm.Card->SetParameter(12, 100.0f);
    fm.Card->SetInfo(rate48);
    fm.Render(1);
    fm.On(60);
    EXPECT_NEAR(fm.SoundingBlocks(1000), 305, 2) << "3 + 101 + 101 + 100 ms";
}

TEST(HiHat, EveryKeySoundsTheSameAndAttackZeroStartsAtFullLevel)
{
    // Two fresh cards get the same velocity and differ in the key alone. The outputs are compared
    // bit for bit, so the noise must also start from the same state in each new card.
    Rig low(kHiHat), high(kHiHat);
    low.On(20, 100);
    high.On(100, 100);
    const auto a = low.Raw(20), b = high.Raw(20);
    EXPECT_GT(Energy(a), 0.0);
    EXPECT_EQ(a, b);
    // The first samples already carry the filtered noise at full level: compare the first block
    // with the level a 100-sample attack gives.
    Rig slow(kHiHat);
    // After its first block the slow hit is 1 ms into a 100 ms attack and still very quiet. The 88
    // floats taken from the other hit are the same span, one stereo block of 44 frames, so the two
    // energies can be compared directly.
    slow.Card->SetParameter(10, float(MsToTimecentsInt(100)));
    slow.On(60, 100);
    EXPECT_GT(Energy(std::vector<float>(a.begin(), a.begin() + 88)), 20.0 * Energy(slow.Raw(1)));
}

TEST(HiHat, PanIsLinearAndAmplifyScales)
{
    {
        Rig rig(kHiHat);
        rig.On(60);
        const auto out = rig.Raw(5);
        // Pan 64 of 127 gives the right side 64/127 = 0.504 and the left 63/127 = 0.496, so left x
        // 64 must equal right x 63. The margin grows with the sample, and its small fixed part
        // covers samples at or near zero.
        for (size_t i = 0; i < out.size(); i += 2)
            ASSERT_NEAR(out[i] * 64.0f, out[i + 1] * 63.0f, 1e-5f * std::abs(out[i + 1]) + 1e-9f)
                << "0.496 left, 0.504 right";
    }
    {
        Rig rig(kHiHat);
        // 0 lies below the tabled range of 100 to 4096. It must reach the card unclamped, because
        // a factor of 100 would still let some noise through and the energy would not be exactly
        // 0.
        rig.Card->SetParameter(12, 0.0f);
        rig.On(60);
        EXPECT_EQ(Energy(rig.Raw(5)), 0.0);
    }
    // Bandwidth 1000 acts as 999.
    Rig a(kHiHat), b(kHiHat);
    a.Card->SetParameter(14, 1000.0f);
    b.Card->SetParameter(14, 999.0f);
    a.On(60);
    b.On(60);
    EXPECT_EQ(a.Raw(10), b.Raw(10));
}

TEST(HiHat, WhileOffTheOutputIsLeftAloneAndNothingSounds)
{
    Rig rig(kHiHat);
    rig.On(60);
    rig.SoundingBlocks();
    // The hit is over at this point. The whole stereo block is filled with a value other than
    // zero, so that both clearing the buffer and writing noise into it would be noticed at its
    // first or last sample.
    float* out = rig.Card->OutputBlock(0);
    std::fill(out, out + 2 * rig.Card->Frames(), 0.25f);
    EXPECT_FALSE(rig.Card->ProcessBlock());
    EXPECT_EQ(out[0], 0.25f);
    EXPECT_EQ(out[2 * rig.Card->Frames() - 1], 0.25f);
    // A note-off after the end writes one block more, then the card is off again.
    rig.Off(60);
    EXPECT_EQ(rig.SoundingBlocks(), 1);
}

// ---- the four-voice FM card ----

// Both envelopes at level 1 from the first sample on: attack 0, sustain level 127.
void FlatEnvelopes(TDSPPLuginX& C)
{
    // The modulator envelope's parameters lie seven above the carrier's: attack at 10 and 17,
    // sustain level at 12 and 19. Level 127 also keeps a note sounding until its note-off, so
    // tests that use this can render for as long as they like.
    for (int32_t i : {10, 17})
        C.SetParameter(i, 0.0f);
    for (int32_t i : {12, 19})
        C.SetParameter(i, 127.0f);
}

TEST(OrbekFM, RoutesBendTheCarrierPhaseAsTheModelDoes)
{
    MONO_NEED_SCIPY();
    // A depth and its envelope amount add up before they are used. In the second case the first
    // modulator gets 64 - 20 = 44, or 0.346, and the second 10 - 50 = -40, which is negative and
    // drops out of the sum. The routings 0 to 4 are all covered.
    const struct {
        int32_t Routing;
        int32_t D1, D2, D3, A1, A2, A3;
    } cases[] = {
        {0, 64, 40, 100, 0, 0, 0},  {0, 64, 10, 30, -20, -50, 10}, // d2 below 0: its term is left out
        {1, 50, 90, 20, 0, 0, 0},   {2, 30, 60, 90, 10, 0, -10},
        {3, 100, 20, 70, 0, 27, 0}, {4, 127, 127, 127, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Routing);
        Rig rig(kOrbek);
        FlatEnvelopes(*rig.Card);
        // The order must stay as it is: the loop writes these to the consecutive parameters 22 to
        // 27, first the three depths, then the three envelope amounts.
        const int32_t values[] = {c.D1, c.D2, c.D3, c.A1, c.A2, c.A3};
        for (int32_t k = 0; k < 6; ++k)
            rig.Card->SetParameter(22 + k, float(values[k]));
        rig.Card->SetParameter(28, float(c.Routing));
        rig.On(57);
        const std::vector<float> left = Left(rig.Raw(40));
        // The phase step in cycles per sample, about 220 / 44100 = 0.00499 for key 57. It is
        // computed in float, so the model receives the single-precision value and does not drift
        // away from the card over the 1760 samples compared.
        const float step = FastNoteToHz(57.0f) * (1.0f / 44100.0f);
        // The model gets a bare list of numbers, so the order carries the meaning: sample count,
        // step, routing, then the three effective depths. Depth plus amount is the whole depth
        // only because the envelopes stand at level 1; with moving envelopes the amounts would
        // have to be scaled.
        const std::vector<double> state = {double(left.size()),   step,
                                           double(c.Routing),     (c.D1 + c.A1) / 127.0,
                                           (c.D2 + c.A2) / 127.0, (c.D3 + c.A3) / 127.0};
        std::string report;
        EXPECT_TRUE(mono_test::ModelCheck("orbek_fm_model.py", state, left, report)) << report;
    }
}

TEST(OrbekFM, FourVoicesWithoutStealingAndOneNoteOffPerHeldKey)
{
    Rig four(kOrbek), five(kOrbek);
    for (Rig* r : {&four, &five}) {
        FlatEnvelopes(*r->Card);
        for (int16_t k : {48, 52, 55, 59})
            r->On(k);
    }
    // The four earlier notes are held at sustain level 127, so no voice comes free during the 30
    // blocks. An identical output shows that the extra note neither takes a voice nor disturbs the
    // others.
    five.On(64);
    EXPECT_EQ(four.Raw(30), five.Raw(30)) << "the fifth note is dropped";

    Rig rig(kOrbek);
    FlatEnvelopes(*rig.Card);
    rig.Card->SetParameter(14, 10.0f); // 10 ms release
    rig.On(60);
    rig.On(60);
    rig.Raw(5);
    rig.Off(60);
    // Twenty blocks are 20 ms, twice the release, so the voice let go first has ended by now.
    // Whatever the next block contains must come from the other one.
    rig.Raw(20);
    EXPECT_GT(Energy(rig.Raw(1)), 0.0) << "the second voice of key 60 still holds";
    rig.Off(60);
    EXPECT_LE(rig.SoundingBlocks(), 12);
    EXPECT_FALSE(rig.Card->OutputSounding);
}

TEST(OrbekFM, SustainLevel127HoldsAndLowerEndsByItself)
{
    for (const float level : {127.0f, 100.0f}) {
        Rig rig(kOrbek);
        rig.Card->SetParameter(12, level);
        rig.On(60);
        // Attack 3 + decay 101 + sustain 101 + release 100 ms = 305 blocks at the defaults.
        const int32_t blocks = rig.SoundingBlocks(1000);
        // 1000 is the limit passed to SoundingBlocks, so this value means that the note had not
        // ended when counting stopped.
        if (level == 127.0f)
            EXPECT_EQ(blocks, 1000) << "waits for the note-off";
        else
            EXPECT_NEAR(blocks, 305, 2);
    }
}

TEST(OrbekFM, FinetuneReachesOnlyLaterNotes)
{
    Rig plain(kOrbek), changed(kOrbek), tuned(kOrbek), semitone(kOrbek);
    plain.On(60);
    changed.On(60);
    // The change comes after the note-on and before the first rendered block. The sounding note
    // must already have fixed its pitch at its start for the two outputs to be identical.
    changed.Card->SetParameter(29, 100.0f);
    EXPECT_EQ(plain.Raw(20), changed.Raw(20)) << "a sounding note keeps its pitch";
    tuned.Card->SetParameter(29, 100.0f);
    tuned.On(60);
    semitone.On(61);
    // 100 cents are one semitone, so key 60 tuned up must sound like key 61. The two pitches are
    // reached by different arithmetic, hence a small margin per sample instead of exact equality.
    const auto a = tuned.Raw(20), b = semitone.Raw(20);
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR(a[i], b[i], 1e-4f) << i;
}

TEST(SmallCards, ProgramChunksRoundTripAndRenderAllocatesNothing)
{
    for (const char* lib : {kHiHat, kOrbek, kDrums, kTube}) {
        Rig a(lib), b(lib), c(lib);
        mono_test::ExpectChunksRoundTrip(*a.Card, *b.Card, *c.Card, 10, lib);
        Rig rig(lib);
        // Eight notes are more than the FM and drum cards' four voices and the tube card's default
        // of three, so the measured blocks run with the voices fully used.
        for (int16_t k = 48; k < 56; ++k)
            rig.On(k);
        // These blocks are rendered before the scope opens, so whatever the cards prepare for the
        // new notes here is not counted. The scope then covers ProcessBlock calls alone; note-ons
        // inside it would widen what the test demands.
        rig.Render(2);
        tlv_test::RenderScope scope;
        for (int i = 0; i < 50; ++i)
            rig.Card->ProcessBlock();
        EXPECT_EQ(scope.Allocations(), 0u) << lib;
    }
}

// ---- the drum card ----

// The drum card with its FX rack off: the raw sum of its drums, one block per Process.
struct DrumRig : Rig {
    DrumRig() : Rig(kDrums)
    {
        if (!Card) return;
        Fx().FXOn = false;
        Card->SetParameter(27, 1000.0f); // unity gain on the drums' sum
    }
    // The cast to a reference throws if the card is of another type and needs a card to exist,
    // which is why the constructor checks Card before calling this.
    TRizududivGFXSynth& Fx() { return dynamic_cast<TRizududivGFXSynth&>(*Card); }
    // Unlike Raw, this returns one float per frame, taken from the left mix bus, so an index into
    // the result is directly a sample number since the first block: Mix(150) gives samples 0 to
    // 6599.
    std::vector<float> Mix(int32_t Blocks)
    {
        std::vector<float> out;
        for (int32_t b = 0; b < Blocks; ++b) {
            Card->Process();
            out.insert(out.end(), Fx().MixL.Data(), Fx().MixL.Data() + Card->Frames());
        }
        return out;
    }
    // Several indices used below have no row in the layout table: 14 is the end amplitude of level
    // model 1, 15 the drum's length in ms, 20 and 22 the attack end and the sustain of model 2 in
    // percent, and 24 the thump's length in ms. For parameter 18, the value 0 selects model 1 and
    // 1 selects model 2.
    void Set(std::initializer_list<std::pair<int32_t, float>> Values)
    {
        for (auto [i, v] : Values)
            Card->SetParameter(i, v);
    }
};

// The frequency of X around sample At from the two crossings next to it.
double FrequencyNear(const std::vector<float>& X, double At)
{
    // The distance between two neighbouring crossings is taken as one period: 27 samples give
    // 44100 / 27 = 1633 Hz. The pair used is the one that ends at or after At. If the signal has
    // no such pair the result is 0, which fails the frequency checks. The rate is fixed at 44.1
    // kHz.
    const std::vector<double> c = Crossings(X);
    for (size_t i = 1; i < c.size(); ++i)
        if (c[i] >= At) return 44100.0 / (c[i] - c[i - 1]);
    return 0.0;
}

size_t LastNonZero(const std::vector<float>& X)
{
    // The test before the decrement lets the unsigned index stop cleanly at 0 and skips an empty
    // vector. A result of 0 can mean that the first sample alone is set or that the whole signal
    // is silent.
    for (size_t i = X.size(); i-- > 0;)
        if (X[i] != 0.0f) return i;
    return 0;
}

// The largest magnitude of X[From..To).
using tlv_test::Peak;

TEST(DUrezAvida, TheSweepFollowsItsDecrementMode)
{
    // Key 60 scales everything by about 8.18: 200 Hz starts near 1635 Hz, 44 Hz ends near 360 Hz.
    const struct {
        int32_t Mode;
        double Start, End;
    } cases[] = {{0, 1635, 360}, {1, 1635, 278}, {3, 1635, 1635}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Mode);
        DrumRig rig;
        // Mix -100 removes the thump, whose own crossings would spoil the measurement. The 200 ms
        // length gives 8820 samples, so the drum is still sounding at sample 4000, where the end
        // frequency is read.
        rig.Set({{17, float(c.Mode)}, {23, -100.0f}, {15, 200.0f}});
        rig.On(60);
        const auto x = rig.Mix(150);
        EXPECT_NEAR(FrequencyNear(x, 3), c.Start, c.Start * 0.03);
        // Frq Decay 65 ms: the sweep is over at sample 2860.
        EXPECT_NEAR(FrequencyNear(x, 4000), c.End, c.End * 0.03);
    }
}

TEST(DUrezAvida, LevelModelsAndTheThump)
{
    {
        // Model 1 with equal start and end amplitude: a constant level.
        DrumRig rig;
        // Decrement mode 3 keeps the frequency at its start, so the peaks of the two windows can
        // differ through the level alone. Both windows lie inside the 8820 samples of the note.
        rig.Set({{17, 3.0f}, {23, -100.0f}, {13, 8000.0f}, {14, 8000.0f}, {15, 200.0f}});
        rig.On(24);
        const auto x = rig.Mix(200);
        const float early = Peak(x, 100, 600), late = Peak(x, 7000, 7500);
        EXPECT_GT(early, 0.0f);
        EXPECT_NEAR(late, early, early * 0.01f);
    }
    {
        // Model 2, attack up to 50 and decay up to 20: full level at half the note, then one
        // sample of decay down to the sustain of 50 %.
        DrumRig rig;
        // The decay end of 20 % lies before the attack end of 50 %, so no time is left for the
        // decay and it shrinks to a single sample.
        rig.Set({{17, 3.0f}, {23, -100.0f}, {18, 1.0f}, {20, 50.0f}, {21, 20.0f}, {22, 50.0f}, {15, 200.0f}});
        rig.On(24);
        const auto x = rig.Mix(200);
        const size_t half = 4410; // 200 ms at 44.1 kHz, halved
        // The first window stops just before the peak's end and the second starts two samples
        // after it, so the one-sample decay falls into neither and the ratio compares peak level
        // with sustain level.
        const float top = Peak(x, half - 400, half), after = Peak(x, half + 2, half + 400);
        EXPECT_NEAR(after / top, 0.5f, 0.05f);
        EXPECT_LT(Peak(x, 0, 200), 0.1f * top) << "the attack starts from 0";
    }
    {
        // Model 2, attack up to 0: the note starts at full level.
        DrumRig rig;
        rig.Set({{17, 3.0f}, {23, -100.0f}, {18, 1.0f}, {20, 0.0f}, {15, 200.0f}});
        rig.On(24);
        const auto x = rig.Mix(200);
        EXPECT_GT(Peak(x, 0, 300), 0.9f * Peak(x, 0, 8000));
    }
    {
        // Mix +100: only the thump, 1 ms long: it sounds for n = 0..44 (44.1 samples).
        DrumRig rig;
        rig.Set({{23, 100.0f}, {24, 1.0f}});
        rig.On(60);
        const auto x = rig.Mix(20);
        EXPECT_EQ(LastNonZero(x), 44u);
    }
    for (const float mix : {-100.0f, 0.0f}) {
        // Mix -100 leaves the thump out: the sound equals the one with a thump of no level.
        DrumRig a, b;
        a.Set({{23, mix}});
        b.Set({{23, -100.0f}});
        a.On(60);
        b.On(60);
        // One comparison serves both cases: the outputs must be equal at -100 and must differ at
        // 0. Without the second case the first would also pass if the thump were never heard at
        // any setting.
        EXPECT_EQ(a.Mix(3) == b.Mix(3), mix == -100.0f) << mix;
    }
}

TEST(DUrezAvida, ZeroSpansOfTheLevelModelStayFinite)
{
    // Decay up to equal to attack up to, and decay up to 100: spans of zero samples.
    for (const auto& [a, d] : {std::pair{30.0f, 30.0f}, std::pair{0.0f, 100.0f}, std::pair{99.0f, 100.0f}}) {
        DrumRig rig;
        // With 30/30 the decay has no length, with 0/100 neither the attack nor the part after the
        // decay has one, and with 99/100 the last part is empty. A slope divided by such a span
        // would turn into infinity or NaN and spread through the output; the energy check rules
        // out plain silence as a way to pass.
        rig.Set({{18, 1.0f}, {20, a}, {21, d}});
        rig.On(36);
        const auto x = rig.Mix(200);
        bool finite = true;
        for (float v : x)
            finite &= std::isfinite(v);
        EXPECT_TRUE(finite) << a << "/" << d;
        EXPECT_GT(Energy(x), 0.0);
    }
}

// 256 steps down to a gain of 0.00003 or less, then silence from the next block on.
void ExpectFadeOf256(const std::vector<float>& X)
{
    // X must begin at the note-off, as these bounds are sample numbers of the fade. Samples 200 to
    // 240 must still carry something, so a sudden cut fails. The fade ends at sample 256, inside
    // the sixth block of 44, and from sample 264 on the signal must be exactly zero.
    EXPECT_LT(Peak(X, 256, X.size()), 0.03f * Peak(X, 0, 44));
    EXPECT_GT(Peak(X, 200, 240), 0.0f);
    EXPECT_LT(LastNonZero(X), 6u * 44u);
}

TEST(DUrezAvida, FourDrumsANoteOffFadesAndAPanicFadesEverything)
{
    DrumRig four, five;
    for (DrumRig* r : {&four, &five})
        for (int16_t k : {36, 38, 40, 41})
            r->On(k);
    five.On(43);
    EXPECT_EQ(four.Mix(30), five.Mix(30)) << "the fifth note is dropped";

    DrumRig rig;
    // A length of 500 ms outlasts the 30 blocks rendered here many times over, so the silence at
    // the end is due to the note-off and not to the drum's own end.
    rig.Set({{15, 500.0f}});
    rig.On(36);
    rig.Mix(10);
    rig.Off(36);
    const auto fade = rig.Mix(20);
    ExpectFadeOf256(fade);
    // The drum has already faded out when its key is released again. No block is rendered in
    // between, so the check is that the note-off itself does not turn the output back on.
    rig.Off(36);
    EXPECT_FALSE(rig.Card->OutputSounding);

    DrumRig panic;
    panic.Set({{15, 500.0f}});
    for (int16_t k : {36, 38})
        panic.On(k);
    panic.Mix(10);
    panic.Card->AllNotesOff(0);
    const auto tail = panic.Mix(20);
    ExpectFadeOf256(tail);
    panic.On(50);
    panic.On(52);
    panic.On(53);
    panic.On(55);
    EXPECT_GT(Energy(panic.Mix(1)), 0.0) << "every drum is free again";
}

TEST(DUrezAvida, TheDrumPanelSitsBelowTheTitleAndTheEffectPagesBelowItsButtonRow)
{
    Rig rig(kDrums);
    TDSPPLuginX& c = *rig.Card;
    const TSPThemeGUIPanel* title = c.Panels[size_t(c.TitlePanelIndex)];
    const TSPThemeGUIPanel* drum = nullptr;
    // The panel is looked up by its caption, so renaming it in the card breaks this search. The
    // assertion below keeps the later lines from using a null pointer.
    for (const TSPThemeGUIPanel* p : c.Panels)
        if (p->Caption == "Drum") drum = p;
    ASSERT_NE(drum, nullptr);
    EXPECT_EQ(drum->AbsLeft, title->AbsLeft);
    EXPECT_EQ(drum->Width, title->Width);
    EXPECT_EQ(drum->AbsTop, title->AbsTop + title->Height + 1);
    EXPECT_EQ(drum->Height, 94);
    auto& fx = dynamic_cast<TRizududivGFXSynth&>(c);
    const TSPThemeGUIPanel* reverb = c.Panels[size_t(fx.ReverbPanel)];
    // The 20 pixels leave room for the row of page buttons, which starts 2 pixels below the drum
    // panel. A change to the drum panel's height has to move the buttons and the effect pages
    // together.
    EXPECT_EQ(reverb->AbsTop, drum->AbsTop + drum->Height + 20);
    EXPECT_EQ(reverb->Height, 150);
    const char* pages[] = {"Reverb", "Chorus", "Distortion", "XFilter", "Delay", "Phaser", "EQ", "FX Out"};
    for (int32_t k = 0; k < 8; ++k) {
        const auto* b = fx.FXNoteBookButtons[size_t(k)];
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->Caption, pages[k]);
        EXPECT_EQ(b->Left, drum->AbsLeft + 64 * k);
        EXPECT_EQ(b->Top, drum->AbsTop + drum->Height + 2);
        EXPECT_EQ(b->GroupKey, 10);
        EXPECT_EQ(b->PageIndex, k);
    }
    // Every drum control lands on the drum panel.
    EXPECT_EQ(c.ParamInfo(10).ControlPanel, c.ParamInfo(27).ControlPanel);
    // Equality alone would also hold if both controls had a negative panel index, so the index
    // must be a valid one too.
    EXPECT_GE(c.ParamInfo(10).ControlPanel, 0);
}

TEST(DUrezAvida, OldProgramsTakeTheDistortionTrackingDefaults)
{
    for (const int32_t version : {11, 12}) {
        Rig rig(kDrums), fresh(kDrums);
        TDSPPLuginX& c = *rig.Card;
        for (int32_t i : {343, 344})
            c.SetParameterNormalized(i, 0.9f);
        // Both parameters were set to 0.9 beforehand, so a program that the upgrade leaves alone
        // can be told from one that it resets. Version 11 must fall back to the values of an
        // untouched card, and version 12 must keep its 0.9.
        c.UpgradeProgram(c.CurrentProgram, version);
        for (int32_t i : {343, 344}) {
            const float want = version < 12 ? fresh.Card->GetParameterNormalized(i) : 0.9f;
            EXPECT_NEAR(c.GetProgramParameterNormalized(c.CurrentProgram, i), want, 1e-3) << version << " " << i;
        }
    }
}

// ---- the tube card ----

struct TubeRig : Rig {
    // The base class has already rendered one block with the declared values. The values given
    // here are set after that and get a block of their own, so a test's first note starts with
    // them applied.
    explicit TubeRig(std::initializer_list<std::pair<int32_t, float>> Values = {}, int32_t SampleRate = 44100)
        : Rig(kTube, SampleRate)
    {
        for (auto [i, v] : Values)
            Card->SetParameter(i, v);
        Render(1);
    }
    // The voice state comes through a probe interface that the card also implements; the cast
    // throws if it does not. In the tests below, State 0 is a held voice and 1 a released one.
    mono::TubeVoiceView Voice(int32_t I) { return dynamic_cast<mono::TubeVoiceProbe&>(*Card).TubeVoice(I); }
    int32_t Sounding() { return dynamic_cast<mono::TubeVoiceProbe&>(*Card).SoundingVoices(); }
};

TEST(Tube, ANoteWithoutAFreeVoiceReusesTheOldestReleasedOrStealsTheOldest)
{
    // The card plays three voices by default, so the fourth note has to take one over. Age
    // decides, not release: with 62 and 64 released and 60 still held, the new note takes voice 0
    // all the same.
    const struct {
        const char* Name;
        std::vector<int16_t> Releases; // keys released before the fourth note
        bool SameBlock;                // the three notes start together
        int32_t Taken;                 // voice of the fourth note
    } cases[] = {
        {"steals the oldest", {}, false, 0},
        {"reuses the oldest when released", {60}, false, 0},
        {"a younger released voice is passed over", {62, 64}, false, 0},
        {"equal ages: the later voice", {}, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TubeRig rig;
        for (int16_t k : {60, 62, 64}) {
            rig.On(k);
            // The three blocks between the notes give the voices different ages. Without them all
            // three start together, which is the tie that the last case asks for.
            if (!c.SameBlock) rig.Render(3);
        }
        for (int16_t k : c.Releases)
            rig.Off(k);
        rig.Render(1);
        rig.On(67);
        EXPECT_EQ(rig.Voice(c.Taken).Key, 67);
        EXPECT_EQ(rig.Voice(c.Taken).State, 0);
        EXPECT_EQ(rig.Sounding(), 3) << "a reused voice is counted once";
    }
}

TEST(Tube, EachHeldVoiceNeedsItsOwnNoteOff)
{
    TubeRig rig;
    rig.On(60);
    rig.On(60);
    rig.Off(61);
    EXPECT_EQ(rig.Voice(0).State, 0);
    // Two voices hold key 60 and one note-off lets go of the earlier one alone; the later one
    // needs the second. The note-off for key 61 before it matched no voice and changed nothing.
    rig.Off(60);
    EXPECT_EQ(rig.Voice(0).State, 1);
    EXPECT_EQ(rig.Voice(1).State, 0);
    rig.Off(60);
    EXPECT_EQ(rig.Voice(1).State, 1);
}

TEST(Tube, TheFirstNoteStartsAtItsKeyAndTheNextGlides)
{
    TubeRig rig({{15, 100.0f}});
    // At 44.1 kHz key 60 has a period of about 168.6 samples and key 72 of 84.3, so the tube
    // settles at about 84.3 and 42.1. One block into the glide it must still be above 75.9, which
    // a jump straight to key 72 would miss; 120 blocks then outlast the 100 ms.
    const float period60 = 44100.0f / FastNoteToHz(60.0f), period72 = 44100.0f / FastNoteToHz(72.0f);
    // With the all-pass stage on, as by default, the tube holds half a period.
    const float half60 = 0.5f * period60, half72 = 0.5f * period72;
    rig.On(60);
    rig.Render(1);
    EXPECT_NEAR(rig.Voice(0).TubeDelay, half60, half60 * 1e-3f);
    rig.On(72);
    rig.Render(1);
    // One millisecond into a 100 ms glide from 60.
    EXPECT_GT(rig.Voice(1).TubeDelay, 0.9f * half60);
    rig.Render(120);
    EXPECT_NEAR(rig.Voice(1).TubeDelay, half72, half72 * 1e-3f);
}

TEST(Tube, InputsAndLoopSettingsAsTabled)
{
    // Each call builds a new card, so no tube content or noise position carries over, and equal
    // settings give bit-identical output. That is what allows whole vectors to be compared with ==
    // here.
    const auto play = [](std::initializer_list<std::pair<int32_t, float>> Values) {
        TubeRig rig(Values);
        rig.On(57);
        return rig.Raw(40);
    };
    // Every TubeIn above 0 is the noise source.
    const auto noise = play({{22, 1.0f}});
    for (float in : {2.0f, 5.0f, 7.0f})
        EXPECT_EQ(play({{22, in}}), noise) << in;
    EXPECT_NE(play({{22, 0.0f}}), noise);
    // DC 0 excites with the constant 1 alone: the source no longer matters; DC 1 with the source alone.
    EXPECT_EQ(play({{28, 0.0f}, {22, 0.0f}}), play({{28, 0.0f}, {22, 3.0f}}));
    EXPECT_NE(play({{28, 100.0f}, {22, 0.0f}}), play({{28, 100.0f}, {22, 3.0f}}));
    // Shape type 0 passes the loop unchanged, whatever its amount.
    EXPECT_EQ(play({{64, 0.0f}, {65, 0.0f}}), play({{64, 0.0f}, {65, 1000.0f}}));
    EXPECT_GT(Energy(noise), 0.0);
}

TEST(Tube, FirstNoteEnvelopesContinueTheHeldTube)
{
    {
        TubeRig rig({{13, 1.0f}});
        rig.On(60);
        rig.Render(20);
        const double held = rig.Voice(0).TubeEnergy;
        // The later comparisons are relative to this energy, so a silent first voice would make
        // them meaningless and the test stops here instead.
        ASSERT_GT(held, 0.0);
        rig.On(64);
        rig.Render(1);
        // The new voice plays on from a copy of the held voice's tube, not from a cleared one.
        EXPECT_GT(rig.Voice(1).TubeEnergy, 0.5 * held);
    }
    {
        TubeRig rig({{13, 0.0f}});
        rig.On(60);
        rig.Render(20);
        const double held = rig.Voice(0).TubeEnergy;
        rig.On(64);
        rig.Render(1);
        EXPECT_LT(rig.Voice(1).TubeEnergy, 0.5 * held);
    }
    for (const float first : {1.0f, 0.0f}) {
        // One voice: the next note steals it; with first-note envelopes its tube carries on.
        TubeRig rig({{13, first}, {14, 1.0f}});
        rig.On(60);
        rig.Render(20);
        const double held = rig.Voice(0).TubeEnergy;
        rig.On(64);
        rig.Render(1);
        EXPECT_EQ(rig.Voice(0).Key, 64);
        // A single check covers both settings: the reused voice must hold more than half of the
        // earlier energy with first-note envelopes on, and must not with them off.
        EXPECT_EQ(rig.Voice(0).TubeEnergy > 0.5 * held, first == 1.0f) << first;
    }
}

TEST(Tube, ItsFundamentalIsTheNote)
{
    MONO_NEED_SCIPY();
    // The feedback filter flattens high notes a little: the tube allows for the loop's own sample
    // of latency, not for the filter.
    for (int16_t key : {36, 48, 57}) {
        TubeRig rig({{53, 0.0f}});
        rig.On(key);
        const auto left = Left(rig.Raw(400));
        std::string report;
        const std::string f = std::to_string(FastNoteToHz(float(key)));
        EXPECT_TRUE(mono_test::SpectrumCheck(left, {"fundamental", "44100", "4410", f, "0.02"}, report))
            << key << ": " << report;
    }
}

// With the all-pass stage on the tube and the stage hold half a period each, off the tube holds
// a whole one; either way the loop reads between samples, so high notes keep their pitch. The
// feedback filter is off: its phase at high notes is the sound's, not the tube's.
TEST(Tube, ItsPeriodIsTheNoteWithTheStageOnOrOffAtEveryRate)
{
    MONO_NEED_SCIPY();
    for (const float stage : {0.0f, 1.0f})
        for (const int32_t rate : {44100, 48000, 96000})
            for (const int16_t key : {36, 60, 84}) {
                SCOPED_TRACE("stage " + std::to_string(int(stage)) + " at " + std::to_string(rate) + " key " +
                             std::to_string(key));
                // Parameter 53 switches the all-pass stage and 42 the feedback filter. With the
                // filter off, its phase no longer pulls the pitch down, and the limit passed last
                // to the check is 0.006 where the test above, with the filter left at its default,
                // uses 0.02.
                TubeRig rig({{53, stage}, {42, 0.0f}}, rate);
                rig.On(key);
                const auto left = Left(rig.Raw(400));
                std::string report;
                const std::string f = std::to_string(FastNoteToHz(float(key)));
                EXPECT_TRUE(mono_test::SpectrumCheck(
                    left, {"fundamental", std::to_string(rate), std::to_string(rate / 10), f, "0.006"}, report))
                    << report;
            }
}

// The modulator steps once a millisecond: ModFrq 60 (261.6 Hz) steps 0.02616 radians an
// update, a vibrato of 4.16 Hz at every rate.
TEST(Tube, ItsModulatorStepsOnceAMillisecond)
{
    for (const int32_t rate : {44100, 48000, 96000}) {
        SCOPED_TRACE(rate);
        TubeRig rig({{29, 1000.0f}, {30, 60.0f}, {32, 100.0f}}, rate);
        rig.On(60);
        constexpr int32_t kMs = 2000;
        std::vector<float> delays;
        for (int32_t ms = 0; ms < kMs; ++ms) {
            // One block is one millisecond at each of the three rates, so this takes one reading
            // of the tube length per modulator step and kMs blocks make two seconds.
            rig.Raw(1);
            delays.push_back(rig.Voice(0).TubeDelay);
        }
        const auto [lo, hi] = std::minmax_element(delays.begin(), delays.end());
        ASSERT_GT(*hi - *lo, 1.0f) << "the pitch moves";
        const float mid = 0.5f * (*lo + *hi);
        int32_t crossings = 0;
        for (size_t i = 1; i < delays.size(); ++i)
            crossings += (delays[i - 1] < mid) != (delays[i] < mid);
        // 0.0001 x 261.6 radians per update, 1000 updates a second, divided by 2 pi gives 4.16 Hz.
        // The midpoint is crossed twice per cycle, so two seconds give about 16.7 crossings. The
        // sample rate does not appear, so a modulator that stepped per sample would miss the
        // count.
        const double hz = 0.0001 * FastNoteToHz(60.0f) * 1000 / (2 * M_PI);
        EXPECT_NEAR(crossings, 2 * hz * kMs / 1000, 2);
    }
}

TEST(Tube, ExtremeTuningsStayInsideTheLines)
{
    // The initializer_list members refer to arrays that live as long as cases, because the struct
    // is an aggregate initialised in place. Giving it a constructor, or moving the entries into a
    // container, would leave the lists pointing at arrays that no longer exist.
    const struct {
        std::initializer_list<std::pair<int32_t, float>> Values;
        int16_t Key;
    } cases[] = {
        {{{62, -36.0f}, {17, 4.0f}}, 0},
        {{{62, 36.0f}, {54, -36.0f}, {57, 1.0f}, {58, -36.0f}}, 0},
        {{{54, 36.0f}, {57, 1.0f}, {58, 36.0f}, {63, 100.0f}}, 127},
        {{{17, 10000.0f}, {62, -36.0f}, {15, 4096.0f}}, 1},
    };
    for (const auto& c : cases) {
        TubeRig rig(c.Values);
        rig.On(c.Key);
        // The mirrored key plays along, so a tuning meets both ends of the keyboard: key 0 is
        // joined by 127 and key 1 by 126. Very long and very short tube lengths are thus requested
        // with the same settings.
        rig.On(int16_t(127 - c.Key));
        const auto out = rig.Raw(200);
        bool finite = true;
        for (float v : out)
            finite &= std::isfinite(v);
        EXPECT_TRUE(finite) << c.Key;
    }
}

} // namespace
