/*
 * Checks when an edit field reports a change: typing is held back until more than 500 ms have
 * passed since the last key, while certain keys report at once. The tests play the part of the
 * control: they pass on key and change events, move a manual clock and call TimerTick by hand. The
 * state is never handed the clock, so a ManualTickSource is created first in each test and lives
 * until its end.
 */
#include <gtest/gtest.h>

#include "widgets/key_safe_edit_state.h"
#include "widgets/tick_source.h"
#include "widgets/virtual_keys.h"

namespace {

// A control stand-in: counts reports and knows whether its timer runs.
struct Control {
    kit::KeySafeState state;
    int reports = 0;
    bool timer = false;
    Control()
    {
        // A report counts only if BeginReport allows it, so a refused one does not show in the
        // number.
        state.Report = [this] {
            if (state.BeginReport()) ++reports;
        };
        state.RunTimer = [this](bool on) { timer = on; };
    }
    // A key that changes the text: down, change, up.
    void Type(int32_t vk, bool ctrl = false)
    {
        // The order matters: the change has to arrive while the key is down, which is how the
        // state tells typing from a change made by code.
        state.KeyDown(vk, ctrl);
        state.Changed();
        state.KeyUp(vk, ctrl);
    }
};

TEST(KeySafeState, QuickKeysReportOnceAfterThePause)
{
    kit::ManualTickSource clock;
    Control c;
    for (int32_t vk : {'A', 'B', 'C'}) {
        c.Type(vk);
        clock.Advance(100);
        c.state.TimerTick();
    }
    EXPECT_EQ(c.reports, 0);
    EXPECT_TRUE(c.timer);
    clock.Advance(300); // 400 ms after the last key
    c.state.TimerTick();
    EXPECT_EQ(c.reports, 0);
    // The keys fall at 0, 100 and 200 ms. This step brings the clock to 701, which is 501 after
    // the last key and just past the pause.
    clock.Advance(101);
    c.state.TimerTick();
    EXPECT_EQ(c.reports, 1);
    EXPECT_FALSE(c.timer);
    clock.Advance(1000);
    c.state.TimerTick();
    EXPECT_EQ(c.reports, 1);
}

TEST(KeySafeState, KeysThatReportAtOnce)
{
    struct Case {
        const char* what;
        int32_t vk;
        bool ctrl;
    };
    const Case cases[] = {
        {"Enter", VK_RETURN, false}, {"Up", VK_UP, false}, {"Down", VK_DOWN, false}, {"Ctrl+V", 'V', true}};
    // Also just after the tick passed 0, where it cannot tell such keys by their time.
    for (const uint32_t start : {100000u, 100u})
        for (const Case& k : cases) {
            SCOPED_TRACE(k.what);
            kit::ManualTickSource clock(start);
            Control c;
            c.Type('x');
            // The second key reports straight away and covers the waiting 'x' as well, hence one
            // report and not two.
            c.Type(k.vk, k.ctrl);
            EXPECT_EQ(c.reports, 1);
            EXPECT_FALSE(c.timer);
            clock.Advance(1000);
            c.state.TimerTick();
            EXPECT_EQ(c.reports, 1);
        }
    kit::ManualTickSource clock;
    // V without Ctrl is ordinary typing and waits, so it is the modifier that makes the
    // difference.
    Control plainV;
    plainV.Type('V');
    EXPECT_EQ(plainV.reports, 0);
}

TEST(KeySafeState, EnterWithoutChangeAsksForTheChangeHandling)
{
    kit::ManualTickSource clock;
    Control c;
    c.state.KeyDown(VK_RETURN, false);
    // True means that Enter was released without any change in between, and the caller should run
    // its change handling itself.
    EXPECT_TRUE(c.state.KeyUp(VK_RETURN, false));
    c.state.KeyDown('A', false);
    EXPECT_FALSE(c.state.KeyUp('A', false));
    c.state.KeyDown(VK_RETURN, false);
    c.state.Changed();
    EXPECT_FALSE(c.state.KeyUp(VK_RETURN, false));
}

TEST(KeySafeState, CodeChangesReportAtOnceOnlyAfterThePause)
{
    kit::ManualTickSource clock;
    Control c;
    // No key has been pressed yet, so there is no pause to wait for.
    c.state.Changed();
    EXPECT_EQ(c.reports, 1);
    c.Type('A');
    clock.Advance(200);
    c.state.Changed();
    EXPECT_EQ(c.reports, 1);
    clock.Advance(301);
    // 200 + 301 = 501 ms after the key. No timer tick has run, so the report comes from this
    // change itself.
    c.state.Changed();
    EXPECT_EQ(c.reports, 2);
}

TEST(KeySafeState, PauseSurvivesTheTickWrapping)
{
    kit::ManualTickSource clock(0xFFFFFF00u);
    Control c;
    c.Type('A');
    // 0xFFFFFF00 + 0x200 wraps to 0x100. The unsigned difference is still 512 ms, so the pause
    // counts as over.
    clock.Advance(0x200); // past 2^32
    c.state.TimerTick();
    EXPECT_EQ(c.reports, 1);
}

TEST(KeySafeState, NothingReportsOnceDestroying)
{
    kit::ManualTickSource clock;
    Control c;
    c.Type('A');
    c.state.BeginDestroy();
    EXPECT_FALSE(c.timer);
    clock.Advance(1000);
    c.state.TimerTick();
    // Neither the change already waiting nor a new one may report from a control that is being
    // taken down.
    c.state.Changed();
    EXPECT_EQ(c.reports, 0);
}

} // namespace
