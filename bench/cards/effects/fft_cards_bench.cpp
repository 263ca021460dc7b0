// The spectral cards: the frame's forward and inverse transform alone and beside numpy.fft, the
// Convolution card per stereo frame at its longest impulse beside its algorithm in numpy, and
// Pitchscale over 10 s of noise beside sox's pitch effect (items are frames).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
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

// Per stereo frame, the card at its longest impulse (256 samples) over 10 s of noise beside the
// same algorithm in numpy (running_sum_timing.py: the input times a running sum of the impulse
// input) in the same run, each the best of five rounds, after the two outputs were checked alike
// within 1e-5 of the output's peak (float against numpy's float64 sums). "ratio" is numpy's time
// over ours.
void BM_ConvolutionBesideNumpy(benchmark::State& state)
{
    constexpr int kTaps = 256;
    TDSPPLuginX* card = MakeCard(efx::ConvolutionRizudUdivMain);
    card->SetParameter(13, kTaps);
    const std::vector<float>& x = Noise();
    static const std::vector<float> h = tlv_test::UniformNoise(2 * kFrames, 0.5f, 4);
    std::vector<float> y(x.size());
    auto round = [&] {
        for (size_t b = 0; b + 88 <= x.size(); b += 88) {
            std::copy_n(x.data() + b, 88, card->InputBlock(0));
            std::copy_n(h.data() + b, 88, card->InputBlock(1));
            card->ProducedSignal = true;
            card->Process();
            std::copy_n(card->OutputBlock(0), 88, y.data() + b);
        }
        benchmark::DoNotOptimize(y.data());
    };
    round();
    tlv_test::TempDir dir;
    tlv_test::WriteFloats(dir.File("x.f32"), x);
    tlv_test::WriteFloats(dir.File("h.f32"), h);
    std::string out;
    const int rc = tlv_test::RunProgram(
        {tlv_test::kSystemPython, tlv_test::SourcePath("bench/cards/effects/running_sum_timing.py"),
         std::to_string(kTaps), dir.Path(), std::to_string(card->GetParameter(12) * 0.01f)},
        &out);
    std::istringstream words(out);
    int echoed = 0;
    double peer = 0;
    if (rc != 0 || !(words >> echoed >> peer) || echoed != kTaps || !(peer > 0)) {
        delete card;
        return state.SkipWithError("numpy is not available to /usr/bin/python3");
    }
    const std::vector<float> theirs = tlv_test::ReadFloats(dir.File("y.f32"));
    float peak = 0, worst = 0;
    for (size_t i = 0; i < y.size() && theirs.size() == y.size(); ++i) {
        peak = std::max(peak, std::fabs(theirs[i]));
        worst = std::max(worst, std::fabs(y[i] - theirs[i]));
    }
    if (theirs.size() != y.size() || !(worst <= 1e-5f * peak) || !(peak > 0)) {
        delete card;
        return state.SkipWithError("the card's output is not numpy's");
    }
    tlv_test::BesidePeerNs(state, peer, int64_t(kFrames), round);
    delete card;
}
BENCHMARK(BM_ConvolutionBesideNumpy)->Iterations(5)->Unit(benchmark::kMillisecond);

// The card's output over In, block by block.
std::vector<float> RunOver(TDSPPLuginX& Card, const std::vector<float>& In)
{
    std::vector<float> out(In.size());
    for (size_t b = 0; b + 88 <= In.size(); b += 88) {
        for (int32_t k = 0; k < Card.AudioInputCount; ++k)
            std::copy_n(In.data() + b, 88, Card.InputBlock(k));
        Card.ProducedSignal = true;
        Card.Process();
        std::copy_n(Card.OutputBlock(0), 88, out.data() + b);
    }
    return out;
}

// The first second of Pitchscale's left channel over the noise within -45 dB of its algorithm in
// double precision (tests/cards/effects/support/pitchscale_model.py, numpy): its float phases
// drift slowly from the double ones (-52 dB here), a wrong bin or phase gives about 0 dB.
bool PitchscaleFollowsItsModel(const std::vector<float>& In, const std::vector<float>& Out)
{
    std::vector<float> x, y;
    for (size_t i = 0; i < 2 * 44100 && i < In.size(); i += 2) {
        x.push_back(In[i]);
        y.push_back(Out[i]);
    }
    tlv_test::TempDir dir;
    tlv_test::WriteFloats(dir.File("in.f32"), x);
    tlv_test::WriteFloats(dir.File("out.f32"), y);
    std::string report;
    return tlv_test::RunProgram({tlv_test::kSystemPython,
                                 tlv_test::SourcePath("tests/cards/effects/support/pitchscale_model.py"),
                                 dir.File("in.f32"), dir.File("out.f32"), "44100", "2", "-45"},
                                &report) == 0;
}

// Timed after a first pass over the noise followed the model of its algorithm.
void BM_PitchscaleCard(benchmark::State& state)
{
    TDSPPLuginX* card = MakeCard(efx::PitchscaleRizudUdivMain);
    const std::vector<float>& noise = Noise();
    {
        std::unique_ptr<TDSPPLuginX> fresh(MakeCard(efx::PitchscaleRizudUdivMain));
        if (!PitchscaleFollowsItsModel(noise, RunOver(*fresh, noise))) {
            delete card;
            return state.SkipWithError("Pitchscale does not follow its model");
        }
    }
    for (auto _ : state)
        RunBlocks(*card, noise);
    state.SetItemsProcessed(state.iterations() * int64_t(kFrames));
    delete card;
}
BENCHMARK(BM_PitchscaleCard)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SoxPitch(benchmark::State& state) { tlv_test::SoxBenchmark(state, Noise(), 2, {"pitch", "1200"}); }
BENCHMARK(BM_SoxPitch)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Pitchscale and sox's pitch effect alternated over the same buffer, "ratio" sox's time over
// ours: two pitch shifters of one kind, so the work is checked alike as the same frames out
// (sox's tail aside), and ours against the model of its algorithm.
void BM_PitchscaleBesideSox(benchmark::State& state)
{
    std::unique_ptr<TDSPPLuginX> card(MakeCard(efx::PitchscaleRizudUdivMain));
    const std::vector<float>& in = Noise();
    std::vector<float> out(in.size());
    tlv_test::SoxRatioBenchmark(
        state, in, 2, {"pitch", "1200"},
        [&]() -> const std::vector<float>& {
            out = RunOver(*card, in);
            return out;
        },
        [&](const std::vector<float>& Sox, const std::vector<float>& Ours) {
            return tlv_test::SoxSameFramesBesideTail(Sox, Ours, 2) && PitchscaleFollowsItsModel(in, Ours);
        });
}
BENCHMARK(BM_PitchscaleBesideSox)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
