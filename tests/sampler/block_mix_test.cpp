// The voices' mixing passes give, bit for bit, what a plain per-sample loop gives, for every
// length a block can have (the vector part and its remainder).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

#include "dsp/butterworth_flt32.h"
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

// The biquad run four samples a step agrees with the record's own step to float rounding:
// beside the same biquad in double precision its error stays of the order of the plain step's
// own, block after block of every length, from low cutoffs (poles near 1) to ones near the
// half rate (poles near -1), where rounding grows most, and on through a change of cutoff;
// the history carries on.
TEST(BlockMix, TheBiquadInStepsFollowsTheRecordsStep)
{
    struct Case {
        const char* what;
        double hz, damping;
        // Times the plain step's error the run's may reach: a few more just below the half
        // rate, where the plain step's own grows tenfold.
        double factor = 8.0;
    };
    const Case cases[] = {{"20 Hz, resonant", 20.0, 0.1},       {"40 Hz", 40.0, 1.414},
                          {"100 Hz, very resonant", 100.0, 0.02}, {"200 Hz", 200.0, 1.4},
                          {"3 kHz, resonant", 3000.0, 0.05},       {"8 kHz", 8000.0, 0.3},
                          {"15 kHz", 15000.0, 1.4},                {"20 kHz", 20000.0, 1.0},
                          {"21.5 kHz", 21500.0, 1.4, 16.0},        {"21.8 kHz, resonant", 21800.0, 0.1, 16.0}};
    const auto design = [](const Case& c, TButterworthRecord& r) {
        const double k = std::tan(c.hz * 3.14159265358979 / 44100.0), d = 1.0 + c.damping * k + k * k;
        r.a0 = r.a2 = float(k * k / d);
        r.a1 = float(2.0 * k * k / d);
        r.b1 = float(2.0 * (k * k - 1.0) / d);
        r.b2 = float((1.0 - c.damping * k + k * k) / d);
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        TButterworthRecord plain, stepped;
        design(cases[i], plain);
        design(cases[i], stepped);
        smp::TBiquadSteps steps;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0, peak = 0, plainError = 0, steppedError = 0;
        uint32_t seed = 7;
        const int32_t lengths[] = {44, 1, 2, 3, 5, 7, 44, 4, 0, 47, 96, 6, 12, 8, 44, 44};
        for (size_t b = 0; b < std::size(lengths); ++b) {
            if (b == std::size(lengths) / 2) { // its neighbour's cutoff from here
                design(cases[i ^ 1], plain);
                design(cases[i ^ 1], stepped);
            }
            const int32_t n = lengths[b];
            std::vector<float> block = Values(n, ++seed);
            const std::vector<float> in = block;
            smp::RunBiquadInSteps(block.data(), n, stepped, steps);
            for (int32_t j = 0; j < n; ++j) {
                const double x = in[size_t(j)];
                const double y = plain.a0 * x + plain.a1 * x1 + plain.a2 * x2 - plain.b1 * y1 - plain.b2 * y2;
                x2 = x1, x1 = x, y2 = y1, y1 = y;
                peak = std::max(peak, std::fabs(y));
                plainError = std::max(plainError, std::fabs(plain.Step(in[size_t(j)]) - y));
                steppedError = std::max(steppedError, std::fabs(block[size_t(j)] - y));
            }
        }
        const double bound = cases[i].factor * plainError + 1e-7 * peak;
        EXPECT_GT(peak, 0.01);
        EXPECT_LT(plainError, 1e-3 * peak); // the reference is the same filter
        EXPECT_LT(steppedError, bound);
        EXPECT_EQ(stepped.x1, plain.x1);
        EXPECT_EQ(stepped.x2, plain.x2);
        EXPECT_NEAR(stepped.y1, y1, bound);
        EXPECT_NEAR(stepped.y2, y2, bound);
    }
}

} // namespace
