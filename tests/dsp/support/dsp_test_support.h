#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/filter_base.h"
#include "dsp/rate_info.h"
#include "noise.h"

namespace dsp_test {

// The shared constant blocks are filled once per test program.
void EnsureSignalBlocks();

// Puts the process-wide rate records back to their start-up values when it goes.
class ScopedGlobalRate {
public:
    ScopedGlobalRate(int32_t Rate, int32_t BlockMs) { SetGlobalSampleRate(Rate, BlockMs); }
    ~ScopedGlobalRate() { SetGlobalSampleRate(kDefaultSampleRate, -1); }
    ScopedGlobalRate(const ScopedGlobalRate&) = delete;
    ScopedGlobalRate& operator=(const ScopedGlobalRate&) = delete;
};

using tlv_test::UniformNoise;

// Magnitudes of bins 0 .. n/2-1 of the Hann-windowed signal, cut to the largest power of
// two n; bin k lies at k x rate / n.
std::vector<double> MagnitudeSpectrum(const std::vector<float>& Signal);

// Frequency of the strongest spectral peak (Hann window, parabolic interpolation of the
// log magnitude); the signal is cut to the largest power of two.
double PeakFrequency(const std::vector<float>& Signal, double SampleRate);

// Frequency from rising zero crossings, interpolated between samples.
double ZeroCrossingFrequency(const std::vector<float>& Signal, double SampleRate);

// Gives a filter its own rate record and applies its parameters; Buffered first gives it
// its own blocks.
void SetUpFilter(TDSPFilter& Filter, int32_t Rate, float Cutoff, float Res, float Bw, bool Buffered = false);

template <class T> std::unique_ptr<T> Build(float Cutoff, float Res, float Bw, int32_t Rate = 44100)
{
    auto f = std::make_unique<T>();
    SetUpFilter(*f, Rate, Cutoff, Res, Bw);
    return f;
}

inline double CentsBetween(double A, double B) { return 1200.0 * std::log2(A / B); }

} // namespace dsp_test
