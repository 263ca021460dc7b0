// The design card in a rack with only that card, linked to a song as the studio links its rack,
// against the same design run by a bare master. The card's share of the rack's block is the
// block with the card less the block of the same rack without it (the master card, song time
// and the rack's own work stay out): what is left over the bare master is the card frame and
// its wire to the master card. The rack renders the engine's block of one millisecond whatever
// the sound card's period, so one block size says it all.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "../structure/sine_design.h"
#include "foundation/signal_blocks.h"
#include "playback/play_clock.h"
#include "rack/synth.h"
#include "song/sequencer.h"
#include "structure/design_card.h"
#include "structure/design_card_factory.h"

namespace {

using bench_design::BareSine;
constexpr int32_t kRate = 44100;
constexpr int32_t kFloats = 2 * (kRate / 1000);

struct RackWithTheCard {
    explicit RackWithTheCard(bool WithCard = true)
    {
        InitSignalBlocks();
        Rack.NewRack();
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
    void Block() { Rack.RenderBlock(Out.data(), kFloats); }
    TSynth Rack;
    TSequencer Song{&Rack};
    song::PlayClock Clock{Song};
    TRizudUdivDesignHost* Card = nullptr;
    std::vector<float> Out = std::vector<float>(size_t(kFloats));
};

// Whether the card in the rack gives the bare design's samples at its output gain once the
// ramps from its start have settled, and the rack's output sounds: only then are the two timed.
bool SameSoundAsTheBareDesign()
{
    RackWithTheCard rack;
    if (!rack.Card) return false;
    BareSine bare;
    constexpr int kRampBlocks = 64, kBlocks = 200;
    bool heard = false;
    for (int k = 0; k < kRampBlocks + kBlocks; ++k) {
        rack.Block();
        bare.Block();
        const float* c = rack.Card->OutputBlock(0);
        const float* b = bare.Out.StereoBlock();
        for (int32_t i = 0; k >= kRampBlocks && i < kFloats; ++i) {
            if (c[i] != b[i] * (i % 2 ? rack.Card->GainR : rack.Card->GainL)) return false;
            heard = heard || std::fabs(rack.Out[size_t(i)]) > 0.05f;
        }
    }
    return heard;
}

// The three alternating in short bursts, in an order that turns every iteration, so that the
// machine's load and the caches fall on each alike; the median of the card's share over the
// bare master's time.
void BM_DesignCardInARackOverMaster(benchmark::State& State)
{
    if (!SameSoundAsTheBareDesign()) {
        State.SkipWithError("the design card in a rack does not play what the bare design plays");
        return;
    }
    RackWithTheCard rack, empty(false);
    BareSine bare;
    constexpr int kBurst = 64;
    using Clock = std::chrono::steady_clock;
    const auto time = [](auto&& Side) {
        const auto t0 = Clock::now();
        for (int k = 0; k < kBurst; ++k)
            Side.Block();
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    std::vector<double> ratios;
    int turn = 0;
    for (auto _ : State) {
        double with = 0, without = 0, theirs = 0;
        for (int k = 0; k < 3; ++k) switch ((turn + k) % 3) {
            case 0: with = time(rack); break;
            case 1: without = time(empty); break;
            default: theirs = time(bare); break;
            }
        turn = (turn + 1) % 3;
        ratios.push_back((with - without) / theirs);
    }
    std::sort(ratios.begin(), ratios.end());
    State.counters["over_master_percent"] = ratios.empty() ? 0.0 : 100.0 * (ratios[ratios.size() / 2] - 1.0);
    State.SetItemsProcessed(State.iterations() * kBurst * kFloats);
}
BENCHMARK(BM_DesignCardInARackOverMaster)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("min", [](const std::vector<double>& V) { return *std::min_element(V.begin(), V.end()); })
    ->ComputeStatistics("max", [](const std::vector<double>& V) { return *std::max_element(V.begin(), V.end()); });

} // namespace
