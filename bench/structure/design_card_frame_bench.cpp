// The design card's block against the same design run by a bare master: the difference is the
// card frame (parameters, MIDI queue, load timing, output gain and meters). The peer is the
// bare master; the card runs each block as the rack does, on its own chain of clock reads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include "bench_host.h"
#include "sine_design.h"
#include "foundation/signal_blocks.h"
#include "plugins/dsp_plugin_x.h"
#include "spmodules/channel_modules.h"
#include "spmodules/math_modules.h"
#include "spmodules/midi_sources.h"
#include "spmodules/voice_modules.h"
#include "structure/design_card.h"
#include "structure/sp_list.h"
#include "structure/sp_master.h"

namespace {

using bench_design::BareSine;
using bench_design::BuildSine;
using bench_design::kNote;
constexpr int32_t kRate = 44100;

struct CardSine {
    CardSine() : Rate(MakeRateInfo(kRate, kRate / 1000))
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
    TDSPRateInfo Rate;
    TRizudUdivDesignHost* C = nullptr;
};

// As the rack runs a block: one chain of clock reads opened per block.
void CardBlock(CardSine& Card)
{
    cards::LoadTimingChain timing;
    Card.C->ProcessBlock();
}

// Whether the card's output is the bare design's at the card's output gain, sample for sample,
// once the gain's ramp from the card's start has settled: the timing below compares the same
// work only then.
bool SameSoundAsTheBareDesign()
{
    CardSine card;
    BareSine bare;
    constexpr int kRampBlocks = 64, kBlocks = 200;
    constexpr int32_t n = 2 * (kRate / 1000);
    bool heard = false;
    for (int k = 0; k < kRampBlocks + kBlocks; ++k) {
        CardBlock(card);
        bare.Block();
        const float* c = card.C->OutputBlock(0);
        const float* b = bare.Out.StereoBlock();
        for (int32_t i = 0; k >= kRampBlocks && i < n; ++i) {
            if (c[i] != b[i] * (i % 2 ? card.C->GainR : card.C->GainL)) return false;
            heard = heard || std::fabs(c[i]) > 0.1f;
        }
    }
    return heard;
}

// Both alternating in short bursts, so that the machine's load falls on each alike.
void BM_DesignCardOverMaster(benchmark::State& State)
{
    if (!SameSoundAsTheBareDesign()) {
        State.SkipWithError("the design card does not play what the bare design plays");
        return;
    }
    CardSine card;
    BareSine bare;
    constexpr int kBurst = 64;
    using Clock = std::chrono::steady_clock;
    std::vector<double> ratios;
    for (auto _ : State) {
        const auto t0 = Clock::now();
        for (int k = 0; k < kBurst; ++k)
            CardBlock(card);
        const auto t1 = Clock::now();
        for (int k = 0; k < kBurst; ++k)
            bare.Block();
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(card.C->OutputBlock(0));
        benchmark::DoNotOptimize(bare.Out.StereoBlock());
        ratios.push_back(std::chrono::duration<double>(t1 - t0).count() /
                         std::chrono::duration<double>(t2 - t1).count());
    }
    std::sort(ratios.begin(), ratios.end());
    State.counters["over_master_percent"] = ratios.empty() ? 0.0 : 100.0 * (ratios[ratios.size() / 2] - 1.0);
    State.SetItemsProcessed(State.iterations() * kBurst * 2 * (kRate / 1000));
}
BENCHMARK(BM_DesignCardOverMaster);

} // namespace
