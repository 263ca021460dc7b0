/*
 * Checks noise sources in two ways: exact values where the output comes from a seeded table, and
 * statistics where it does not. The table tests refill and play TNoiseOscillator and compare its
 * output with table entries, including restarts by a sync input and the wrap at the end. The other
 * generators are ticked many times, and their hold lengths, range, mean and variance are compared
 * with theory. A last test renders blocks with an input connected that must have no effect.
 */
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/noise_oscillators.h"
#include "support/dsp_test_support.h"

namespace {

std::vector<float> Table(const TNoiseOscillator& n)
{
    // Returns a copy, so a table can still be compared after Fill has overwritten the original.
    return std::vector<float>(n.Table.get(), n.Table.get() + n.TableLength);
}

TEST(NoiseOscillators, TheSeededTableFollowsItsGenerator)
{
    TNoiseOscillator one;
    // The constructor has already filled the table, so no Fill is needed before reading it.
    EXPECT_NEAR(one.Table[0], -0.9995855f, 1e-6);
    EXPECT_NEAR(one.Table[1], 0.7232780f, 1e-6);
    EXPECT_NEAR(one.Table[2], -0.8155918f, 1e-6);

    one.SetAverageCount(2);
    // A new average count shows only after a refill. The first entry is then the mean of the first
    // two values above: (-0.9995855 + 0.7232780) / 2 = -0.1381537.
    one.Fill();
    EXPECT_NEAR(one.Table[0], -0.1381537f, 1e-6);

    for (int32_t n : {0, -5}) {
        one.SetAverageCount(n);
        EXPECT_EQ(one.AverageCount, 1);
    }
}

TEST(NoiseOscillators, TheSameSeedGivesTheSameTableAndTheSystemSourceDoesNot)
{
    TNoiseOscillator n;
    n.SetSeed(12345);
    n.SetAverageCount(3);
    n.Fill();
    const auto first = Table(n);
    // Fill starts again from the stored seed instead of carrying the generator on, so the second
    // table equals the first.
    n.Fill();
    EXPECT_EQ(Table(n), first);

    n.SetUseSystemRandom(true);
    n.Fill();
    const auto system = Table(n);
    n.Fill();
    EXPECT_NE(Table(n), system);
}

TEST(NoiseOscillators, ARisingSyncRestartsTheTableOnTheNextSample)
{
    struct Case {
        std::vector<float> Sync;
        std::vector<int> Expected; // table indices played
    };
    // In the first case sync rises at sample 1, which still plays entry 1; entry 0 follows at
    // sample 2. In the second, the input is high from the start: that counts as one rise, and
    // staying high causes no further restart.
    const Case cases[] = {
        {{0, 1, 1, 0, 1, 0}, {0, 1, 0, 1, 2, 0}},
        {{1, 1, 1, 1, 1, 1}, {0, 0, 1, 2, 3, 4}},
        {{0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5}},
    };
    dsp_test::EnsureSignalBlocks();
    for (bool block : {true, false})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (block ? "block" : "sample") << " " << c.Sync[1]);
            TNoiseOscillator n;
            n.CreatePrivateInfo();
            n.SetBuffered(true);
            BuildRateInfo(*n.Info, 44100, 6);
            n.SetInfo(*n.Info);
            std::vector<float> sync = c.Sync;
            // The block is 6 samples long; the zeros give the input spare length without adding
            // another rise.
            sync.resize(100, 0.0f);
            n.Inputs[0] = sync.data();
            if (block) {
                ASSERT_EQ(n.RenderBlockLength(), 6);
                TNoiseOscillator::SyncInputsBlock(n);
            } else {
                for (int i = 0; i < 6; ++i) {
                    // The per-sample path reads its input at this global index, so the caller has
                    // to advance it.
                    CurrentSampleIndex = int16_t(i);
                    TNoiseOscillator::SyncInputsSample(n);
                }
            }
            for (size_t i = 0; i < c.Expected.size(); ++i)
                EXPECT_EQ(n.OutputBlock[i], n.Table[c.Expected[i]]) << i;
        }
}

TEST(NoiseOscillators, TheTablePlaysFromItsStartAgainAfterItsLength)
{
    TNoiseOscillator n;
    std::vector<float> out(16100);
    const int32_t ms = n.Info->SamplesPerMs;
    // Only whole blocks are rendered. The buffer has 98 samples beyond index 16001, so the entries
    // checked are filled for any block of up to 99 samples.
    for (size_t pos = 0; pos + size_t(ms) <= out.size(); pos += size_t(ms))
        n.ProcessInPlace(out.data() + pos);
    EXPECT_EQ(out[16000], n.Table[0]);
    EXPECT_EQ(out[16001], n.Table[1]);
    EXPECT_EQ(out[15999], n.Table[15999]);
}

