// The design card's block against the same design run by a bare master: the difference is the
// card frame (parameters, MIDI queue, load timing, output gain and meters). The peer is the
// bare master; the card runs each block as the rack does, on its own chain of clock reads.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "bench_host.h"
#include "paired_timing.h"
#include "sine_design.h"
#include "foundation/signal_blocks.h"
#include "plugins/dsp_plugin_x.h"
#include "structure/design_card.h"

namespace {

using bench_design::BareSine;
using bench_design::BuildSine;
using bench_design::kNote;

// A card renders a millisecond a block: the rate gives its block's frames. The card is made at
// the studio's rate, as the rack makes its cards.
struct CardSine {
    explicit CardSine(int32_t SampleRate) : Rate((SetGlobalSampleRate(SampleRate, -1), PluginRateInfo))
    {
        InitSignalBlocks();
        C = static_cast<TRizudUdivDesignHost*>(*RizudUdivDesignMain());
        C->SetInfo(Rate);
        C->Initialize();
        C->ApplyAllParameters(false);
        BuildSine(C->Master());
        C->Perform(sct::kRequestParametersChanged);
        C->NoteOn(kNote);
        // A held note never lets the card fall silent.
        C->Timeout = INT32_MAX;
    }
    ~CardSine() { delete C; }
    // As the rack runs a block: one chain of clock reads opened per block.
    void Block()
    {
        cards::LoadTimingChain timing;
        C->ProcessBlock();
    }
    TDSPRateInfo Rate;
    TRizudUdivDesignHost* C = nullptr;
};

// Whether the card's output is the bare design's at the card's output gain, sample for sample,
// once the gain's ramp from the card's start has settled: the timing below compares the same
// work only then.
bool SameSoundAsTheBareDesign(int32_t Rate)
{
    CardSine card(Rate);
    BareSine bare(Rate, Rate / 1000);
    constexpr int kRampBlocks = 64, kBlocks = 200;
    bool heard = false;
    for (int k = 0; k < kRampBlocks + kBlocks; ++k) {
        card.Block();
        bare.Block();
        const float* c = card.C->OutputBlock(0);
        const float* b = bare.Out.StereoBlock();
        for (int32_t i = 0; k >= kRampBlocks && i < 2 * card.Rate.SamplesPerMs; ++i) {
            if (c[i] != b[i] * (i % 2 ? card.C->GainR : card.C->GainL)) return false;
            heard = heard || std::fabs(c[i]) > 0.1f;
        }
    }
    return heard;
}

// Both alternate in bursts on one core; a round's share is the card's fastest burst over the
// bare master's - 1.
void BM_DesignCardOverMaster(benchmark::State& State)
{
    const auto rate = int32_t(State.range(0));
    if (!SameSoundAsTheBareDesign(rate)) {
        State.SkipWithError("the design card does not play what the bare design plays");
        SetGlobalSampleRate(kDefaultSampleRate, -1);
        return;
    }
    const bench_timing::OneCore core;
    CardSine card(rate);
    BareSine bare(rate, rate / 1000);
    const std::vector<bench_timing::Block> sides{[&] { card.Block(); }, [&] { bare.Block(); }};
    // Until a thread's chains know the counter's rate (20 ms into its first), every block reads the
    // steady clock: the rounds time the card as it plays after that.
    bench_timing::RunUntil(sides[0], [] { return cards::ThreadCounterRate.NsPerTick > 0; },
                           std::chrono::milliseconds(200));
    bench_timing::TimeShare(State, sides, {"ns_card", "ns_bare"},
                            [](const std::vector<double>& t) { return t[0] / t[1] - 1.0; });
    State.SetItemsProcessed(State.iterations() * bench_timing::kBurstsPerRound * bench_timing::kBlocksPerBurst * 2 *
                            card.Rate.SamplesPerMs);
    SetGlobalSampleRate(kDefaultSampleRate, -1);
}
// Blocks of 32, 44, 48, 64, 96 and 128 frames.
BENCHMARK(BM_DesignCardOverMaster)->Apply(bench_timing::BlockRates)->Iterations(1500);

} // namespace
