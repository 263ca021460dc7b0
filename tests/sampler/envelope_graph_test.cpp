#include <gtest/gtest.h>

#include <vector>

#include "platform/canvas.h"
#include "sampler/envelope_graph.h"

namespace {

// Keeps the lines drawn with their pen style; everything else is dropped.
struct LineCanvas : TCanvas {
    struct Line {
        TPoint from, to;
        TPenStyle style;
    };
    std::vector<Line> Lines;
    void Rectangle(const KRect&) override {}
    void FillRect(const KRect&) override {}
    void FrameRect(const KRect&) override {}
    void Ellipse(const KRect&) override {}
    void RoundRect(const KRect&, int32_t, int32_t) override {}
    void Polygon(std::span<const TPoint>) override {}
    void Polyline(std::span<const TPoint>) override {}
    void TextOut(int32_t, int32_t, const std::string&) override {}
    void TextRect(const KRect&, int32_t, int32_t, const std::string&) override {}
    int32_t DrawText(const std::string&, KRect&, uint32_t) override { return 0; }
    int32_t TextWidth(const std::string&) override { return 0; }
    int32_t TextHeight(const std::string&) override { return 0; }
    void Draw(int32_t, int32_t, const TBitmap&) override {}
    void StretchDraw(const KRect&, const TBitmap&) override {}
    TColor GetPixel(int32_t, int32_t) override { return 0; }
    void SetPixel(int32_t, int32_t, TColor) override {}
    void SetClipRect(const KRect&) override {}
    void NoClip() override {}
    KRect ClipRect() const override { return {}; }
    void DrawLine(TPoint from, TPoint to) override { Lines.push_back({from, to, Pen.Style}); }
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
    EXPECT_EQ(c.SustainY(), TSamplerInstrEnvGraph::LevelY(0.5f, kHeight));
}

TEST(EnvelopeGraph, TheSustainLineIsSquaredLogCountTimes)
{
    TSamplerInstrEnvGraph g; // LogCount 2, sustain 0.5
    LineCanvas c;
    g.Paint(c, kWidth, kHeight);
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
    EXPECT_FLOAT_EQ(g.LinearLevelAt(5, 40), 0.5f);   // half the attack
    EXPECT_FLOAT_EQ(g.LinearLevelAt(15, 40), 0.75f); // half the decay
    EXPECT_FLOAT_EQ(g.LinearLevelAt(25, 40), 0.5f);  // sustain held
    EXPECT_FLOAT_EQ(g.LinearLevelAt(35, 40), 0.25f); // half the release
    g.SetDBScale(1);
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
    EXPECT_EQ(repaints, 3);
}

} // namespace
