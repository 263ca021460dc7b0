// The fixed ring a window thread posts value changes to and a render thread drains.
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/change_queue.h"
#include "render_scope.h"

TEST(ChangeQueue, EveryPostArrivesOnceInOrderOrIsReportedRefused)
{
    TChangeQueue<16> queue;
    constexpr int32_t kPosts = 20000;
    std::atomic<bool> done{false};
    std::vector<int32_t> taken;
    taken.reserve(kPosts);
    std::thread render([&] {
        tlv_test::BeginRenderScope();
        for (;;) {
            const bool last = done.load(std::memory_order_acquire);
            queue.Drain([&](int32_t Index) { taken.push_back(Index); });
            if (last && !queue.Pending()) break;
        }
        tlv_test::EndRenderScope();
    });
    const std::size_t allocationsBefore = tlv_test::AllocationsInRenderScopes();
    std::vector<int32_t> accepted;
    accepted.reserve(kPosts);
    for (int32_t i = 0; i < kPosts; ++i)
        if (queue.Post(i)) accepted.push_back(i);
    done.store(true, std::memory_order_release);
    render.join();
    EXPECT_EQ(taken, accepted);
    EXPECT_GT(accepted.size(), 0u);
    EXPECT_EQ(tlv_test::AllocationsInRenderScopes(), allocationsBefore);
}

TEST(ChangeQueue, AFullRingRefusesUntilItIsDrained)
{
    TChangeQueue<4> queue;
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_TRUE(queue.Post(i));
    EXPECT_FALSE(queue.Post(4));
    std::vector<int32_t> taken;
    queue.Drain([&](int32_t Index) { taken.push_back(Index); });
    EXPECT_EQ(taken, (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_FALSE(queue.Pending());
    EXPECT_TRUE(queue.Post(5));
}
