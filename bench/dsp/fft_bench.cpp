// FFT forward + inverse beside numpy.fft on the same sizes, the spectral filter at 1000
// samples per call, and the pitch-bend node in samples per second.
#include <cmath>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "dsp/fft.h"
#include "dsp/pitch_bend.h"
#include "test_files.h"

namespace {

void BM_FFTForwardInverse(benchmark::State& state)
{
    const auto n = int32_t(state.range(0));
    std::mt19937 gen(1);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    const size_t len = static_cast<size_t>(n);
    std::vector<float> re(len), im(len), fre(len), fim(len), bre(len), bim(len);
    for (int32_t i = 0; i < n; ++i) {
        re[size_t(i)] = d(gen);
        im[size_t(i)] = d(gen);
    }
    for (auto _ : state) {
        FFT(n, re.data(), im.data(), fre.data(), fim.data());
        InverseFFT(n, fre.data(), fim.data(), bre.data(), bim.data());
        benchmark::DoNotOptimize(bre.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FFTForwardInverse)->Arg(1024)->Arg(4096);

// numpy's time for the same pair of transforms, measured once by Debian's Python and
// reported as this benchmark's time.
void BM_NumpyFFTForwardInverse(benchmark::State& state)
{
    const auto n = state.range(0);
    std::string out;
    const int rc = tlv_test::RunProgram(
        {tlv_test::kSystemPython, tlv_test::SourcePath("bench/dsp/fft_numpy_timing.py"), std::to_string(n)}, &out);
    std::istringstream in(out);
    long size = 0;
    double ns = 0;
    if (rc != 0 || !(in >> size >> ns) || size != n) {
        state.SkipWithError("numpy is not available to /usr/bin/python3");
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(ns * 1e-9);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_NumpyFFTForwardInverse)->Arg(1024)->Arg(4096)->UseManualTime()->Iterations(10);

void BM_FFTFilter(benchmark::State& state)
{
    TVORNFFTFilter f;
    f.FFTSettings.Size = int32_t(state.range(0));
    f.FFTSettings.OverlapFraction = 0.5f;
    f.FFTSettings.Cutoff = 0.3f;
    f.FFTSettings.Slope = 0.2f;
    f.FFTSettings.Enabled = true;
    f.SetChanged(true);
    std::vector<float> buffer(1000);
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = std::sin(float(i) * 0.05f);
    for (auto _ : state) {
        f.Process(buffer.data(), 1000);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_FFTFilter)->Arg(512)->Arg(2048);

void BM_PitchBend(benchmark::State& state)
{
    TDSPPitchBend1 node;
    node.CreatePrivateInfo();
    node.SetSampleRate(44100, -1);
    node.SetBend(7.0f, 0.5f);
    std::vector<float> buffer(size_t(node.Info->SamplesPerMs));
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = std::sin(float(i) * 0.06f);
    for (auto _ : state) {
        node.ProcessInPlace(buffer.data());
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(buffer.size()));
}
BENCHMARK(BM_PitchBend);

} // namespace
