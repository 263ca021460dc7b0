// The plucked-string model and the source filter, through the oscillator's blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "cards/pam/pam_osc.h"
#include "dsp/filter_base.h"
#include "dsp/multi_filter.h"
#include "foundation/signal_blocks.h"
#include "render_scope.h"
#include "support/osc_rig.h"
#include "synthengine/voices.h"

using namespace pam;

namespace {

// Frames per rendered block, 44 in this rig. The tests count string steps with it: at speed 1,
// Render(3) moves 132 entries along the string.
constexpr int32_t kMs = pam_test::kRigMs;

// A string of 101 entries excited from white noise; no damping, filters or clipping unless a
// test asks.
struct Rig : pam_test::OscRig {
    // Built with the same argument in each Rig. The constructor stores its address in the
    // oscillator, so a Rig must stay where it was constructed and must not be copied or moved.
    TPAMRandom random{11};

    Rig() : OscRig(kWhite)
    {
        s.WGEnabled = 1;
        s.StringLength = 100.0f;
        s.Damp = 0.0f;
        s.PreAmp = 1.0f;
        s.WGSpeedCrs = 1.0f;
        SetClipCurve(s.WGClipCurve, 0.0f, 0.0f, 100.0f);
        osc.Random = &random;
    }
    // Settings have to be changed between construction and this call. Apply comes first so that
    // the frequency and the note start work on the test's settings, not on the defaults.
    void Start()
    {
        Apply();
        osc.SetFrequency(441.0f); // 100 samples per period
        StartNote();
    }
    // Copies the 101 entries that StringLength 100 gives, so the result can be held and compared
    // after later blocks have run.
    std::vector<float> String() const { return {osc.StringLoop.begin(), osc.StringLoop.begin() + 101}; }
    // Largest magnitude among the 101 entries, 0 for a silent string. std::max keeps its first
    // argument when the comparison fails, so a NaN entry does not show up here.
    float Peak() const
    {
        const std::vector<float> x = String();
        float m = 0.0f;
        for (float v : x)
            m = std::max(m, std::fabs(v));
        return m;
    }
};

TEST(PAMString, UndampedStringRepeatsItsExcitation)
{
    Rig r;
    r.Start();
    const std::vector<float> x = r.Render(40);
    EXPECT_EQ(r.osc.Kernel.Length, 101);
    EXPECT_EQ(r.osc.Kernel.Table, r.osc.StringLoop.data());
    const std::vector<float> excited = r.String();
    // Without this check a silent string would pass the repeat tests below, since zeros repeat
    // too.
    EXPECT_GT(r.Peak(), 0.5f);
    r.Render(20);
    // Exact equality on purpose: with Damp 0, twenty more blocks may not change a single entry,
    // not even by rounding.
    EXPECT_EQ(r.String(), excited);
    // 101 entries read in 100 samples: one period.
    for (size_t i = 200; i + 100 < x.size(); i += 13)
        ASSERT_NEAR(x[i + 100], x[i], 1e-4f) << i;
}

TEST(PAMString, FullDampingFallsEveryPass)
{
    Rig r;
    r.s.Damp = 1.0f;
    r.Start();
    r.Render(1);
    float before = r.Peak();
    // A silent start would make the falling check below true for nothing.
    ASSERT_GT(before, 0.1f);
    // Three blocks of 44 pass the 101 entries at least once.
    for (int32_t pass = 0; pass < 8; ++pass) {
        r.Render(3);
        const float now = r.Peak();
        // Each round has to lose at least 2 %: a peak of 0.5 must drop to 0.49 or less. The added
        // 1e-7 leaves room for rounding once the values are tiny.
        EXPECT_LE(now, 0.98f * before + 1e-7f) << pass;
        before = now;
    }
}

TEST(PAMString, SustainRestartsThePositionAtTheEnd)
{
    for (uint8_t sustain : {uint8_t(0), uint8_t(1)}) {
        Rig r;
        r.s.WGSustain = sustain;
        r.s.WGSpeedCrs = 1.5f;
        r.s.WGPosition = 0.25f;
        r.Start();
        // A model of the expected read position. It starts at 25.25, and 44 steps of 1.5 bring it
        // to 91.25 after the first block. Seven steps into the second block it reaches 101.75:
        // sustain sets it to 0, while without sustain the excess of 0.75 is carried over, so the
        // two runs differ from there on.
        float x = 101.0f * 0.25f;
        for (int32_t b = 0; b < 10; ++b) {
            r.Render(1);
            for (int32_t i = 0; i < kMs; ++i) {
                x += 1.5f;
                if (x >= 101.0f) x = sustain ? 0.0f : x - 101.0f;
            }
            ASSERT_NEAR(r.osc.StringPos, x, 1e-3f) << int32_t(sustain) << " " << b;
        }
    }
}

TEST(PAMString, ARisingPluckReexcites)
{
    struct Case {
        float From, To;
        bool Excites;
    };
    // The pluck fires when the envelope goes from below zero to zero or above. Resting at 0 does
    // not fire it, and neither does a rise that stays negative.
    for (const Case c : {Case{-0.1f, 0.0f, true}, Case{0.0f, 0.0f, false}, Case{-0.1f, -0.05f, false}}) {
        Rig r;
        r.Start();
        r.Render(1);
        // Empties the string, so a peak found at the end can come only from a new excitation.
        std::fill(r.osc.StringLoop.begin(), r.osc.StringLoop.end(), 0.0f);
        r.osc.EnvStates[18].Output = c.From;
        // This block lets the oscillator see the From value; the rise is judged between this block
        // and the next.
        r.Render(1);
        r.osc.EnvStates[18].Output = c.To;
        r.Render(1);
        EXPECT_EQ(r.Peak() > 0.1f, c.Excites) << c.From << " " << c.To;
    }
}

TEST(PAMString, PolarityFeedbackFlipsAtEachWrap)
{
    auto run = [](int16_t Type, int32_t Blocks) {
        Rig r;
        r.s.Source = kShape;
        // A constant excitation in place of noise gives both runs the same starting string, so a
        // difference between them comes from the feedback type.
        r.s.ShapeTable.fill(0.5f);
        r.s.Damp = 1.0f;
        r.s.Feedback = 0.3f;
        r.s.WGFbkType = Type;
        r.Start();
        r.Render(Blocks);
        return r.String();
    };
    // The first 44 samples do not reach the end: both feedback kinds agree.
    EXPECT_EQ(run(1, 1), run(2, 1));
    // Three blocks are 132 steps, enough to pass the end of the 101 entries once and reach entry
    // 10 again.
    const std::vector<float> plain = run(1, 3), flipped = run(2, 3);
    EXPECT_NE(plain, flipped);
    // In the second pass the feedback subtracts: those entries lie below the plain ones.
    EXPECT_LT(flipped[10], plain[10]);
}

TEST(PAMString, ExcitationFilterRunsEightHundredAbove)
{
    Rig r;
    r.s.SourceFltOn = 1;
    r.s.FilterOn[kSourceFlt] = 1;
    r.s.FilterCutoff[kSourceFlt] = 500.0f;
    // Creates the filter object; the rest of the test reads through that pointer.
    r.osc.ApplyResources();
    ASSERT_NE(r.osc.Filters[kSourceFlt], nullptr);
    // An envelope output of 0.5 raises the cutoff by 400, hence the expected 900 for the block and
    // 1700 for the excitation.
    r.osc.EnvStates[17].Output = 0.5f;
    std::vector<float> b(kMs + kBlockSpareSamples, 0.0f);
    r.osc.FilterSourceBlock(b.data());
    // Both calls use the same filter object, so this cutoff has to be read before FilterExcitation
    // replaces it.
    const float block = r.osc.Filters[kSourceFlt]->Filter().Cutoff();
    r.osc.FilterExcitation(b.data(), 10);
    const float excitation = r.osc.Filters[kSourceFlt]->Filter().Cutoff();
    EXPECT_NEAR(block, 500.0f + 400.0f, 1e-2f);
    EXPECT_NEAR(excitation - block, 800.0f, 1e-2f);
}

TEST(PAMString, StringBlocksDoNotAllocate)
{
    Rig r;
    r.s.Damp = 0.5f;
    r.s.WGFbkType = 5;
    r.s.Feedback = 0.2f;
    r.s.FilterOn[kWGFlt1] = r.s.FilterOn[kSourceFlt] = 1;
    r.s.FilterCutoff[kWGFlt1] = r.s.FilterCutoff[kSourceFlt] = 3000.0f;
    r.s.SourceFltOn = 1;
    r.Start();
    r.Render(2);
    // Opened after the start and two blocks, so that allocations made while setting up are not
    // counted.
    tlv_test::RenderScope scope;
    for (int32_t b = 0; b < 30; ++b) {
        // Blocks 0, 5, 10 and so on see -0.1 and the block after each sees 0.2, which makes six
        // rising plucks in the 30 blocks.
        r.osc.EnvStates[18].Output = b % 5 == 0 ? -0.1f : 0.2f; // re-excites now and then
        // Called directly on the rig's own buffer, because Render returns a vector and that would
        // count as an allocation.
        r.osc.ProcessInPlace(r.block.data());
    }
    EXPECT_EQ(scope.Allocations(), 0u);
}

} // namespace

namespace {

// Settings far outside their ranges keep every read inside the string.
TEST(PAMString, WildLengthsAndStepsStayInsideTheBuffer)
{
    const float nan = std::nanf("");
    struct Case {
        float Length, Speed, Position;
    };
    // The NaN cases matter on their own: every ordered comparison with NaN is false, so a limit
    // written as a plain comparison can let it through.
    for (const Case c : {Case{1e9f, 1.0f, 0.5f}, Case{-1e9f, 3.0f, 2.0f}, Case{nan, 1.0f, 0.0f},
                         Case{100.0f, 1e30f, 0.0f}, Case{100.0f, -5.0f, 0.0f}, Case{100.0f, nan, nan}}) {
        Rig r;
        r.s.StringLength = c.Length;
        r.s.WGSpeedCrs = c.Speed;
        r.s.WGPosition = c.Position;
        r.s.Damp = 1.0f;
        r.Start();
        // Twenty blocks are 880 steps, so even a step of 1 passes the end of a short string
        // several times.
        r.Render(20);
        EXPECT_GE(r.osc.Kernel.Length, 3) << c.Length;
        EXPECT_LE(r.osc.Kernel.Length, kStringBufferLength) << c.Length;
    }
}

} // namespace
