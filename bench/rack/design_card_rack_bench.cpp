// The design card in a rack with only that card, linked to a song as the studio links its rack,
// against the same design run by a bare master. The card's share of the rack's block is the
// block with the card less the block of the same rack without it (the master card, song time
// and the rack's own work stay out): what is left over the bare master is the card frame and
// its wire to the master card. Each side is the rack's whole block as the engine calls it (its
// lock, load guard, timing chain and clock reads). The rack renders the engine's block of one
// millisecond whatever the sound card's period, so the rates give the block sizes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "../structure/paired_timing.h"
#include "../structure/sine_design.h"
#include "foundation/signal_blocks.h"
#include "playback/play_clock.h"
#include "plugins/dsp_plugin_x.h"
#include "rack/synth.h"
#include "song/sequencer.h"
#include "structure/design_card.h"
#include "structure/design_card_factory.h"

namespace {

using bench_design::BareSine;

struct RackWithTheCard {
    explicit RackWithTheCard(int32_t Rate, bool WithCard = true) : Floats(2 * (Rate / 1000))
    {
        InitSignalBlocks();
        Rack.NewRack();
        Rack.ApplySampleRate(Rate, Rate);
        Rack.SetSequencer(&Song, &Clock);
        if (!WithCard) return;
        if (!Rack.CreateCardWith(RizudUdivDesignMain, "MODULITH.DLL", -1000, true, Rack.NextFreeCardId(), -1000))
            return;
        Card = static_cast<TRizudUdivDesignHost*>(Rack.LastAdded->Card());
        bench_design::BuildSine(Card->Master());
        Card->Perform(sct::kRequestParametersChanged);
        Card->NoteOn(bench_design::kNote);
        // A held note never lets the card fall silent.
        Card->Timeout = INT32_MAX;
    }
    ~RackWithTheCard() { Rack.SetSequencer(nullptr, nullptr); }
    void Block() { Rack.RenderBlock(Out.data(), Floats); }
    int32_t Floats;
    TSynth Rack;
    TSequencer Song{&Rack};
    song::PlayClock Clock{Song};
    TRizudUdivDesignHost* Card = nullptr;
    std::vector<float> Out = std::vector<float>(size_t(Floats));
};

// Whether the card in the rack gives the bare design's samples at its output gain once the
// ramps from its start have settled, and the rack's output sounds: only then are the two timed.
bool SameSoundAsTheBareDesign(int32_t Rate)
{
    RackWithTheCard rack(Rate);
    if (!rack.Card) return false;
    BareSine bare(Rate, Rate / 1000);
    constexpr int kRampBlocks = 64, kBlocks = 200;
    bool heard = false;
    for (int k = 0; k < kRampBlocks + kBlocks; ++k) {
        rack.Block();
        bare.Block();
        const float* c = rack.Card->OutputBlock(0);
        const float* b = bare.Out.StereoBlock();
        for (int32_t i = 0; k >= kRampBlocks && i < rack.Floats; ++i) {
            if (c[i] != b[i] * (i % 2 ? rack.Card->GainR : rack.Card->GainL)) return false;
            heard = heard || std::fabs(rack.Out[size_t(i)]) > 0.05f;
        }
    }
    return heard;
}

// The three sides alternate in bursts on one core; a round's share is (fastest rack with the
// card - fastest rack without it) / fastest bare master - 1.
void BM_DesignCardInARackOverMaster(benchmark::State& State)
{
    const auto rate = int32_t(State.range(0));
    if (!SameSoundAsTheBareDesign(rate)) {
        State.SkipWithError("the design card in a rack does not play what the bare design plays");
        SetGlobalSampleRate(kDefaultSampleRate, -1);
        return;
    }
    {
        const bench_timing::OneCore core;
        RackWithTheCard rack(rate), empty(rate, false);
        BareSine bare(rate, rate / 1000);
        const std::vector<bench_timing::Block> sides{[&] { rack.Block(); }, [&] { empty.Block(); },
                                                     [&] { bare.Block(); }};
        // Until a thread's chains know the counter's rate (20 ms into its first), every card's
        // block reads the steady clock: the rounds time the rack as it plays after that.
        bench_timing::RunUntil(sides[0], [] { return cards::ThreadCounterRate.NsPerTick > 0; },
                               std::chrono::milliseconds(200));
        bench_timing::TimeShare(State, sides, {"ns_rack_with_card", "ns_rack_without", "ns_bare"},
                                [](const std::vector<double>& t) { return (t[0] - t[1]) / t[2] - 1.0; });
        State.SetItemsProcessed(State.iterations() * bench_timing::kBurstsPerRound * bench_timing::kBlocksPerBurst * rack.Floats);
    }
    SetGlobalSampleRate(kDefaultSampleRate, -1);
}
// Blocks of 32, 44, 48, 64, 96 and 128 frames.
BENCHMARK(BM_DesignCardInARackOverMaster)->Apply(bench_timing::BlockRates)->Iterations(1500);

} // namespace
