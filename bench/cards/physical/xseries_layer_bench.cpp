// Voices per core of the physical-model card layer: sixteen sounding voices of a test card
// whose models are a noise burst ringing a two-pole resonator, rendered block by block.
// Items are voice-seconds of audio, so items/s divided by the rate is voices per core.
#include <benchmark/benchmark.h>

#include "../../../tests/cards/physical/support/xseries_test_card.h"

namespace {

template <physical::Variant V> void BM_SixteenVoices(benchmark::State& State)
{
    constexpr int32_t kVoices = 16;
    physical_test::Rig<V> r(kVoices);
    for (int16_t k = 0; k < kVoices; ++k)
        r.Note(144, int16_t(40 + 2 * k));
    r.C.ProcessBlock();
    for (auto _ : State) {
        r.C.ProcessBlock();
        benchmark::DoNotOptimize(r.C.OutputBlock(0)[0]);
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * r.C.Frames() * kVoices);
    State.counters["voices_per_core"] =
        benchmark::Counter(double(State.iterations()) * r.C.Frames() * kVoices / double(r.C.Info->SampleRate),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SixteenVoices<physical::Variant::Static>);
BENCHMARK(BM_SixteenVoices<physical::Variant::Dynamic>);

} // namespace
