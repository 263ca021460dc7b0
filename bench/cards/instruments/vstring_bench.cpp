// VStringSynth voices per core in real time at 44.1 kHz (twelve held strings), to set beside
// Multistring's strings and sox's "synth pluck" in this program. The aim: a voice within 2 x
// the cost of sox's pluck.
#include <benchmark/benchmark.h>

#include <memory>

#include "cards/instruments/instruments_family.h"
#include "cards/instruments/vstring_card.h"

namespace {

void VStringVoices(benchmark::State& State)
{
    constexpr int32_t kVoices = 12;
    std::unique_ptr<inst::vstring::TVStringSynth> c(
        static_cast<inst::vstring::TVStringSynth*>(*inst::VStringSynthRizudUdivMain()));
    c->Initialize();
    c->SetParameter(14, float(kVoices));
    c->ProcessBlock();
    for (int16_t k = 0; k < kVoices; ++k) {
        TCardMidiEvent e;
        e.Kind = 144;
        e.Number = int16_t(40 + 2 * k);
        e.Value = 100;
        c->NoteOn(e);
    }
    for (int32_t b = 0; b < 50; ++b)
        c->ProcessBlock();
    if (c->SoundingCount != kVoices) return State.SkipWithError("not every voice sounds");
    for (auto _ : State)
        benchmark::DoNotOptimize(c->ProcessBlock());
    State.SetItemsProcessed(State.iterations() * int64_t(c->Frames()) * kVoices);
    State.counters["voices"] =
        benchmark::Counter(double(State.iterations()) * kVoices / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(VStringVoices)->Unit(benchmark::kMicrosecond);

} // namespace
