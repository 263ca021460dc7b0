#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "cards/zrp/zrp_filters.h"
#include "render_scope.h"
#include "require_tools.h"
#include "support/program_change_in_block.h"
#include "support/zrp_sine_rig.h"
#include "test_files.h"

namespace {

using namespace zrp;

FilterSettings Filter(int32_t Mode)
{
    FilterSettings f;
    f.On = true;
    f.ChannelMode = Mode;
    f.Separate = Mode % 2 == 0;
    f.ModeBelow2 = Mode < 2;
    f.Left = {3, 1000.0f, 0.3f, 0.2f, {0.5f, 0.25f, 100.0f, 0.0f, 0.0f}};
    f.Right = {5, 2000.0f, 0.6f, 0.4f, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}};
    return f;
}

TEST(ZrpFilters, SideValues)
{
    FilterInputs in;
    in.E1 = 0.5f;
    in.P1 = 0.9f;
    in.E2 = 0.2f;
    in.P2 = 0.2f;
    in.Lfo = {0.5f, 0.0f, 0.0f};
    std::map<int32_t, float> acc; // accumulator entries by role
    auto factor = [&](int32_t Role) { return 1.0f + (acc.count(Role) ? acc[Role] : 0.0f); };

    struct Case {
        const char* What;
        int32_t Mode;
        std::array<float, 5> LeftMods;
        float LeftCutoffAcc;
        FilterValues Left, Right;
    };
    const float lfo = 100.0f * 0.5f;
    const Case cases[] = {
        // Subtractive: C - (C (p1 - e1) kE1 + C (p2 - e2) kE2) / 2 + lfo; the right side its own.
        {"LR",
         0,
         {0.5f, 0.25f, 100, 0, 0},
         0,
         {1000 - 1000 * 0.4f * 0.5f * 0.5f + lfo, 0.3f, 0.2f},
         {2000, 0.6f, 0.4f}},
        // "Left": the right filter takes exactly the left values.
        {"Left", 1, {0.5f, 0.25f, 100, 0, 0}, 0, {1000 - 100 + lfo, 0.3f, 0.2f}, {1000 - 100 + lfo, 0.3f, 0.2f}},
        // Both envelope amounts 0: (1 + acc)(C + lfo), whatever the envelopes do.
        {"no envelopes", 0, {0, 0, 100, 0, 0}, 0.5f, {1.5f * (1000 + lfo), 0.3f, 0.2f}, {2000, 0.6f, 0.4f}},
        // Additive: an envelope at 1 with amount 1 adds 8000 Hz.
        {"LR+", 2, {1, 0, 100, 0, 0}, 0, {1000 + 8000 * 0.5f + lfo, 0.3f, 0.2f}, {2000, 0.6f, 0.4f}},
        {"Left+ at 1", 5, {1, 0, 100, 0, 0}, 0, {1000 + 8000 + lfo, 0.3f, 0.2f}, {1000 + 8000 + lfo, 0.3f, 0.2f}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.What);
        FilterSettings f = Filter(k.Mode);
        f.Left.CutoffMods = k.LeftMods;
        acc.clear();
        acc[kRoleFilter1 + kFltCutoffL] = k.LeftCutoffAcc;
        FilterInputs i = in;
        if (k.Mode == 5) i.E1 = i.P1 = 1.0f;
        const auto v = FilterPairValues(f, i, kRoleFilter1, factor);
        EXPECT_NEAR(v[0].Cutoff, k.Left.Cutoff, 1e-3f);
        EXPECT_FLOAT_EQ(v[0].Q, k.Left.Q);
        EXPECT_FLOAT_EQ(v[0].Bandwidth, k.Left.Bandwidth);
        EXPECT_NEAR(v[1].Cutoff, k.Right.Cutoff, 1e-3f);
        EXPECT_FLOAT_EQ(v[1].Q, k.Right.Q);
        EXPECT_FLOAT_EQ(v[1].Bandwidth, k.Right.Bandwidth);
    }
}

