// The level bar: a full-scale input lights every segment, the peak decays per input to 0, and
// negative inputs count by their magnitude.
#include <gtest/gtest.h>

#include "rack/audio_vu_meter.h"

TEST(AudioVUMeter, FullScaleLightsTheWholeBarInBothOrientations)
{
    struct Case {
        uint8_t Orientation;
        int32_t Width, Height;
        size_t Segments;
    };
    // The two cases swap width and height, so the bar is 100 long either way and must hold ten
    // segments.
    for (const Case& c : {Case{0, 100, 12, 10}, Case{1, 12, 100, 10}}) {
        SCOPED_TRACE(int(c.Orientation));
        TAudioVUMeter vu;
        vu.SetOrientation(c.Orientation);
        vu.SetBounds(c.Width, c.Height);
        EXPECT_TRUE(vu.Segments().empty());
        vu.SetInPut(32767);
        EXPECT_DOUBLE_EQ(vu.Level(), 100.0);
        const auto lit = vu.Segments();
        ASSERT_EQ(lit.size(), c.Segments);
        // Red up to three quarters of the way, lime past it.
        EXPECT_EQ(lit.front().Color, clRed);
        EXPECT_EQ(lit.back().Color, clLime);
        if (c.Orientation == 0) {
            // Horizontal segments start every 10 units, from 5 to 95; the vertical bar fills
            // upward, with bottoms from 100 down to 10.
            EXPECT_EQ(lit.front().Rect.Left, 5);
            EXPECT_EQ(lit.back().Rect.Left, 95);
        } else {
            EXPECT_EQ(lit.front().Rect.Bottom, 100);
            EXPECT_EQ(lit.back().Rect.Bottom, 10);
        }
    }
}

TEST(AudioVUMeter, PeakDecaysPerInputToZeroAndNegativesCountByMagnitude)
{
    TAudioVUMeter vu;
    vu.SetInPut(-20000);
    EXPECT_DOUBLE_EQ(vu.Peak(), 20000);
    vu.SetInPut(0);
    // A quieter input only decays the held peak, here to 19980, while a louder one replaces it at
    // once.
    EXPECT_DOUBLE_EQ(vu.Peak(), 20000 * 0.999);
    vu.SetInPut(-30000);
    EXPECT_DOUBLE_EQ(vu.Peak(), 30000);
    int inputs = 0;
    // From 30000 the peak needs about 24,100 silent inputs to fall below 0.000001, so the cap only
    // stops a meter that never reaches zero.
    while (vu.Peak() > 0 && inputs < 100000) {
        const double before = vu.Peak();
        vu.SetInPut(0);
        ++inputs;
        // The last step drops to exactly 0 once the decayed value would fall below 0.000001.
        if (vu.Peak() > 0)
            ASSERT_DOUBLE_EQ(vu.Peak(), before * 0.999);
        else
            EXPECT_LT(before * 0.999, 0.000001);
    }
    EXPECT_EQ(vu.Peak(), 0.0);
    EXPECT_TRUE(vu.Segments().empty());
}
