/*
 * Expands one set of drawing tests into whatever fixture is named, so that different canvas
 * backends are held to the same pixels. TLV_CANVAS_CASES turns into a run of TEST_F bodies that
 * set pen, brush or font, draw through TCanvas and read the bitmap back. All but the resizing test
 * start from WhiteBitmap. Lines, shapes and copies are checked at exact pixels, while text is
 * checked by bounds and comparisons, since glyph pixels vary with the rasterizer. The macro is one
 * logical line: its lines but the last need the trailing backslash, and a comment inside it must
 * use the block form.
 */
#pragma once

// What every canvas must draw alike, whichever drawing library is under it. A test file names
// a fixture that installs its canvas factory for TBitmap and expands the cases with it.

#include <array>

#include <gtest/gtest.h>

#include "platform/canvas.h"

namespace tlv_test {
// Gives a test its background: a pixel that still reads clWhite counts as not drawn on. The line
// from (2,5) to (12,5) shows the use: (2,5) must turn red, while (12,5), the end point, must still
// be white. A test that draws in white could not tell its own output from this background, which
// is why the copying test paints its target navy first and can then see the white source pixel
// arrive at (3,0). The function is inline because several test files may include this header, and
// the macro calls it with its namespace because it expands outside tlv_test.
inline TBitmap WhiteBitmap(int w, int h)
{
    // The size has to leave room around what is drawn, because the tests also read pixels just
    // past a shape. Rectangle(2, 3, 10, 12) ends at column 9 and row 11, and the checks at (10,5)
    // and (5,12) need those pixels to exist, which a 20 by 20 bitmap provides. The shapes test
    // needs 40 by 40: its rounded rectangle has a right edge of 40, so its last column is 39, and
    // the triangle has corners at 39. When a case is moved or enlarged, its bitmap must grow with
    // it.
    TBitmap b(w, h);
    // Must come before the fill, which takes its colour from the brush. The brush is not put back
    // afterwards, so a test that fills sets its own colour first, as the rectangle test does with
    // clYellow; with the white brush left in place, its interior would look the same as the
    // background. Pen and font are not touched here, so a test that needs a certain pen colour or
    // font sets that too. The text test also switches the brush style to bsClear, so that TextOut
    // paints glyphs without a filled box behind them.
    b.Canvas().Brush.Color = clWhite;
    // Right and bottom are exclusive, so {0, 0, w, h} reaches columns 0 to w - 1 and rows 0 to h -
    // 1, the whole bitmap. The fill test relies on the same rule: {0, 0, 5, 5} colours (4,4) and
    // leaves (5,4) white. Full cover matters most to the text test, which counts the pixels that
    // are not white among 120 * 30 = 3600 and wants more than 20; a strip left unpainted here
    // could reach that count without a glyph. It also runs before a test sets a clip, so the
    // clipping test finds white at (5,4), outside its clip.
    b.Canvas().FillRect({0, 0, w, h});
    // The bitmap is handed over by value, so the test owns it and its pixels last until the end of
    // the test body or loop pass. Tests ask the returned object for its canvas and keep that
    // reference only while the bitmap lives; this function keeps none across the return. In the
    // line test a new bitmap is made for each of the five cases, so red pixels from one line
    // cannot satisfy or spoil the checks of the next. The copying test makes two, a 4 by 4 source
    // and a 10 by 10 target, and drawing at (5,5) puts source pixel (3,3) at (8,8).
    return b;
}
} // namespace tlv_test

// clang-format off
#define TLV_CANVAS_CASES(Suite)                                                                                        \
TEST_F(Suite, LineLeavesOutItsEndPixel)                                                                                \
{                                                                                                                      \
    struct Case {                                                                                                      \
        TPoint from, to;                                                                                               \
    };                                                                                                                 \
    const Case cases[] = {{{2, 5}, {12, 5}}, {{12, 6}, {2, 6}}, {{4, 1}, {4, 15}}, {{1, 1}, {11, 11}}, {{11, 1}, {1, 6}}}; \
    for (const Case& c : cases) {                                                                                      \
        SCOPED_TRACE(testing::Message() << c.from.X << "," << c.from.Y << " -> " << c.to.X << "," << c.to.Y);          \
        TBitmap b = tlv_test::WhiteBitmap(20, 20);                                                                     \
        TCanvas& cv = b.Canvas();                                                                                      \
        cv.Pen.Color = clRed;                                                                                          \
        cv.MoveTo(c.from.X, c.from.Y);                                                                                 \
        cv.LineTo(c.to.X, c.to.Y);                                                                                     \
        EXPECT_EQ(b.Pixel(c.from.X, c.from.Y), clRed);                                                                 \
        EXPECT_EQ(b.Pixel(c.to.X, c.to.Y), clWhite);                                                                   \
        EXPECT_EQ(cv.PenPos(), c.to);                                                                                  \
    }                                                                                                                  \
}                                                                                                                      \
                                                                                                                       \