TEST(ZrpFilters, ModulationWheelDepthsJoinTheLfoAmounts)
{
    FilterSettings f = Filter(0);
    f.Left.CutoffMods = {0, 0, 10, 20, 30};
    FilterInputs in;
    in.Lfo = {1.0f, 1.0f, 1.0f};
    in.W1 = 5;
    in.W2 = 7;
    const auto v = FilterPairValues(f, in, kRoleFilter1, [](int32_t) { return 1.0f; });
    EXPECT_FLOAT_EQ(v[0].Cutoff, 1000 + 15 + 27 + 30);
}

TEST(ZrpFilters, ChainOrder)
{
    using S = Stage;
    struct Case {
        const char* What;
        bool ShaperOn;
        int32_t Mode, RouteL, RouteR;
        bool F1, F2;
        std::vector<Stage> Want;
    };
    const Case cases[] = {
        {"shaper first",
         true,
         0,
         0,
         0,
         true,
         true,
         {S::ShapeL, S::ShapeR, S::Filter1L, S::Filter1R, S::Filter2L, S::Filter2R}},
        {"between the filters",
         true,
         0,
         1,
         1,
         true,
         true,
         {S::Filter1L, S::Filter1R, S::ShapeL, S::ShapeR, S::Filter2L, S::Filter2R}},
        {"route 1 with filter 1 off", true, 0, 1, 1, false, true, {S::ShapeL, S::ShapeR, S::Filter2L, S::Filter2R}},
        {"split routes", true, 0, 0, 1, true, false, {S::ShapeL, S::Filter1L, S::Filter1R, S::ShapeR}},
        {"linked: both follow the left route",
         true,
         1,
         0,
         1,
         true,
         false,
         {S::ShapeL, S::ShapeR, S::Filter1L, S::Filter1R}},
        {"shaper off", false, 0, 0, 0, true, false, {S::Filter1L, S::Filter1R}},
        {"nothing on", false, 0, 0, 0, false, false, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.What);
        ShaperSettings s;
        s.On = k.ShaperOn;
        s.ChannelMode = k.Mode;
        s.RouteL = k.RouteL;
        s.RouteR = k.RouteR;
        std::array<Stage, 6> chain{};
        const int32_t n = VoiceChain(s, k.F1, k.F2, chain);
        EXPECT_EQ(std::vector<Stage>(chain.begin(), chain.begin() + n), k.Want);
    }
}

} // namespace

namespace {

// Half a second of a 110 Hz and a 3520 Hz note, left channel, with filter 1 as given.
std::vector<float> TwoNotes(bool Filtered)
{
    zrp_test::SineRig rig;
    rig.Set(kRoleFilter1 + kFltOn, Filtered ? 1.0f : 0.0f);
    rig.Set(kRoleFilter1 + kFltTypeL, 0); // Butterworth low-pass
    rig.Set(kRoleFilter1 + kFltCutoffL, 400);
    rig.On(45);
    rig.On(105);
    const std::vector<float> all = rig.Render(500);
    std::vector<float> left;
    for (size_t i = 200 * 44; i < all.size() / 2; ++i) // past the attack
        left.push_back(all[2 * i]);
    return left;
}

// The rendered low-pass keeps the low note and takes the high one down, by scipy's spectrum.
TEST(ZrpFilters, RenderedLowPassSpectrum)
{
    TLV_NEED_TOOLS(tlv_test::kSystemPython);
    std::string probe;
    TLV_NEED(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import scipy.signal"}, &probe) == 0,
             "scipy for the system Python");
    std::ostringstream text;
    for (bool filtered : {false, true}) {
        for (float v : TwoNotes(filtered)) {
            char s[32];
            std::snprintf(s, sizeof s, "%.9g ", v);
            text << s;
        }
        text << '\n';
    }
    tlv_test::TempDir dir;
    tlv_test::WriteFileText(dir.File("renders.txt"), text.str());
    const char* script = R"(
import sys, numpy as np, scipy.signal as s
rows = [np.array([float(v) for v in l.split()]) for l in open(sys.argv[1])]
def level(x, hz):
    f, p = s.welch(x, fs=44100, nperseg=8192)
    return 10 * np.log10(p[np.argmin(np.abs(f - hz))])
dry, wet = rows
low = level(wet, 110) - level(dry, 110)
high = level(wet, 3520) - level(dry, 3520)
print('low', low, 'high', high)
# two poles: about 12 dB an octave, over three octaves above the cutoff
sys.exit(0 if abs(low) < 3 and -45 < high < -30 else 1)
)";
    std::string report;
    EXPECT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", script, dir.File("renders.txt")}, &report), 0)
        << report;
}

