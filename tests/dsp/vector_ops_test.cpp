/*
 * Checks the block arithmetic routines that are called through the function pointers in VectorOps.
 * Inputs come from Ramp, and outputs are mostly filled with kSentinel first, so a write beyond the
 * allowed count shows up as a changed sample. The binary routines must stop exactly at the count,
 * while the pair routines finish the pair they have begun.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/vector_ops.h"

namespace {

constexpr float kSentinel = -999.0f;

std::vector<float> Ramp(size_t n, float start, float step)
{
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = start + step * float(i);
    return v;
}

TEST(VectorOps, BinaryRoutinesWriteExactlyCount)
{
    struct Op {
        const char* Name;
        TVectorOps::BinaryOp Fn;
        float (*Ref)(float, float);
    } ops[] = {{"mul", VectorOps.VecMul, [](float a, float b) { return a * b; }},
               {"add", VectorOps.VecAdd, [](float a, float b) { return a + b; }},
               {"sub", VectorOps.VecSub, [](float a, float b) { return a - b; }}};
    // The arrays hold 64 samples and the largest count is 37, so sentinels always follow the
    // written part. Results are compared exactly, which means a routine must round as the plain
    // float expression does.
    const auto a = Ramp(64, 0.1f, 0.37f), b = Ramp(64, -3.0f, 0.113f);
    for (const Op& op : ops)
        for (uint32_t count : {0u, 1u, 15u, 16u, 37u}) {
            SCOPED_TRACE(testing::Message() << op.Name << " count " << count);
            std::vector<float> dst(64, kSentinel);
            op.Fn(dst.data(), a.data(), b.data(), count);
            for (uint32_t i = 0; i < 64; ++i)
                ASSERT_EQ(dst[i], i < count ? op.Ref(a[i], b[i]) : kSentinel) << i;
        }
}

TEST(VectorOps, InPlaceUseReadsBeforeWriting)
{
    auto a = Ramp(37, 1.0f, 1.0f);
    // A step of 0 makes b a constant 2, so the last product is 37 times 2.
    const auto b = Ramp(37, 2.0f, 0.0f);
    VectorOps.VecMul(a.data(), a.data(), b.data(), 37);
    EXPECT_EQ(a[36], 74.0f);

    // Into either operand, every sample from the operands as they were.
    const auto x = Ramp(37, 0.5f, 0.25f), y = Ramp(37, -1.0f, 0.125f);
    auto intoA = x, intoB = y;
    VectorOps.VecSub(intoA.data(), intoA.data(), y.data(), 37);
    VectorOps.VecSub(intoB.data(), x.data(), intoB.data(), 37);
    for (size_t i = 0; i < 37; ++i) {
        ASSERT_EQ(intoA[i], x[i] - y[i]) << i;
        ASSERT_EQ(intoB[i], x[i] - y[i]) << i;
    }
}

TEST(VectorOps, PairRoutinesWorkOnWholePairs)
{
    const float gains[2] = {0.5f, 2.0f};
    std::vector<float> dst(8, kSentinel), ones(8, 1.0f);
    VectorOps.VecScalePair(dst.data(), ones.data(), gains, 4);
    EXPECT_EQ(dst, (std::vector<float>{0.5f, 2.0f, 0.5f, 2.0f, kSentinel, kSentinel, kSentinel, kSentinel}));

    // An odd count finishes its last pair; the spare samples behind a block absorb it.
    const float offsets[2] = {1.0f, -1.0f};
    std::vector<float> out(40, kSentinel), src = Ramp(40, 0.0f, 1.0f);
    // Count 35 ends inside the pair 34 and 35, so index 35 is written too, with 35 - 1 = 34, and
    // the sentinels begin at 36.
    VectorOps.VecOffsetPair(out.data(), src.data(), offsets, 35);
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(out[i], i < 36 ? src[i] + offsets[i % 2] : kSentinel) << i;
    std::vector<float> none(4, kSentinel);
    VectorOps.VecOffsetPair(none.data(), src.data(), offsets, 0);
    EXPECT_EQ(none[0], kSentinel);
}

} // namespace
