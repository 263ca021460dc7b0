// Gated envelope per sample, one ramped millisecond tick of the multi-stage envelope for 64
// voices, and every shaper type per sample beside sox's overdrive on the same noise.
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "dsp/env_stages.h"
#include "dsp/envelopes.h"
#include "dsp/shapers.h"
#include "foundation/signal_blocks.h"
#include "noise.h"
#include "sox_bench.h"
#include "test_files.h"

namespace {

constexpr int kVoices = 64;
constexpr size_t kShaperSamples = 1 << 20;

// Built on the first call and then shared, so the shapers and sox get identical input. Callers
// fetch it before their timed loop, which keeps its generation out of the figures.
const std::vector<float>& Noise()
{
    static const std::vector<float> noise = tlv_test::UniformNoise(kShaperSamples, 0.9f, 7);
    return noise;
}

void BM_ADSRPerSample(benchmark::State& state)
{
    InitSignalBlocks();
    TDSPADSR e;
    e.CreatePrivateInfo();
    e.SetBuffered(true);
    e.SetSampleRate(44100, 64);
    e.SetAttack(200);
    e.SetDecay(300);
    e.SetSustain(0.5f);
    e.SetRelease(100);
    e.SetGate(1.0f);
    int64_t n = 0;
    for (auto _ : state) {
        e.ProcessBlock();
        benchmark::DoNotOptimize(e.OutputBlock);
        // Must equal the block size given to SetSampleRate, since n is both the item count and the
        // clock for the gate.
        n += 64;
        // True on every 512th block: 32768 samples, about 743 ms at 44.1 kHz.
        if (n % (64 * 512) == 0) { // keep it running through all its stages
            e.SetGate(0.0f);
            e.SetGate(1.0f);
        }
    }
    state.SetItemsProcessed(n);
}
BENCHMARK(BM_ADSRPerSample);

void BM_EnvStagesRampTick64Voices(benchmark::State& state)
{
    static const TDSPRateInfo rate = MakeRateInfo(44100, 44);
    std::vector<std::unique_ptr<TEnvStages>> voices;
    // One buffer holds a slice of SamplesPerMs floats for each voice; with slices of 44, voice 3
    // writes from index 132.
    std::vector<float> block(static_cast<size_t>(rate.SamplesPerMs) * kVoices, 0.5f);
    for (int v = 0; v < kVoices; ++v) {
        auto e = std::make_unique<TEnvStages>();
        e->SetRateInfo(rate);
        e->SetStageCount(7);
        e->SetReleaseStage(5);
        e->SetLoopStage(4);
        e->Stage(1).Setup(TEnvStage::kEaseOut, false, false, 0, 1, 2);
        e->Stage(3).Setup(TEnvStage::kLinearCurve, true, true, 1, 0, 2);
        e->Stage(4).Setup(TEnvStage::kHold, true, false, 0, 0, 0);
        e->Stage(5).Setup(TEnvStage::kLinearCurve, false, false, 0, 0, 2);
        // Lengths run from 500 for voice 0 to 563 for voice 63, so the voices do not all leave
        // this stage in the same tick.
        e->Stage(1).SetLength(500 + v);
        e->Stage(3).SetLength(1000);
        e->Stage(5).SetLength(300);
        e->SetLevel(0.6f);
        e->SetCurve(1);
        // Update comes after all the setters and before the first Trigger; keep that order when
        // adding settings.
        e->Update();
        e->Trigger();
        voices.push_back(std::move(e));
    }
    int64_t ticks = 0;
    for (auto _ : state) {
        for (int v = 0; v < kVoices; ++v) {
            TEnvStages& e = *voices[size_t(v)];
            e.Tick(block.data() + size_t(v) * size_t(rate.SamplesPerMs));
            // Stage 4 is the looping hold. Restarting a voice as soon as it gets there keeps the
            // load on the ramps of the earlier stages, where an idle hold would make the average
            // look cheaper.
            if (e.State == TEnvStages::kStopped || e.CurrentStage == 4) e.Trigger();
        }
        benchmark::DoNotOptimize(block.data());
        ++ticks;
    }
    state.SetItemsProcessed(ticks * kVoices);
    state.SetLabel("items: voice ticks of 1 ms");
}
BENCHMARK(BM_EnvStagesRampTick64Voices);

void BM_MultiShaperPerSample(benchmark::State& state)
{
    const auto type = int32_t(state.range(0));
    TDSPMultiShaper1 s;
    s.SetAmount(0.3f);
    s.SetType(float(type));
    const std::vector<float>& in = Noise();
    // The running sum uses every output, so the compiler cannot drop the shaper calls.
    float sum = 0.0f;
    for (auto _ : state) {
        for (float x : in) {
            s.InputValue = x;
            s.Process();
            sum += s.OutputValue;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(in.size()));
}
// Types 0 to 34 and type 50 each get their own run, 36 in all, so a slow type shows up by itself.
BENCHMARK(BM_MultiShaperPerSample)->DenseRange(0, 34)->Arg(50);

// sox's overdrive over the same noise.
void BM_SoxOverdrivePerSample(benchmark::State& state)
{
    tlv_test::SoxBenchmark(state, Noise(), 1, {"overdrive", "20"});
}
// With manual time the helper has to report each iteration's duration itself; the count is fixed
// at three.
BENCHMARK(BM_SoxOverdrivePerSample)->UseManualTime()->Iterations(3);

} // namespace
