// Multistring's strings (nine notes of four, at 44.1 kHz) beside sox's "synth pluck": items are
// string samples, and "strings" is how many strings one core keeps in real time. The aim: a
// string at least as fast as sox's pluck.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "cards/instruments/instruments_family.h"
#include "cards/instruments/multistring_card.h"
#include "sox_bench.h"

namespace {

constexpr int32_t kNotes = 9, kStrings = 4;

TCardMidiEvent NoteOn(int16_t Key)
{
    TCardMidiEvent e;
    e.Kind = 144;
    e.Number = Key;
    e.Value = 100;
    return e;
}

// Lossless strings (release at its top, notes from 60, where the loop gain reaches 1) ring
// through the whole run.
void MultistringStrings(benchmark::State& State)
{
    std::unique_ptr<inst::multistring::TRizudUdivInstrument> c(
        static_cast<inst::multistring::TRizudUdivInstrument*>(*inst::MultistringRizudUdivMain()));
    c->Initialize();
    for (int32_t s = 0; s < kStrings; ++s)
        c->SetParameter(37 + s, 32767);
    for (int16_t k = 0; k < kNotes; ++k)
        c->NoteOn(NoteOn(int16_t(60 + 3 * k)));
    for (int32_t b = 0; b < 20; ++b)
        c->ProcessBlock();
    int32_t used = 0;
    for (const auto& s : c->Slots)
        used += s.Used;
    if (used != kNotes) return State.SkipWithError("not every note sounds");
    for (auto _ : State)
        benchmark::DoNotOptimize(c->ProcessBlock());
    State.SetItemsProcessed(State.iterations() * int64_t(c->Frames()) * kNotes * kStrings);
    State.counters["strings"] =
        benchmark::Counter(double(State.iterations()) * kNotes * kStrings / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(MultistringStrings)->Unit(benchmark::kMicrosecond);

// Ten seconds of one plucked string from sox.
void SoxPluck(benchmark::State& State)
{
    tlv_test::SoxBenchmark(State, std::vector<float>(441000, 0.0f), 1, {"synth", "pluck", "440"});
}
BENCHMARK(SoxPluck)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
