// The small cards that keep their own voices: Hi-Hat and the four-voice phase-bending FM card.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/conversions.h"
#include "render_scope.h"
#include "support/card_rig.h"
#include "support/mono_checks.h"

namespace {

using mono_test::Energy;
using mono_test::Left;

constexpr const char* kHiHat = "SPHIHAT1LIB.DLL";
constexpr const char* kOrbek = "SPSUPERFM1LIB.DLL";

struct Rig : mono_test::PlayRig<TDSPPLuginX> {
    explicit Rig(std::string_view Library, int32_t SampleRate = 44100) : PlayRig(Library, SampleRate)
    {
        if (!Card) return;
        Card->SetParameter(0, 127.0f);
        // The first block applies the declared values.
        Render(1);
    }
    // The card's own output of one block, before the framework's volume and pan.
    std::vector<float> Raw(int32_t Blocks = 1)
    {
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
        int32_t n = 0;
        while (n < Limit) {
            Card->Process();
            if (!Card->OutputSounding) break;
            ++n;
        }
        return n;
    }
};

struct Row {
    int32_t Index;
    const char* Name;
    const char* Hint;
    int16_t Kind;
    int32_t Min, Max;
    float Default; // natural units
    uint8_t Random;
    const char* Label; // nullptr: no control
    int32_t Left;
};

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
        {kHiHat, "Hi-Hat", "HiHt", "Brenmoor", 18, true,
         {{10, "Attack", ms, 72, 0, 512, -13160, 0, "Atk", 8},
          {11, "Decay", "Decay Length of the envelope in millisconds", 72, 0, 512, -4484, 0, "Dcy", 54},
          {12, "Amplify", "Amplification factor", 75, 100, 4096, 1000, 0, "Amp", 100},
          {13, "Pan", "Pan", 30, 0, 127, 64, 0, "Pan", 146},
          {14, "Pre-Bandwidth", pre, 59, 1, 1000, 500, 1, "PreB", 238},
          {15, "Pre-Cutoff", preC, 49, 10, 16384, 8192, 1, "PreC", 192},
          {16, "Post-Bandwidth", pre, 59, 1, 1000, 500, 1, "PostB", 330},
          {17, "Post-Cutoff", preC, 49, 10, 16384, 7042, 1, "PostC", 284}}},
        {kOrbek, "FMSynth", "FMOB", "Orbek / Koravy", 30, false,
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
          {29, "Finetune", "Finetune in cents . ( A cent is 1 hundredth of a semi-tone )", 26, -100, 100, 0, 1,
           nullptr, 0}}},
    };
}

TEST(SmallCards, LayoutsArePinned)
{
    for (const Layout& l : Layouts()) {
        Rig rig(l.Library);
        ASSERT_TRUE(rig.Card) << l.Library;
        TDSPPLuginX& c = *rig.Card;
        EXPECT_EQ(c.EffectName, l.Name);
        EXPECT_EQ(c.VendorString, l.Vendor);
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
            EXPECT_NEAR(c.GetParameter(r.Index), r.Default, 0.5f) << at;
            if (r.Label) {
                EXPECT_EQ(info.ControlKind, 1) << at;
                EXPECT_EQ(info.ControlLabel, r.Label) << at;
                EXPECT_EQ(info.ControlLeft, r.Left) << at;
                EXPECT_EQ(info.ControlTop, 36) << at;
            } else {
                EXPECT_EQ(info.ControlKind, -1) << at;
            }
        }
    }
}

// ---- Hi-Hat ----

TEST(HiHat, TheHitLastsAttackPlusDecayAndANoteOffFadesInSixMilliseconds)
{
    const struct {
        float AttackMs, DecayMs;
        int32_t SampleRate;
        bool OffAfter10;
        int32_t Blocks;
    } cases[] = {
        {0, 75, 44100, false, 76},  // 75 x 44 = 3300 samples; the block holding sample 3300 still writes
        {0, 0, 44100, false, 1},    // the first sample ends the hit
        {10, 20, 44100, false, 31}, // 440 + 880 samples
        {0, 1000, 44100, true, 10 + 7}, // 264 samples of fade after ten blocks
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.AttackMs) + "/" + std::to_string(c.DecayMs));
        Rig rig(kHiHat, c.SampleRate);
        rig.Card->SetParameter(10, float(MsToTimecentsInt(c.AttackMs)));
        rig.Card->SetParameter(11, float(MsToTimecentsInt(c.DecayMs)));
        rig.On(60);
        int32_t blocks = 0;
        if (c.OffAfter10) {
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
    Rig hat(kHiHat);
    TDSPRateInfo rate48 = MakeRateInfo(48000, 48);
    hat.Card->SetInfo(rate48);
    hat.Render(1);
    hat.On(60);
    EXPECT_EQ(hat.SoundingBlocks(), 76) << "75 ms are 3600 samples at 48 kHz";

    Rig fm(kOrbek);
    fm.Card->SetParameter(12, 100.0f);
    fm.Card->SetInfo(rate48);
    fm.Render(1);
    fm.On(60);
    EXPECT_NEAR(fm.SoundingBlocks(1000), 305, 2) << "3 + 101 + 101 + 100 ms";
}

