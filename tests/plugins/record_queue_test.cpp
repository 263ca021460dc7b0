// The lock-free record queue under several producers and a consumer at once.
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "plugins/record_queue.h"

namespace {

// Serial counts up from 0 within each Producer, so a lost, repeated or swapped record shows up as
// a wrong number.
struct Rec {
    int32_t Producer;
    int32_t Serial;
};

TEST(RecordQueue, FullDropsAndEmptyAnswersFalse)
{
    cards::RecordQueue<Rec, 4> q;
    Rec r{};
    EXPECT_FALSE(q.Pop(r));
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_TRUE(q.Push({0, i}));
    // All four slots can be filled; a fifth push is refused and leaves the queued records as they
    // were.
    EXPECT_FALSE(q.Push({0, 4}));
    for (int32_t i = 0; i < 4; ++i) {
        ASSERT_TRUE(q.Pop(r));
        EXPECT_EQ(r.Serial, i);
    }
    EXPECT_FALSE(q.Pop(r));
    EXPECT_TRUE(q.Push({0, 5})); // the slots come round again
}

TEST(RecordQueue, PopBeforeTakesOnlyWhatCameBeforeItsEnd)
{
    cards::RecordQueue<Rec, 4> q;
    for (int32_t i = 0; i < 3; ++i)
        ASSERT_TRUE(q.Push({0, i}));
    // Positions count from 0, so after three pushes the end is 3 and covers records 0, 1 and 2.
    const std::size_t end = q.Pushed();
    ASSERT_TRUE(q.Push({0, 3}));
    Rec r{};
    // Starts at a value no pop here can give, so the 0 below must have been written by the call.
    std::size_t at = 99;
    ASSERT_TRUE(q.PopBefore(r, end, at));
    EXPECT_EQ(at, 0u);
    EXPECT_TRUE(q.PopBefore(r, end, at) && q.PopBefore(r, end, at));
    EXPECT_EQ(at, 2u);
    EXPECT_FALSE(q.PopBefore(r, end, at)) << "the record pushed at the end stays";
    EXPECT_EQ(q.Popped(), end);
    ASSERT_TRUE(q.Pop(r));
    EXPECT_EQ(r.Serial, 3);
}

TEST(RecordQueue, EveryRecordArrivesOnceInEachProducersOrder)
{
    constexpr int32_t kProducers = 4, kEach = 20000;
    cards::RecordQueue<Rec, 64> q;
    std::vector<std::thread> producers;
    for (int32_t p = 0; p < kProducers; ++p)
        producers.emplace_back([&q, p] {
            for (int32_t i = 0; i < kEach;)
                if (q.Push({p, i})) ++i;
        });
    std::vector<int32_t> next(kProducers, 0);
    int32_t received = 0;
    Rec r{};
    while (received < kProducers * kEach) {
        if (!q.Pop(r)) continue;
        // Order is promised within one producer; records of different producers may mix freely.
        EXPECT_EQ(r.Serial, next[size_t(r.Producer)]);
        ++next[size_t(r.Producer)];
        ++received;
    }
    // Joined only after draining: with 64 slots, producers would otherwise retry forever.
    for (std::thread& t : producers)
        t.join();
    EXPECT_FALSE(q.Pop(r));
}

} // namespace
