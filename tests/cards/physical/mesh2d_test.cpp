/*
 * Checks a two-dimensional mesh model in two ways: against STK's own Mesh2D sample by sample, and
 * against the wave arrays and sizes the model holds. Each test drives a ModelRig through strikes,
 * controls and processing, then reads the state or output that results. Much of it rests on the
 * model keeping two buffer sets that swap roles with each processed sample, so the number of
 * samples run before a strike or a read decides which set is concerned.
 */
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cards/physical/mesh2d.h"
#include "render_scope.h"
#include "require_tools.h"
#include "support/model_rig.h"

#ifdef TLV_HAVE_STK
#include <stk/Mesh2D.h>
#endif

using physical_test::ModelRig;

TEST(Mesh2D, MatchesTheLibrarysMeshSampleForSample)
{
#ifndef TLV_HAVE_STK
    // Without TLV_HAVE_STK the STK header is not included, so the comparison below cannot be
    // compiled.
    TLV_NEED(false, "libstk");
#else
    stk::Stk::setSampleRate(44100.0);
    struct Case {
        int NX, NY;
        // Positions that land on whole junctions, where rounding and truncation agree.
        float X, Y;
        float Decay;
    };
    // Positions scale by size minus one: on the 12 x 5 mesh, y = 0.25 gives 0.25 * 4 = junction 1
    // and x = 1 gives junction 11.
    const Case cases[] = {
        {4, 4, 0.0f, 0.0f, 0.99f},    {4, 4, 1.0f, 0.0f, 0.95f}, {12, 5, 0.0f, 0.5f, 0.99f},
        {12, 5, 1.0f, 0.25f, 0.999f}, {2, 2, 0.0f, 0.0f, 0.99f}, {2, 2, 0.0f, 1.0f, 0.9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.NX << " x " << c.NY << " at " << c.X << ", " << c.Y);
        ModelRig<TDSPSTK_Mesh2D> ours;
        stk::Mesh2D theirs(static_cast<unsigned short>(c.NX), static_cast<unsigned short>(c.NY));
        ours.M.SetNX(c.NX);
        ours.M.SetNY(c.NY);
        ours.M.SetInputPosition(c.X, c.Y);
        theirs.setInputPosition(c.X, c.Y);
        ours.M.SetDecay(c.Decay);
        theirs.setDecay(c.Decay);
        double loudest = 0.0;
        for (int n = 0; n < 3000; ++n) {
            // Strikes on both buffer sets: an even and an odd sample count.
            if (n == 0 || n == 101) {
                ours.M.NoteOn(440.0f, n == 0 ? 1.0f : 0.6f);
                theirs.noteOn(440.0, n == 0 ? 1.0 : 0.6);
            }
            ours.M.Process();
            const double expected = theirs.tick();
            ASSERT_NEAR(ours.M.OutputValue, expected, 1e-4) << "sample " << n;
            loudest = std::max(loudest, std::fabs(expected));
        }
        // Two silent meshes would also agree, so the reference has to have sounded.
        EXPECT_GT(loudest, 0.1);
    }
#endif
}

TEST(Mesh2D, AStrikeGoesIntoTheSetTheNextSampleReads)
{
    ModelRig<TDSPSTK_Mesh2D> r;
    r.M.ControlChange(1, 64.0f);
    // 64 / 127 of the way across a 4 x 4 mesh: nearest(1.5118) = 2.
    ASSERT_EQ(r.M.XInput, 2);
    ASSERT_EQ(r.M.YInput, 2);
    r.M.NoteOn(0.0f, 0.5f);
    EXPECT_EQ(r.M.Sets[0].Xp[2][2], 0.5f);
    EXPECT_EQ(r.M.Sets[0].Yp[2][2], 0.5f);
    EXPECT_EQ(r.M.Sets[1].Xp[2][2], 0.0f);
    // One sample swaps the sets, so the next strike must land in Sets[1].
    r.M.Process();
    r.M.NoteOn(0.0f, 0.25f);
    EXPECT_EQ(r.M.Sets[1].Xp[2][2], 0.25f);
    EXPECT_EQ(r.M.Sets[1].Yp[2][2], 0.25f);
}

