/*
 * Checks the envelope graph through a canvas that records lines, from which the sustain line and
 * the curve are picked out again. Expected sustain heights go through the graph's own LevelY, so
 * those checks concern the level and not its mapping to pixels. Other tests ask for levels
 * directly or count calls of Changed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "line_canvas.h"
#include "sampler/envelope_graph.h"

namespace {

// The envelope's lines: the dotted sustain line and the solid curve.
struct LineCanvas : tlv_test::LineCanvas {
    // The dotted horizontal line's height, -1 when none.
    int32_t SustainY() const
    {
        for (const Line& l : Lines)
            if (l.style == psDot && l.from.Y == l.to.Y) return l.from.Y;
        return -1;
    }
    // The solid curve's heights, one a column.
    std::vector<int32_t> CurveYs(size_t columns) const
    {
        std::vector<int32_t> ys;
        // The curve is taken to be the last lines recorded, one for each column, so Paint must
        // draw it after everything else and record at least that many lines.
        for (size_t k = Lines.size() - columns; k < Lines.size(); ++k)
            ys.push_back(Lines[k].to.Y);
        return ys;
    }
};

constexpr int32_t kWidth = 90, kHeight = 53;

TEST(EnvelopeGraph, AllLengthsZeroDrawTheBottomLineAndTheSustainLine)
{
    TSamplerInstrEnvGraph g;
    g.Reset();
    g.SetSustainLevel(0.5f);
    LineCanvas c;
    g.Paint(c, kWidth, kHeight);
    for (int32_t y : c.CurveYs(kWidth))
        EXPECT_EQ(y, kHeight - 1);
    // After Reset the level is drawn as 0.5 itself, without squaring.
    EXPECT_EQ(c.SustainY(), TSamplerInstrEnvGraph::LevelY(0.5f, kHeight));
}

TEST(EnvelopeGraph, TheSustainLineIsSquaredLogCountTimes)
{
    TSamplerInstrEnvGraph g; // LogCount 2, sustain 0.5
    LineCanvas c;
    g.Paint(c, kWidth, kHeight);
    // Two squarings take 0.5 to 0.25 and then to 0.0625.
    EXPECT_EQ(c.SustainY(), TSamplerInstrEnvGraph::LevelY(0.0625f, kHeight));
}

TEST(EnvelopeGraph, StagesFollowEachOtherAndTheDecibelScaleBendsThem)
{
    TSamplerInstrEnvGraph g;
    g.Reset();
    g.SetAttack(10);
    g.SetDecay(10);
    g.SetSustainLevel(0.5f);
    g.SetHold(10);
    g.SetRelease(10);
    // The four lengths add up to 40, the second argument, so each stage covers ten positions:
    // attack from 0, decay from 10, hold from 20, release from 30.
    EXPECT_FLOAT_EQ(g.LinearLevelAt(5, 40), 0.5f);   // half the attack
    EXPECT_FLOAT_EQ(g.LinearLevelAt(15, 40), 0.75f); // half the decay
    EXPECT_FLOAT_EQ(g.LinearLevelAt(25, 40), 0.5f);  // sustain held
    EXPECT_FLOAT_EQ(g.LinearLevelAt(35, 40), 0.25f); // half the release
    g.SetDBScale(1);
    // 0.0316228 is 10^-1.5, or -30 dB, which is halfway along a 60 dB scale.
    EXPECT_NEAR(g.Shaped(0.5f), 0.0316228f, 1e-6f);
    EXPECT_FLOAT_EQ(g.Shaped(1.0f), 1.0f);
}

TEST(EnvelopeGraph, SettersRepaintOnlyOnChangeAndKeepLengthsAndLevelsAtLeastZero)
{
    TSamplerInstrEnvGraph g;
    int repaints = 0;
    g.Changed = [&] { ++repaints; };
    g.SetAttack(100); // unchanged
    g.SetLogCount(2);
    g.SetDBScale(0);
    EXPECT_EQ(repaints, 0);
    g.SetAttack(-5);
    EXPECT_EQ(g.Attack, 0);
    g.SetSustainLevel(-1.0f);
    EXPECT_EQ(g.SustainLevel, 0.0f);
    g.SetShowSustain(1); // always repaints
    // The three are attack going from 100 to 0, sustain from 0.5 to 0, and this last call.
    EXPECT_EQ(repaints, 3);
}

} // namespace
