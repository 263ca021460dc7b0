// The rack's audio callback with many test instruments wired to the master, at equal rates
// and resampling 48000 to 44100. Aim: the rack's own share (all but the cards) stays under
// 2 % of a 1 ms block with 64 cards; compare with the cards' own time in bench_plugins.
#include <benchmark/benchmark.h>

#include <vector>

#include "../../tests/plugins/support/test_rack_cards.cpp"
#include "dsp/rate_info.h"
#include "rack/synth.h"
#include "synthengine/master_card.h"

namespace {

TDSPPLuginX** MakeInstrument() { return (new cards_test::TestInstrument)->GetHandle(); }

void RenderRack(benchmark::State& State, bool Resample)
{
    TSynth rack;
    rack.NewRack();
    if (Resample) rack.ApplySampleRate(48000, 44100);
    for (int64_t i = 0; i < State.range(0); ++i) {
        rack.CreateCardWith(MakeInstrument, "TEST.DLL", -1000, true, rack.NextFreeCardId(), -1000);
        TCardMidiEvent on;
        on.Kind = 144;
        on.Number = int16_t(40 + i);
        on.Value = 100;
        static_cast<cards_test::TestInstrument*>(rack.LastAdded->Card())->NoteOn(on);
    }
    std::vector<float> block(88);
    for (auto _ : State) {
        rack.RenderBlock(block.data(), 88);
        benchmark::DoNotOptimize(block.data());
    }
    SetGlobalSampleRate(kDefaultSampleRate, -1);
}

void BM_RenderBlock(benchmark::State& State) { RenderRack(State, false); }
void BM_RenderBlockResampled(benchmark::State& State) { RenderRack(State, true); }

} // namespace

BENCHMARK(BM_RenderBlock)->Arg(0)->Arg(1)->Arg(16)->Arg(64);
BENCHMARK(BM_RenderBlockResampled)->Arg(0)->Arg(1)->Arg(16)->Arg(64);
