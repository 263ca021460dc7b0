/*
 * Tests a progress bar, a row of running LEDs and the limits on frame rate and border width.
 * Painting is checked by grabbing the widget into an image and reading single pixels. For the LEDs
 * a grab is also what moves the animation on, so the number and order of grabs matter.
 */
#include "widgets/ui/anim_controls.h"

#include <gtest/gtest.h>

namespace {

TEST(AnimProgress, DoneWidthFollowsPositionInRange)
{
    // The done width is width * (position - min) / (max - min), as in 101 * 5 / 10 = 50.5, shown
    // as 50. An empty range such as 50..50 gives 0 instead of dividing by zero.
    const struct {
        int32_t min, max, position, width, done;
    } cases[] = {
        {0, 100, 25, 200, 50},   {0, 100, 0, 200, 0},  {0, 100, 100, 200, 200}, {50, 50, 50, 200, 0},
        {0, 100, 150, 200, 200}, {0, 100, -5, 200, 0}, {10, 20, 15, 101, 50}, // 50.5 rounds to even
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " @" << c.position);
        TAnimProgress bar;
        bar.resize(c.width, 10);
        bar.SetMin(c.min);
        bar.SetMax(c.max);
        // Set last, because a position is clamped to the range in force at that moment.
        bar.SetPosition(c.position);
        EXPECT_EQ(bar.DoneWidth(), c.done);
    }
}

TEST(AnimProgress, NarrowedRangeDrawsTheDonePartClipped)
{
    TAnimProgress bar;
    bar.SetBorderWidth(0);
    bar.resize(200, 10);
    bar.SetPosition(150);
    EXPECT_EQ(bar.Position(), 100);
    bar.SetMax(50);
    EXPECT_EQ(bar.Position(), 100);
    // Narrowing the range does not move the position, so 200 * 100 / 50 gives a done part twice as
    // wide as the widget. Painting has to cut it at the edge.
    EXPECT_EQ(bar.DoneWidth(), 400);
    const QImage full = bar.grab().toImage();
    bar.SetMin(50); // Min = Max: nothing done
    const QImage empty = bar.grab().toImage();
    // The right-most column shows the done (teal) bar, then the undone (black) one.
    EXPECT_NE(full.pixelColor(199, 5), empty.pixelColor(199, 5));
    EXPECT_GT(full.pixelColor(199, 5).green(), empty.pixelColor(199, 5).green());
}

TEST(SquaresAnim, LightsTheNextLedAtEveryRepaint)
{
    TSquaresAnim leds;
    leds.resize(60, 12);
    std::vector<int32_t> lit;
    std::vector<int> brightestX;
    for (int i = 0; i < 6; ++i) {
        // Each grab repaints once and so advances the LED by one; an extra grab would shift all
        // the expected indices. The first frame already has index 1.
        const QImage frame = leds.grab().toImage();
        lit.push_back(leds.LitIndex());
        int best = -1, bestGreen = -1;
        // Row 6 runs through the middle of the 12 pixel height. The strict comparison keeps the
        // left-most of equally green columns, so equal frames give the same x.
        for (int x = 0; x < frame.width(); ++x)
            if (frame.pixelColor(x, 6).green() > bestGreen) bestGreen = frame.pixelColor(x, 6).green(), best = x;
        brightestX.push_back(best);
    }
    EXPECT_EQ(lit, (std::vector<int32_t>{1, 2, 3, 4, 0, 1}));
    // The lit LED moves right, wraps to the first, and the pictures agree with the index.
    EXPECT_LT(brightestX[0], brightestX[1]);
    EXPECT_LT(brightestX[3], brightestX[0] + 30);
    EXPECT_LT(brightestX[4], brightestX[0]);
    EXPECT_EQ(brightestX[5], brightestX[0]);
}

TEST(AnimatedControl, FrameRateAndBorderLimits)
{
    TAnimatedControl c;
    const struct {
        // Rates are held within 10 to 10000: 5 is raised to 10 and 20000 lowered to 10000.
        int32_t in, out;
    } rates[] = {{5, 10}, {10, 10}, {250, 250}, {20000, 10000}};
    for (const auto& r : rates) {
        c.SetFrameRate(r.in);
        EXPECT_EQ(c.FrameRate(), r.out) << r.in;
    }
    c.SetBorderWidth(-3);
    EXPECT_EQ(c.BorderWidth(), 0);
}

} // namespace
