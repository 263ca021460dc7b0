/*
 * Checks a threshold distortion and a soft-knee saturator against worked numbers. The table tests
 * build a new node for a row, apply its setters, push one value through ProcessValue and compare
 * the value changed in place. The block tests go through Inputs and OutputBlock or through
 * ProcessInPlace, with a RenderScope around the call to count allocations. The saturator is also
 * checked by the shape of its curve, which does not rely on the numbers in the table.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/saturators.h"
#include "render_scope.h"
#include "support/node_builder.h"

namespace {

struct DistortionCase {
    const char* Name;
    float Low, High, LowValue, HighValue, Mix, In, Expected;
};

TEST(Distortion, ReplacesBeyondThresholdsAndMixes)
{
    // At half mix, 0.7 gives 0.5 * 0.7 + 0.5 * 0.2 = 0.45. In the last row 0.5 lies both below the
    // lower threshold 0.8 and above the upper one 0.2, and the lower value -0.1 has to win.
    const DistortionCase cases[] = {
        {"mix 0 passes", -0.5f, 0.5f, -0.2f, 0.2f, 0.0f, 0.7f, 0.7f},
        {"above the upper threshold", -0.5f, 0.5f, -0.2f, 0.2f, 1.0f, 0.7f, 0.2f},
        {"between the thresholds", -0.5f, 0.5f, -0.2f, 0.2f, 1.0f, 0.3f, 0.3f},
        {"below the lower threshold", -0.5f, 0.5f, -0.2f, 0.2f, 1.0f, -0.9f, -0.2f},
        {"half mix", -0.5f, 0.5f, -0.2f, 0.2f, 0.5f, 0.7f, 0.45f},
        {"crossed thresholds favour the lower value", 0.8f, 0.2f, -0.1f, 0.9f, 1.0f, 0.5f, -0.1f},
    };
    for (const auto& c : cases) {
        TDSPDistortion1 d;
        d.SetLowThreshold(c.Low);
        d.SetHighThreshold(c.High);
        d.SetLowLevel(c.LowValue);
        d.SetHighLevel(c.HighValue);
        d.SetMix(c.Mix);
        float v = c.In;
        d.ProcessValue(v);
        EXPECT_NEAR(v, c.Expected, 1e-6f) << c.Name;
    }
}

TEST(Distortion, BlockReadsEveryInputPerSample)
{
    auto d = dsp_test::MakeBuffered<TDSPDistortion1>(44100, 4);
    // The second sample passes at 0.7 because its own upper threshold is 0.8. The fourth has 0.1
    // under a lower threshold of 0.5, so it mixes half of 0.1 with half of -0.4 and gives -0.15. A
    // routine that read a port once per block would miss both.
    const float sig[] = {0.7f, 0.7f, -0.9f, 0.1f};
    const float hi[] = {0.5f, 0.8f, 0.5f, 0.5f};
    const float lo[] = {-0.5f, -0.5f, -0.5f, 0.5f};
    const float hv[] = {0.2f, 0.2f, 0.2f, 0.2f};
    const float lv[] = {-0.2f, -0.2f, -0.3f, -0.4f};
    const float mix[] = {1.0f, 1.0f, 1.0f, 0.5f};
    const float* ins[] = {sig, hi, lo, hv, lv, mix};
    for (int i = 0; i < 6; ++i)
        d->Inputs[i] = ins[i];
    {
        tlv_test::RenderScope scope;
        d->ProcessInputBuffer();
        EXPECT_EQ(scope.Allocations(), 0u);
    }
    const float expected[] = {0.2f, 0.7f, -0.3f, 0.5f * 0.1f + 0.5f * -0.4f};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(d->OutputBlock[i], expected[i], 1e-6f) << i;
}

struct SaturatorCase {
    const char* Name;
    float Level, Knee, Balance, In, Expected;
};

TEST(Saturator, SettersKeepClipFactorAndKneePoint)
{
    struct Case {
        float level, knee, clip, kneePoint;
    };
    TDSPPositiveSaturator s;
    // The clip factor is 2 - knee and the knee point is knee * level: level 0.8 with knee 0.5
    // gives 1.5 and 0.4.
    for (const Case& c : {Case{1.0f, 0.0f, 2.0f, 0.0f}, Case{0.8f, 0.5f, 1.5f, 0.4f}, Case{0.5f, 1.0f, 1.0f, 0.5f},
                          Case{2.0f, 0.25f, 1.75f, 0.5f}}) {
        s.SetLevel(c.level);
        s.SetKnee(c.knee);
        EXPECT_FLOAT_EQ(s.ClipFactor, c.clip) << c.level << " " << c.knee;
        EXPECT_FLOAT_EQ(s.KneePoint, c.kneePoint) << c.level << " " << c.knee;
    }
    // The level set after the knee moves the knee point too.
    s.SetLevel(0.4f);
    // The knee is still 0.25 from the last row, so the point is 0.25 * 0.4 = 0.1.
    EXPECT_FLOAT_EQ(s.KneePoint, 0.1f);
}

TEST(ParabolicSaturator, KneeLevelAndBalance)
{
    // The expected curve above a knee point k is x - (x - k)^2 / (4 * (level - k)): level 1, knee
    // 0 and input 0.5 give 0.5 - 0.0625 = 0.4375. Levels are held within 0.1 to 4. Balance scales
    // the positive level by 1 + balance, so -0.5 halves it and 1 doubles it.
    const SaturatorCase cases[] = {
        {"inside the knee", 1, 0, 0, 0.5f, 0.4375f},
        {"beyond the knee", 1, 0, 0, 2.5f, 1.0f},
        {"negative side mirrors", 1, 0, 0, -0.5f, -0.4375f},
        {"level 10 reads 4", 10, 1, 0, 9.0f, 4.0f},
        {"level 0 reads 0.1", 0, 1, 0, 0.5f, 0.1f},
        {"knee 1 is a hard clip, positive", 0.5f, 1, 0, 0.7f, 0.5f},
        {"knee 1 is a hard clip, negative", 0.5f, 1, 0, -0.7f, -0.5f},
        {"knee 1 passes below the level", 0.5f, 1, 0, 0.3f, 0.3f},
        {"balance 1 clips the negative side at 0", 1, 1, 1, -0.5f, 0.0f},
        {"balance 1 doubles the positive level", 1, 1, 1, 3.0f, 2.0f},
        {"balance -0.5", 1, 1, -0.5f, 0.9f, 0.5f},
    };
    for (const auto& c : cases) {
        TDSPParabolicSaturator s;
        s.SetLevel(c.Level);
        s.SetKnee(c.Knee);
        s.SetBalance(c.Balance);
        float v = c.In;
        s.ProcessValue(v);
        EXPECT_NEAR(v, c.Expected, 1e-6f) << c.Name;
    }
}

TEST(ParabolicSaturator, KneeMeetsTheLineAndTheLevelSmoothly)
{
    // Independent of the closed form: the curve is continuous with slope 1 at the knee point
    // and slope 0 where it reaches the level.
    for (float knee : {0.0f, 0.3f, 0.7f}) {
        TDSPPositiveSaturator p;
        p.SetKnee(knee);
        p.SetLevel(0.8f);
        auto at = [&](float x) {
            p.InputValue = x;
            p.Process();
            return p.OutputValue;
        };
        const float k = knee * 0.8f, top = (2.0f - knee) * 0.8f, h = 1e-3f;
        // One step h past the knee the curve leaves the line by h^2 / (4 * (0.8 - k)), about 1e-6
        // at most here, while a slope wrong by 0.02 would miss by 2e-5 and fail.
        EXPECT_NEAR(at(k + h), k + h, 1e-5f) << knee;
        EXPECT_NEAR(at(top - h), 0.8f, 1e-5f) << knee;
        for (float x = k; x < top; x += 0.01f)
            EXPECT_LE(at(x), at(x + 0.01f) + 1e-6f) << knee << " " << x;
    }
}

TEST(ParabolicSaturator, NewNodeIsSilentAndBlocksDoNotAllocate)
{
    TDSPParabolicSaturator s;
    for (float x : {-2.0f, -0.3f, 0.0f, 0.4f, 3.0f}) {
        float v = x;
        s.ProcessValue(v);
        EXPECT_EQ(v, 0.0f) << x;
    }
    s.SetLevel(1);
    s.SetKnee(0);
    std::vector<float> block(64, 0.5f);
    // Opened after the vector is built, so that the vector's own allocation is not counted.
    tlv_test::RenderScope scope;
    s.ProcessInPlace(block.data());
    EXPECT_EQ(scope.Allocations(), 0u);
    EXPECT_NEAR(block[0], 0.4375f, 1e-6f);
}

} // namespace
