// The small cards that keep their own voices, each beside the built card nearest to its job,
// made by their library names through the rack's registry, per 1 ms block at 44.1 kHz. Items
// are voice blocks: items per second / 1000 is the number of voices one core renders in real
// time. The four-voice phase-bending FM card beside QVFMSynth (the same five routes of phase
// modulation; aim: at least its voices per core); the tube card with comb and all-pass on beside
// the Multistring plucked-string card (aim: within 2x a string voice); the drum card's four
// drums (aim: a block under 1 % of its millisecond, 10 us).
#include <benchmark/benchmark.h>

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "plugins/dsp_plugin_x.h"
#include "rack/card_registry.h"

namespace {

std::unique_ptr<TDSPPLuginX> Make(std::string_view Library)
{
    for (const auto& row : rack::kRegistry)
        if (row.LibraryName == Library && row.Factory) return std::unique_ptr<TDSPPLuginX>(*row.Factory());
    return nullptr;
}

void Voices(benchmark::State& State, std::string_view Library, int32_t Voices,
            std::vector<std::pair<int32_t, float>> Settings)
{
    auto c = Make(Library);
    if (!c) return State.SkipWithError("the card is not built");
    c->Initialize();
    if (c->VoicesParameter >= 0) c->SetParameter(c->VoicesParameter, float(Voices));
    for (auto [i, v] : Settings)
        c->SetParameter(i, v);
    for (int32_t b = 0; b < 3; ++b)
        c->ProcessBlock();
    const auto play = [&] {
        for (int16_t k = 0; k < Voices; ++k) {
            TCardMidiEvent e;
            e.Kind = 144;
            e.Number = int16_t(40 + 3 * k);
            e.Value = 100;
            c->NoteOn(e);
        }
    };
    play();
    if (!c->ProcessBlock()) return State.SkipWithError("the notes do not sound");
    // Notes that end by themselves start again, outside the timing.
    int64_t restarts = 0;
    for (auto _ : State)
        if (!c->ProcessBlock()) {
            State.PauseTiming();
            c->AllNotesOff(0);
            play();
            ++restarts;
            State.ResumeTiming();
        }
    State.SetItemsProcessed(State.iterations() * Voices);
    State.counters["restarts"] = double(restarts);
}

// Long sustains so every voice holds through the run.
void OrbekFM4Voices(benchmark::State& S) { Voices(S, "SPSUPERFM1LIB.DLL", 4, {{12, 127.0f}, {19, 127.0f}}); }
void QVFMSynthPeer4Voices(benchmark::State& S) { Voices(S, "SPQVFMSYNTH1LIBXVX.DLL", 4, {}); }
void Tube12VoicesCombAllpass(benchmark::State& S) { Voices(S, "SPTUBE1LIB.DLL", 12, {{53, 1.0f}, {57, 1.0f}}); }
void MultistringPeer9Voices(benchmark::State& S) { Voices(S, "SPMULTISTRING1LIB.DLL", 9, {}); }
void DUrezAvida4Drums(benchmark::State& S) { Voices(S, "SPPULSEDRUMSYNTH1LIB.DLL", 4, {{15, 500.0f}}); }

} // namespace

BENCHMARK(OrbekFM4Voices)->Unit(benchmark::kMicrosecond);
BENCHMARK(QVFMSynthPeer4Voices)->Unit(benchmark::kMicrosecond);
BENCHMARK(Tube12VoicesCombAllpass)->Unit(benchmark::kMicrosecond);
BENCHMARK(MultistringPeer9Voices)->Unit(benchmark::kMicrosecond);
BENCHMARK(DUrezAvida4Drums)->Unit(benchmark::kMicrosecond);
