// What the rack itself costs per card and block: cards that only write a constant output,
// wired to the master, at 1, 8, 32 and 64 cards. The cards' own work is a fill of one block,
// so nearly all the time is the rack's (block brackets, input pull, gain, meter, load timing).
// "share_pct" is the whole block as a percentage of its 1 ms; aim: under 1 % with 64 cards.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "dsp/float4.h"
#include "dsp/rate_info.h"
#include "plugins/dsp_plugin_x.h"
#include "rack/synth.h"

namespace {

class ConstantCard : public TDSPPLuginX {
public:
    ConstantCard()
    {
        Kind = cards::kKindInstrument;
        SetUniqueId('b', 'c', 'o', 'n');
    }
    void Process() override
    {
        // Four lanes a store, so that the card's own work stays small beside the rack's.
        float* out = OutputBlock(0);
        const int32_t n = 2 * Frames();
        int32_t i = 0;
        for (; i + 4 <= n; i += 4)
            dsp::Store4(out + i, dsp::Float4{0.125f, 0.125f, 0.125f, 0.125f});
        std::fill(out + i, out + n, 0.125f);
        OutputSounding = true;
    }
    bool ProcessBlock() override { return ProcessInstrumentBlock(); }
};

TDSPPLuginX** MakeConstant()
{
    auto* card = new ConstantCard;
    return card->GetHandle();
}

// Arg: card count; second arg 1 turns the volume of every card down (a gain pass runs).
void BM_RackOverhead(benchmark::State& State)
{
    TSynth rack;
    rack.NewRack();
    for (int64_t i = 0; i < State.range(0); ++i) {
        rack.CreateCardWith(MakeConstant, "CONST.DLL", -1000, true, rack.NextFreeCardId(), -1000);
        if (State.range(1) != 0) rack.LastAdded->Card()->SetParameter(0, 0.5f);
    }
    std::vector<float> block(88);
    for (int i = 0; i < 8; ++i)
        rack.RenderBlock(block.data(), 88); // past the gain ramps
    for (auto _ : State) {
        rack.RenderBlock(block.data(), 88);
        benchmark::DoNotOptimize(block.data());
    }
    State.counters["share_pct"] =
        benchmark::Counter(1e-5, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    if (State.range(0) > 0)
        State.counters["per_card_ns"] = benchmark::Counter(
            double(State.range(0)) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_RackOverhead)->ArgsProduct({{0, 1, 8, 32, 64}, {0, 1}});
