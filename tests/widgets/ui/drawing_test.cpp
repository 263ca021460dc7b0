/*
 * Draws with the kit's fill, frame and area routines into small in-memory bitmaps and reads single
 * pixels back. A typical test floods a bitmap with a background colour, sets the brush or pen,
 * calls one routine and probes edges, corners and centre. Leftover background shows what was not
 * painted, and several tests also check that the caller's brush or pen came back unchanged.
 * Rectangles are left, top, right, bottom, with the right and bottom edges just outside the
 * painted area.
 */
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "widgets/drawing.h"

namespace {

TBitmap Filled(int w, int h, TColor colour)
{
    TBitmap b(w, h);
    b.Canvas().Brush.Color = colour;
    b.Canvas().FillRect({0, 0, w, h});
    return b;
}

// Reads red alone, which is the grey level only while the three channels are equal. Pure red also
// reads 255, so the gradient walk compares the channels before using this value.
int Grey(TColor c) { return GetRValue(c); }

struct Probe {
    TPoint from, to;
};

struct StyleCase {
    TFillDirection style;
    std::vector<Probe> paths; // from the start colour's side to the end colour's side
};

// Start and end colours sit where each style puts them, and the colour moves one way only.
TEST(FillGradientStyle, EveryStyleRunsMonotonicallyFromItsStartToItsEnd)
{
    constexpr int W = 120, H = 80;
    // Paths follow the colour, not the style's name: fdLeft and fdRight are both walked from x = 0
    // to 119 and differ in which colour lies at x = 0. Two paths mean that two sides or halves run
    // separately.
    const std::vector<StyleCase> cases = {
        {fdUp, {{{60, 0}, {60, H - 1}}}},
        {fdDown, {{{60, 0}, {60, H - 1}}}},
        {fdLeft, {{{0, 40}, {W - 1, 40}}}},
        {fdRight, {{{0, 40}, {W - 1, 40}}}},
        {fdRectOut, {{{0, 40}, {W / 2, 40}}}},
        {fdRectIn, {{{60, 0}, {60, H / 2}}}},
        {fdHorizCenter, {{{0, 40}, {W / 2, 40}}, {{W - 1, 40}, {W / 2, 40}}}},
        {fdVertCenter, {{{60, 0}, {60, H / 2}}, {{60, H - 1}, {60, H / 2}}}},
        {fdCircOut, {{{1, 40}, {W / 2, 40}}}},
        {fdCircIn, {{{60, 1}, {60, H / 2}}}},
        {fdNWSE, {{{0, 0}, {W - 1, H - 1}}}},
        {fdNESW, {{{W - 1, 0}, {0, H - 1}}}},
        {fdSENW, {{{W - 1, H - 1}, {0, 0}}}},
        {fdSWNE, {{{0, H - 1}, {W - 1, 0}}}},
        {fdUright, {{{0, 40}, {W - 2, 40}}}},
        {fdULeft, {{{W - 2, 40}, {1, 40}}}},
        {fdUUp, {{{60, H - 2}, {60, 1}}}},
        {fdUDown, {{{60, 0}, {60, H - 2}}}},
        {fdRCMix, {{{0, 40}, {W / 2, 40}}}},
        {fdRCModulo, {{{0, 39}, {W / 2, 39}}}},
        {fdQuatro, {{{0, H / 4}, {W / 4, H / 4}}}},
        {fdDuo, {{{0, 40}, {W / 4, 40}}}},
        {fdLNE, {{{0, H - 2}, {W - 2, 1}}}},
        {fdLNW, {{{W - 1, H - 1}, {1, 1}}}},
        {fdUpDown, {{{W / 4, 0}, {W / 4, H - 1}}, {{3 * W / 4, H - 1}, {3 * W / 4, 0}}}},
        {fdLeftRight, {{{0, H / 4}, {W - 1, H / 4}}, {{W - 1, 3 * H / 4}, {0, 3 * H / 4}}}},
    };
    constexpr int kEndTolerance = 16; // a few steps: thin bands stop short of the last step
    for (const StyleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << int(c.style));
        // White brush toward black; styles that start from the given colour start black.
        TBitmap b = Filled(W, H, clRed);
        TCanvas& cv = b.Canvas();
        cv.Brush.Color = clWhite;
        FillGradientStyle(cv, {0, 0, W, H}, c.style, clBlack);
        EXPECT_EQ(cv.Brush.Color, clWhite);
        // These four styles put the passed colour at the first probe point; the others in the
        // table put the brush colour there. With black passed and a white brush, fdDown runs from
        // 0 to 255 and fdUp from 255 to 0.
        const bool fromGiven = c.style == fdDown || c.style == fdRight || c.style == fdRectOut || c.style == fdCircOut;
        const int start = fromGiven ? 0 : 255, end = 255 - start;
        for (const Probe& p : c.paths) {
            // The longer axis gives the step count, so the walk moves at most one pixel along
            // either axis at a time. From (0, 0) to (119, 79) that is 119 steps, with (60, 39) at
            // i = 60. The two points must differ, as the count is a divisor.
            const int steps = std::max(std::abs(p.to.X - p.from.X), std::abs(p.to.Y - p.from.Y));
            int previous = start;
            for (int i = 0; i <= steps; ++i) {
                const int x = p.from.X + (p.to.X - p.from.X) * i / steps;
                const int y = p.from.Y + (p.to.Y - p.from.Y) * i / steps;
                const TColor px = b.Pixel(x, y);
                // The red background is 255, 0, 0 and fails here at the first gap. Stopping is
                // right, since the grey level of an unpainted pixel means nothing to the checks
                // below.
                ASSERT_EQ(px, RGB(Grey(px), Grey(px), Grey(px))) << "unpainted at " << x << "," << y;
                const int v = Grey(px);
                if (i == 0) {
                    EXPECT_NEAR(v, start, kEndTolerance) << "start";
                }
                if (i == steps) {
                    EXPECT_NEAR(v, end, kEndTolerance) << "end";
                }
                if (start > end)
                    EXPECT_LE(v, previous) << "at " << x << "," << y;
                else
                    EXPECT_GE(v, previous) << "at " << x << "," << y;
                previous = v;
            }
        }
    }
}

