// Sablet and Grendel (route 0) with 16 held voices, per 1 ms block at 44.1 kHz, beside CobaltFM
// playing the same 16 notes in the same run. "voices_per_core" is how many voices one core
// renders in real time. Aims: Grendel within 1.5 times CobaltFM's cost a voice, Sablet at
// least 1 000 voices a core at its defaults.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "cards/zrp/cobalt_fm_card.h"
#include "cards/zrp/grendel_card.h"
#include "cards/zrp/sablet_card.h"
#include "cards/zrp/zrp_family.h"

namespace {

constexpr int32_t kVoices = 16;

template <class Card> void Play16(benchmark::State& State, TDSPPLuginX** (*Factory)(), void (*Setup)(Card&))
{
    std::unique_ptr<Card> c(static_cast<Card*>(*Factory()));
    c->Initialize();
    c->RequestPolyphony(kVoices, false);
    c->SetParameter(c->Roles.ParamOf(zrp::kRoleVoices), float(kVoices));
    Setup(*c);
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
    const double msPerBlock = 1000.0 * double(c->Frames()) / 44100.0;
    State.SetItemsProcessed(State.iterations() * kVoices);
    State.counters["voices_per_core"] =
        benchmark::Counter(double(State.iterations()) * kVoices * msPerBlock / 1000.0, benchmark::Counter::kIsRate);
    double peak = 0;
    const float* o = c->OutputBlock(0);
    for (int32_t i = 0; i < 2 * c->Frames(); ++i)
        peak = std::max(peak, double(std::fabs(o[i])));
    State.counters["peak"] = peak;
}

// Before timing, 100 blocks of the 16 notes come out the same to the bit as with every sine read
// by the oscillator's own call, the sample loop the inline sines replace.
bool SabletSinesReadAsTheOscillator()
{
    auto render = [](bool Inline) {
        std::unique_ptr<zrp::TSabletCard> c(static_cast<zrp::TSabletCard*>(*zrp::SabletRizudUdivMain()));
        c->InlineSine = Inline;
        c->Initialize();
        c->RequestPolyphony(kVoices, false);
        c->SetParameter(c->Roles.ParamOf(zrp::kRoleVoices), float(kVoices));
        c->ProcessBlock();
        for (int16_t k = 0; k < kVoices; ++k)
            c->NoteOn(TCardMidiEvent{144, int16_t(40 + 2 * k), 100, 0});
        std::vector<float> out;
        for (int32_t b = 0; b < 100; ++b) {
            c->ProcessBlock();
            out.insert(out.end(), c->OutputBlock(0), c->OutputBlock(0) + 2 * c->Frames());
        }
        return out;
    };
    return render(true) == render(false);
}

void Sablet16Voices(benchmark::State& State)
{
    if (!SabletSinesReadAsTheOscillator()) return State.SkipWithError("the inline sines are not the oscillator's");
    Play16<zrp::TSabletCard>(State, zrp::SabletRizudUdivMain, [](zrp::TSabletCard&) {});
}
BENCHMARK(Sablet16Voices)->Unit(benchmark::kMicrosecond);

void Grendel16VoicesRoute0(benchmark::State& State)
{
    Play16<zrp::TGrendelCard>(State, zrp::GrendelRizudUdivMain,
                              [](zrp::TGrendelCard& C) { C.SetParameter(zrp::kGrendelRoute, 0); });
}
BENCHMARK(Grendel16VoicesRoute0)->Unit(benchmark::kMicrosecond);

// The peer of the same family: routes into oscillator 1 from three modulators, as Grendel's.
void CobaltFM16VoicesThreeModulators(benchmark::State& State)
{
    Play16<zrp::TSPFMSynth6>(State, zrp::CobaltFMRizudUdivMain, [](zrp::TSPFMSynth6& C) {
        C.SetParameter(zrp::CobaltRoute(1, 0), 800);
        C.SetParameter(zrp::CobaltRoute(2, 1), 700);
        C.SetParameter(zrp::CobaltRoute(3, 2), 600);
    });
}
BENCHMARK(CobaltFM16VoicesThreeModulators)->Unit(benchmark::kMicrosecond);

} // namespace