TEST(Mesh2D, ControlsSetSizeAndDecay)
{
    ModelRig<TDSPSTK_Mesh2D> r;
    struct Case {
        int Control;
        float Value;
        int NX, NY;
    };
    // Sizes are rounded: 10 n + 2.
    const Case cases[] = {{2, 0.0f, 2, 4}, {4, 127.0f, 2, 12}, {2, 70.0f, 8, 12}, {4, 6.0f, 8, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Control << " = " << c.Value);
        r.M.ControlChange(c.Control, c.Value);
        EXPECT_EQ(r.M.NX, c.NX);
        EXPECT_EQ(r.M.NY, c.NY);
    }
    // A size is taken as a signed byte, then held to 2..12.
    for (const auto& [size, held] : std::vector<std::pair<int, int>>{{200, 2}, {13, 12}, {1, 2}, {7, 7}}) {
        // 200 wraps to -56 as a signed byte, so it ends at the lower limit 2 and not at 12.
        r.M.SetNX(size);
        EXPECT_EQ(r.M.NX, held) << size;
    }
    // A position that is not a number strikes the first junction.
    r.M.SetInputPosition(std::nanf(""), 2.0f);
    EXPECT_EQ(r.M.XInput, 0);
    EXPECT_EQ(r.M.YInput, r.M.NY - 1);
    r.M.ControlChange(11, 127.0f);
    for (const auto* edge : {&r.M.FilterX, &r.M.FilterY})
        for (const TDSPSTK_OnePole& f : *edge)
            EXPECT_EQ(f.Gain, 1.0f);
}

TEST(Mesh2D, TheSmallestMeshIsHeardAtItsOnlyOutputJunctions)
{
    ModelRig<TDSPSTK_Mesh2D> r;
    r.M.ControlChange(2, 0.0f);
    r.M.ControlChange(4, 64.0f);
    ASSERT_EQ(r.M.NX, 2);
    r.M.NoteOn(0.0f, 1.0f);
    const int ny = r.M.NY;
    bool heard = false;
    for (int n = 0; n < 64; ++n) {
        // Sample n reads set n & 1. The expected sum is taken before Process, while that set still
        // holds the waves the sample will read.
        const auto& read = r.M.Sets[size_t(n & 1)];
        const float expected = read.Xp[1][size_t(ny - 2)] + read.Yp[0][size_t(ny - 1)];
        r.M.Process();
        ASSERT_EQ(r.M.OutputValue, expected) << n;
        heard = heard || expected != 0.0f;
    }
    EXPECT_TRUE(heard);
}

// Shrinking the mesh keeps the waves beyond its new edge; growing it again before a setup
// brings them back into play.
TEST(Mesh2D, ShrinkingKeepsTheWavesBeyondTheNewEdge)
{
    ModelRig<TDSPSTK_Mesh2D> r;
    // Junction (3, 2): the one a 4 x 4 mesh is heard at.
    r.M.SetInputPosition(1.0f, 0.5f);
    // On the 4 x 4 mesh this puts 1.0 into Sets[0].Xp[3][2], a junction outside the 2 x 2 mesh set
    // next.
    r.M.NoteOn(0.0f, 1.0f);
    r.M.SetNX(2);
    r.M.SetNY(2);
    // An even count makes Sets[0], which holds the stranded wave, the next set to be read.
    for (int n = 0; n < 10; ++n)
        r.M.Process();
    EXPECT_EQ(r.M.Sets[0].Xp[3][2], 1.0f);
    r.M.SetNX(4);
    r.M.SetNY(4);
    bool reached = false;
    for (int n = 0; n < 40; ++n) {
        r.M.Process();
        reached = reached || r.M.OutputValue != 0.0f;
    }
    EXPECT_TRUE(reached);
    r.M.ResetState();
    EXPECT_EQ(r.M.Sets[0].Xp[3][2], 0.0f);
}

TEST(Mesh2D, AStrikePlaysFiniteBoundedAndRepeatableAtBothRatesWithoutAllocating)
{
    for (int32_t rate : {44100, 48000}) {
        SCOPED_TRACE(rate);
        std::vector<float> first;
        for (int run = 0; run < 2; ++run) {
            ModelRig<TDSPSTK_Mesh2D> r(rate);
            r.M.ResetState();
            for (auto [control, value] : {std::pair{2, 127.0f}, {4, 80.0f}, {1, 30.0f}, {11, 100.0f}})
                r.M.ControlChange(control, value);
            // Allocated before the scope opens, so the buffer is not counted among the render's
            // allocations.
            std::vector<float> y(static_cast<size_t>(rate));
            {
                tlv_test::RenderScope scope;
                r.M.NoteOn(220.0f, 0.9f);
                // Whole blocks only: at 44100 this is 689 blocks, and the last 4 samples stay
                // zero.
                for (size_t at = 0; at + 64 <= y.size(); at += 64) {
                    r.M.ProcessBlock();
                    std::copy(r.M.OutputBlock, r.M.OutputBlock + 64, y.begin() + long(at));
                }
                EXPECT_EQ(scope.Allocations(), 0u);
            }
            EXPECT_TRUE(physical_test::AllFinite(y));
            EXPECT_GT(physical_test::Peak(y), 1e-3f);
            EXPECT_LT(physical_test::Peak(y), 10.0f);
            if (run == 0)
                first = y;
            else
                EXPECT_EQ(y, first);
        }
    }
}
