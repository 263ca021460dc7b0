/*
 * Pins the pixel, frame and zoom arithmetic of a scrolling waveform panel with tables of
 * hand-worked cases. ScaleFor turns a frame count, zoom and width into a PanelScale, and the
 * pixel, selection and grid tests pass that scale on together with a scroll position and a
 * rectangle. The layout, level label, scroll range and zoom preset tests feed plain numbers
 * instead. The cases share no state, so the tests can run in any order.
 */
#include "audiofiles/wave_view_math.h"

#include <gtest/gtest.h>

namespace {

using files::PanelScale;

TEST(PanelAreas, StripsAreReservedOnlyWithThePositionDisplay)
{
    // 200 x 100 panel, border 1, "1000.00" measures 42 x 13.
    const struct {
        bool showPosition;
        // With the display on, 198 - 42 - 8 puts the wave's right edge at 148 and 98 - 13 - 8 - 6
        // its bottom at 71; both strips start 4 pixels further on. With it off, the wave takes the
        // full 198 x 98 and the strips come out inverted (left 202, right 196) rather than zeroed.
        files::PanelAreas areas;
    } cases[] = {
        {true, {{1, 1, 148, 71}, {152, 1, 196, 71}, {1, 75, 196, 96}}},
        {false, {{1, 1, 198, 98}, {202, 1, 196, 98}, {1, 102, 196, 96}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.showPosition);
        EXPECT_EQ(files::CalcAreas(200, 100, 198, 98, 1, 42, 13, c.showPosition), c.areas);
    }
}

// FramesInView is frames / zoom with ties going to the even neighbour: 5 / 2 = 2.5 gives 2, but 7
// / 2 = 3.5 gives 4. The two ratios are then taken from that rounded count, so 4 pixels over 2
// frames is 2.0. When the count rounds to 0, as for 1 / 4, both ratios are 0 instead of a division
// by zero.
TEST(PanelScaleTest, FramesInViewRoundHalvesToEven)
{
    const struct {
        int64_t frames;
        float zoom;
        int32_t width;
        PanelScale scale;
    } cases[] = {
        {1'000'000, 2000.0f, 500, {500, 1.0, 1.0}},
        {2'000'000, 4.0f, 500, {500'000, 0.001, 1000.0}},
        {5, 2.0f, 4, {2, 2.0, 0.5}},
        {7, 2.0f, 4, {4, 1.0, 1.0}},
        {1000, 0.5f, 100, {1000, 0.1, 10.0}}, // a zoom below 1 shows the whole file
        {0, 1.0f, 100, {0, 0.0, 0.0}},
        {1, 4.0f, 100, {0, 0.0, 0.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        const PanelScale s = files::ScaleFor(c.frames, c.zoom, c.width);
        EXPECT_EQ(s.FramesInView, c.scale.FramesInView);
        EXPECT_DOUBLE_EQ(s.PixelsPerFrame, c.scale.PixelsPerFrame);
        EXPECT_DOUBLE_EQ(s.FramesPerPixel, c.scale.FramesPerPixel);
    }
}

TEST(PixelToSampleTest, ClampsToTheAreaAndTheFileEnd)
{
    // The left edge of 1 is not subtracted from x: at 10 frames per pixel, x = 50 gives 500, not
    // 490. At zoom 2 there are 5 frames per pixel, so 200 + 50 * 5 = 450.
    const KRect area{1, 1, 101, 50};
    const struct {
        int32_t x, position;
        float zoom;
        int32_t frame;
    } cases[] = {
        {50, 0, 1.0f, 500},   {0, 0, 1.0f, 0},      {-5, 0, 1.0f, 0},
        {100, 0, 1.0f, 1000}, {150, 0, 1.0f, 1000}, // never past the frame count
        {50, 200, 2.0f, 450}, {-5, 200, 2.0f, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        const PanelScale s = files::ScaleFor(1000, c.zoom, area.Width());
        EXPECT_EQ(files::PixelToSample(c.x, c.position, s, area, 1000), c.frame);
    }
    // An empty file has an all-zero scale and must still map to frame 0.
    EXPECT_EQ(files::PixelToSample(50, 0, PanelScale{}, area, 0), 0);
}

TEST(PixelToSampleTest, RoundTripsWithFrameToX)
{
    // The area starts at 0 so that x and the pixel offset within the view are the same number.
    const KRect area{0, 0, 500, 50};
    // Zoomed in (several pixels per frame): every frame in view comes back from its x.
    for (const int32_t position : {0, 37, 9000}) {
        const PanelScale in = files::ScaleFor(10'000, 100.0f, area.Width()); // 5 px per frame
        for (int32_t f = position; f < position + in.FramesInView && f < 10'000; ++f)
            ASSERT_EQ(files::PixelToSample(files::FrameToX(f, position, in), position, in, area, 10'000), f) << f;
    }
    // Zoomed out (many frames per pixel): every pixel comes back from its frame.
    const PanelScale out = files::ScaleFor(1'000'000, 1.0f, area.Width());
    for (int32_t x = 0; x < area.Right; ++x)
        ASSERT_EQ(files::FrameToX(files::PixelToSample(x, 0, out, area, 1'000'000), 0, out), x) << x;
}

TEST(SelectionEdges, StayInsideTheWaveArea)
{
    const KRect area{1, 1, 101, 50};
    const PanelScale s = files::ScaleFor(1000, 2.0f, area.Width()); // 0.2 px per frame
    // Frame 300 lies 200 frames into the view, giving x = 40. Frame 0 would land at -20 and frame
    // 1000 at 180, so they are held to the area's edges, 1 and 101.
    const struct {
        int32_t frame, position, x;
    } cases[] = {{300, 100, 40}, {0, 100, 1}, {1000, 100, 101}, {100, 100, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(files::SelectionEdgeX(c.frame, c.position, s, area), c.x) << c.frame;
}

TEST(Grid, LinesCarryFrameNumbersAtEvenSteps)
{
    const KRect area{1, 1, 101, 50};
    using L = files::GridLine;
    // Here the area's left edge is added and ties go to even: a step of 100 frames is 12.5 pixels,
    // so 13.5 becomes 14 while 38.5 becomes 38. In the scrolled case the step is 50 frames at 0.25
    // pixels each, and frame 150 falls at 1 - 2.5 = -1.5, drawn at -2.
    const struct {
        int64_t frames;
        float zoom;
        int32_t position, cells;
        std::vector<L> lines;
    } cases[] = {
        // Whole file: 0, FramesInView/8, ...
        {800, 1.0f, 0, 8, {{1, 0}, {14, 100}, {26, 200}, {38, 300}, {51, 400}, {64, 500}, {76, 600}, {88, 700}}},
        // Scrolled: the first line sits left of the area on the last step before the position.
        {800,
         2.0f,
         160,
         8,
         {{-2, 150}, {11, 200}, {24, 250}, {36, 300}, {48, 350}, {61, 400}, {74, 450}, {86, 500}, {98, 550}}},
        {8, 1.0f, 0, 8, {}}, // no more frames than cells
        {0, 1.0f, 0, 8, {}},
        {800, 1.0f, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        const auto got = files::GridLines(c.position, files::ScaleFor(c.frames, c.zoom, area.Width()), area, c.cells);
        // The count must match before the loop indexes both lists.
        ASSERT_EQ(got.size(), c.lines.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].X, c.lines[i].X) << i;
            EXPECT_NEAR(got[i].Value, c.lines[i].Value, 1e-9) << i;
        }
    }
    // Labels round halves up, 2.5 to 3, unlike the ties to even used for positions.
    const struct {
        double value;
        const char* text;
    } labels[] = {{0.0, "0"}, {187.5, "188"}, {2.5, "3"}, {1'500'000.0, "1500000"}};
    for (const auto& l : labels)
        EXPECT_EQ(files::GridLabel(l.value), l.text);
}

TEST(LevelScale, ZeroInTheMiddleNegativeBelowPositiveAbove)
{
    // Default vertical zoom 10 on a mono file: 100 pixels per unit, one pixel is 0.01.
    const auto labels = files::LevelLabels(1, 201, 101, 13, 100.0);
    // The order is part of the result: zero first, then downwards, then upwards. TextY is the
    // level's y less half the text height, so -0.25 sits at 101 + 25 - 6 = 120. Levels of 1.00 are
    // left out because their text would cross the strip's ends, and only the 0.50 levels carry a
    // line.
    const struct {
        int32_t textY;
        const char* text;
        bool line;
    } want[] = {
        {95, "0.00", false}, {120, "-0.25", false}, {145, "-0.50", true}, {170, "-0.75", false},
        {70, "0.25", false}, {45, "0.50", true},    {20, "0.75", false},
    };
    ASSERT_EQ(labels.size(), std::size(want));
    for (size_t i = 0; i < labels.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(labels[i].TextY, want[i].textY);
        EXPECT_EQ(files::LevelText(labels[i].Value), want[i].text);
        EXPECT_EQ(labels[i].Line, want[i].line);
    }
    // A strip too short for any label but zero.
    EXPECT_EQ(files::LevelLabels(90, 112, 101, 13, 100.0).size(), 1u);
}

TEST(ScrollRangeTest, RangeAndLargeChangeFollowTheZoom)
{
    // The range is the frames outside the view: 2'000'000 - 500'000 = 1'500'000. The large change
    // matches a thousandth of that, held between 10 and 32000. An old position beyond the new
    // range is pulled back to its end, so zooming out fully resets 700 to 0.
    const struct {
        int64_t frames;
        float zoom;
        int32_t oldPosition;
        files::ScrollRange range;
    } cases[] = {
        {2'000'000, 4.0f, 0, {1'500'000, 1500, 0}},
        {2'000'000, 4.0f, 2'000'000, {1'500'000, 1500, 1'500'000}},
        {5000, 3.0f, 100, {3333, 10, 100}},
        {5000, 1.0f, 700, {0, 10, 0}},
        {100'000'000, 1.5f, 0, {33'333'333, 32000, 0}},
        {0, 4.0f, 0, {0, 10, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        EXPECT_EQ(files::HorzScrollRange(c.frames, c.zoom, c.oldPosition), c.range);
    }
}

TEST(LocateInViewTest, TargetKeepsItsRelativePlace)
{
    // The position is the target's share of the file applied to the scroll maximum: 500 / 1000 *
    // 750 = 375. Targets outside the file stop at the ends, and an empty file gives 0.
    const struct {
        double target;
        int64_t frames;
        int32_t max, position;
    } cases[] = {
        {500, 1000, 750, 375},  {0, 1000, 750, 0},  {1000, 1000, 750, 750},
        {2000, 1000, 750, 750}, {-3, 1000, 750, 0}, {500, 0, 750, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(files::LocateInView(c.target, c.frames, 0, c.max), c.position) << c.target;
}

TEST(ZoomPresets, FramesPerPixelAndSelection)
{
    // The zoom is frames / (perPixel * width): 1'000'000 / (256 * 500) = 7.8125. A result below 1,
    // such as 1000 / 2000, is raised to 1, which is also the answer for a zero width.
    const struct {
        int64_t frames;
        int32_t perPixel, width;
        float zoom;
    } perPixel[] = {
        {1'000'000, 1, 500, 2000.0f}, {1'000'000, 256, 500, 7.8125f}, {1000, 4, 500, 1.0f}, {1000, 1, 0, 1.0f}};
    for (const auto& c : perPixel)
        EXPECT_FLOAT_EQ(files::ZoomForFramesPerPixel(c.frames, c.perPixel, c.width), c.zoom) << c.perPixel;
    EXPECT_EQ(files::ScaleFor(1'000'000, 2000.0f, 500).FramesInView, 500);

    // A selection of 100 frames in 1000 would fill the view at zoom 10; 9.8 leaves a small margin.
    // Empty and reversed selections fall back to 1.
    const struct {
        int32_t start, end;
        float zoom;
    } selection[] = {{0, 0, 1.0f}, {100, 200, 9.8f}, {0, 1000, 1.0f}, {300, 200, 1.0f}};
    for (const auto& c : selection)
        EXPECT_FLOAT_EQ(files::ZoomForSelection(1000, c.start, c.end), c.zoom) << c.start;
}

TEST(ZoomPresets, MenuOrder)
{
    // Positive tags repeat the sample count in the caption, 0 marks the separator, and negative
    // tags identify the commands after it.
    const auto items = files::ZoomMenuItems();
    const struct {
        size_t index;
        const char* caption;
        int32_t tag;
    } want[] = {{0, "Zoom 1 Sample", 1},          {1, "Zoom 2 Sample", 2},
                {8, "Zoom 256 Sample", 256},      {9, "-", 0},
                {10, "Zoom Out Full", -1},        {11, "Locate Selection Start", -2},
                {12, "Locate Selection End", -3}, {13, "Locate Play Position", -4}};
    ASSERT_EQ(items.size(), 14u);
    for (const auto& w : want) {
        EXPECT_EQ(items[w.index].Caption, w.caption);
        EXPECT_EQ(items[w.index].Tag, w.tag);
    }
}

} // namespace
