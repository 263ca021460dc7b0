/*
 * Runs the timer in real time and checks the ticks it hands to its owner callback. Record copies
 * each tick under a lock while the test polls the count, so the callback is set before the timer
 * starts, and a test stops the timer before it reads the ticks without the lock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "scripted_user_interface.h"
#include "soundengine/mm_timer.h"
#include "support/wait_for.h"

namespace {

struct Ticks {
    std::mutex lock;
    std::vector<TMMTimerTick> seen;
    size_t Count()
    {
        std::lock_guard<std::mutex> g(lock);
        return seen.size();
    }
};

void Record(void* data, TMMTimerTick* tick)
{
    auto* t = static_cast<Ticks*>(data);
    std::lock_guard<std::mutex> g(t->lock);
    t->seen.push_back(*tick);
}

void WaitFor(Ticks& t, size_t n)
{
    ASSERT_TRUE(tlv_test::WaitFor([&] { return t.Count() >= n; }));
}

TEST(MMTimerTest, FirstTickIsZeroAndTotalsAddUp)
{
    Ticks t;
    // Declared after t, so it is destroyed first, while t still exists.
    TMMTimer timer;
    timer.OwnerProc = Record;
    timer.OwnerData = &t;
    timer.SetDelay(3);
    timer.SetActive(true);
    ASSERT_TRUE(timer.Active());
    WaitFor(t, 10);
    timer.SetActive(false);
    EXPECT_EQ(t.seen[0].Elapsed, 0u);
    EXPECT_EQ(t.seen[0].Total, 0u);
    uint32_t sum = 0;
    for (const auto& tick : t.seen) {
        sum += tick.Elapsed;
        EXPECT_EQ(tick.Total, sum);
    }
    // The first tick is at 0, so n ticks span n - 1 periods; one more is allowed for. Ten ticks
    // must reach 24 ms.
    EXPECT_GE(t.seen.back().Total, 3u * (t.seen.size() - 2));
}

TEST(MMTimerTest, PeriodChangeRestartsOnlyWhenDifferent)
{
    Ticks t;
    TMMTimer timer;
    timer.OwnerProc = Record;
    timer.OwnerData = &t;
    timer.SetDelay(259); // low byte: 3 ms
    EXPECT_EQ(timer.Period(), 3);
    timer.SetActive(true);
    WaitFor(t, 5);
    // 259 is 256 + 3, so the period is already 3.
    timer.SetDelay(3);
    WaitFor(t, 8);
    {
        std::lock_guard<std::mutex> g(t.lock);
        EXPECT_GT(t.seen.back().Total, 0u); // same period: no restart
        t.seen.clear();
    }
    timer.SetDelay(4);
    WaitFor(t, 2);
    timer.SetActive(false);
    EXPECT_EQ(t.seen[0].Total, 0u);
    EXPECT_EQ(t.seen[0].Elapsed, 0u);
}

TEST(MMTimerTest, ResolutionZeroFailsWithItsMessage)
{
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("does not support the resolution", mrOk, mtError);
    TMMTimer timer;
    timer.SetResolution(0);
    timer.SetActive(true);
    EXPECT_FALSE(timer.Active());
}

} // namespace
