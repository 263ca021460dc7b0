/*
 * Checks the LFO wave shapes and the tick-based envelope. WaveShapeValue is tested by spot values,
 * by continuity and repetition, and against a numpy script; the random shapes depend on the shared
 * seed, so tests that compare them reseed first. The TEnvelope tests use Make to set the lengths,
 * call Trigger, and then step Next while watching State. Lengths are stored one tick longer than
 * given, which explains most of the expected counts.
 */
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/lfo_shapes.h"
#include "foundation/system_utils.h"
#include "render_scope.h"
#include "require_tools.h"
#include "test_files.h"

namespace {

struct ShapeCase {
    int Shape;
    float X, Expected;
};

TEST(WaveShapeValue, Cases)
{
    // The rows with shapes -1 and 40 pin down what numbers outside the table give.
    const ShapeCase cases[] = {
        {5, 0.25f, 1.0f},    {5, 0.75f, -1.0f},  {0, 1.25f, -0.5f},
        {-1, 0.25f, 1.0f},   {40, 0.25f, 1.0f},  {30, 0.25f, 1.0f},
        {6, 0.25f, 1.0f},    {7, 0.5f, 0.0f},    {7, 0.25f, 1.0f},
        {7, 0.75f, -1.0f},   {2, 0.25f, 0.5f},   {2, 0.75f, -0.5f},
        {3, 0.25f, 0.0f},    {3, 0.5f, 1.0f},    {4, 0.75f, 0.5f},
        {8, 0.25f, 1.0f},    {8, 0.75f, -1.0f},  {12, 0.25f, 1.0f},
        {12, 0.75f, -1.0f},  {14, 0.125f, 1.0f}, {14, 0.625f, -1.0f},
        {13, 0.125f, 0.1f},  {1, 0.05f, 0.9f},   {1, 0.5f, -1.0f},
        {25, 0.0f, -0.032f}, {23, 0.0f, -0.6f},  {21, 0.0f, std::cos(-8.0f)},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(WaveShapeValue(int8_t(c.Shape), c.X), c.Expected, 1e-5f) << c.Shape << " at " << c.X;
}

TEST(WaveShapeValue, Shape13IsContinuousAtItsJoints)
{
    // r8 = 5 and r8 = 6 are f = 0.625 and 0.75.
    const float h = 1e-4f;
    // Just left of the joint the value must already be the one the next segment starts with.
    EXPECT_NEAR(WaveShapeValue(13, 0.625f - h), -0.05f, 1e-4f);
    EXPECT_NEAR(WaveShapeValue(13, 0.625f), -0.05f, 1e-6f);
    EXPECT_NEAR(WaveShapeValue(13, 0.75f - h), 0.0f, 1e-4f);
    EXPECT_NEAR(WaveShapeValue(13, 0.75f), 0.0f, 1e-6f);
    // Stops short of 1 so that no pair straddles the wrap to the next cycle.
    for (float f = 0.0f; f < 0.999f; f += 0.001f)
        EXPECT_LT(std::fabs(WaveShapeValue(13, f + 0.001f) - WaveShapeValue(13, f)), 0.01f) << f;
}

TEST(WaveShapeValue, EveryShapeIsFiniteAndThePhaseShapesRepeat)
{
    fnd::RandSeed(5);
    // Runs past both ends of the shape numbers on purpose.
    for (int shape = -2; shape <= 33; ++shape) {
        for (float x = 0.0f; x < 3.0f; x += 0.0137f) {
            const float v = WaveShapeValue(int8_t(shape), x);
            EXPECT_TRUE(std::isfinite(v)) << shape << " at " << x;
            if (shape == 28 || shape == 29 || shape == 31) {
                EXPECT_TRUE(v >= -1.0f && v < 1.0f) << shape;
            }
            // Other shapes are held here only to being finite, apart from the range check on 28,
            // 29 and 31. The repeat test below narrows this to 0 to 14 without 6.
            const bool phaseOnly = shape <= 14 || shape == 30 || shape > 31;
            if (phaseOnly && shape != 6 && shape < 30 && shape >= 0) {
                EXPECT_NEAR(WaveShapeValue(int8_t(shape), x + 1.0f), v, 2e-5f) << shape << " at " << x;
            }
            if (phaseOnly && shape != 1 && shape != 13) {
                EXPECT_LE(std::fabs(v), 1.0f + 1e-5f) << shape;
            }
        }
    }
    // Negative phases stay finite too.
    for (int shape = 0; shape <= 31; ++shape)
        for (float x = -3.0f; x < 0.0f; x += 0.0731f)
            EXPECT_TRUE(std::isfinite(WaveShapeValue(int8_t(shape), x))) << shape << " at " << x;
}

TEST(WaveShapeValue, AgreesWithNumpyInSinglePrecision)
{
    TLV_NEED(tlv_test::HaveProgram(tlv_test::kSystemPython), "/usr/bin/python3");
    TLV_NEED(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import numpy"}) == 0, "python3-numpy");
    // to_string writes six decimals, enough to pass this step on exactly, so both sides sample the
    // same points.
    const double step = 0.0173;
    const int count = 200;
    std::string out;
    ASSERT_EQ(
        tlv_test::RunProgram({tlv_test::kSystemPython, tlv_test::SourcePath("tests/dsp/lfo_shapes_numpy_check.py"),
                              std::to_string(step), std::to_string(count)},
                             &out),
        0);
    std::istringstream in(out);
    for (int shape = 0; shape < 28; ++shape) {
        int mismatches = 0;
        for (int k = 0; k < count; ++k) {
            double expected = 0;
            // The script's output is read shape by shape, count values each, so the loops must
            // keep this order.
            ASSERT_TRUE(in >> expected) << shape;
            const float v = WaveShapeValue(int8_t(shape), float(double(k) * step));
            // The tolerance is absolute up to magnitude 1 and relative above it.
            if (std::fabs(v - expected) > 1e-4 * std::max(1.0, std::fabs(expected))) ++mismatches;
        }
        // The shapes of the phase alone agree everywhere; the transcendental ones may take
        // the other branch where a single-precision rounding sits on a boundary.
        EXPECT_LE(mismatches, shape <= 14 ? 0 : 2) << "shape " << shape;
    }
}

TEST(WaveShapeValue, NoAllocation)
{
    float sum = 0.0f;
    // Opened after the setup, so only the calls under test are counted. Summing their results
    // keeps them in use.
    tlv_test::RenderScope scope;
    for (int shape = 0; shape <= 31; ++shape)
        for (float x = 0.0f; x < 2.0f; x += 0.1f)
            sum += WaveShapeValue(int8_t(shape), x);
    TEnvelope e;
    e.Trigger();
    for (int i = 0; i < 10; ++i)
        sum += e.Next();
    EXPECT_EQ(scope.Allocations(), 0u);
    EXPECT_TRUE(std::isfinite(sum));
}

TEST(WaveShapeValue, RandomShapesFollowTheSeed)
{
    fnd::RandSeed(11);
    const float a = WaveShapeValue(28, 0.1f);
    const float b = WaveShapeValue(29, 0.1f);
    fnd::RandSeed(11);
    // The phase differs from the first call, yet the value must match: only the seed and the order
    // of the calls decide it.
    EXPECT_EQ(WaveShapeValue(28, 0.7f), a);
    EXPECT_EQ(WaveShapeValue(29, 0.7f), b);
}

TEnvelope Make(int A, int D, int S, int R, float Sustain)
{
    TEnvelope e;
    e.SetAttackTicks(A);
    e.SetDecayTicks(D);
    e.SetSustainTicks(S);
    e.SetReleaseTicks(R);
    e.SetSustainLevel(Sustain);
    return e;
}

TEST(TimedEnvelope, AttackOfNineRisesATenthPerTickAndDecaysInTheSameTick)
{
    TEnvelope e = Make(9, 4, 100, 10, 0.5f);
    e.Trigger();
    float last = 0.0f;
    int tick = 0;
    // The tick limit here and in similar loops turns a stuck state into a failure instead of a
    // hang.
    while (e.State == TEnvelope::kAttack && tick < 20) {
        const float v = e.Next();
        ++tick;
        if (e.State == TEnvelope::kAttack) {
            EXPECT_NEAR(v - last, 0.1f, 1e-5f) << tick;
        }
        last = v;
    }
    // An attack of 9 is stored as 10, giving steps of 0.1. The tenth tick reaches 1 and also takes
    // the first decay step, (1 - 0.5) / 5, ending at 0.9.
    EXPECT_EQ(tick, 10);
    EXPECT_EQ(e.State, TEnvelope::kDecay);
    EXPECT_NEAR(last, 1.0f - 0.5f / 5.0f, 1e-6f); // the first decay step ran in that tick
}

TEST(TimedEnvelope, SustainLevelOneHoldsUntilTheReleaseAndATimedSustainEndsByItself)
{
    TEnvelope full = Make(0, 5, 3, 4, 1.0f);
    full.Trigger();
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(full.Next(), 1.0f) << i;
    // With a sustain level of 1 the decay has nowhere to fall, so the sustain length of 3 never
    // starts to count.
    EXPECT_EQ(full.State, TEnvelope::kDecay);
    full.Release();
    int ticks = 0;
    while (full.State != TEnvelope::kIdle && ticks < 100) {
        full.Next();
        ++ticks;
    }
    EXPECT_NEAR(ticks, 5, 1) << "release of 4 ticks, stored as 5";

    for (int n : {0, 3, 10}) {
        TEnvelope e = Make(0, 5, n, 4, 0.5f);
        e.Trigger();
        while (e.State != TEnvelope::kSustain)
            e.Next();
        EXPECT_EQ(e.Level, 0.5f);
        // Starts at 1 for the tick that entered the sustain. With n = 3 the count ends at 5.
        int sustained = 1;
        while (e.State == TEnvelope::kSustain && sustained < 100) {
            e.Next();
            ++sustained;
        }
        EXPECT_EQ(sustained, n + 2) << n;
        EXPECT_EQ(e.State, TEnvelope::kRelease);
    }
}

TEST(TimedEnvelope, ReleaseRetriggerAndIdle)
{
    TEnvelope idle = Make(3, 3, 3, 3, 0.5f);
    idle.Release();
    EXPECT_EQ(idle.State, TEnvelope::kIdle);
    EXPECT_EQ(idle.Next(), 0.0f);

    TEnvelope e = Make(4, 4, 1000, 100, 0.5f);
    e.Trigger();
    while (e.State != TEnvelope::kSustain)
        e.Next();
    e.Release();
    while (e.Level > 0.5f)
        ASSERT_EQ(e.Next() >= 0.0f, true);
    // Sets the level directly so that the fade steps come out as exact numbers.
    e.Level = 0.5f;
    e.Trigger();
    ASSERT_EQ(e.State, TEnvelope::kFade);
    int ticks = 0;
    float last = 0.5f;
    while (e.State == TEnvelope::kFade && ticks < 40) {
        const float v = e.Next();
        ++ticks;
        if (e.State == TEnvelope::kFade) {
            // A trigger at a nonzero level first fades to zero in 32 equal steps, here 0.015625
            // each. Rounding may cost one tick more, hence the range of 32 to 33 below.
            EXPECT_NEAR(last - v, 0.5f / 32.0f, 1e-6f);
        }
        last = v;
    }
    EXPECT_GE(ticks, 32);
    EXPECT_LE(ticks, 33);
    EXPECT_EQ(last, 0.0f);
    // The attack starts only on the tick after the fade: a length of 4 is stored as 5, so it rises
    // by 0.2.
    EXPECT_NEAR(e.Next(), 1.0f / 5.0f, 1e-6f);
}

TEST(TimedEnvelope, LengthsOfSecondsAtHighRatesHoldTheirSampleCounts)
{
    // 8096 ms at 192 kHz.
    constexpr int32_t kLong = 8096 * 192;
    TEnvelope e;
    e.SetSustainTicks(kLong);
    EXPECT_EQ(e.SustainTicks, kLong + 1);
    e.SetAttackTicks(-5);
    // Negative lengths count as 0, and the extra tick makes 1, so no stage length is ever zero.
    EXPECT_EQ(e.AttackTicks, 1);
    e.SetDecayTicks(0);
    e.SetReleaseTicks(0);
    e.SetSustainLevel(0.5f);
    e.Trigger();
    int64_t ticks = 0;
    while (e.State != TEnvelope::kIdle && ticks < 2 * int64_t(kLong)) {
        e.Next();
        ++ticks;
    }
    EXPECT_EQ(e.State, TEnvelope::kIdle);
    EXPECT_GT(ticks, kLong);
}

TEST(TimedEnvelope, RetriggerFromZeroLevelStartsTheAttack)
{
    TEnvelope e = Make(2, 2, 50, 2, 0.0f);
    e.Trigger();
    while (e.State != TEnvelope::kSustain)
        e.Next();
    e.Trigger();
    // At level 0 there is nothing to fade, so the trigger goes straight to the attack.
    EXPECT_EQ(e.State, TEnvelope::kAttack);
}

} // namespace
