/*
 * Drives plat::Dispatcher, a queue that takes calls from many threads and runs them on the thread
 * that calls Pump. The tests cover order, cancelling, the wake signal, a full ring, memory use and
 * races between posting, cancelling and pumping. The test thread is the pump thread throughout.
 * PostValue takes its function as a template argument, so Record and RecordStress have no captures
 * and reach the current test's data through global pointers, which each test sets before it posts.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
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
    // Only the pump appends to these vectors, so they need no lock although the calls come from
    // four threads.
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
    // All posters have been joined, so a single pump must find all 4 * 500 = 2000 calls.
    EXPECT_EQ(d.Pump(), size_t(kThreads * kPerThread));
    EXPECT_FALSE(offThread);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), size_t(kPerThread));
        // Order is promised within one poster only; how the threads interleave is not checked.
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
    // Takes out both of a's calls, on either side of b's. Calls without an owner are not affected.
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
    // A pump runs only the calls that were queued when it began, so a call that keeps posting
    // itself cannot hold the pump for ever.
    EXPECT_EQ(d.Pump(), 2u);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(d.Pump(), 1u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(DispatcherTest, ACallMayCancelLaterCalls)
{
    int later = 0;
    // This cancel comes from inside a running call and must still reach a call that the same pump
    // was about to run.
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
    // Two posts give one wake, and taking it clears it. The next post sets no new one because the
    // pump it asked for has not run yet; after that pump a post wakes again.
    EXPECT_TRUE(d.TakeWake());
    d.Post(nullptr, [] {});
    EXPECT_FALSE(d.TakeWake()) << "a pump is already due";
    d.Pump();
    EXPECT_FALSE(d.TakeWake());
    d.Post(nullptr, [] {});
    EXPECT_TRUE(d.TakeWake());
    d.Clear();
}

std::vector<int>* gSeen = nullptr;
void Record(const int& value) { gSeen->push_back(value); }

TEST(DispatcherFull, AFullQueueDropsAndCountsNewPostsAndKeepsTheRest)
{
    plat::Dispatcher d(8);
    std::vector<int> seen;
    gSeen = &seen;
    // The ring holds 8, so posts 8, 9 and 10 return false and are counted as dropped.
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(d.PostValue<&Record>({nullptr}, i), i < 8) << i;
    EXPECT_EQ(d.DroppedCount(), 3u);
    // A cancelled call holds its place until the pump passes it.
    d.CancelMatching({nullptr});
    EXPECT_FALSE(d.PostValue<&Record>({nullptr}, 99));
    // Nothing runs, but the pump passes the eight cancelled calls and frees their places.
    EXPECT_EQ(d.Pump(), 0u);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(d.PostValue<&Record>({nullptr}, i));
    EXPECT_EQ(d.Pump(), 8u);
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    // Three from the first loop and the refused 99.
    EXPECT_EQ(d.DroppedCount(), 4u);
}

// Over many laps of a small ring, with a call cancelled in each: the others run in order.
TEST(DispatcherFull, ARingReusedLapAfterLapKeepsItsOrder)
{
    plat::Dispatcher d(4);
    std::vector<int> seen;
    gSeen = &seen;
    std::vector<int> expected;
    int next = 0;
    for (int lap = 0; lap < 50; ++lap) {
        for (int i = 0; i < 3; ++i, ++next) {
            // The middle call of each three gets key 1 and is cancelled below. Three posts into a
            // ring of four move the start by three places each lap, so each place in turn holds a
            // cancelled call.
            const uintptr_t key = next % 3 == 1 ? 1 : 0;
            ASSERT_TRUE(d.PostValue<&Record>({nullptr, key}, next));
            if (!key) expected.push_back(next);
        }
        d.CancelMatching({nullptr, 1});
        // The cancelled call still takes up a place but no longer counts as pending.
        EXPECT_EQ(d.PendingCount(), 2u);
        EXPECT_EQ(d.Pump(), 2u);
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(d.DroppedCount(), 0u);
}

// Anonymous memory this process holds, in kB.
long RssAnonKb()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = -1;
    while (status >> key) {
        // Gives -1 if the number cannot be read, as when the line is absent; the caller stops on a
        // negative value.
        if (key == "RssAnon:") return status >> value ? value : -1;
        // Skips the rest of the line, so that only the first word of each line is compared.
        status.ignore(1 << 12, '\n');
    }
    return -1;
}

TEST(DispatcherFull, AnEmptyRingTakesNoMemoryUntilPostsReachIt)
{
    const long before = RssAnonKb();
    ASSERT_GE(before, 0);
    // Fresh memory counts as resident only once it is touched, so neither building the queue nor
    // asking for its count may write through the whole ring.
    auto d = std::make_unique<plat::Dispatcher>();
    EXPECT_EQ(d->PendingCount(), 0u);
    // The whole ring is well over a megabyte.
    EXPECT_LT(RssAnonKb() - before, 512);
    std::vector<int> seen;
    gSeen = &seen;
    EXPECT_TRUE(d->PostValue<&Record>({nullptr}, 5));
    EXPECT_EQ(d->Pump(), 1u);
    EXPECT_EQ(seen, std::vector<int>{5});
}

TEST_F(DispatcherTest, CancelFromAnotherThreadWaitsForTheOwnersRunningCall)
{
    // The flags force the overlap: the canceller waits for started, and the owner's call waits for
    // cancelling before it goes on. The cancel therefore falls while the call is running.
    std::atomic<bool> started{false}, cancelling{false}, finished{false}, finishedBeforeCancelReturned{false};
    int later = 0, others = 0;
    int owner = 0;
    d.Post(&owner, [&] {
        started = true;
        while (!cancelling)
            std::this_thread::yield();
        // Leave the canceller time to return early if it did not wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The call's last act. If the cancel came back early, the canceller would read false here.
        finished = true;
    });
    // Queued behind the running call of the same owner, so the cancel must drop it before the pump
    // gets there.
    d.Post(&owner, [&] { ++later; });
    d.Post(nullptr, [&] { ++others; });
    std::thread canceller([&] {
        while (!started)
            std::this_thread::yield();
        cancelling = true;
        d.CancelOwner(&owner);
        finishedBeforeCancelReturned = finished.load();
    });
    d.Pump();
    canceller.join();
    EXPECT_TRUE(finishedBeforeCancelReturned);
    EXPECT_EQ(later, 0);
    EXPECT_EQ(others, 1);
}

// Producers post plain calls while one thread keeps cancelling one of them and the test thread
// pumps: each producer's calls run in order, and none of the cancelled owner's runs after its
// last cancel returned.
struct StressCall {
    int producer;
    int index;
};
std::vector<std::vector<int>>* gStressSeen = nullptr;
std::atomic<bool>* gStressCancelled = nullptr;
std::atomic<int> gRunAfterCancel{0};
void RecordStress(const StressCall& c)
{
    // Only producer 0 is ever cancelled. The flag is set after the last cancel has returned, so a
    // call of its that sees the flag ran too late.
    if (c.producer == 0 && gStressCancelled->load()) ++gRunAfterCancel;
    (*gStressSeen)[size_t(c.producer)].push_back(c.index);
}

TEST_F(DispatcherTest, SeveralProducersACancellerAndThePumpAgree)
{
    constexpr int kProducers = 4, kPerProducer = 3000;
    std::vector<std::vector<int>> seen(kProducers);
    std::atomic<bool> cancelled{false};
    gStressSeen = &seen;
    gStressCancelled = &cancelled;
    gRunAfterCancel = 0;
    int owners[kProducers];
    // Counts the producers and the canceller; each takes itself off when it is done.
    std::atomic<int> running{kProducers + 1};
    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p)
        threads.emplace_back([&, p] {
            // A full ring refuses the post, so it is repeated until it is taken. Otherwise the
            // full counts checked below would not hold.
            for (int i = 0; i < kPerProducer; ++i)
                while (!d.PostValue<&RecordStress>({&owners[p]}, StressCall{p, i}))
                    std::this_thread::yield();
            --running;
        });
    threads.emplace_back([&] {
        // Only the canceller itself is left at 1, so by then each producer has posted its last
        // call.
        while (running.load() > 1)
            d.CancelOwner(&owners[0]);
        // Producer 0 may have posted after the last cancel in the loop; this one catches those
        // calls, and only then may the flag be set.
        d.CancelOwner(&owners[0]);
        cancelled = true;
        --running;
    });
    while (running.load() > 0)
        d.Pump();
    for (auto& t : threads)
        t.join();
    // Calls may have arrived after the last pump in the loop had taken its share.
    d.Pump();
    EXPECT_EQ(gRunAfterCancel.load(), 0);
    for (int p = 0; p < kProducers; ++p) {
        // How many of producer 0's calls ran before a cancel depends on timing, so only their
        // order is checked.
        if (p > 0) {
            EXPECT_EQ(seen[size_t(p)].size(), size_t(kPerProducer));
        }
        EXPECT_TRUE(std::is_sorted(seen[size_t(p)].begin(), seen[size_t(p)].end())) << p;
    }
}

} // namespace
