// The oversampled ladder's parallel stages against the serial recurrence they stand for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "dsp/filter_ladder.h"
#include "support/dsp_test_support.h"

namespace {

// The ladder one stage after another, as it was first written; K and the resonance come
// from the filter under test at every sample.
struct SerialLadder {
    float PrevInput = 0, Feedback = 0, PrevA = 0, PrevB = 0;
    // S is the stage state the first pass reads, T goes from the first pass to the second, and U
    // holds the second pass's result until S takes it one step later.
    float S[4] = {}, T[4] = {}, U[4] = {};

    // Each call runs the four stages twice: once halfway between the previous input and x, with
    // averaged coefficients and the stored Feedback, then at x itself. Only the second pass is
    // returned.
    float Step(float x, float K, float Resonance4)
    {
        const float B = K - 1.0f;
        // 0.7692308 is 1 / 1.3, which gives a settled stage unit gain for a constant input: 1.3 /
        // (1 + B) * A = 1.3 / K * K / 1.3 = 1.
        const float A = K * 0.7692308f;
        const float meanB = (B + PrevB) / 2.0f;
        const float meanA = (A + PrevA) / 2.0f;
        PrevB = B;
        PrevA = A;
        float v = ((x + PrevInput) / 2.0f - Feedback) * meanA;
        float w = 0.0f;
        for (int i = 0; i < 4; ++i) {
            w = v + S[i];
            T[i] = 0.3f * v - meanB * w;
            v = w * meanA;
        }
        // w still holds the fourth stage of the first pass here, so the feedback is half a step
        // old; the loop below overwrites it.
        v = (x - Resonance4 * w) * A;
        for (int i = 0; i < 4; ++i) {
            w = v + T[i];
            // S must take the old U before U is replaced, so the first pass reads what the second
            // pass wrote two steps earlier.
            S[i] = U[i];
            U[i] = 0.3f * v - B * w;
            v = w * A;
        }
        Feedback = w * Resonance4;
        PrevInput = x;
        return w;
    }
};

struct Renders {
    std::vector<float> filter, serial;
};

// Millisecond blocks; Cutoff and Resonance give the parameters at the start of each block.
template <class CutoffAt, class ResonanceAt>
Renders Render(int32_t Rate, const std::vector<float>& In, CutoffAt Cutoff, ResonanceAt Resonance)
{
    auto f = dsp_test::Build<TMoogFilter>(Cutoff(0.0), Resonance(0.0), 0.5f, Rate);
    SerialLadder twin;
    const size_t ms = size_t(f->Info->SamplesPerMs);
    // Both vectors start as the input and are overwritten in place. A tail shorter than one block
    // stays unprocessed in both, so it adds no difference.
    Renders r{In, In};
    for (size_t pos = 0; pos + ms <= In.size(); pos += ms) {
        const double t = double(pos) / double(In.size());
        f->SetCutoff(Cutoff(t));
        f->SetResonance(Resonance(t));
        // The twin runs before ProcessInPlace, so it reads K and Resonance4 as the setters left
        // them.
        for (size_t i = pos; i < pos + ms; ++i)
            r.serial[i] = twin.Step(r.serial[i], f->K, f->Resonance4);
        f->ProcessInPlace(r.filter.data() + pos);
    }
    return r;
}

double WorstDifferenceToPeak(const Renders& R)
{
    double peak = 0, worst = 0;
    for (size_t i = 0; i < R.serial.size(); ++i) {
        peak = std::max(peak, double(std::fabs(R.serial[i])));
        worst = std::max(worst, double(std::fabs(R.filter[i] - R.serial[i])));
    }
    // A silent reference would make the division below meaningless.
    EXPECT_GT(peak, 0.0);
    return worst / peak;
}

TEST(MoogLadder, SweptRendersFollowTheSerialLadder)
{
    // Geometric in t: 20 at the start, about 572 at a quarter, 16384 in the middle, then back down
    // the same way.
    const auto sweepUpDown = [](double t) {
        return float(20.0 * std::pow(16384.0 / 20.0, 1.0 - std::fabs(2 * t - 1)));
    };
    for (const int32_t rate : {44100, 48000}) {
        const auto noise = dsp_test::UniformNoise(size_t(rate) * 8, 0.5f, 11);
        struct Case {
            const char* name;
            Renders renders;
        };
        const Case cases[] = {
            {"cutoff sweep, no resonance", Render(rate, noise, sweepUpDown, [](double) { return 0.0f; })},
            {"cutoff sweep, high resonance", Render(rate, noise, sweepUpDown, [](double) { return 0.95f; })},
            {"resonance sweep", Render(
                                    rate, noise, [](double) { return 3000.0f; }, [](double t) { return float(t); })},
            {"both swept", Render(rate, noise, sweepUpDown, [](double t) { return float(1.0 - t); })},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(rate));
            EXPECT_LT(WorstDifferenceToPeak(c.renders), 1e-4);
        }
    }
}

TEST(MoogLadder, FrequencyResponseIsTheSerialLadders)
{
    for (const float cutoff : {200.0f, 4000.0f, 16000.0f})
        for (const float res : {0.0f, 0.5f, 1.0f}) {
            SCOPED_TRACE(std::to_string(cutoff) + " / " + std::to_string(res));
            std::vector<float> impulse(8192, 0.0f);
            impulse[0] = 1.0f;
            const auto r = Render(
                44100, impulse, [=](double) { return cutoff; }, [=](double) { return res; });
            const auto got = dsp_test::MagnitudeSpectrum(r.filter);
            const auto want = dsp_test::MagnitudeSpectrum(r.serial);
            const double top = *std::max_element(want.begin(), want.end());
            // Bins 80 dB or more below the peak are skipped, since their ratio would mostly
            // measure rounding. The 0.01 dB limit allows a ratio of about 1.00115.
            for (size_t k = 0; k < want.size(); ++k)
                if (want[k] > top * 1e-4) {
                    ASSERT_NEAR(20 * std::log10(got[k] / want[k]), 0.0, 0.01) << "bin " << k;
                }
        }
}

} // namespace