TEST(FillGradientStyle, VerticalBandsHitBothEndColoursExactlyAndPassMidGrey)
{
    // With 256 rows for 256 grey levels, a row can drop by one level: row 0 is 255, row 128 is
    // 127, row 255 is 0. The ends must match exactly; the middle may round by 1.
    TBitmap b = Filled(10, 256, clRed);
    b.Canvas().Brush.Color = clWhite;
    FillGradientStyle(b.Canvas(), {0, 0, 10, 256}, fdUp, clBlack);
    EXPECT_EQ(b.Pixel(5, 0), clWhite);
    EXPECT_EQ(b.Pixel(5, 255), clBlack);
    EXPECT_NEAR(Grey(b.Pixel(5, 128)), 127, 1);
    b.Canvas().Brush.Color = RGB(0, 0, 255);
    FillGradientStyle(b.Canvas(), {0, 0, 10, 256}, fdDown, RGB(0, 255, 0));
    EXPECT_EQ(b.Pixel(0, 0), RGB(0, 255, 0));
    EXPECT_EQ(b.Pixel(9, 255), RGB(0, 0, 255));
}

TEST(FillGradientStyle, OutOfRangeStyleLeavesEverythingAndNoneFillsWithTheBrush)
{
    TBitmap b = Filled(20, 20, clRed);
    b.Canvas().Brush.Color = clBlue;
    FillGradientStyle(b.Canvas(), {0, 0, 20, 20}, 27, clWhite);
    FillGradientStyle(b.Canvas(), {0, 0, 20, 20}, -1, clWhite);
    EXPECT_EQ(b.Pixel(10, 10), clRed);
    EXPECT_EQ(b.Canvas().Brush.Color, clBlue);
    FillGradientStyle(b.Canvas(), {2, 2, 18, 18}, fdNone, clWhite);
    EXPECT_EQ(b.Pixel(2, 2), clBlue);
    EXPECT_EQ(b.Pixel(17, 17), clBlue);
    EXPECT_EQ(b.Pixel(18, 18), clRed);
}

TEST(FillGradientStyle, CircleLeavesTheCornersAndAreaOutsideTheRectangle)
{
    TBitmap b = Filled(60, 60, clRed);
    b.Canvas().Brush.Color = clWhite;
    FillGradientStyle(b.Canvas(), {5, 5, 55, 55}, fdCircOut, clBlack);
    for (TPoint p : {TPoint{5, 5}, TPoint{54, 5}, TPoint{5, 54}, TPoint{54, 54}, TPoint{4, 30}})
        EXPECT_EQ(b.Pixel(p.X, p.Y), clRed) << p.X << "," << p.Y;
    EXPECT_GE(Grey(b.Pixel(30, 30)), 240); // the brush colour ends in the centre
}

