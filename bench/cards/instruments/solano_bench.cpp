// Solano6 with 16 held voices, every oscillator envelope and both filters on, per 1 ms block at
// 44.1 kHz, beside CobaltFM with the same voices. Items are voice blocks: the time per item is
// the time per voice and millisecond, so the share of a core per voice is that time / 1 ms; the
// aim is under 2 %, and items per second in thousands are voices per core (aim 1 000 at the
// card's defaults).
#include <benchmark/benchmark.h>

#include <memory>

#include "cards/instruments/instruments_family.h"
#include "cards/instruments/solano_card.h"
#include "cards/zrp/cobalt_fm_card.h"
#include "cards/zrp/zrp_family.h"

namespace {

constexpr int32_t kVoices = 16;

template <class Card> void Hold16(Card& C, benchmark::State& State)
{
    C.Initialize();
    C.RequestPolyphony(kVoices, false);
    C.SetParameter(C.Roles.ParamOf(zrp::kRoleVoices), float(kVoices));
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
    if (C.SoundingCount != kVoices) return State.SkipWithError("not every voice sounds");
    for (auto _ : State)
        benchmark::DoNotOptimize(C.ProcessBlock());
    State.SetItemsProcessed(State.iterations() * kVoices);
}

void Solano6With16Voices(benchmark::State& State)
{
    std::unique_ptr<inst::TSolano6> c(static_cast<inst::TSolano6*>(*inst::Solano6RizudUdivMain()));
    for (int32_t f : {zrp::kRoleFilter1, zrp::kRoleFilter2})
        c->SetParameter(c->Roles.ParamOf(f), 1); // both filters on
    for (int32_t k = 0; k < 6; ++k)              // every oscillator envelope shapes its oscillator
        c->SetParameter(c->Roles.ParamOf(zrp::kRoleOscEnvs + zrp::kOscEnvRoles * k + zrp::kOEToAmp), 800);
    c->InlineSine = State.range(0) != 0;
    Hold16(*c, State);
}
// inline_sines 0: every oscillator ticks itself, the path of a wave other than the sine.
BENCHMARK(Solano6With16Voices)->ArgName("inline_sines")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The card as it is made: filters and oscillator envelopes as their defaults leave them.
void Solano6DefaultsWith16Voices(benchmark::State& State)
{
    std::unique_ptr<inst::TSolano6> c(static_cast<inst::TSolano6*>(*inst::Solano6RizudUdivMain()));
    Hold16(*c, State);
}
BENCHMARK(Solano6DefaultsWith16Voices)->Unit(benchmark::kMicrosecond);

void CobaltFMWith16Voices(benchmark::State& State)
{
    std::unique_ptr<zrp::TSPFMSynth6> c(static_cast<zrp::TSPFMSynth6*>(*zrp::CobaltFMRizudUdivMain()));
    Hold16(*c, State);
}
BENCHMARK(CobaltFMWith16Voices)->Unit(benchmark::kMicrosecond);

} // namespace