TEST(NoiseOscillators, SampleAndHoldHoldsHalfACycle)
{
    TNoiseOsc2 s;
    // A cycle lasts 1 / 0.01 = 100 samples, and a pulse width of 0.5 makes the held value change
    // every 50. That gives about 40 runs in 2000 samples.
    s.Increment = 0.01f;
    s.SetPulseWidth(0.5f);
    std::vector<float> out(2000);
    for (float& y : out)
        s.Tick(), y = s.OutputValue;
    std::vector<int> runs;
    int run = 1;
    for (size_t i = 1; i < out.size(); ++i) {
        if (out[i] != out[i - 1]) {
            runs.push_back(run);
            // Set to 0, not 1, because the increment below already counts the first sample of the
            // new run.
            run = 0;
        }
        ++run;
    }
    ASSERT_GT(runs.size(), 30u);
    for (size_t i = 1; i < runs.size(); ++i) // the first run starts part-way
        EXPECT_NEAR(runs[i], 50, 1) << i;
}

struct Moments {
    double Mean, Variance, Min, Max;
};

Moments Measure(const std::function<float()>& next, int n)
{
    double sum = 0, sum2 = 0, lo = 1e9, hi = -1e9;
    for (int i = 0; i < n; ++i) {
        const double y = next();
        sum += y;
        sum2 += y * y;
        lo = std::min(lo, y);
        hi = std::max(hi, y);
    }
    const double mean = sum / n;
    // The variance is the mean of the squares minus the square of the mean.
    return {mean, sum2 / n - mean * mean, lo, hi};
}

template <class T> std::function<float()> Ticking(std::shared_ptr<T> osc)
{
    // The lambda holds its own shared pointer, which keeps the oscillator alive for as long as the
    // test case does.
    return [osc] {
        osc->Tick();
        return osc->OutputValue;
    };
}

TEST(NoiseOscillators, SourcesHaveTheirExpectedRangeMeanAndSpread)
{
    struct Case {
        const char* Name;
        std::function<float()> Next;
        double Mean, Variance, Min, Max;
        double MeanTolerance = 0.01; // the wandering sine's samples are correlated
    };
    // Uniform noise on -1 to 1 has variance 1/3, and a sine 1/2. The figures for TNoiseOsc5 are
    // those of 1 - u * u with u uniform: mean 2/3, mean square 8/15.
    auto osc4 = std::make_shared<TNoiseOsc4>();
    osc4->SetPitch(69.0f);
    const Case cases[] = {
        {"TNoiseOsc1", Ticking(std::make_shared<TNoiseOsc1>()), 0.0, 1.0 / 3.0, -1.0, 1.0},
        {"TGaussianNoiseOsc1", Ticking(std::make_shared<TGaussianNoiseOsc1>()), 0.0, 1.0 / 24.0, -1.0, 1.0},
        {"TNoiseOsc5", Ticking(std::make_shared<TNoiseOsc5>()), 2.0 / 3.0, 8.0 / 15.0 - 4.0 / 9.0, 0.0, 1.0},
        {"TNoiseOsc4", Ticking(osc4), 0.0, 0.5, -1.0, 1.0, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Over 100000 independent uniform samples the mean strays by about 0.577 / 316 = 0.002, so
        // a tolerance of 0.01 leaves ample room.
        const Moments m = Measure(c.Next, 100000);
        EXPECT_NEAR(m.Mean, c.Mean, c.MeanTolerance);
        EXPECT_NEAR(m.Variance, c.Variance, 0.01);
        EXPECT_GE(m.Min, c.Min);
        EXPECT_LE(m.Max, c.Max);
    }
}

TEST(NoiseOscillators, WhiteNoiseBlockInputsIgnoreTheAmplitudeInput)
{
    dsp_test::EnsureSignalBlocks();
    TNoiseOsc1 w;
    w.CreatePrivateInfo();
    w.SetBuffered(true);
    w.SetSampleRate(44100, -1);
    // If this input scaled the noise, the peak could not pass 0.01; a peak above 0.9 shows it is
    // ignored.
    const std::vector<float> quiet(200, 0.01f);
    w.Inputs[1] = quiet.data();
    float peak = 0.0f;
    for (int b = 0; b < 100; ++b) {
        w.ProcessInputBuffer();
        for (int i = 0; i < w.RenderBlockLength(); ++i)
            peak = std::max(peak, std::fabs(w.OutputBlock[i]));
    }
    EXPECT_GT(peak, 0.9f);
    EXPECT_LE(peak, 1.0f);
}

} // namespace
