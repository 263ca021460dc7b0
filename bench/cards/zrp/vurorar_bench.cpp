// VURorar with 16 held voices in each unit-circle mode, per 1 ms block at 44.1 kHz, beside
// CobaltFM playing the same 16 notes in the same run. "voices_per_core" is how many voices one
// core renders in real time. Aim: VURorar at least 1 000 voices a core in mode 0, its default.
#include <benchmark/benchmark.h>

#include <memory>

#include "cards/zrp/cobalt_fm_card.h"
#include "cards/zrp/vurorar_card.h"
#include "cards/zrp/zrp_family.h"

namespace {

constexpr int32_t kVoices = 16;

template <class Card> void Held16(benchmark::State& State, TDSPPLuginX** (*Factory)(), int32_t Param, float Value)
{
    std::unique_ptr<Card> c(static_cast<Card*>(*Factory()));
    c->Initialize();
    c->RequestPolyphony(kVoices, false);
    c->SetParameter(c->Roles.ParamOf(zrp::kRoleVoices), float(kVoices));
    c->SetParameter(Param, Value);
    c->ProcessBlock();
    for (int16_t k = 0; k < kVoices; ++k)
        c->NoteOn(TCardMidiEvent{144, int16_t(40 + 2 * k), 100, 0});
    for (int32_t b = 0; b < 50; ++b)
        c->ProcessBlock();
    if (c->SoundingCount != kVoices) return State.SkipWithError("not every voice sounds");
    for (auto _ : State)
        benchmark::DoNotOptimize(c->ProcessBlock());
    const double msPerBlock = 1000.0 * double(c->Frames()) / 44100.0;
    State.counters["voices_per_core"] =
        benchmark::Counter(double(State.iterations()) * kVoices * msPerBlock / 1000.0, benchmark::Counter::kIsRate);
}

void VURorar16Voices(benchmark::State& State)
{
    Held16<zrp::TVURorarCard>(State, zrp::VURorarRizudUdivMain, zrp::kVURorarUCMode, float(State.range(0)));
}
BENCHMARK(VURorar16Voices)->Arg(0)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

// The peer: oscillator 1 modulated by one further oscillator.
void CobaltFM16VoicesOneModulator(benchmark::State& State)
{
    Held16<zrp::TSPFMSynth6>(State, zrp::CobaltFMRizudUdivMain, zrp::CobaltRoute(1, 0), 800);
}
BENCHMARK(CobaltFM16VoicesOneModulator)->Unit(benchmark::kMicrosecond);

} // namespace
