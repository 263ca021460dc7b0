// The spectral cards: the frame's forward and inverse transform beside numpy.fft, the
// Convolution card per stereo frame at its longest impulse beside scipy's oaconvolve, and
// Pitchscale over 10 s of noise beside sox's pitch effect (items are frames).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "cards/effects/effect_family.h"
#include "cards/effects/fft_effect_frame.h"
#include "dsp/fft.h"
#include "dsp/rate_info.h"
#include "noise.h"
#include "plugins/dsp_plugin_x.h"
#include "sox_bench.h"
#include "test_files.h"

namespace {

constexpr size_t kFrames = 44 * 10000;
TDSPRateInfo Rate44 = MakeRateInfo(44100, 44);

const std::vector<float>& Noise()
{
    static const std::vector<float> v = tlv_test::UniformNoise(2 * kFrames, 0.5f, 3);
    return v;
}

TDSPPLuginX* MakeCard(TDSPPLuginX** (*Make)())
{
    TDSPPLuginX* card = *Make();
    card->SetInfo(Rate44);
    card->Initialize();
    card->ApplyAllParameters(false);
    return card;
}

void RunBlocks(TDSPPLuginX& Card, const std::vector<float>& In)
{
    for (size_t b = 0; b + 88 <= In.size(); b += 88) {
        for (int32_t k = 0; k < Card.AudioInputCount; ++k)
            std::copy_n(In.data() + b, 88, Card.InputBlock(k));
        Card.ProducedSignal = true;
        Card.Process();
        benchmark::DoNotOptimize(Card.OutputBlock(0)[0]);
    }
}

void BM_FrameForwardInverse(benchmark::State& state)
{
    const auto n = int32_t(state.range(0));
    TDSPPLuginX* card = MakeCard(efx::UniversalFFTRizudUdivMain);
    card->SetParameter(TFX_FFTEffectBase::kFFTSize, float(LowestSetBit(uint16_t(n))));
    RunBlocks(*card, std::vector<float>(88, 0.1f));
    auto& f = dynamic_cast<TFX_FFTEffectBase&>(*card);
    const std::vector<float>& noise = Noise();
    std::copy_n(noise.begin(), n, f.Left.FrameRe.begin());
    std::copy_n(noise.begin() + n, n, f.Left.FrameIm.begin());
    for (auto _ : state) {
        f.FFT(f.Left.FrameRe.data(), f.Left.FrameIm.data(), f.Left.SpectrumRe.data(), f.Left.SpectrumIm.data(),
              kFFTForwardAngle);
        f.FFT(f.Left.SpectrumRe.data(), f.Left.SpectrumIm.data(), f.Right.FrameRe.data(), f.Right.FrameIm.data(),
              kFFTInverseAngle);
        benchmark::DoNotOptimize(f.Right.FrameRe[0]);
    }
    state.SetItemsProcessed(state.iterations() * n);
    delete card;
}
BENCHMARK(BM_FrameForwardInverse)->Arg(1024)->Arg(8192);

// A Python timing script's one result (nanoseconds per item) as this benchmark's time.
void PythonTiming(benchmark::State& state, const char* Script, int64_t Arg)
{
    std::string out;
    const int rc =
        tlv_test::RunProgram({tlv_test::kSystemPython, tlv_test::SourcePath(Script), std::to_string(Arg)}, &out);
    std::istringstream in(out);
    long arg = 0;
    double ns = 0;
    if (rc != 0 || !(in >> arg >> ns) || arg != Arg) {
        state.SkipWithError("numpy or scipy is not available to /usr/bin/python3");
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(ns * 1e-9);
    state.SetItemsProcessed(state.iterations());
}

void BM_NumpyForwardInverse(benchmark::State& state)
{
    PythonTiming(state, "bench/dsp/fft_numpy_timing.py", state.range(0));
}
BENCHMARK(BM_NumpyForwardInverse)->Arg(1024)->Arg(8192)->UseManualTime()->Iterations(10);

// Per stereo frame, the card at its longest impulse (256 samples). Its output is the input times a
// moving sum of the impulse input, which oaconvolve's 256-tap convolution of the same length
// stands beside; the aim is at least half scipy's speed.
void BM_ConvolutionCard(benchmark::State& state)
{
    TDSPPLuginX* card = MakeCard(efx::ConvolutionRizudUdivMain);
    card->SetParameter(13, 256);
    for (auto _ : state)
        RunBlocks(*card, Noise());
    state.SetItemsProcessed(state.iterations() * int64_t(kFrames));
    delete card;
}
BENCHMARK(BM_ConvolutionCard)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ScipyOaconvolve(benchmark::State& state)
{
    PythonTiming(state, "bench/cards/effects/oaconvolve_timing.py", 256);
}
BENCHMARK(BM_ScipyOaconvolve)->UseManualTime()->Iterations(10)->Unit(benchmark::kNanosecond);

void BM_PitchscaleCard(benchmark::State& state)
{
    TDSPPLuginX* card = MakeCard(efx::PitchscaleRizudUdivMain);
    for (auto _ : state)
        RunBlocks(*card, Noise());
    state.SetItemsProcessed(state.iterations() * int64_t(kFrames));
    delete card;
}
BENCHMARK(BM_PitchscaleCard)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SoxPitch(benchmark::State& state) { tlv_test::SoxBenchmark(state, Noise(), 2, {"pitch", "1200"}); }
BENCHMARK(BM_SoxPitch)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
