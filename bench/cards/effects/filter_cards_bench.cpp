// The filter and equaliser cards over 10 s of stereo noise at 44.1 kHz beside sox's peer
// effect on the same buffer (items are frames): the biquad cards should be at least as fast
// as sox, the AnalogFilter (four Runge-Kutta stages per sample) within three times its lowpass.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "cards/effects/effect_family.h"
#include "dsp/rate_info.h"
#include "noise.h"
#include "plugins/dsp_plugin_x.h"
#include "sox_bench.h"

namespace {

// Times effect cards and sox effects on one shared buffer of interleaved stereo noise. CardBuffer
// prepares a card, applies its overrides and feeds it the noise block by block, while Sox hands
// the same samples to the sox helper. The length must stay a multiple of 44 frames: 440000 frames
// give 880000 floats, exactly 10000 blocks of 88, so the last copy ends at the buffer's end.
constexpr size_t kFrames = 44 * 10000;
TDSPRateInfo Rate44 = MakeRateInfo(44100, 44);

const std::vector<float>& Noise()
{
    // Built on the first call and then shared; CardBuffer fetches it before its timed loop, so
    // generating the noise is not measured.
    static const std::vector<float> v = tlv_test::UniformNoise(2 * kFrames, 0.5f, 3);
    return v;
}

void CardBuffer(benchmark::State& state, TDSPPLuginX** (*Make)(), std::vector<std::pair<int32_t, float>> Settings)
{
    TDSPPLuginX* card = *Make();
    card->SetInfo(Rate44);
    card->Initialize();
    card->ApplyAllParameters(false);
    // Overrides follow ApplyAllParameters, so they are the last values set before the first block;
    // an empty list leaves the defaults.
    for (auto [index, value] : Settings)
        card->SetParameter(index, value);
    card->ProducedSignal = true;
    const std::vector<float>& in = Noise();
    for (auto _ : state)
        for (size_t b = 0; b < in.size(); b += 88) {
            // 88 floats are 44 left/right pairs. The copy sits inside the loop, so its cost counts
            // towards the card.
            std::copy_n(in.data() + b, 88, card->InputBlock(0));
            card->Process();
            benchmark::DoNotOptimize(card->OutputBlock(0)[0]);
        }
    state.SetItemsProcessed(state.iterations() * int64_t(kFrames));
    delete card;
}

void Sox(benchmark::State& state, std::vector<std::string> Effect)
{
    tlv_test::SoxBenchmark(state, Noise(), 2, Effect);
}

BENCHMARK_CAPTURE(CardBuffer, ThreeBandEQ, efx::ThreeBandEQRizudUdivMain, {{13, 400}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Sox, Equalizer1, {"equalizer", "1000", "1q", "6"})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CardBuffer, FiveBandEQ, efx::FiveBandEQRizudUdivMain, {})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
// Five equalizer effects chained in one sox run, one per band.
BENCHMARK_CAPTURE(Sox, Equalizer5,
                  {"equalizer", "100",  "1q", "3", "equalizer", "300",   "1q", "3", "equalizer", "1000", "1q", "3",
                   "equalizer", "3000", "1q", "3", "equalizer", "10000", "1q", "3"})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CardBuffer, MultiFilterLowPass, efx::MultiFilterRizudUdivMain, {{12, 20}, {13, 1000}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CardBuffer, BWFilter, efx::BWFilterRizudUdivMain, {{13, 1000}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CardBuffer, AnalogFilter, efx::AnalogFilterRizudUdivMain, {})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Sox, Lowpass, {"lowpass", "1000"})->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
