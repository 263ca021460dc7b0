/*
 * Checks table-lookup rendering against Reference, a slower double-precision version of the same
 * interpolation, for phases that start outside the table and steps in both directions.
 * WrapTablePhase is then tried alone on phases that are not finite or are huge.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/interp_func.h"

namespace {

// Reference in double: the phase wrapped with fmod, linear interpolation across the end.
double Reference(const std::vector<float>& t, double phase)
{
    const double l = double(t.size());
    phase = std::fmod(phase, l);
    // fmod keeps the sign of the phase: -5.2 stays -5.2 and becomes 10.8 here.
    if (phase < 0) phase += l;
    const size_t i = size_t(std::floor(phase));
    const size_t j = (i + 1) % t.size();
    return t[i] + (double(t[j]) - t[i]) * (phase - double(i));
}

TEST(InterpFunc32, WritesInterpolatedSamplesAndWrapsBothWays)
{
    std::vector<float> table(16);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = std::sin(0.4f * float(i)) + 0.1f * float(i); // not periodic: the end-to-start step shows
    struct Case {
        float Phase, Increment, Amplitude;
    } cases[] = {{0.0f, 0.7f, 1.0f},  {15.5f, 0.25f, 0.5f}, {3.0f, -1.3f, 1.0f},
                 {-5.2f, 2.1f, 1.0f}, {40.3f, -0.9f, 2.0f}, {7.0f, 15.9f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "phase " << c.Phase << " step " << c.Increment);
        // Four slots more than are rendered, so a write past the end disturbs the marker value.
        std::vector<float> out(44, -99.0f);
        TInterpFunc32Params p{40, 16, c.Phase, c.Increment, c.Amplitude, table.data(), out.data()};
        InterpFunc32(p);
        for (int k = 0; k < 40; ++k)
            ASSERT_NEAR(out[k], c.Amplitude * Reference(table, c.Phase + double(k) * c.Increment), 2e-4) << k;
        EXPECT_EQ(out[40], -99.0f);
        EXPECT_GE(p.Phase, 0.0f);
        EXPECT_LT(p.Phase, 16.0f);
        EXPECT_NEAR(p.Phase, std::fmod(std::fmod(c.Phase + 40.0 * c.Increment, 16.0) + 16.0, 16.0), 1e-3);
    }
}

TEST(InterpFunc32, BrokenPhasesRestartInsideTheTable)
{
    for (float phase : {NAN, INFINITY, -INFINITY, 3e38f, -3e38f}) {
        SCOPED_TRACE(phase);
        const float w = WrapTablePhase(phase, 256);
        EXPECT_GE(w, 0.0f);
        EXPECT_LT(w, 256.0f);
    }
    EXPECT_EQ(WrapTablePhase(-1.0f, 256), 255.0f);
    EXPECT_EQ(WrapTablePhase(768.0f, 256), 0.0f); // exact odd multiple
    // In float, 256 - 1e-9 rounds to 256, one past the last valid index, so the result has to be
    // 0.
    EXPECT_EQ(WrapTablePhase(-1e-9f, 256), 0.0f);
}

} // namespace
