// Samples per second of the wave-table oscillators' one-millisecond renders.
#include <cmath>
#include <numbers>
#include <vector>

#include <benchmark/benchmark.h>

#include "dsp/wavetable_oscillators.h"
#include "foundation/signal_blocks.h"

namespace {

template <typename Osc> void Render(benchmark::State& state, Osc& osc)
{
    InitSignalBlocks();
    osc.SetBuffered(true);
    osc.SetInfo(DefaultRateInfo);
    osc.SetPitch(57.3f);
    for (auto _ : state) {
        osc.ProcessInPlace(osc.OutputBlock);
        benchmark::DoNotOptimize(osc.OutputBlock[0]);
    }
    state.SetItemsProcessed(state.iterations() * osc.Info->SamplesPerMs);
}

void BM_TableOscillator(benchmark::State& state)
{
    TDSPTableOscillator osc;
    osc.SelectWave(static_cast<int32_t>(state.range(0)));
    Render(state, osc);
    state.SetLabel(std::to_string(osc.TableLength) + " points");
}
BENCHMARK(BM_TableOscillator)->Arg(6)->Arg(118);

void BM_DetuneFiveVoices(benchmark::State& state)
{
    TDSPDetuneOsc osc;
    osc.SelectWave(112);
    Render(state, osc);
}
BENCHMARK(BM_DetuneFiveVoices);

void BM_SamplerWaveLooped(benchmark::State& state)
{
    std::vector<int16_t> wave(48000);
    for (size_t i = 0; i < wave.size(); ++i)
        wave[i] = static_cast<int16_t>(20000 * std::sin(2 * std::numbers::pi * double(i) / 109.0));
    TDSPSamplerWaveOsc osc;
    osc.SampleData = wave.data();
    osc.SetLoop(48000, 40000, 2000, true);
    Render(state, osc);
}
BENCHMARK(BM_SamplerWaveLooped);

// The same oscillator run through a virtual call per sample and through its block loop.
void BM_VirtualCallPerSample(benchmark::State& state)
{
    InitSignalBlocks();
    TDSPTableOscillator osc;
    TDSPBaseOscillator& base = osc;
    osc.SetBuffered(true);
    osc.SetInfo(DefaultRateInfo);
    osc.SetPitch(57.3f);
    const int32_t n = osc.Info->SamplesPerMs;
    for (auto _ : state) {
        for (int32_t i = 0; i < n; ++i) {
            base.Tick();
            osc.OutputBlock[i] = osc.OutputValue;
        }
        benchmark::DoNotOptimize(osc.OutputBlock[0]);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_VirtualCallPerSample);

void BM_BlockLoop(benchmark::State& state)
{
    TDSPTableOscillator osc;
    Render(state, osc);
}
BENCHMARK(BM_BlockLoop);

} // namespace
