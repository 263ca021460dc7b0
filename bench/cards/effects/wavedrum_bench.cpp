// Wavedrum with all sixteen strips playing through their filters and pitch shifters, sending
// to the rack's effects (FX mode 2): the time of one 1 ms block, and that time as a share of
// the millisecond it renders (counter "load", percent).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "cards/effects/effect_family.h"
#include "dsp/rate_info.h"
#include "noise.h"
#include "plugins/dsp_plugin_x.h"

namespace {

TDSPRateInfo Rate44 = MakeRateInfo(44100, 44);

void WavedrumBlock(benchmark::State& state)
{
    SetGlobalSampleRate(44100, -1);
    TDSPPLuginX* card = *efx::WavedrumRizudUdivMain();
    card->SetInfo(Rate44);
    card->Initialize();
    card->ApplyAllParameters(false);
    card->SetParameter(24, 1);                      // FX on
    for (int32_t role : {12, 35, 74, 99, 124, 153}) // reverb, distortion, phaser, delay, chorus, X-filter
        card->SetParameter(24 + role, 1);
    card->SetParameter(341, 2); // per-channel sends
    for (int32_t c = 0; c < 16; ++c) {
        const int32_t p = 348 + 18 * c;
        card->SetParameter(p + 2, 1); // filter on
        card->SetParameter(p + 3, c % 8);
        card->SetParameter(p + 7, 1); // pitch shift on
        card->SetParameter(p + 9, c % 5 - 2);
        for (int32_t k = 12; k < 18; ++k)
            card->SetParameter(p + k, 300);
    }
    const std::vector<float> noise = tlv_test::UniformNoise(2 * 44 * 1000, 0.3f, 5);
    int32_t block = 0;
    for (auto _ : state) {
        for (int32_t c = 0; c < 16; ++c) {
            float *l = nullptr, *r = nullptr;
            card->GetTrackAudioBuffers(block, c, l, r);
            const float* src = noise.data() + 2 * 44 * (block % 1000);
            for (int32_t i = 0; i < 44; ++i) {
                l[i] = src[2 * i];
                r[i] = src[2 * i + 1];
            }
        }
        card->ProcessBlock();
        benchmark::DoNotOptimize(card->OutputBlock(0)[0]);
        ++block;
    }
    state.counters["load"] = benchmark::Counter(double(state.iterations()) * 1e-5,
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    delete card;
}

} // namespace

BENCHMARK(WavedrumBlock)->Unit(benchmark::kMicrosecond);
