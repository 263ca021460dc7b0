/*
 * Tests the queue that carries requests from arbitrary threads to handlers run by the dispatcher's
 * pump. PostBack queues a request, Pump delivers it on the calling thread, and cancelling,
 * clearing or closing removes what has not run yet. The dispatcher is a single shared instance, so
 * the fixture empties it around each test. A Receiver records what reached it and can run a hook
 * inside the handler to provoke the harder orderings.
 */
#include "foundation/post_back.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dispatcher.h"
#include "lock_scope.h"
#include "render_scope.h"

namespace {

class Receiver {
public:
    void Handle(const PostBackRequest& r)
    {
        // Held while onHandle runs too, so a hook must not make Handle run again on the same
        // receiver.
        std::lock_guard lock(mutex);
        seen.push_back(r.Code);
        values.push_back(r.Value);
        ranOn = std::this_thread::get_id();
        if (onHandle) onHandle(r);
    }
    // Ties the request to this object's address: the receiver must outlive its queued requests,
    // and cancelling picks requests by that object.
    TPostBackHandler Handler() { return TPostBackHandler::Of<&Receiver::Handle>(this); }

    std::mutex mutex;
    std::vector<int32_t> seen;
    std::vector<float> values;
    std::thread::id ranOn;
    std::function<void(const PostBackRequest&)> onHandle;
};

class PostBackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::Dispatcher::Instance().Clear();
        InitPostBack();
    }
    void TearDown() override
    {
        FinalizePostBack();
        plat::Dispatcher::Instance().Clear();
    }
    static void Pump()
    {
        // Repeats until a pump finds nothing, because a handler may post requests that only a
        // later pump runs.
        while (plat::Dispatcher::Instance().Pump() > 0) {
        }
    }
};

TEST_F(PostBackTest, RequestsFromSeveralThreadsRunOnThePumpThreadInPostingOrder)
{
    Receiver r;
    constexpr int kThreads = 4, kPerThread = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&r, t] {
            for (int i = 0; i < kPerThread; ++i)
                PostBack(t * 1000 + i, nullptr, float(i), 0, r.Handler());
        });
    for (auto& th : threads)
        th.join();
    Pump();
    ASSERT_EQ(r.seen.size(), size_t(kThreads * kPerThread));
    EXPECT_EQ(r.ranOn, std::this_thread::get_id());
    // Each thread's requests keep their order.
    std::vector<int> next(kThreads, 0);
    for (int32_t code : r.seen) {
        const int t = code / 1000;
        // Requests of different threads may interleave freely; only the count within one thread
        // must rise without gaps.
        EXPECT_EQ(code % 1000, next[t]++);
    }
}

TEST_F(PostBackTest, PostingFromARenderPathNeitherAllocatesNorLocks)
{
    Receiver r;
    std::size_t locks = 0;
    {
        tlv_test::RenderScope noAllocation;
        tlv_test::LockScope watch;
        for (int32_t i = 0; i < 100; ++i)
            PostBack(i, nullptr, 0, 0, r.Handler());
        // An empty handler matches none of the queued requests, so all 100 must still arrive, and
        // the call itself must not lock either.
        CancelPostBacks(TPostBackHandler{});
        // Copied out because the watch ends with this block, and the expectation is checked
        // outside the no-allocation scope.
        locks = watch.Others();
    }
    EXPECT_EQ(locks, 0u);
    Pump();
    EXPECT_EQ(r.seen.size(), 100u);
}

TEST_F(PostBackTest, AFullQueueDropsNewRequestsAndCountsThem)
{
    Receiver r;
    plat::Dispatcher& d = plat::Dispatcher::Instance();
    Pump(); // frees what SetUp cleared
    // The drop counter belongs to the shared dispatcher and may already be above zero, so only its
    // increase is compared.
    const std::size_t capacity = d.Capacity(), dropped = d.DroppedCount();
    for (std::size_t i = 0; i < capacity; ++i)
        PostBack(int32_t(i), nullptr, 0, 0, r.Handler());
    {
        tlv_test::RenderScope noAllocation;
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_FALSE(PostBack(-1, nullptr, 0, 0, r.Handler()));
    }
    EXPECT_EQ(d.DroppedCount(), dropped + 3);
    Pump();
    ASSERT_EQ(r.seen.size(), capacity);
    // The last one delivered is the last that fitted, not one of the refused -1 requests: a full
    // queue keeps the old and turns away the new.
    EXPECT_EQ(r.seen.back(), int32_t(capacity - 1));
    // Pumping has freed the slots, so posting works again.
    EXPECT_TRUE(PostBack(7, nullptr, 0, 0, r.Handler()));
    Pump();
    EXPECT_EQ(r.seen.back(), 7);
}

TEST_F(PostBackTest, CancelFromAnotherThreadWaitsForTheRunningHandlerAndDropsTheRest)
{
    Receiver r;
    std::atomic<bool> started{false}, cancelling{false}, finished{false}, finishedFirst{false};
    // Runs on the pumping thread and holds request 1 open until the canceller is about to cancel.
    // If CancelPostBacks returned without waiting, the canceller would read finished while it is
    // still false.
    r.onHandle = [&](const PostBackRequest&) {
        started = true;
        while (!cancelling)
            std::this_thread::yield();
        // Leave the canceller time to return early if it did not wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        finished = true;
    };
    PostBack(1, nullptr, 0, 0, r.Handler());
    PostBack(2, nullptr, 0, 0, r.Handler());
    std::thread canceller([&] {
        while (!started)
            std::this_thread::yield();
        // Must be set before the cancel call: the handler waits for this flag and the cancel waits
        // for the handler, so the other order would hang.
        cancelling = true;
        CancelPostBacks(r.Handler());
        finishedFirst = finished.load();
    });
    Pump();
    canceller.join();
    EXPECT_TRUE(finishedFirst);
    // Request 2 was still queued when the cancel came, so it never runs.
    EXPECT_EQ(r.seen, std::vector<int32_t>{1});
}

