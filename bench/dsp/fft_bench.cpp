// FFT forward + inverse alone and beside numpy.fft on the same sizes, the spectral filter at
// 1000 samples per call, and the pitch-bend node in samples per second.
#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "dsp/fft.h"
#include "dsp/pitch_bend.h"
#include "transform_pairs.h"

namespace {

// A random complex block of N and the buffers of its forward and inverse transform.
struct TransformPair {
    explicit TransformPair(int32_t N) : n(N), re(size_t(N)), im(size_t(N)), fre(re), fim(re), bre(re), bim(re)
    {
        std::mt19937 gen(1);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        for (size_t i = 0; i < re.size(); ++i) {
            re[i] = d(gen);
            im[i] = d(gen);
        }
    }
    void Run()
    {
        FFT(n, re.data(), im.data(), fre.data(), fim.data());
        InverseFFT(n, fre.data(), fim.data(), bre.data(), bim.data());
        benchmark::DoNotOptimize(bre.data());
    }
    int32_t n;
    std::vector<float> re, im, fre, fim, bre, bim;
};

void BM_FFTForwardInverse(benchmark::State& state) { tlv_bench::TransformsAlone<TransformPair>(state); }
BENCHMARK(BM_FFTForwardInverse)->Arg(1024)->Arg(4096);

// The same pair of transforms beside numpy.fft's in the same run.
void BM_FFTBesideNumpy(benchmark::State& state) { tlv_bench::TransformsBesideNumpy<TransformPair>(state); }
BENCHMARK(BM_FFTBesideNumpy)->Arg(1024)->Arg(4096)->Arg(8192)->Iterations(20);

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
