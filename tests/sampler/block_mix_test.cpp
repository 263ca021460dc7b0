// The voices' mixing passes give, bit for bit, what a plain per-sample loop gives, for every
// length a block can have (the vector part and its remainder).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sampler/block_mix.h"

namespace {

std::vector<float> Values(int32_t n, uint32_t seed)
{
    std::vector<float> v(static_cast<size_t>(n));
    uint32_t x = seed;
    for (float& f : v) {
        x = x * 1664525u + 1013904223u;
        f = float(int32_t(x >> 8) - (1 << 23)) / float(1 << 23);
    }
    return v;
}

TEST(BlockMix, EveryPassSumsWhatThePlainLoopSums)
{
    constexpr float kLeft = 0.37f, kRight = -1.25f;
    for (const int32_t n : {0, 1, 3, 4, 5, 8, 44, 47, 96}) {
        SCOPED_TRACE(n);
        const std::vector<float> a = Values(n, 1), b = Values(n, 2), base = Values(2 * n, 3);

        std::vector<float> got = base, want = base;
        smp::MixStereoIntoStereo(got.data(), a.data(), a.data(), kLeft, kRight, n);
        for (int32_t k = 0; k < n; ++k) {
            want[size_t(2 * k)] += kLeft * a[size_t(k)];
            want[size_t(2 * k + 1)] += kRight * a[size_t(k)];
        }
        EXPECT_EQ(got, want) << "mono into stereo";

        got = want = base;
        smp::MixStereoIntoStereo(got.data(), a.data(), b.data(), kLeft, kRight, n);
        for (int32_t k = 0; k < n; ++k) {
            want[size_t(2 * k)] += kLeft * a[size_t(k)];
            want[size_t(2 * k + 1)] += kRight * b[size_t(k)];
        }
        EXPECT_EQ(got, want) << "stereo into stereo";

        std::vector<float> left = a, right = b, wantLeft = a, wantRight = b;
        smp::AddSplitStereo(left.data(), right.data(), base.data(), kRight, n);
        for (int32_t k = 0; k < n; ++k) {
            wantLeft[size_t(k)] += base[size_t(2 * k)] * kRight;
            wantRight[size_t(k)] += base[size_t(2 * k + 1)] * kRight;
        }
        EXPECT_EQ(left, wantLeft) << "split";
        EXPECT_EQ(right, wantRight) << "split";
    }
}

} // namespace
