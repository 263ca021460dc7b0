/*
 * Compares the fast tanh with the library's in double, over a fine sweep from -20 to 20 and then
 * at extremes, infinities, NaN and zero.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "dsp/fast_tanh.h"

namespace {

TEST(FastTanh, StaysWithinAMillionthOfTheLibraryEverywhere)
{
    double worst = 0, at = 0;
    for (int i = -400000; i <= 400000; ++i) {
        const float x = float(i) * 5e-5f;
        const double e = std::fabs(double(dsp::FastTanh(x)) - std::tanh(double(x)));
        if (e > worst) worst = e, at = x;
    }
    // Values the sweep steps over or never reaches, up to nearly the largest float.
    for (float x : {1e-30f, -1e-30f, 1e-4f, 8.0f, -8.0f, 50.0f, -1e30f, 3.4e38f})
        worst = std::max(worst, std::fabs(double(dsp::FastTanh(x)) - std::tanh(double(x))));
    EXPECT_LE(worst, 1e-6) << "at " << at;
    EXPECT_EQ(dsp::FastTanh(std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_EQ(dsp::FastTanh(-std::numeric_limits<float>::infinity()), -1.0f);
    EXPECT_TRUE(std::isnan(dsp::FastTanh(std::nanf(""))));
    EXPECT_EQ(dsp::FastTanh(0.0f), 0.0f);
}

} // namespace
