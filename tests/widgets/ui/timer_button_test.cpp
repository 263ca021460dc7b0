/*
 * Checks how many clicks a held button gives. No real time passes: a manual clock moves on 4 ms at
 * a time and the test itself calls the timer tick after each move.
 */
#include <gtest/gtest.h>
#include <QtTest/QTest>

#include "widgets/tick_source.h"
#include "widgets/ui/timer_button.h"

namespace {

TEST(TimerButton, RepeatsWhileHeldWithTheLeftButton)
{
    struct Case {
        const char* what;
        Qt::MouseButton button;
        uint32_t holdMs;
        // For one second this is 149 + 1 = 150 repeats plus the release, so 151. At exactly 400 ms
        // the 100 ticks give no repeat and the release alone clicks.
        int clicks;
    };
    // Ticks come every 4 ms: a 1 s hold repeats at 404 ms ... 1000 ms, then the release clicks.
    const Case cases[] = {
        {"short click", Qt::LeftButton, 100, 1},
        {"exactly 400 ms", Qt::LeftButton, 400, 1},
        {"one second", Qt::LeftButton, 1000, (1000 - 404) / 4 + 1 + 1},
        {"right button", Qt::RightButton, 1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kit::ManualTickSource clock;
        TTimerButton b;
        b.resize(20, 20);
        int clicks = 0;
        b.OnClick = [&](TSpeedButton& sender) {
            EXPECT_EQ(&sender, &b);
            ++clicks;
        };
        QTest::mousePress(&b, c.button);
        EXPECT_EQ(b.TimerActive(), c.button == Qt::LeftButton);
        for (uint32_t t = 0; t < c.holdMs; t += 4) {
            clock.Advance(4);
            // A right-button press starts no timer, so that case is never ticked.
            if (b.TimerActive()) b.TimerTick();
        }
        QTest::mouseRelease(&b, c.button);
        EXPECT_FALSE(b.TimerActive());
        EXPECT_EQ(clicks, c.clicks);
    }
}

} // namespace
