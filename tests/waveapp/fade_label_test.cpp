/*
 * Paints a TFadeLabel onto a canvas that records fills and texts, then compares rectangles,
 * colours and positions with hand-worked tables. Size and properties are set before the single
 * Paint of each case, and the order of the recorded calls shows what lies under what. The last
 * test counts repaint requests through OnInvalidate.
 */
#include "waveapp/fade_label.h"

#include <gtest/gtest.h>

#include <vector>

#include "../themes/support/recording_canvas.h"

namespace {

// Four pixels give four bands, each a quarter of the range apart. For dNorth red falls by 63.75 a
// row: 255 - 64 = 191, then 255 - 128 = 127. Halves go to the even number, so 127.5 rounds up but
// 2.5 rounds down.
TEST(FadeLabel, GradientBandsPerDirection)
{
    using F = tlv_test::RecordingCanvas::Fill;
    // Green and blue are set to 255, so their complement is 0 and red alone varies in the last
    // three cases. dWest paints from the right edge, starting at 255 / 4 = 64.
    const struct {
        TDirection direction;
        uint8_t amtRed;
        std::vector<F> bands; // in painting order
    } cases[] = {
        // White at the top towards the end colour at the bottom; 127.5 rounds to 128.
        {dNorth,
         0,
         {{{0, 3, 4, 4}, RGB(64, 255, 255)},
          {{0, 2, 4, 3}, RGB(127, 255, 255)},
          {{0, 1, 4, 2}, RGB(191, 255, 255)},
          {{0, 0, 4, 1}, RGB(255, 255, 255)}}},
        // Black at the top towards the complement; 2.5 rounds to 2.
        {dSouth,
         250,
         {{{0, 0, 4, 1}, RGB(0, 0, 0)},
          {{0, 1, 4, 2}, RGB(1, 0, 0)},
          {{0, 2, 4, 3}, RGB(2, 0, 0)},
          {{0, 3, 4, 4}, RGB(4, 0, 0)}}},
        {dEast,
         0,
         {{{0, 0, 1, 4}, RGB(0, 0, 0)},
          {{1, 0, 2, 4}, RGB(64, 0, 0)},
          {{2, 0, 3, 4}, RGB(128, 0, 0)},
          {{3, 0, 4, 4}, RGB(191, 0, 0)}}},
        {dWest,
         0,
         {{{3, 0, 4, 4}, RGB(64, 0, 0)},
          {{2, 0, 3, 4}, RGB(128, 0, 0)},
          {{1, 0, 2, 4}, RGB(191, 0, 0)},
          {{0, 0, 1, 4}, RGB(255, 0, 0)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.direction));
        TFadeLabel label;
        label.Width = 4;
        label.Height = 4;
        label.SetDirection(c.direction);
        label.SetAmtRed(c.amtRed);
        label.SetAmtGreen(255);
        label.SetAmtBlue(255);
        tlv_test::RecordingCanvas canvas;
        label.Paint(canvas);
        // The loop below indexes both lists, so a differing count has to stop the test here.
        ASSERT_EQ(canvas.fills.size(), c.bands.size());
        for (size_t i = 0; i < c.bands.size(); ++i) {
            EXPECT_EQ(canvas.fills[i].rect, c.bands[i].rect) << i;
            EXPECT_EQ(canvas.fills[i].colour, c.bands[i].colour) << i;
        }
    }
}

// Centred, the caption starts at ((100 - 24) / 2, (40 - 12) / 2) = (38, 14). The shadow amount is
// subtracted from both coordinates: 3 gives (35, 11), -2 gives (40, 16).
TEST(FadeLabel, ShadowGoesUnderThenCaptionOnTop)
{
    // "Fade" measures 24 x 12 on the recording canvas; the label is 100 x 40.
    const struct {
        TAlignment align;
        TVertAlign vert;
        int8_t shadow;
        TPoint shadowAt, captionAt;
    } cases[] = {
        {taCenter, vaCenter, 0, {38, 14}, {38, 14}}, // exactly under the caption
        {taCenter, vaCenter, 3, {35, 11}, {38, 14}}, // up and to the left
        {taCenter, vaCenter, -2, {40, 16}, {38, 14}},      {taLeftJustify, vaTop, 1, {0, 1}, {1, 2}},
        {taRightJustify, vaBottom, 1, {74, 25}, {75, 26}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.shadow));
        TFadeLabel label;
        label.Width = 100;
        label.Height = 40;
        label.Font.Color = clWhite;
        label.SetTextShadowColor(clNavy);
        label.SetCaption("Fade");
        label.SetAlignment(c.align);
        label.SetAlignVertical(c.vert);
        label.SetShadowAmt(c.shadow);
        tlv_test::RecordingCanvas canvas;
        label.Paint(canvas);
        // Two texts are expected even for amount 0, where the shadow is fully covered.
        ASSERT_EQ(canvas.texts.size(), 2u);
        EXPECT_EQ((TPoint{canvas.texts[0].x, canvas.texts[0].y}), c.shadowAt);
        EXPECT_EQ(canvas.texts[0].colour, clNavy);
        EXPECT_EQ((TPoint{canvas.texts[1].x, canvas.texts[1].y}), c.captionAt);
        EXPECT_EQ(canvas.texts[1].colour, clWhite);
    }
}

TEST(FadeLabel, SettersRepaintOnlyOnChange)
{
    TFadeLabel label;
    EXPECT_EQ(label.AmtRed(), 222);
    EXPECT_EQ(label.AmtGreen(), 222);
    EXPECT_EQ(label.AmtBlue(), 156);
    EXPECT_EQ(label.Direction(), dNorth);
    EXPECT_EQ(label.Alignment(), taCenter);
    EXPECT_EQ(label.AlignVertical(), vaCenter);
    int repaints = 0;
    label.OnInvalidate = [&] { ++repaints; };
    label.SetAmtRed(0);
    EXPECT_EQ(label.AmtRed(), 0);
    label.SetAmtRed(0);
    label.SetShadowAmt(0);
    label.SetDirection(dNorth);
    // Just the first call changes a value, 222 to 0; the other three repeat what is already set.
    EXPECT_EQ(repaints, 1);
    label.SetCaption(std::string(300, 'x'));
    EXPECT_EQ(label.Caption().size(), 255u);
    EXPECT_EQ(repaints, 2);
}

} // namespace
