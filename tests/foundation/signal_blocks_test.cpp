/*
 * Checks the shared tables of constant, noise and denormal-guard samples that are built once and
 * read through globals. Each test frees the tables and builds them again, from the embedded noise
 * resource or, with a name that does not exist, from the generated fallback. The fixture then
 * restores the normal tables for whatever runs next.
 */
#include "foundation/signal_blocks.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

#include "platform/resources.h"

namespace {

class SignalBlocks : public ::testing::Test {
protected:
    void TearDown() override
    {
        FreeSignalBlocks();
        InitSignalBlocks(); // other tests of this program may read the blocks
    }
};

TEST_F(SignalBlocks, ConstantBlocksHoldTheirValueEverywhere)
{
    FreeSignalBlocks();
    InitSignalBlocks();
    struct Case {
        const float* block;
        float value;
    };
    const Case cases[] = {{SilenceBuffer, 0.0f}, {UnityBuffer, 1.0f}, {HalfBuffer, 0.5f}, {TwoBuffer, 2.0f},
                          {ThreeBuffer, 3.0f},   {Buffer48, 48.0f},   {Buffer100, 100.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.block[0], c.value);
        EXPECT_EQ(c.block[kSignalBlockLength - 1], c.value);
    }
}

TEST_F(SignalBlocks, NoiseTableIsTheEmbeddedTableBitForBit)
{
    FreeSignalBlocks();
    InitSignalBlocks();
    const auto resource = plat::FindEmbeddedResource(fnd::kNoiseResourceName);
    // Four bytes per float. Stops the test on a mismatch, since the comparison below reads
    // resource.size() bytes from the table.
    ASSERT_EQ(resource.size(), size_t(kSignalBlockLength) * 4);
    EXPECT_EQ(std::memcmp(resource.data(), NoiseTable, resource.size()), 0); // little-endian host

    double sum = 0, sumSq = 0;
    for (float n : NoiseTable) {
        ASSERT_GE(n, -1.0f);
        ASSERT_LE(n, 1.0f);
        sum += n;
        sumSq += double(n) * n;
    }
    const double mean = sum / kSignalBlockLength;
    EXPECT_NEAR(mean, 0.0, 0.02);
    // The variance is the mean of the squares minus the square of the mean. Values spread evenly
    // over -1 to 1 have a deviation of 1 / sqrt(3), about 0.577.
    EXPECT_NEAR(std::sqrt(sumSq / kSignalBlockLength - mean * mean), 0.578, 0.01);
    for (float d : DenormalTable) {
        ASSERT_LE(std::fabs(d), 0.5e-16f);
        // Zero is allowed separately because isnormal is false for it; what must not occur is a
        // subnormal value, which can slow arithmetic down badly.
        ASSERT_TRUE(d == 0 || std::isnormal(d));
    }
}

TEST_F(SignalBlocks, WithoutTheResourceNoiseIsGeneratedAndGuardsFollowItsSign)
{
    FreeSignalBlocks();
    fnd::InitSignalBlocksFrom("NO_SUCH_RESOURCE");
    EXPECT_EQ(UnityBuffer[19999], 1.0f);
    for (int i = 0; i < kSignalBlockLength; ++i) {
        const float n = NoiseTable[i];
        const float d = DenormalTable[i];
        ASSERT_GE(n, -1.0f);
        ASSERT_LE(n, 1.0f);
        // Compares sign bits rather than using < 0, so that a negative zero counts as negative
        // too.
        ASSERT_EQ(std::signbit(d), std::signbit(n)) << i;
        // The lower limit rules out zero, and is still far above the smallest normal float, about
        // 1.2e-38.
        ASSERT_GE(std::fabs(d), 0.5e-20f) << i;
        ASSERT_LE(std::fabs(d), 1e-20f) << i;
    }
}

} // namespace
