// The math nodes' block paths, and a fused multiply-add chain against the same chain run as
// separate nodes.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "dsp/math_nodes.h"
#include "foundation/signal_blocks.h"

namespace {

template <class T> std::unique_ptr<T> Buffered()
{
    InitSignalBlocks();
    auto n = std::make_unique<T>();
    n->CreatePrivateInfo();
    n->SetBuffered(true);
    n->SetSampleRate(44100, 256);
    return n;
}

std::vector<float> Ramp()
{
    std::vector<float> v(kSignalBlockLength);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = float(i % 97) * 0.01f - 0.4f;
    return v;
}

template <class T> void BM_BlockPath(benchmark::State& state)
{
    auto node = Buffered<T>();
    const auto a = Ramp();
    node->Inputs[0] = a.data();
    node->Inputs[1] = a.data() + 1;
    for (auto _ : state) {
        node->BlockRoutine();
        benchmark::DoNotOptimize(node->OutputBlock);
    }
    state.SetItemsProcessed(state.iterations() * node->Info->BlockLength);
}
BENCHMARK(BM_BlockPath<TDSPMultiply2>);
BENCHMARK(BM_BlockPath<TDSPAdd2>);
BENCHMARK(BM_BlockPath<TDSPSine>);
BENCHMARK(BM_BlockPath<TDSPPhase>);
BENCHMARK(BM_BlockPath<TDSP6ThOrderSine>);
BENCHMARK(BM_BlockPath<TDSPFMOp>);
BENCHMARK(BM_BlockPath<TDSPDivide>);
BENCHMARK(BM_BlockPath<TDSPClipper>);

// Mul, Add, Mul, Add, Mul, Add, Mul, Add, each reading the one before it.
struct MultiplyAddChain {
    std::vector<std::unique_ptr<TDSPControl>> Nodes;
    std::vector<TDSPControl*> Ptrs;
    std::vector<float> Input = Ramp();

    MultiplyAddChain()
    {
        for (int k = 0; k < 8; ++k) {
            std::unique_ptr<TDSPControl> n;
            if (k % 2 == 0)
                n = Buffered<TDSPMultiply2>();
            else
                n = Buffered<TDSPAdd2>();
            n->Inputs[0] = k == 0 ? Input.data() : Nodes.back()->OutputBlock;
            n->Inputs[1] = Input.data() + k;
            Nodes.push_back(std::move(n));
            Ptrs.push_back(Nodes.back().get());
        }
    }
};

void BM_ChainSeparate(benchmark::State& state)
{
    MultiplyAddChain chain;
    for (auto _ : state) {
        for (auto* n : chain.Ptrs)
            n->BlockRoutine();
        benchmark::DoNotOptimize(chain.Ptrs.back()->OutputBlock);
    }
    state.SetItemsProcessed(state.iterations() * chain.Ptrs[0]->Info->BlockLength);
}
BENCHMARK(BM_ChainSeparate);

void BM_ChainFused(benchmark::State& state)
{
    MultiplyAddChain chain;
    int32_t last = -1;
    TDSPRoutine routine;
    static_cast<TDSPMathControl*>(chain.Ptrs[0])->FuseChain(chain.Ptrs, last, routine, true, 0);
    if (last != 7) {
        state.SkipWithError("the chain did not fuse");
        return;
    }
    for (auto _ : state) {
        routine();
        benchmark::DoNotOptimize(chain.Ptrs.back()->OutputBlock);
    }
    state.SetItemsProcessed(state.iterations() * chain.Ptrs[0]->Info->BlockLength);
}
BENCHMARK(BM_ChainFused);

} // namespace
