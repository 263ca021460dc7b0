// FFT forward + inverse alone, beside numpy.fft and beside FFTW single precision on the same
// sizes, the spectral filter at 1000 samples per call, and the pitch-bend node in samples per
// second.
#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include "dsp/fft.h"
#include "dsp/pitch_bend.h"
#include "alternating_ratio.h"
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

// The peer: FFTW's own best plan (FFTW_MEASURE) for its interleaved arrays, forward and back,
// and the 1/N that InverseFFT applies. Before timing, both round trips must give the same
// spectrum and input back within 1e-4 of the spectrum's largest bin.
struct FFTWPair {
    explicit FFTWPair(const TransformPair& Ours) : n(Ours.n)
    {
        const auto len = size_t(n);
        in = fftwf_alloc_complex(len);
        spectrum = fftwf_alloc_complex(len);
        back = fftwf_alloc_complex(len);
        forward = fftwf_plan_dft_1d(n, in, spectrum, FFTW_BACKWARD, FFTW_MEASURE);
        inverse = fftwf_plan_dft_1d(n, spectrum, back, FFTW_FORWARD, FFTW_MEASURE);
        for (size_t i = 0; i < len; ++i) {
            in[i][0] = Ours.re[i];
            in[i][1] = Ours.im[i];
        }
    }
    ~FFTWPair()
    {
        fftwf_destroy_plan(forward);
        fftwf_destroy_plan(inverse);
        for (auto* a : {in, spectrum, back})
            fftwf_free(a);
    }
    FFTWPair(const FFTWPair&) = delete;
    FFTWPair& operator=(const FFTWPair&) = delete;
    void Run()
    {
        fftwf_execute(forward);
        fftwf_execute(inverse);
        const float scale = 1.0f / float(n);
        for (int32_t i = 0; i < n; ++i) {
            back[i][0] *= scale;
            back[i][1] *= scale;
        }
        benchmark::DoNotOptimize(back);
    }
    int32_t n;
    fftwf_complex *in, *spectrum, *back;
    fftwf_plan forward, inverse;
};

bool SameRoundTrip(const TransformPair& Ours, const FFTWPair& Peer)
{
    float peak = 0.0f, worst = 0.0f;
    for (int32_t k = 0; k < Ours.n; ++k)
        peak = std::max(peak, std::hypot(Peer.spectrum[k][0], Peer.spectrum[k][1]));
    for (int32_t k = 0; k < Ours.n; ++k) {
        const auto i = size_t(k);
        worst =
            std::max({worst, std::abs(Ours.fre[i] - Peer.spectrum[k][0]), std::abs(Ours.fim[i] - Peer.spectrum[k][1]),
                      std::abs(Ours.bre[i] - Peer.back[k][0]) * peak, std::abs(Ours.bim[i] - Peer.back[k][1]) * peak});
    }
    return worst <= 1e-4f * peak;
}

// Ours and FFTW alternated in bursts of pairs; "ratio" is FFTW's time over ours (above 1 ours
// is faster). The aim is a ratio of at least 1 / 1.5.
void BM_FFTBesideFFTW(benchmark::State& state)
{
    TransformPair ours(int32_t(state.range(0)));
    FFTWPair peer(ours);
    ours.Run();
    peer.Run();
    if (!SameRoundTrip(ours, peer)) {
        state.SkipWithError("ours and FFTW give different transforms");
        return;
    }
    const int32_t pairs = std::max(1, 65536 / ours.n);
    tlv_bench::AlternatingRatio(
        state, int64_t(pairs) * ours.n,
        [&] {
            for (int32_t k = 0; k < pairs; ++k)
                ours.Run();
        },
        [&] {
            for (int32_t k = 0; k < pairs; ++k)
                peer.Run();
        });
}
BENCHMARK(BM_FFTBesideFFTW)->RangeMultiplier(2)->Range(256, 8192)->Repetitions(3);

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