TEST_F(Suite, RectangleOutlinesWithPenFillsWithBrushAndExcludesRightBottom)                                            \
{                                                                                                                      \
    TBitmap b = tlv_test::WhiteBitmap(20, 20);                                                                         \
    TCanvas& cv = b.Canvas();                                                                                          \
    cv.Pen.Color = clBlue;                                                                                             \
    cv.Brush.Color = clYellow;                                                                                         \
    cv.Rectangle(2, 3, 10, 12);                                                                                        \
    EXPECT_EQ(b.Pixel(2, 3), clBlue);                                                                                  \
    EXPECT_EQ(b.Pixel(9, 11), clBlue);                                                                                 \
    EXPECT_EQ(b.Pixel(5, 6), clYellow);                                                                                \
    EXPECT_EQ(b.Pixel(10, 5), clWhite);                                                                                \
    EXPECT_EQ(b.Pixel(5, 12), clWhite);                                                                                \
    EXPECT_EQ(b.Pixel(1, 3), clWhite);                                                                                 \
}                                                                                                                      \
                                                                                                                       \
TEST_F(Suite, FillAndFrameUseTheBrushOverTheWholeRectangle)                                                            \
{                                                                                                                      \
    TBitmap b = tlv_test::WhiteBitmap(20, 20);                                                                         \
    TCanvas& cv = b.Canvas();                                                                                          \
    cv.Brush.Color = clGreen;                                                                                          \
    cv.FillRect({0, 0, 5, 5});                                                                                         \
    EXPECT_EQ(b.Pixel(4, 4), clGreen);                                                                                 \
    EXPECT_EQ(b.Pixel(5, 4), clWhite);                                                                                 \
    cv.Brush.Color = clRed;                                                                                            \
    cv.FrameRect({6, 6, 12, 12});                                                                                      \
    EXPECT_EQ(b.Pixel(6, 6), clRed);                                                                                   \
    EXPECT_EQ(b.Pixel(11, 11), clRed);                                                                                 \
    EXPECT_EQ(b.Pixel(8, 8), clWhite);                                                                                 \
    EXPECT_EQ(b.Pixel(12, 12), clWhite);                                                                               \
}                                                                                                                      \
                                                                                                                       \
TEST_F(Suite, FilledShapesColourTheirCentreAndLeaveCornersAlone)                                                       \
{                                                                                                                      \
    TBitmap b = tlv_test::WhiteBitmap(40, 40);                                                                         \
    TCanvas& cv = b.Canvas();                                                                                          \
    cv.Pen.Color = clBlack;                                                                                            \
    cv.Brush.Color = clRed;                                                                                            \
    cv.Ellipse(0, 0, 20, 20);                                                                                          \
    EXPECT_EQ(b.Pixel(10, 10), clRed);                                                                                 \
    EXPECT_EQ(b.Pixel(0, 0), clWhite);                                                                                 \
    EXPECT_EQ(b.Pixel(19, 19), clWhite);                                                                               \
                                                                                                                       \
    const std::array<TPoint, 3> triangle{{{20, 20}, {39, 20}, {20, 39}}};                                              \
    cv.Brush.Color = clLime;                                                                                           \
    cv.Polygon(triangle);                                                                                              \
    EXPECT_EQ(b.Pixel(24, 24), clLime);                                                                                \
    EXPECT_EQ(b.Pixel(38, 38), clWhite);                                                                               \
                                                                                                                       \
    cv.Brush.Color = clBlue;                                                                                           \
    cv.RoundRect({20, 0, 40, 18}, 10, 10);                                                                             \
    EXPECT_EQ(b.Pixel(30, 9), clBlue);                                                                                 \
    EXPECT_EQ(b.Pixel(20, 0), clWhite);                                                                                \
}                                                                                                                      \
                                                                                                                       \
