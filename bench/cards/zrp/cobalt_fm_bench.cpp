// CobaltFM with 16 held voices and all 36 routes in use, per 1 ms block at 44.1 kHz, beside a
// host-rendered peer (Debian's zynaddsubfx-vst through our VST host) playing 16 notes in the
// same run. Items are voice blocks, so the inverse of items per second is the time per voice;
// the aim is at most half the peer's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "cards/zrp/cobalt_fm_card.h"
#include "cards/zrp/zrp_family.h"
#include "plugins/vst_host_card.h"

namespace {

constexpr int32_t kVoices = 16;
constexpr const char* kPeer = "/usr/lib/vst/ZynAddSubFX.so";

TCardMidiEvent NoteOn(int16_t Key)
{
    TCardMidiEvent e;
    e.Kind = 144;
    e.Number = Key;
    e.Value = 100;
    return e;
}

// The loudest sample of the last block: both sides really play.
double Peak(TDSPPLuginX& Card)
{
    double peak = 0;
    const float* o = Card.OutputBlock(0);
    for (int32_t i = 0; i < 2 * Card.Frames(); ++i)
        peak = std::max(peak, double(std::fabs(o[i])));
    return peak;
}

void CobaltFM16Voices(benchmark::State& State)
{
    std::unique_ptr<zrp::TSPFMSynth6> c(static_cast<zrp::TSPFMSynth6*>(*zrp::CobaltFMRizudUdivMain()));
    c->Initialize();
    c->RequestPolyphony(kVoices, false);
    c->SetParameter(c->Roles.ParamOf(zrp::kRoleVoices), float(kVoices));
    for (int32_t r = 0; r < 36; ++r)
        c->SetParameter(zrp::kCobaltRoutes + r, float(200 + 10 * r));
    c->ProcessBlock();
    for (int16_t k = 0; k < kVoices; ++k)
        c->NoteOn(NoteOn(int16_t(40 + 2 * k)));
    for (int32_t b = 0; b < 50; ++b)
        c->ProcessBlock();
    if (c->SoundingCount != kVoices) return State.SkipWithError("not every voice sounds");
    for (auto _ : State)
        benchmark::DoNotOptimize(c->ProcessBlock());
    State.SetItemsProcessed(State.iterations() * kVoices);
    State.counters["peak"] = Peak(*c);
}
BENCHMARK(CobaltFM16Voices)->Unit(benchmark::kMicrosecond);

void HostedPeer16Voices(benchmark::State& State)
{
    if (!std::filesystem::exists(kPeer)) return State.SkipWithError("zynaddsubfx-vst is not installed");
    TVSTPluginMaster card;
    card.OpenFile(kPeer);
    card.Initialize();
    if (!card.Host->Loaded) return State.SkipWithError("the peer did not load");
    card.ProcessBlock();
    for (int16_t k = 0; k < kVoices; ++k)
        card.NoteOn(NoteOn(int16_t(40 + 2 * k)));
    for (int32_t b = 0; b < 50; ++b)
        card.ProcessBlock();
    for (auto _ : State)
        benchmark::DoNotOptimize(card.ProcessBlock());
    State.SetItemsProcessed(State.iterations() * kVoices);
    State.counters["peak"] = Peak(card);
}
BENCHMARK(HostedPeer16Voices)->Unit(benchmark::kMicrosecond);

} // namespace