TEST(HiHat, EveryKeySoundsTheSameAndAttackZeroStartsAtFullLevel)
{
    Rig low(kHiHat), high(kHiHat);
    low.On(20, 100);
    high.On(100, 100);
    const auto a = low.Raw(20), b = high.Raw(20);
    EXPECT_GT(Energy(a), 0.0);
    EXPECT_EQ(a, b);
    // The first samples already carry the filtered noise at full level: compare the first block
    // with the level a 100-sample attack gives.
    Rig slow(kHiHat);
    slow.Card->SetParameter(10, float(MsToTimecentsInt(100)));
    slow.On(60, 100);
    EXPECT_GT(Energy(std::vector<float>(a.begin(), a.begin() + 88)),
              20.0 * Energy(slow.Raw(1)));
}

TEST(HiHat, PanIsLinearAndAmplifyScales)
{
    {
        Rig rig(kHiHat);
        rig.On(60);
        const auto out = rig.Raw(5);
        for (size_t i = 0; i < out.size(); i += 2)
            ASSERT_NEAR(out[i] * 64.0f, out[i + 1] * 63.0f, 1e-5f * std::abs(out[i + 1]) + 1e-9f)
                << "0.496 left, 0.504 right";
    }
    {
        Rig rig(kHiHat);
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
    for (int32_t i : {10, 17})
        C.SetParameter(i, 0.0f);
    for (int32_t i : {12, 19})
        C.SetParameter(i, 127.0f);
}

TEST(OrbekFM, RoutesBendTheCarrierPhaseAsTheModelDoes)
{
    MONO_NEED_SCIPY();
    const struct {
        int32_t Routing;
        int32_t D1, D2, D3, A1, A2, A3;
    } cases[] = {
        {0, 64, 40, 100, 0, 0, 0},   {0, 64, 10, 30, -20, -50, 10}, // d2 below 0: its term is left out
        {1, 50, 90, 20, 0, 0, 0},    {2, 30, 60, 90, 10, 0, -10},   {3, 100, 20, 70, 0, 27, 0},
        {4, 127, 127, 127, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Routing);
        Rig rig(kOrbek);
        FlatEnvelopes(*rig.Card);
        const int32_t values[] = {c.D1, c.D2, c.D3, c.A1, c.A2, c.A3};
        for (int32_t k = 0; k < 6; ++k)
            rig.Card->SetParameter(22 + k, float(values[k]));
        rig.Card->SetParameter(28, float(c.Routing));
        rig.On(57);
        const std::vector<float> left = Left(rig.Raw(40));
        const float step = FastNoteToHz(57.0f) * (1.0f / 44100.0f);
        const std::vector<double> state = {double(left.size()), step, double(c.Routing),
                                           (c.D1 + c.A1) / 127.0, (c.D2 + c.A2) / 127.0, (c.D3 + c.A3) / 127.0};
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
    five.On(64);
    EXPECT_EQ(four.Raw(30), five.Raw(30)) << "the fifth note is dropped";

    Rig rig(kOrbek);
    FlatEnvelopes(*rig.Card);
    rig.Card->SetParameter(14, 10.0f); // 10 ms release
    rig.On(60);
    rig.On(60);
    rig.Raw(5);
    rig.Off(60);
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
    changed.Card->SetParameter(29, 100.0f);
    EXPECT_EQ(plain.Raw(20), changed.Raw(20)) << "a sounding note keeps its pitch";
    tuned.Card->SetParameter(29, 100.0f);
    tuned.On(60);
    semitone.On(61);
    const auto a = tuned.Raw(20), b = semitone.Raw(20);
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR(a[i], b[i], 1e-4f) << i;
}

TEST(SmallCards, ProgramChunksRoundTripAndRenderAllocatesNothing)
{
    for (const char* lib : {kHiHat, kOrbek}) {
        Rig a(lib), b(lib), c(lib);
        mono_test::ExpectChunksRoundTrip(*a.Card, *b.Card, *c.Card, 10, lib);
        Rig rig(lib);
        for (int16_t k = 48; k < 56; ++k)
            rig.On(k);
        rig.Render(2);
        tlv_test::RenderScope scope;
        for (int i = 0; i < 50; ++i)
            rig.Card->ProcessBlock();
        EXPECT_EQ(scope.Allocations(), 0u) << lib;
    }
}

} // namespace
