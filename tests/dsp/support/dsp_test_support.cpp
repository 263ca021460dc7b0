/*
 * Sets up filters for tests and measures the frequency content of what they render.
 * MagnitudeSpectrum windows a signal and runs the local Fft on it, and PeakFrequency refines the
 * strongest bin of that spectrum; ZeroCrossingFrequency works on the samples directly.
 */
#include "dsp_test_support.h"

#include <cmath>
#include <complex>
#include <random>
#include <numbers>

#include "foundation/signal_blocks.h"

namespace dsp_test {

void EnsureSignalBlocks() { InitSignalBlocks(); }

void SetUpFilter(TDSPFilter& Filter, int32_t Rate, float Cutoff, float Res, float Bw, bool Buffered)
{
    InitSignalBlocks();
    Filter.CreatePrivateInfo();
    if (Buffered) Filter.SetBuffered(true);
    Filter.SetSampleRate(Rate, -1);
    Filter.SetCutoff(Cutoff);
    Filter.SetResonance(Res);
    Filter.SetBandwidth(Bw);
    Filter.Recalculate();
}

namespace {

// In place; the size must be a power of two, which MagnitudeSpectrum ensures.
void Fft(std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        // Swaps each bit-reversed pair once: for n = 8, index 1 trades with 4, and at 4 nothing is
        // done.
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double ang = -2.0 * std::numbers::pi / static_cast<double>(len);
        const std::complex<double> w(std::cos(ang), std::sin(ang));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> wk(1.0);
            for (size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k];
                const auto v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                wk *= w;
            }
        }
    }
}

} // namespace

std::vector<double> MagnitudeSpectrum(const std::vector<float>& Signal)
{
    size_t n = 1;
    // 6000 samples give n = 4096.
    while (n * 2 <= Signal.size())
        n *= 2;
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n));
        a[i] = Signal[i] * w;
    }
    Fft(a);
    std::vector<double> m(n / 2);
    for (size_t k = 0; k < n / 2; ++k)
        m[k] = std::abs(a[k]);
    return m;
}

double PeakFrequency(const std::vector<float>& Signal, double SampleRate)
{
    const std::vector<double> a = MagnitudeSpectrum(Signal);
    const size_t n = a.size() * 2;
    size_t best = 1;
    // Leaves out the first and last bins so that both neighbours exist below.
    for (size_t k = 1; k + 1 < n / 2; ++k)
        if (a[k] > a[best]) best = k;
    // The tiny offset keeps the logarithm of an empty bin finite.
    const double l = std::log(a[best - 1] + 1e-30);
    const double c = std::log(a[best] + 1e-30);
    const double r = std::log(a[best + 1] + 1e-30);
    // Top of the parabola through three points: for 1, 2, 1.5 it gives +0.17, towards the larger
    // neighbour.
    const double shift = 0.5 * (l - r) / (l - 2.0 * c + r);
    return (static_cast<double>(best) + shift) * SampleRate / static_cast<double>(n);
}

double ZeroCrossingFrequency(const std::vector<float>& Signal, double SampleRate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < Signal.size(); ++i) {
        if (Signal[i - 1] < 0.0f && Signal[i] >= 0.0f) {
            // From -0.25 to 0.75 the crossing lies 0.25 past the earlier sample.
            const double t = static_cast<double>(i - 1) + Signal[i - 1] / (Signal[i - 1] - Signal[i]);
            if (first < 0.0)
                first = t;
            else
                ++crossings;
            last = t;
        }
    }
    // The first crossing only starts the clock, so the count is whole periods; fewer than two
    // crossings give 0.
    return crossings > 0 ? crossings * SampleRate / (last - first) : 0.0;
}

} // namespace dsp_test
