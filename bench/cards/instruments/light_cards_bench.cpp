// Voices per core in real time at 44.1 kHz, 12 held voices each (the most a light card's
// "Voices" allows): TSPSynth6 beside the
// subtractive engine's six-oscillator base with the same oscillators, filters and shaper, and
// QVFMSynth2 and SPFMSynth6 (all 36 routes non-zero) beside CobaltFM, the engine's FM card with
// the same routes, in the same run. A voice block is 1 ms of
// audio, so "voices" (voice blocks per second / 1000) is how many voices one core keeps in real
// time. The aim: each light card at least as many as its engine counterpart.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "../../../tests/cards/zrp/support/osc_base_card.h"
#include "cards/instruments/instruments_family.h"
#include "cards/instruments/qvfm_card.h"
#include "cards/instruments/spfm6_card.h"
#include "cards/zrp/cobalt_fm_card.h"
#include "cards/zrp/zrp_family.h"

namespace {

constexpr int32_t kVoices = 12;

TCardMidiEvent NoteOn(int16_t Key)
{
    TCardMidiEvent e;
    e.Kind = 144;
    e.Number = Key;
    e.Value = 100;
    return e;
}

double Peak(TDSPPLuginX& Card)
{
    double peak = 0;
    const float* o = Card.OutputBlock(0);
    for (int32_t i = 0; i < 2 * Card.Frames(); ++i)
        peak = std::max(peak, double(std::fabs(o[i])));
    return peak;
}

// Holds the notes, then times whole blocks; Sounding tells whether every voice plays.
template <class Card, class Sounding> void Run(benchmark::State& State, Card& C, Sounding&& Count)
{
    C.ProcessBlock();
    for (int16_t k = 0; k < kVoices; ++k)
        C.NoteOn(NoteOn(int16_t(40 + 2 * k)));
    for (int32_t b = 0; b < 50; ++b)
        C.ProcessBlock();
    if (Count() != kVoices) return State.SkipWithError("not every voice sounds");
    for (auto _ : State)
        benchmark::DoNotOptimize(C.ProcessBlock());
    State.counters["voices"] =
        benchmark::Counter(double(State.iterations()) * kVoices / 1000.0, benchmark::Counter::kIsRate);
    State.counters["peak"] = Peak(C);
}

// Both filter stages, the shaper and six oscillators in every voice.
template <class Card> void Voice6(Card& C, int32_t FirstFilter, int32_t Shape)
{
    C.SetParameter(FirstFilter, 1);
    C.SetParameter(FirstFilter + 10, 1);
    C.SetParameter(Shape, 1);
}

void SPSynth6(benchmark::State& State)
{
    std::unique_ptr<inst::light::TLightInstr1Osc> c(
        static_cast<inst::light::TLightInstr1Osc*>(*inst::SPSynth6RizudUdivMain()));
    c->Initialize();
    c->SetParameter(c->Layout.Voices(), float(kVoices));
    c->SetParameter(c->Layout.Env(0, 2), 127);
    Voice6(*c, c->Layout.Filter(0, 0), c->Layout.Shape());
    Run(State, *c, [&] { return c->SoundingCount; });
}
BENCHMARK(SPSynth6)->Unit(benchmark::kMicrosecond);

void EngineSixOscillators(benchmark::State& State)
{
    zrp_test::OscBaseCard<6> c;
    c.Initialize();
    c.RequestPolyphony(kVoices, false);
    c.SetParameter(c.Roles.ParamOf(zrp::kRoleVoices), float(kVoices));
    c.SetParameter(c.Roles.ParamOf(zrp::kRoleEnv1 + zrp::kEnvSustain), 127);
    for (int32_t n = 0; n < 6; ++n) {
        c.SetParameter(c.Param(zrp::OscField::Waveform, n), 6);
        c.Osc[size_t(n)].LeftGain = c.Osc[size_t(n)].RightGain = 0.5f;
    }
    c.SetParameter(c.Roles.ParamOf(zrp::kRoleFilter1), 1);
    c.SetParameter(c.Roles.ParamOf(zrp::kRoleFilter1 + zrp::kFilterRoles), 1);
    c.SetParameter(c.Roles.ParamOf(zrp::kRoleShaper), 1);
    Run(State, c, [&] { return c.SoundingCount; });
}
BENCHMARK(EngineSixOscillators)->Unit(benchmark::kMicrosecond);

void QVFMSynth2(benchmark::State& State)
{
    std::unique_ptr<inst::qvfm::TRizudUdivInstrument> c(
        static_cast<inst::qvfm::TRizudUdivInstrument*>(*inst::QVFMSynth2RizudUdivMain()));
    c->Initialize();
    c->SetParameter(c->Layout.Voices(), float(kVoices));
    c->SetParameter(c->Layout.Env(0, 2), 127);
    Run(State, *c, [&] { return c->SoundingCount; });
}
BENCHMARK(QVFMSynth2)->Unit(benchmark::kMicrosecond);

void SPFMSynth6(benchmark::State& State)
{
    std::unique_ptr<inst::spfm::TSPFMSynth6> c(static_cast<inst::spfm::TSPFMSynth6*>(*inst::SPFMSynth6RizudUdivMain()));
    c->Initialize();
    c->SetParameter(c->Layout.Voices(), float(kVoices));
    c->SetParameter(c->Layout.Env(0, 2), 127);
    for (int32_t r = 0; r < 36; ++r)
        c->SetParameter(inst::spfm::kFirstRoute + r, float(200 + 10 * r));
    Run(State, *c, [&] { return c->SoundingCount; });
}
BENCHMARK(SPFMSynth6)->Unit(benchmark::kMicrosecond);

void CobaltFM(benchmark::State& State)
{
    std::unique_ptr<zrp::TSPFMSynth6> c(static_cast<zrp::TSPFMSynth6*>(*zrp::CobaltFMRizudUdivMain()));
    c->Initialize();
    c->RequestPolyphony(kVoices, false);
    c->SetParameter(c->Roles.ParamOf(zrp::kRoleVoices), float(kVoices));
    for (int32_t r = 0; r < 36; ++r)
        c->SetParameter(zrp::kCobaltRoutes + r, float(200 + 10 * r));
    Run(State, *c, [&] { return c->SoundingCount; });
}
BENCHMARK(CobaltFM)->Unit(benchmark::kMicrosecond);

} // namespace
