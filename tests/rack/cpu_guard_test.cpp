// The CPU guard, on exact tick counts: 1000 ticks per millisecond, renders of 10 ms.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "rack/cpu_guard.h"

namespace {

// Time stands still unless a test adds to this counter, which makes each measured duration exact.
int64_t gNow = 0;
int64_t FakeTicks() { return gNow; }

struct GuardFixture : ::testing::Test {
    TCPUGuard Guard{&FakeTicks, 1000.0};
    int Fired = 0;
    void SetUp() override
    {
        gNow = 0;
        // At 1000 ticks per millisecond a 10 ms render spans 10000 ticks, and 80 percent of that
        // puts the limit at 8000.
        Guard.SetRenderSpan(10);
        Guard.SetPercent(80);
        Guard.SetArmingCount(4);
        Guard.OnOverload = [this](TCPUGuard&) { ++Fired; };
        Guard.Reset();
    }
    void RenderTaking(int64_t Ticks)
    {
        Guard.Start();
        gNow += Ticks;
        Guard.Stop();
    }
};

} // namespace

TEST_F(GuardFixture, OverloadIsStrictlyAboveTheShare)
{
    RenderTaking(8000);
    EXPECT_EQ(Guard.OverloadedCount, 1u);
    EXPECT_EQ(Guard.NormalCount, 16u);
    // Load is in ticks per millisecond of render: 8000 ticks / 10 ms = 800, exactly the limit and
    // so not an overload.
    EXPECT_FLOAT_EQ(Guard.Load, 800.0f);
    RenderTaking(8001);
    EXPECT_EQ(Guard.OverloadedCount, 2u);
}

TEST_F(GuardFixture, FourOverloadsInARowArm)
{
    for (int i = 0; i < 3; ++i)
        RenderTaking(9000);
    RenderTaking(100); // an ordinary render starts the count again
    for (int i = 0; i < 3; ++i)
        RenderTaking(9000);
    EXPECT_FALSE(Guard.Armed);
    RenderTaking(9000);
    EXPECT_TRUE(Guard.Armed);
    // Arming starts the window's counts at one, not zero, so the render that armed the guard is
    // not added to them.
    EXPECT_EQ(Guard.OverloadedCount, 1u);
    EXPECT_EQ(Guard.NormalCount, 1u);
}

TEST_F(GuardFixture, ArmedWindowFiresOnItsRatioUnlessDisabled)
{
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        Fired = 0;
        Guard.SetEnabled(enabled);
        Guard.SetWindowLength(50);
        // Arms directly, without four overloads first. It also restarts both counts, since the
        // second pass expects the same 26 as the first: 1 + 25 renders of each kind.
        Guard.Arm();
        for (int i = 0; i < 50; ++i)
            RenderTaking(i < 25 ? 9000 : 100);
        EXPECT_EQ(Guard.OverloadedCount, 26u);
        EXPECT_EQ(Guard.NormalCount, 26u);
        EXPECT_EQ(Fired, 0);
        RenderTaking(100); // the 51st render closes the window
        // The closing render is counted before the ratio is taken, which makes 26 overloaded to 27
        // normal. Disabling the guard holds back the callback alone; the ratio is still computed
        // and the guard still disarms.
        EXPECT_NEAR(Guard.Ratio, 26.0 / 27.0, 1e-6);
        EXPECT_EQ(Fired, enabled ? 1 : 0);
        EXPECT_FALSE(Guard.Armed);
    }
}

TEST_F(GuardFixture, SuspendedGuardDoesNotFire)
{
    Guard.SetSuspended(true);
    // With a window of one render, the second render is the one that would close it, as the 51st
    // does for a length of 50.
    Guard.SetWindowLength(1);
    Guard.Arm();
    RenderTaking(9000);
    RenderTaking(9000);
    EXPECT_EQ(Fired, 0);
}

// The options change the guard on the window thread while the block measures; the reset
// they ask for comes at the next block, which then counts from the start.
TEST_F(GuardFixture, OptionsChangedWhileTheBlockMeasuresResetItAtTheNextBlock)
{
    std::atomic<bool> done{false};
    std::thread audio([&] {
        for (int32_t i = 0; i < 20000; ++i) {
            // Calls Start and Stop directly, since RenderTaking would write gNow, a plain
            // variable, from this thread.
            Guard.Start();
            Guard.Stop();
        }
        done = true;
    });
    for (int32_t i = 0; !done.load(); ++i) {
        Guard.SetRenderSpan(10 + i % 2);
        Guard.SetPercent(80 + i % 2);
        Guard.SetRatioThreshold(0.5f);
        Guard.SetWindowLength(100);
        Guard.SetArmingCount(4);
        Guard.SetEnabled(true);
        Guard.RequestReset();
    }
    audio.join();
    // The loop may have stopped on 11 ms and 81 percent, so the limit is set back to 8000 ticks
    // before the exact checks.
    Guard.SetRenderSpan(10);
    Guard.SetPercent(80);
    Guard.Arm();
    // The request comes after Arm and takes effect when the next render starts, so that render
    // must find the guard disarmed and be counted from fresh.
    Guard.RequestReset();
    RenderTaking(8000);
    EXPECT_FALSE(Guard.Armed);
    EXPECT_EQ(Guard.OverloadedCount, 1u);
    EXPECT_EQ(Guard.NormalCount, 16u);
}

TEST(CPUGuard, SettersClamp)
{
    TCPUGuard g(&FakeTicks, 1000.0);
    g.SetRatioThreshold(0);
    g.SetWindowLength(0);
    g.SetArmingCount(-3);
    g.SetRenderSpan(0);
    g.SetPercent(0);
    EXPECT_FLOAT_EQ(g.RatioThreshold, 0.01f);
    EXPECT_EQ(g.WindowLength, 1);
    EXPECT_EQ(g.ArmingCount, 1);
    EXPECT_EQ(g.RenderSpan, 1);
    // Zero percent would give a limit of zero ticks, so the limit is held at 1.0.
    EXPECT_EQ(g.ThresholdTicksPerMs, 1.0);
}

// The status line shows the load and the overload lamp while the audio thread measures.
TEST(CPUGuard, TheStatusLineReadsTheLoadWhileTheBlockMeasuresIt)
{
    TCPUGuard guard;
    guard.SetRenderSpan(1);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        for (int32_t i = 0; i < 20000; ++i) {
            guard.Start();
            guard.Stop();
        }
        done = true;
    });
    while (!done.load()) {
        // Load is read once into a local, so the check and the failure text speak of the same
        // value even while the other thread updates it.
        const float load = guard.Load;
        ASSERT_TRUE(std::isfinite(load) && load >= 0.0f) << load;
        (void)(guard.Armed && load > float(guard.Percent));
    }
    audio.join();
    EXPECT_GE(guard.Load, 0.0f);
}
