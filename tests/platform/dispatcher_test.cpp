#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dispatcher.h"

namespace {

struct DispatcherTest : testing::Test {
    plat::Dispatcher d;
};

TEST_F(DispatcherTest, CallsFromSeveralThreadsRunOnThePumpThreadInEachPostersOrder)
{
    constexpr int kThreads = 4, kPerThread = 500;
    std::vector<std::vector<int>> seen(kThreads);
    const auto pumpThread = std::this_thread::get_id();
    std::atomic<bool> offThread{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                d.Post(nullptr, [&, t, i] {
                    if (std::this_thread::get_id() != pumpThread) offThread = true;
                    seen[t].push_back(i);
                });
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(d.Pump(), size_t(kThreads * kPerThread));
    EXPECT_FALSE(offThread);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), size_t(kPerThread));
        for (int i = 0; i < kPerThread; ++i)
            EXPECT_EQ(seen[t][i], i);
    }
}

TEST_F(DispatcherTest, CancelledOwnersCallsNeverRunOthersDo)
{
    int a = 0, b = 0, c = 0;
    d.Post(&a, [&] { ++a; });
    d.Post(&b, [&] { ++b; });
    d.Post(&a, [&] { ++a; });
    d.Post(nullptr, [&] { ++c; });
    d.CancelOwner(&a);
    d.Pump();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(d.PendingCount(), 0u);
}

TEST_F(DispatcherTest, ACallThatPostsAgainRunsAtTheNextPump)
{
    std::vector<int> order;
    d.Post(nullptr, [&] {
        order.push_back(1);
        d.Post(nullptr, [&] { order.push_back(3); });
    });
    d.Post(nullptr, [&] { order.push_back(2); });
    EXPECT_EQ(d.Pump(), 2u);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(d.Pump(), 1u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(DispatcherTest, ACallMayCancelLaterCalls)
{
    int later = 0;
    d.Post(nullptr, [&] { d.CancelOwner(&later); });
    d.Post(&later, [&] { ++later; });
    d.Pump();
    EXPECT_EQ(later, 0);
}

TEST_F(DispatcherTest, TheWakeHandleIsSetOncePerPumpDue)
{
    EXPECT_FALSE(d.TakeWake());
    d.Post(nullptr, [] {});
    d.Post(nullptr, [] {});
    EXPECT_TRUE(d.TakeWake());
    d.Post(nullptr, [] {});
    EXPECT_FALSE(d.TakeWake()) << "a pump is already due";
    d.Pump();
    EXPECT_FALSE(d.TakeWake());
    d.Post(nullptr, [] {});
    EXPECT_TRUE(d.TakeWake());
    d.Clear();
}

} // namespace
