// Samples per second of the block arithmetic behind the math nodes.
#include <vector>

#include <benchmark/benchmark.h>

#include "dsp/vector_ops.h"

namespace {

void BM_VecMul(benchmark::State& state)
{
    const auto n = static_cast<uint32_t>(state.range(0));
    // Each buffer has 48 floats beyond the n given to the routine, so for n = 44 the vectors hold
    // 92 floats while the length passed and the items counted stay 44.
    std::vector<float> a(n + 48, 0.5f), b(n + 48, 1.5f), dst(n + 48);
    for (auto _ : state) {
        VectorOps.VecMul(dst.data(), a.data(), b.data(), n);
        // Lets the buffer's address escape, so the writes into it count as used and can't be
        // dropped.
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_VecMul)->Arg(44)->Arg(480);

void BM_VecScalePair(benchmark::State& state)
{
    const auto n = static_cast<uint32_t>(state.range(0));
    const float gains[2] = {0.7f, 0.3f};
    std::vector<float> src(n + 48, 0.5f), dst(n + 48);
    for (auto _ : state) {
        VectorOps.VecScalePair(dst.data(), src.data(), gains, n);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
// Twice the lengths of BM_VecMul, 88 for 44 and 960 for 480.
BENCHMARK(BM_VecScalePair)->Arg(88)->Arg(960);

} // namespace
