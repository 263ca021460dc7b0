// The switchable filter beside the bare class it owns, for all 51 types: the node's block
// path should add next to nothing per sample.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "dsp/multi_filter.h"
#include "foundation/signal_blocks.h"

namespace {

constexpr int32_t kRate = 44100;
constexpr int kBlocks = 1000; // one second in one-millisecond blocks

std::vector<float> Noise(size_t n)
{
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    std::vector<float> v(n);
    for (auto& x : v)
        x = d(gen);
    return v;
}

void Finish(benchmark::State& state, int32_t blockLength)
{
    const double samples = double(state.iterations()) * kBlocks * blockLength;
    state.SetItemsProcessed(int64_t(samples));
    state.counters["ns_per_sample"] =
        benchmark::Counter(samples * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MultiFilterNode(benchmark::State& state)
{
    InitSignalBlocks();
    TDSPMultiFilter m;
    m.CreatePrivateInfo();
    m.SetBuffered(true);
    m.SetSampleRate(kRate, -1);
    m.SetFilterType(float(state.range(0)));
    m.Filter().SetCutoff(2000.0f);
    m.Filter().SetResonance(0.3f);
    const int32_t n = m.Info->BlockLength;
    const auto input = Noise(size_t(n));
    for (auto _ : state) {
        for (int b = 0; b < kBlocks; ++b) {
            std::copy(input.begin(), input.end(), m.InputBlock);
            m.ProcessBlock();
        }
        benchmark::DoNotOptimize(m.OutputBlock[0]);
    }
    Finish(state, n);
}
BENCHMARK(BM_MultiFilterNode)->DenseRange(0, kMultiFilterTypeCount - 1);

void BM_MultiFilterBareClass(benchmark::State& state)
{
    InitSignalBlocks();
    auto f = dsp::MakeMultiFilterType(int32_t(state.range(0)));
    f->CreatePrivateInfo();
    f->SetBuffered(true);
    f->SetSampleRate(kRate, -1);
    f->SetCutoff(2000.0f);
    f->SetResonance(0.3f);
    f->Recalculate();
    const int32_t n = f->Info->BlockLength;
    const auto input = Noise(size_t(n));
    f->Inputs[0] = input.data();
    for (auto _ : state) {
        for (int b = 0; b < kBlocks; ++b)
            f->ProcessInputBuffer();
        benchmark::DoNotOptimize(f->OutputBlock[0]);
    }
    Finish(state, n);
}
BENCHMARK(BM_MultiFilterBareClass)->DenseRange(0, kMultiFilterTypeCount - 1);

} // namespace
