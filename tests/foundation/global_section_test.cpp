#include "foundation/global_section.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "lock_scope.h"

namespace {

// Whether another thread could take the section now (it leaves at once when it could).
bool OthersCanEnter(TCriticalSection& Section)
{
    return std::async(std::launch::async,
                      [&] {
                          if (!Section.TryEnter()) return false;
                          Section.Leave();
                          return true;
                      })
        .get();
}

TEST(CriticalSection, ItsOwnerEntersAgainAndOthersWaitUntilTheLastLeave)
{
    TCriticalSection section;
    EXPECT_TRUE(OthersCanEnter(section));
    section.Enter();
    EXPECT_TRUE(section.TryEnter());
    std::lock_guard again(section);
    EXPECT_FALSE(OthersCanEnter(section));
    section.Leave();
    section.Leave();
    EXPECT_FALSE(OthersCanEnter(section)) << "the guard still holds it";
}

TEST(CriticalSection, TheLastLeaveLetsOthersIn)
{
    TCriticalSection section;
    {
        std::lock_guard outer(section);
        std::lock_guard inner(section);
    }
    EXPECT_TRUE(OthersCanEnter(section));
}

// A thread asleep on the held section wakes when its holder leaves: none is left waiting.
TEST(CriticalSection, SleepersWakeWhenTheHolderLeaves)
{
    TCriticalSection section;
    for (int round = 0; round < 20; ++round) {
        section.Enter();
        std::atomic<int> inside{0};
        std::vector<std::future<void>> waiters;
        for (int k = 0; k < 3; ++k)
            waiters.push_back(std::async(std::launch::async, [&] {
                std::lock_guard lock(section);
                ++inside;
            }));
        // Long enough for the waiters to reach their sleep most rounds; the rest take the
        // other path, which counts as much.
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 2 ? 2 : 0));
        EXPECT_EQ(inside.load(), 0) << "round " << round;
        section.Leave();
        for (auto& w : waiters)
            ASSERT_EQ(w.wait_for(std::chrono::seconds(30)), std::future_status::ready)
                << "a waiter slept on in round " << round;
        EXPECT_EQ(inside.load(), 3);
    }
}

// Threads that take it, nested, around an unguarded count never overlap and lose no step.
TEST(CriticalSection, OneThreadAtATimeUnderContention)
{
    TCriticalSection section;
    constexpr int kThreads = 4, kSteps = 20000;
    int64_t count = 0;
    std::atomic<int> inside{0}, overlaps{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kSteps; ++i) {
                if ((i + t) % 3 == 0)
                    while (!section.TryEnter())
                        std::this_thread::yield();
                else
                    section.Enter();
                {
                    std::lock_guard nested(section);
                    if (inside.fetch_add(1) != 0) ++overlaps;
                    count = count + 1;
                    inside.fetch_sub(1);
                }
                section.Leave();
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(count, int64_t(kThreads) * kSteps);
}

TEST(CriticalSection, LockCountingTestsSeeEachTake)
{
    TCriticalSection section;
    tlv_test::LockScope scope({&section});
    section.Enter();
    EXPECT_TRUE(section.TryEnter());
    section.Leave();
    section.Leave();
    EXPECT_EQ(scope.Count(&section), 2u);
    EXPECT_EQ(scope.Others(), 0u);
}

// The trying thread is parked past its limit while the holder still holds; the holder leaves
// before the trying thread looks again, so the lock is free at the limit and must be taken.
TEST(CriticalSection, ATimedTryParkedPastItsLimitTakesTheLockFreedMeanwhile)
{
    static TCriticalSection section;
    static std::atomic<int> looks{0};
    static std::atomic<bool> leave{false}, left{false};
    static constexpr std::chrono::microseconds kLimit{200};
    std::thread holder([] {
        section.Enter();
        while (!leave.load()) std::this_thread::yield();
        section.Leave();
        left = true;
    });
    // Installed once the holder has it, so only the trying thread's looks are seen.
    while (OthersCanEnter(section)) std::this_thread::yield();
    TCriticalSection::Observer = [](const void* Seen) {
        if (Seen != &section) return;
        const int look = ++looks;
        if (look == 2) std::this_thread::sleep_for(kLimit * 5);
        if (look == 3) {
            leave = true;
            while (!left.load()) std::this_thread::yield();
        }
    };
    const bool taken = section.TryEnterFor(kLimit);
    TCriticalSection::Observer = nullptr;
    leave = true;
    holder.join();
    EXPECT_TRUE(taken) << "looks: " << looks.load();
    if (taken) section.Leave();
}

} // namespace
