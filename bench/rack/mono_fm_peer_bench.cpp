// EFM3 in an Algo mode beside CobaltFM, and Velmora20 beside Solano6, all made by their library
// names through the rack's registry, 16 held voices each, per 1 ms block at 44.1 kHz. Items are
// voice blocks (oscillator-voice blocks for Velmora20's twenty and Solano6's six oscillators), so
// items per second / 1000 is the number of voices (oscillators) one core renders in real time.
// Aims: EFM3 at least CobaltFM's voices per core; Velmora20 per oscillator no slower than Solano6.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>

#include "cards/instruments/solano_card.h"
#include "cards/zrp/cobalt_fm_card.h"
#include "cards/zrp/zrp_roles.h"
#include "plugins/dsp_plugin_x.h"
#include "rack/card_registry.h"

namespace {

constexpr int32_t kVoices = 16;

std::unique_ptr<TDSPPLuginX> Make(std::string_view Library)
{
    for (const auto& row : rack::kRegistry)
        if (row.LibraryName == Library && row.Factory) return std::unique_ptr<TDSPPLuginX>(*row.Factory());
    return nullptr;
}

// VoicesParam gives the card's voices parameter once it is initialized.
template <class F>
void Voices(benchmark::State& State, std::string_view Library, F VoicesParam, int32_t ModeParam, float Mode,
            int32_t PerVoice = 1)
{
    auto c = Make(Library);
    if (!c) return State.SkipWithError("the card is not built");
    c->Initialize();
    c->SetParameter(VoicesParam(*c), float(kVoices));
    if (ModeParam >= 0) c->SetParameter(ModeParam, Mode);
    c->ProcessBlock();
    for (int16_t k = 0; k < kVoices; ++k) {
        TCardMidiEvent e;
        e.Kind = 144;
        e.Number = int16_t(40 + 2 * k);
        e.Value = 100;
        c->NoteOn(e);
    }
    for (int32_t b = 0; b < 20; ++b)
        c->ProcessBlock();
    for (auto _ : State)
        benchmark::DoNotOptimize(c->ProcessBlock());
    State.SetItemsProcessed(State.iterations() * kVoices * PerVoice);
    // Both really play: the loudest sample of the last block.
    float peak = 0;
    for (int32_t i = 0; i < 2 * c->Frames(); ++i)
        peak = std::max(peak, std::fabs(c->OutputBlock(0)[i]));
    State.counters["peak"] = peak;
}

void EFM3Algo16Voices(benchmark::State& State)
{
    Voices(
        State, "SPEFM3_VER1XYZ.DLL", [](TDSPPLuginX&) { return 14; }, 65, 6.0f);
}

void CobaltFMPeer16Voices(benchmark::State& State)
{
    Voices(
        State, "SPCOBALTFM6LIBXVXABC.DLL",
        [](TDSPPLuginX& c) { return static_cast<zrp::TSPFMSynth6&>(c).Roles.ParamOf(zrp::kRoleVoices); }, -1, 0);
}

void Velmora20OscVoices(benchmark::State& State)
{
    Voices(
        State, "SPVELMORA20_VER1XYZ.DLL", [](TDSPPLuginX&) { return 14; }, -1, 0, 20);
}

void Solano6PeerOscVoices(benchmark::State& State)
{
    Voices(
        State, "SPSOLANO6FXVXDAZW.DLL",
        [](TDSPPLuginX& c) { return static_cast<inst::TSolano6&>(c).Roles.ParamOf(zrp::kRoleVoices); }, -1, 0, 6);
}

} // namespace

BENCHMARK(EFM3Algo16Voices)->Unit(benchmark::kMicrosecond);
BENCHMARK(CobaltFMPeer16Voices)->Unit(benchmark::kMicrosecond);
BENCHMARK(Velmora20OscVoices)->Unit(benchmark::kMicrosecond);
BENCHMARK(Solano6PeerOscVoices)->Unit(benchmark::kMicrosecond);
