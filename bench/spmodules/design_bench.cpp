// One block of compiled designs: a 32-module chain with and without fusion, feedback loops
// through the loop runner (cached and plain) beside the same modules run per block, and an
// input channel mixing 16 sources.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "../spmodules/support/test_chains.h"

namespace {

using namespace spm_test;

// osc -> 32 gains and offsets, each with a constant operand -> out.
template <bool Fusable> void BM_Chain32(benchmark::State& state)
{
    TestDesign d;
    TOutPutChannelSum& out = BuildChain<Fusable>(d, 32, ChainKind::Controls);
    state.counters["entries"] = double(out.ProcessList().size());
    for (auto _ : state) {
        d.Render();
        benchmark::DoNotOptimize(out.StereoBlock());
    }
    state.SetItemsProcessed(state.iterations() * d.RateInfo().BlockLength);
}
BENCHMARK(BM_Chain32<true>)->Name("BM_Chain32Fused");
BENCHMARK(BM_Chain32<false>)->Name("BM_Chain32Unfused");

enum class LoopForm { Cached, Plain, Open };

// Arg: loop members (the delay included). The open form leaves the delay out, so the same
// modules each run over the whole block.
template <LoopForm Form> void BM_Loop(benchmark::State& state)
{
    TestDesign d;
    Ring r = BuildRing(d, int(state.range(0)), Form != LoopForm::Open);
    if (Form == LoopForm::Plain) UsePlainRunner(r);
    for (auto _ : state) {
        d.Render();
        benchmark::DoNotOptimize(r.Out->StereoBlock());
    }
    state.SetItemsProcessed(state.iterations() * d.RateInfo().BlockLength);
}
BENCHMARK(BM_Loop<LoopForm::Cached>)->Name("BM_LoopCached")->DenseRange(2, 7);
BENCHMARK(BM_Loop<LoopForm::Plain>)->Name("BM_LoopPlain")->DenseRange(2, 7);
BENCHMARK(BM_Loop<LoopForm::Open>)->Name("BM_SameModulesPerBlock")->DenseRange(2, 7);

void BM_MixSource16(benchmark::State& state)
{
    constexpr int kSources = 16;
    TestDesign d;
    std::vector<TOutPutChannelSum*> outs;
    for (int k = 0; k < kSources; ++k) {
        auto& osc = d.Add<Sine>(0.01f * float(k + 1));
        auto& out = d.Add<TOutPutChannelSum>();
        out.ConnectInput(0, 0, &osc);
        out.ConnectInput(1, 0, &osc);
        outs.push_back(&out);
    }
    d.Compile();
    d.Render();
    TInputChannelSum in;
    in.SetInfo(d.RateInfo());
    for (int k = 0; k < kSources; ++k)
        in.AddSource(outs[size_t(k)], 1.0f / float(k + 1));
    for (auto _ : state) {
        in.ClearBlock();
        for (int k = 0; k < kSources; ++k)
            in.MixSource(k);
        benchmark::DoNotOptimize(in.InputBlock());
    }
    state.SetItemsProcessed(state.iterations() * d.RateInfo().BlockLength);
}
BENCHMARK(BM_MixSource16);

} // namespace