// A card at Rate with filter 1 on both sides at type From, a quiet cutoff and some resonance.
struct FilterRig {
    FilterRig(int32_t Rate, int32_t From)
    {
        rig.Card.SetSampleRate(Rate, -1);
        rig.Set(kRoleFilter1 + kFltOn, 1);
        rig.Set(kRoleFilter1 + kFltCutoffL, 1500);
        rig.Set(kRoleFilter1 + kFltQL, 400);
        SetType(From);
        rig.Render(5);
    }
    void SetType(int32_t Type)
    {
        rig.Set(kRoleFilter1 + kFltTypeL, float(Type));
        rig.Set(kRoleFilter1 + kFltTypeR, float(Type));
    }
    // A note and the blocks after it.
    std::vector<float> Play()
    {
        rig.On(57, 100);
        return rig.Render(40);
    }
    zrp_test::SineRig rig;
};

// A filter type set in the card's block (automation, a knob step applied there) is built where
// the voice's filter keeps room for any type: nothing is allocated, and the note after it
// sounds as on a card that had that type from the start.
TEST(ZrpFilters, EveryTypeSetInTheBlockAllocatesNothingAndFiltersAsThatTypeAlone)
{
    for (const int32_t rate : {48000, 96000, 44100}) {
        for (int32_t type = 0; type < kMultiFilterTypeCount; ++type) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, type " + std::to_string(type));
            FilterRig alone(rate, type);
            alone.rig.Card.ProcessBlock();
            const std::vector<float> want = alone.Play();
            FilterRig changed(rate, (type + 25) % kMultiFilterTypeCount);
            const size_t before = tlv_test::AllocationsInRenderScopes();
            std::thread audio([&] {
                tlv_test::BeginRenderScope();
                changed.SetType(type);
                changed.rig.Card.ProcessBlock();
                tlv_test::EndRenderScope();
            });
            audio.join();
            EXPECT_EQ(tlv_test::AllocationsInRenderScopes() - before, 0u);
            const std::vector<float> got = changed.Play();
            ASSERT_EQ(got.size(), want.size());
            EXPECT_EQ(got, want);
        }
    }
}

// A program change from the song or live MIDI is taken in the block: programs 0-50 hold filter
// types 0-50, and changing through them while a note plays allocates nothing.
TEST(ZrpFilters, AProgramChangeInTheBlockToEveryFilterTypeAllocatesNothing)
{
    for (const int32_t rate : {48000, 96000, 44100}) {
        SCOPED_TRACE(rate);
        FilterRig r(rate, 0);
        for (int32_t type = 0; type < kMultiFilterTypeCount; ++type) {
            r.rig.Card.SetProgram(type);
            r.rig.Set(kRoleFilter1 + kFltOn, 1);
            r.SetType(type);
        }
        r.rig.Card.SetProgram(0);
        r.Play();
        for (int32_t type = 1; type < kMultiFilterTypeCount; ++type) {
            SCOPED_TRACE(type);
            EXPECT_EQ(zrp_test::ChangeProgramInTheBlock(r.rig.Card, int16_t(type)), 0u);
            EXPECT_EQ(r.rig.Card.TestVoice(0)->Filter1.FilterType(), type);
        }
    }
}

} // namespace