TEST(FillGradientStyle, CentreStylesOnSlimRectanglesUseTheStartColour)
{
    // Half of a one-pixel side is 0 in whole numbers, which leaves no distance from edge to centre
    // for the colour to change over. The brush colour is expected there, not the passed one.
    for (const KRect r : {KRect{0, 0, 1, 10}, KRect{0, 0, 10, 1}, KRect{0, 0, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << r.Width() << "x" << r.Height());
        TBitmap b = Filled(10, 10, clRed);
        b.Canvas().Brush.Color = RGB(10, 200, 250);
        FillGradientStyle(b.Canvas(), r, r.Width() < 2 ? fdHorizCenter : fdVertCenter, RGB(250, 0, 5));
        EXPECT_EQ(b.Pixel(0, 0), RGB(10, 200, 250));
    }
}

TEST(ShadedFills, LinesCarryTheFactorAndLeaveOutTheirEndPixel)
{
    // Row y should be first + step * y. At 50 percent, 200 loses 200 * 0.5 / 10 = 10 a row, so row
    // 9 is 200 - 90 = 110.
    struct Case {
        int32_t percent;
        int first, step;
    };
    // 200 grey over 10 rows: 100% darkens 200,180..20; -100% brightens 0,20..180.
    const Case cases[] = {{100, 200, -20}, {-100, 0, 20}, {50, 200, -10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        TBitmap b = Filled(12, 10, clRed);
        b.Canvas().Pen.Color = clLime;
        FillShadeRect(b.Canvas(), {0, 0, 10, 10}, RGB(200, 200, 200), c.percent);
        for (int y = 0; y < 10; ++y)
            EXPECT_EQ(b.Pixel(0, y), RGB(c.first + c.step * y, c.first + c.step * y, c.first + c.step * y)) << y;
        EXPECT_EQ(b.Pixel(8, 5), b.Pixel(0, 5));
        EXPECT_EQ(b.Pixel(9, 5), clRed); // a device line stops before its end point
        EXPECT_EQ(b.Canvas().Pen.Color, clLime);
    }
    TBitmap b = Filled(10, 10, clRed);
    // A factor of 0 gives a flat fill that reaches column 9 too, unlike the shaded lines above. It
    // also lays down the 200 that shows through where the next call's lines stop short.
    FillShadeRect(b.Canvas(), {0, 0, 10, 10}, RGB(200, 200, 200), 0);
    EXPECT_EQ(b.Pixel(9, 9), RGB(200, 200, 200));
    FillShadeRectHorz(b.Canvas(), {0, 0, 10, 10}, RGB(200, 200, 200), 100);
    EXPECT_EQ(b.Pixel(1, 0), RGB(180, 180, 180));
    EXPECT_EQ(b.Pixel(1, 9), RGB(200, 200, 200)); // left out: still the earlier fill
}

TEST(ShadedFills, CanvasGradientCoversTheWholeRectangleInTheBrushColour)
{
    struct Case {
        uint8_t kind;
        TPoint first, last;
        int firstGrey, lastGrey;
    };
    // At 0.5, kinds 0 and 3 start at 200 * (1 - 0.5) = 100 and gain 10 a step, reaching 100 + 9 *
    // 10 = 190. At 1.0, kinds 1 and 2 start at 200 and lose 20 a step, reaching 20. Opposite
    // corners suit both horizontal and vertical runs.
    const Case cases[] = {{0, {0, 0}, {9, 9}, 100, 190},
                          {1, {0, 0}, {9, 9}, 200, 20},
                          {2, {0, 0}, {9, 9}, 200, 20},
                          {3, {0, 9}, {9, 0}, 100, 190}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        TBitmap b = Filled(10, 10, clRed);
        b.Canvas().Brush.Color = RGB(200, 200, 200);
        FillGradientCanvas(b.Canvas(), {0, 0, 10, 10}, c.kind, c.kind == 0 || c.kind == 3 ? 0.5f : 1.0f);
        EXPECT_EQ(Grey(b.Pixel(c.first.X, c.first.Y)), c.firstGrey);
        EXPECT_EQ(Grey(b.Pixel(c.last.X, c.last.Y)), c.lastGrey);
    }
    TBitmap b = Filled(10, 10, clRed);
    FillGradientCanvas(b.Canvas(), {0, 0, 10, 10}, 4, 1.0f);
    EXPECT_EQ(b.Pixel(5, 5), clRed);
}

TEST(Frames, NestedRingsFollowTheDeviceEndPixelRule)
{
    TBitmap b = Filled(12, 12, clWhite);
    b.Canvas().Pen.Width = 1;
    // The outer ring lies on 1 and 10, the inner one on 2 and 9. As a line omits its last pixel,
    // red ends at (9, 1) along the top and the corner (10, 1) is blue; at the bottom (1, 10) stays
    // red and blue begins at (2, 10).
    DrawFrame3DCanvas(b.Canvas(), {1, 1, 11, 11}, clRed, clBlue, 2);
    struct Px {
        int x, y;
        TColor c;
    };
    const Px probes[] = {
        {1, 1, clRed},   {9, 1, clRed},   {10, 1, clBlue},   {10, 10, clBlue}, {1, 10, clRed},
        {2, 10, clBlue}, {2, 2, clRed},   {9, 2, clBlue},    {9, 9, clBlue},   {2, 9, clRed},
        {3, 3, clWhite}, {0, 0, clWhite}, {11, 11, clWhite},
    };
    for (const Px& p : probes)
        EXPECT_EQ(b.Pixel(p.x, p.y), p.c) << p.x << "," << p.y;

    TBitmap d = Filled(6, 6, clWhite);
    // A wide dashed pen would thicken and break the frame if it were used for it. White at (1, 1)
    // shows a one-pixel line, and the caller's colour and width must be back afterwards.
    d.Canvas().Pen = TPen{clLime, 3, psDash, pmCopy};
    DrawFrame3DDC(d.Canvas(), {0, 0, 6, 6}, clRed, clBlue, 1);
    EXPECT_EQ(d.Pixel(0, 0), clRed);
    EXPECT_EQ(d.Pixel(5, 0), clBlue);
    EXPECT_EQ(d.Pixel(1, 1), clWhite);
    EXPECT_EQ(d.Canvas().Pen.Color, clLime);
    EXPECT_EQ(d.Canvas().Pen.Width, 3);
    DrawFrame3DDC(d.Canvas(), {0, 0, 6, 6}, clBlack, clBlack, 0);
    EXPECT_EQ(d.Pixel(0, 0), clRed);
}

TEST(Frames, BevelDrawsAnOutlineThenLightAndDarkRings)
{
    TBitmap b = Filled(10, 10, clWhite);
    b.Canvas().Pen.Width = 2;
    DrawBevelRect(b.Canvas(), {0, 0, 10, 10}, clBlack, clYellow, clBlue, 1);
    EXPECT_EQ(b.Canvas().Pen.Width, 2);
    EXPECT_EQ(b.Pixel(0, 0), clBlack);
    EXPECT_EQ(b.Pixel(9, 9), clBlack);
    EXPECT_EQ(b.Pixel(1, 1), clYellow);
    EXPECT_EQ(b.Pixel(8, 1), clBlue);
    EXPECT_EQ(b.Pixel(1, 8), clYellow);
    EXPECT_EQ(b.Pixel(8, 8), clBlue);
    EXPECT_EQ(b.Pixel(2, 2), clWhite);
}

TEST(AreaOperations, InvertTwiceRestoresAndStaysInsideTheRectangle)
{
    // Inverting turns a channel c into 255 - c, so 10, 100, 200 become 245, 155, 55, and a second
    // pass gives c again.
    TBitmap b = Filled(10, 10, RGB(10, 100, 200));
    InvertRectArea(b.Canvas(), {2, 2, 6, 6});
    EXPECT_EQ(b.Pixel(2, 2), RGB(245, 155, 55));
    EXPECT_EQ(b.Pixel(5, 5), RGB(245, 155, 55));
    EXPECT_EQ(b.Pixel(6, 5), RGB(10, 100, 200));
    EXPECT_EQ(b.Pixel(5, 6), RGB(10, 100, 200));
    InvertRectArea(b.Canvas(), {2, 2, 6, 6});
    EXPECT_EQ(b.Pixel(3, 3), RGB(10, 100, 200));
}

TEST(AreaOperations, HatchStaysInsideWithLinesSixApart)
{
    TBitmap b = Filled(40, 40, clWhite);
    DrawHatchRect(b.Canvas(), {10, 10, 30, 30});
    int black = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool inside = x >= 10 && x < 30 && y >= 10 && y < 30;
            if (b.Pixel(x, y) == clBlack) {
                ++black;
                EXPECT_TRUE(inside) << x << "," << y;
            }
        }
    EXPECT_GT(black, 0);
    // Along a row the lines cross 6 pixels apart, rising to the right.
    std::vector<int> xs;
    for (int x = 10; x < 30; ++x)
        if (b.Pixel(x, 20) == clBlack) xs.push_back(x);
    // Two crossings are needed to measure a gap, and the check keeps xs[0] below from reading an
    // empty vector.
    ASSERT_GE(xs.size(), 2u);
    for (size_t i = 1; i < xs.size(); ++i)
        EXPECT_EQ(xs[i] - xs[i - 1], 6);
    // One row up, the same line must sit one column further right. A later crossing exists, so
    // this column is still inside the rectangle.
    EXPECT_EQ(b.Pixel(xs[0] + 1, 19), clBlack);
}

} // namespace
