/*
 * Checks the allocation guard itself: a heap allocation inside a RenderScope must fail the running
 * test, and work on prepared memory must not.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include "render_scope.h"

namespace {

TEST(RenderScope, CatchesAnAllocation)
{
    EXPECT_NONFATAL_FAILURE(
        {
            tlv_test::RenderScope scope;
            std::vector<int> grown;
            grown.push_back(3);
            asm volatile("" : : "g"(grown.data()) : "memory"); // keep the allocation
        },
        "heap allocation");
}

TEST(RenderScope, AllowsRenderingIntoPreparedBuffers)
{
    // Allocated before the scope opens; inside it, the vector's own storage would be counted.
    std::vector<float> buffer(64);
    tlv_test::RenderScope scope;
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = float(i) * 0.5f;
    EXPECT_EQ(scope.Allocations(), 0u);
}

} // namespace
