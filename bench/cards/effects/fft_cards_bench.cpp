// The spectral cards: the frame's forward and inverse transform alone and beside numpy.fft, the
// Convolution card per stereo frame at its longest impulse beside scipy's oaconvolve, and
// Pitchscale over 10 s of noise beside sox's pitch effect (items are frames).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cards/effects/effect_family.h"
#include "cards/effects/fft_effect_frame.h"
#include "dsp/fft.h"
#include "dsp/rate_info.h"
#include "noise.h"
#include "plugins/dsp_plugin_x.h"
#include "sox_bench.h"
#include "python_timing.h"
#include "../../dsp/transform_pairs.h"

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

// The UniversalFFT card's frame transforms of N over noise, forward then inverse.
struct FrameTransforms {
    explicit FrameTransforms(int32_t N) : n(N), card(MakeCard(efx::UniversalFFTRizudUdivMain))
    {
        card->SetParameter(TFX_FFTEffectBase::kFFTSize, float(LowestSetBit(uint16_t(n))));
        RunBlocks(*card, std::vector<float>(88, 0.1f));
        f = &dynamic_cast<TFX_FFTEffectBase&>(*card);
        const std::vector<float>& noise = Noise();
        std::copy_n(noise.begin(), n, f->Left.FrameRe.begin());
        std::copy_n(noise.begin() + n, n, f->Left.FrameIm.begin());
    }
    ~FrameTransforms() { delete card; }
    void Run()
    {
        f->FFT(f->Left.FrameRe.data(), f->Left.FrameIm.data(), f->Left.SpectrumRe.data(), f->Left.SpectrumIm.data(),
               kFFTForwardAngle);
        f->FFT(f->Left.SpectrumRe.data(), f->Left.SpectrumIm.data(), f->Right.FrameRe.data(), f->Right.FrameIm.data(),
               kFFTInverseAngle);
        benchmark::DoNotOptimize(f->Right.FrameRe[0]);
    }
    int32_t n;
    TDSPPLuginX* card;
    TFX_FFTEffectBase* f = nullptr;
};

void BM_FrameForwardInverse(benchmark::State& state) { tlv_bench::TransformsAlone<FrameTransforms>(state); }
BENCHMARK(BM_FrameForwardInverse)->Arg(1024)->Arg(8192);

// The frame's forward and inverse transform beside numpy.fft's in the same run.
void BM_FrameBesideNumpy(benchmark::State& state) { tlv_bench::TransformsBesideNumpy<FrameTransforms>(state); }
BENCHMARK(BM_FrameBesideNumpy)->Arg(1024)->Arg(8192)->Iterations(20);

// Per stereo frame, the card at its longest impulse (256 samples) over 10 s of noise beside
// scipy's oaconvolve of the same length in the same run, each the best of five rounds. The
// card's output is the input times a moving sum of the impulse input, which oaconvolve's
// 256-tap convolution stands beside; the aim is at least half scipy's speed ("ratio" at least
// 0.5).
void BM_ConvolutionBesideScipy(benchmark::State& state)
{
    TDSPPLuginX* card = MakeCard(efx::ConvolutionRizudUdivMain);
    card->SetParameter(13, 256);
    // Made before the rounds: its first use would time the making.
    const std::vector<float>& noise = Noise();
    tlv_test::BesidePython(state, "bench/cards/effects/oaconvolve_timing.py", 256, int64_t(kFrames),
                           [&] { RunBlocks(*card, noise); });
    delete card;
}
BENCHMARK(BM_ConvolutionBesideScipy)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_PitchscaleCard(benchmark::State& state)
{
    TDSPPLuginX* card = MakeCard(efx::PitchscaleRizudUdivMain);
    const std::vector<float>& noise = Noise();
    for (auto _ : state)
        RunBlocks(*card, noise);
    state.SetItemsProcessed(state.iterations() * int64_t(kFrames));
    delete card;
}
BENCHMARK(BM_PitchscaleCard)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SoxPitch(benchmark::State& state) { tlv_test::SoxBenchmark(state, Noise(), 2, {"pitch", "1200"}); }
BENCHMARK(BM_SoxPitch)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