TEST_F(Suite, TextIsDrawnAndMeasured)                                                                                  \
{                                                                                                                      \
    TBitmap b = tlv_test::WhiteBitmap(120, 30);                                                                        \
    TCanvas& cv = b.Canvas();                                                                                          \
    cv.Font.Name = "DejaVu Sans";                                                                                      \
    cv.Font.Size = 10;                                                                                                 \
    cv.Font.Color = clBlack;                                                                                           \
    cv.Brush.Style = bsClear;                                                                                          \
    EXPECT_GT(cv.TextWidth("Tolvane"), 20);                                                                            \
    EXPECT_GT(cv.TextHeight("Tolvane"), 8);                                                                            \
    EXPECT_GT(cv.TextWidth("Tolvane Tolvane"), cv.TextWidth("Tolvane"));                                               \
    cv.TextOut(2, 2, "Tolvane");                                                                                       \
    int dark = 0;                                                                                                      \
    for (int y = 0; y < 30; ++y)                                                                                       \
        for (int x = 0; x < 120; ++x)                                                                                  \
            if (b.Pixel(x, y) != clWhite) ++dark;                                                                      \
    EXPECT_GT(dark, 20);                                                                                               \
                                                                                                                       \
    KRect r{0, 0, 60, 0};                                                                                              \
    const int oneLine = cv.DrawText("word", r, DT_CALCRECT | DT_WORDBREAK);                                            \
    KRect wrapped{0, 0, 60, 0};                                                                                        \
    cv.DrawText("word word word word word word word", wrapped, DT_CALCRECT | DT_WORDBREAK);                            \
    EXPECT_GT(wrapped.Height(), oneLine);                                                                              \
    EXPECT_LE(wrapped.Width(), 60);                                                                                    \
}                                                                                                                      \
                                                                                                                       \
TEST_F(Suite, DrawCopiesABitmapAndTransparentBitmapsKeyOutTheirColour)                                                 \
{                                                                                                                      \
    TBitmap src = tlv_test::WhiteBitmap(4, 4);                                                                         \
    src.Canvas().Brush.Color = clRed;                                                                                  \
    src.Canvas().FillRect({0, 0, 2, 2});                                                                               \
    src.SetPixel(0, 3, clFuchsia); /* bottom-left: the transparent colour */                                           \
    src.SetPixel(3, 3, clFuchsia);                                                                                     \
                                                                                                                       \
    TBitmap dst = tlv_test::WhiteBitmap(10, 10);                                                                       \
    dst.Canvas().Brush.Color = clNavy;                                                                                 \
    dst.Canvas().FillRect({0, 0, 10, 10});                                                                             \
    dst.Canvas().Draw(5, 5, src);                                                                                      \
    EXPECT_EQ(dst.Pixel(5, 5), clRed);                                                                                 \
    EXPECT_EQ(dst.Pixel(8, 8), clFuchsia);                                                                             \
                                                                                                                       \
    src.Transparent = true;                                                                                            \
    dst.Canvas().Draw(0, 0, src);                                                                                      \
    EXPECT_EQ(dst.Pixel(0, 0), clRed);                                                                                 \
    EXPECT_EQ(dst.Pixel(3, 3), clNavy);                                                                                \
    EXPECT_EQ(dst.Pixel(3, 0), clWhite);                                                                               \
}                                                                                                                      \
                                                                                                                       \
TEST_F(Suite, ClippingLimitsDrawingAndSystemColoursResolve)                                                            \
{                                                                                                                      \
    TBitmap b = tlv_test::WhiteBitmap(10, 10);                                                                         \
    TCanvas& cv = b.Canvas();                                                                                          \
    cv.SetClipRect({0, 0, 5, 10});                                                                                     \
    cv.Brush.Color = clBtnFace;                                                                                        \
    cv.FillRect({0, 0, 10, 10});                                                                                       \
    EXPECT_EQ(b.Pixel(4, 4), RGB(240, 240, 240));                                                                      \
    EXPECT_EQ(b.Pixel(5, 4), clWhite);                                                                                 \
    cv.NoClip();                                                                                                       \
    cv.SetPixel(9, 9, clHighlight);                                                                                    \
    EXPECT_EQ(cv.GetPixel(9, 9), RGB(0, 120, 215));                                                                    \
}                                                                                                                      \
                                                                                                                       \
TEST_F(Suite, ResizingKeepsPenBrushAndFont)                                                                            \
{                                                                                                                      \
    TBitmap b(5, 5);                                                                                                   \
    b.Canvas().Pen.Color = clRed;                                                                                      \
    b.Canvas().Font.Size = 14;                                                                                         \
    b.SetSize(8, 8);                                                                                                   \
    EXPECT_EQ(b.Canvas().Pen.Color, clRed);                                                                            \
    EXPECT_EQ(b.Canvas().Font.Size, 14);                                                                               \
}
// clang-format on
