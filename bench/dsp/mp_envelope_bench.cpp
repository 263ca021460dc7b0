// Envelope evaluations per second (one evaluation is one voice-millisecond of one slot) and
// value-map lookups. A block of 64 voices x 4 envelopes is 256 evaluations per millisecond;
// the aim is to keep those under 2 % of the block.
#include <vector>

#include <benchmark/benchmark.h>

#include "dsp/mp_envelope_data.h"
#include "dsp/value_maps.h"

namespace {

constexpr int kVoices = 64 * 4;

void BM_EnvelopeEvaluation(benchmark::State& state)
{
    TMPEnvelopeData env;
    TMPEnvSettings settings;
    env.Clear();
    for (int t = 0; t <= 2000; t += 200)
        env.AddPoint(float(t % 400) / 400, float(t));
    env.ToggleLoopStart(2);
    env.ToggleSustainPoint(8);
    env.SetMode(uint8_t(state.range(0)));
    env.SetSmoothing(1);
    env.AttachSettings(&settings);
    std::vector<TMPEnvState> voices(kVoices);
    for (size_t i = 0; i < voices.size(); ++i) {
        TMPEnvState::Init(voices[i]);
        voices[i].Envelope = &env;
        env.ResetState(voices[i]);
        env.SetPosition(voices[i], float(i * 7 % 1800));
    }
    for (auto _ : state) {
        for (TMPEnvState& v : voices)
            env.ComputeValue(v);
        benchmark::DoNotOptimize(voices[0].Output);
    }
    state.SetItemsProcessed(state.iterations() * kVoices);
    state.SetLabel(state.range(0) == 0 ? "envelope, 256 voice-slots" : "enveloped LFO, 256 voice-slots");
}
BENCHMARK(BM_EnvelopeEvaluation)->Arg(0)->Arg(1);

void BM_ValueMapInterpolatedLookup(benchmark::State& state)
{
    TSignedValueMap map;
    map.Compose(0);
    map.SetInterpolated(true);
    float x = 0;
    for (auto _ : state) {
        float sum = 0;
        for (int i = 0; i < 128; ++i)
            sum += map.InterpolatedValueAt(float(i) * 0.99f + x);
        x = x > 0.5f ? 0 : x + 0.01f;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 128);
}
BENCHMARK(BM_ValueMapInterpolatedLookup);

} // namespace
