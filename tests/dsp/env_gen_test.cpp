#include <cmath>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/env_gen.h"
#include "dsp/rate_info.h"
#include "support/dsp_test_support.h"

namespace {

constexpr int32_t kPerMs = 44;

// One engine run sample by sample on constant inputs: gate, speed, anti-click, then
// (start, end, length) per on-section and per release section.
struct EnvRig {
    EnvRig(std::vector<float> Values, int32_t On, int32_t Release) : values(std::move(Values))
    {
        dsp_test::EnsureSignalBlocks();
        e.FollowSharedInfo();
        e.SetBuffered(true);
        e.SetInfo(rate);
        e.Configure(On, Release);
        blocks.resize(values.size());
        for (size_t i = 0; i < values.size(); ++i)
            blocks[i].assign(size_t(rate.PaddedBlockLength), values[i]);
        for (int16_t i = 0; i < 3; ++i)
            e.Inputs[i] = blocks[size_t(i)].data();
        for (size_t i = 3; i < values.size(); ++i)
            e.SetSectionPointer(int32_t(i - 3), blocks[i].data());
    }
    void Set(size_t Input, float Value) { std::fill(blocks[Input].begin(), blocks[Input].end(), Value); }
    std::vector<float> Run(int32_t Samples)
    {
        std::vector<float> v;
        for (int32_t s = 0; s < Samples; ++s) {
            CurrentSampleIndex = 0;
            e.ProcessInputSample();
            v.push_back(e.OutputBlock[0]);
        }
        return v;
    }
    TDSPRateInfo rate = MakeRateInfo(44100, kPerMs);
    TDSPEnvGen e;
    std::vector<float> values;
    std::vector<std::vector<float>> blocks;
};

// Gate on, speed, anti-click 2 ms; 0 -> 1 in 10 ms, 1 -> 0.5 in 100 ms; release to 0 in 20 ms.
std::vector<float> Shape(float Speed, float RiseLength)
{
    return {1.0f, Speed, 2.0f, 0.0f, 1.0f, RiseLength, 1.0f, 0.5f, 100.0f, 0.9f, 0.0f, 20.0f};
}

TEST(EnvGen, SectionsRunInTurnThenTheReleaseWithTheGateStillOn)
{
    struct Case {
        const char* What;
        float Speed, Rise;
        std::vector<std::pair<int32_t, float>> Points;
    };
    constexpr int32_t ac = 2 * kPerMs + 1; // the first note's anti-click ramp, in samples
    const Case cases[] = {
        {"speed 1",
         1.0f,
         10.0f,
         {{ac, 0.0f},
          {ac + 5 * kPerMs, 0.5f},
          {ac + 60 * kPerMs, 0.75f},
          {ac + 120 * kPerMs, 0.25f},
          {ac + 131 * kPerMs, 0.0f},
          {ac + 400 * kPerMs, 0.0f}}},
        {"speed 2", 2.0f, 10.0f, {{ac + 5 * kPerMs / 2, 0.5f}, {ac + 30 * kPerMs, 0.75f}, {ac + 66 * kPerMs, 0.0f}}},
        {"negative length", 1.0f, -10.0f, {{ac + 5 * kPerMs, 0.5f}, {ac + 60 * kPerMs, 0.75f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EnvRig r(Shape(c.Speed, c.Rise), 2, 1);
        const auto v = r.Run(ac + 400 * kPerMs + 1);
        for (const auto& [at, level] : c.Points)
            EXPECT_NEAR(v[size_t(at)], level, 0.002f) << at;
        EXPECT_TRUE(r.e.Finished);
    }
}

TEST(EnvGen, ReleaseStartAndNewNotes)
{
    // Natural: the release starts from the level reached; AR0 connected: it jumps there.
    for (bool natural : {true, false}) {
        EnvRig r(Shape(1.0f, 10.0f), 2, 1);
        r.e.NaturalRelease = natural;
        r.Run(2 * kPerMs + 1 + 5 * kPerMs);
        r.Set(0, -1.0f);
        const float first = r.Run(1)[0];
        EXPECT_NEAR(first, natural ? 219.0f / 440.0f : 0.9f, 1e-5f) << natural;
    }
    // A note during the release ramps from its level to A0 over the anti-click time.
    EnvRig r(Shape(1.0f, 10.0f), 2, 1);
    r.Set(3, 0.2f);
    r.Run(2 * kPerMs + 10 * kPerMs);
    r.Set(0, -1.0f);
    r.Run(5 * kPerMs);
    const float level = r.e.Output;
    r.Set(0, 1.0f);
    const auto ramp = r.Run(2 * kPerMs + 2);
    EXPECT_NEAR(ramp[0], level, 1e-6f);
    EXPECT_NEAR(ramp[kPerMs], (level + 0.2f) / 2.0f, 0.002f);
    EXPECT_NEAR(ramp[2 * kPerMs + 1], 0.2f, 0.002f);
    // After the envelope finished, a note starts at A0 at once.
    r.Set(0, -1.0f);
    r.Run(30 * kPerMs);
    ASSERT_TRUE(r.e.Finished);
    r.Set(0, 1.0f);
    EXPECT_NEAR(r.Run(1)[0], 0.2f, 1e-6f);
}

} // namespace
