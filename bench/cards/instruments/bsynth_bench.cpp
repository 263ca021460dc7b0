// Voices per core in real time at 44.1 kHz: BSynth beside SPSynth1 on the same job, twelve held
// voices of one oscillator and one envelope each. The aim: BSynth at least 1.5 x SPSynth1's
// voices (its promise is "faster").
#include <benchmark/benchmark.h>

#include <memory>

#include "cards/instruments/bsynth_card.h"
#include "cards/instruments/instruments_family.h"
#include "cards/instruments/light_cards.h"

namespace {

constexpr int32_t kVoices = 12;

template <class Count> void RunVoices(benchmark::State& State, TDSPPLuginX& C, Count&& Sounding)
{
    C.ProcessBlock();
    for (int16_t k = 0; k < kVoices; ++k) {
        TCardMidiEvent e;
        e.Kind = 144;
        e.Number = int16_t(40 + 2 * k);
        e.Value = 100;
        C.NoteOn(e);
    }
    for (int32_t b = 0; b < 50; ++b)
        C.ProcessBlock();
    if (Sounding() != kVoices) return State.SkipWithError("not every voice sounds");
    for (auto _ : State)
        benchmark::DoNotOptimize(C.ProcessBlock());
    State.counters["voices"] =
        benchmark::Counter(double(State.iterations()) * kVoices / 1000.0, benchmark::Counter::kIsRate);
}

void BSynthVoices(benchmark::State& State)
{
    std::unique_ptr<TDSPPLuginX> c(*inst::BSynthRizudUdivMain());
    c->Initialize();
    c->SetParameter(inst::bsynth::kVoicesParameter, float(kVoices));
    RunVoices(State, *c, [&] { return inst::bsynth::ActiveVoices(*c); });
}
BENCHMARK(BSynthVoices)->Unit(benchmark::kMicrosecond);

void SPSynth1Voices(benchmark::State& State)
{
    std::unique_ptr<inst::light::TLightInstr1Osc> c(
        static_cast<inst::light::TLightInstr1Osc*>(*inst::SPSynth1RizudUdivMain()));
    c->Initialize();
    c->SetParameter(c->Layout.Voices(), float(kVoices));
    RunVoices(State, *c, [&] { return c->SoundingCount; });
}
BENCHMARK(SPSynth1Voices)->Unit(benchmark::kMicrosecond);

} // namespace