TEST_F(PostBackTest, ClosingWhileOtherThreadsPostLeavesNothingToRun)
{
    Receiver r;
    std::atomic<bool> stop{false};
    std::atomic<int> posted{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < 3; ++t)
        posters.emplace_back([&] {
            while (!stop) {
                PostBack(1, nullptr, 0, 0, r.Handler());
                // Counts attempts, including posts refused after closing.
                ++posted;
                std::this_thread::yield();
            }
        });
    // Makes sure posting is well under way, so that closing meets both queued requests and threads
    // in the middle of posting.
    while (posted < 100)
        std::this_thread::yield();
    FinalizePostBack();
    Pump();
    stop = true;
    for (auto& t : posters)
        t.join();
    // A second pump after the joins catches a request that slipped in while the first was running.
    Pump();
    EXPECT_TRUE(r.seen.empty());
}

TEST_F(PostBackTest, FieldsReachTheHandler)
{
    Receiver r;
    int payload = 5;
    PostBackRequest got;
    // Copies the request, since the reference is only used during the call.
    r.onHandle = [&](const PostBackRequest& req) { got = req; };
    PostBack(10009, &payload, 0.5f, 0.25f, r.Handler());
    Pump();
    EXPECT_EQ(got.Code, 10009);
    EXPECT_EQ(got.Pointer, &payload);
    EXPECT_EQ(got.Value, 0.5f);
    EXPECT_EQ(got.Value2, 0.25f);
    EXPECT_EQ(got.HandlerObject, &r);
}

TEST_F(PostBackTest, CancellingOneObjectLeavesTheOthers)
{
    Receiver first, second;
    PostBack(1, nullptr, 0, 0, first.Handler());
    PostBack(2, nullptr, 0, 0, second.Handler());
    PostBack(3, nullptr, 0, 0, first.Handler());
    // Takes out the requests on both sides of the second receiver's, which must keep its place.
    CancelPostBacks(first.Handler());
    Pump();
    EXPECT_TRUE(first.seen.empty());
    EXPECT_EQ(second.seen, std::vector<int32_t>{2});
}

TEST_F(PostBackTest, ACancelledRequestNeverRunsEvenWhenItsMemoryIsReused)
{
    Receiver r;
    PostBack(1, nullptr, 0, 0, r.Handler());
    CancelPostBacks(r.Handler());
    // New requests may land at the freed address; each still runs once, in order.
    PostBack(2, nullptr, 0, 0, r.Handler());
    PostBack(3, nullptr, 0, 0, r.Handler());
    Pump();
    EXPECT_EQ(r.seen, (std::vector<int32_t>{2, 3}));
}

TEST_F(PostBackTest, ClearDropsEverything)
{
    Receiver r;
    PostBack(1, nullptr, 0, 0, r.Handler());
    PostBack(2, nullptr, 0, 0, r.Handler());
    ClearPostBacks();
    Pump();
    EXPECT_TRUE(r.seen.empty());
}

TEST_F(PostBackTest, AHandlerMayPostAgainAndThatRunsOnALaterPump)
{
    Receiver r;
    r.onHandle = [&](const PostBackRequest& req) {
        if (req.Code == 1) PostBack(2, nullptr, 0, 0, r.Handler());
    };
    PostBack(1, nullptr, 0, 0, r.Handler());
    // A single pump rather than the fixture's loop, which would run both requests and hide the
    // boundary between them.
    plat::Dispatcher::Instance().Pump();
    EXPECT_EQ(r.seen, std::vector<int32_t>{1});
    plat::Dispatcher::Instance().Pump();
    EXPECT_EQ(r.seen, (std::vector<int32_t>{1, 2}));
}

TEST_F(PostBackTest, AHandlerMayCancelItsOwnPendingRequests)
{
    Receiver r;
    // The cancel comes from inside the running handler. Here it must not wait for that handler to
    // finish, as it does for another thread, or it would wait for itself.
    r.onHandle = [&](const PostBackRequest&) { CancelPostBacks(r.Handler()); };
    PostBack(1, nullptr, 0, 0, r.Handler());
    PostBack(2, nullptr, 0, 0, r.Handler());
    Pump();
    EXPECT_EQ(r.seen, std::vector<int32_t>{1});
}

TEST_F(PostBackTest, NothingIsPostedOnceClosingHasBegun)
{
    Receiver r;
    PostBack(1, nullptr, 0, 0, r.Handler());
    // TearDown closes once more, so closing twice has to work.
    FinalizePostBack();
    {
        // A post refused after closing must still be free of allocation, as render code may not
        // have noticed the closing yet.
        tlv_test::RenderScope noAllocation;
        PostBack(2, nullptr, 0, 0, r.Handler());
    }
    Pump();
    EXPECT_TRUE(r.seen.empty()); // the queued one was dropped at closing too
    EXPECT_EQ(plat::Dispatcher::Instance().PendingCount(), 0u);
}

} // namespace
