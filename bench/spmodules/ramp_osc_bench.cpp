// The multiple-ramp oscillator per sample: the band-limited players beside the plain routine
// that walks the ramps.
#include <vector>

#include <benchmark/benchmark.h>

#include "dsp/rate_info.h"
#include "foundation/signal_blocks.h"
#include "spmodules/ramp_osc_module.h"

namespace {

constexpr int32_t kBlock = 64;

void BM_RampOsc(benchmark::State& state)
{
    InitSignalBlocks();
    const auto player = TDSPRampOsc::Player(state.range(0));
    TDSPRateInfo rate = MakeRateInfo(44100, kBlock);
    TDSPRampOsc e;
    e.FollowSharedInfo();
    e.SetBuffered(true);
    e.SetInfo(rate);
    // Two ramps: a triangle at 440 Hz.
    const float values[] = {440, 0, 0, 0, 0, 0, 1, 0.5f, 1, 0, 0.5f};
    std::vector<std::vector<float>> blocks;
    // Every value fills a whole padded block, so a constant input reads the same at each sample.
    // The engine keeps only raw pointers into these vectors, so they have to stay alive and
    // unresized until the loop ends.
    for (float v : values)
        blocks.emplace_back(size_t(rate.PaddedBlockLength), v);
    e.Configure(2, 2048, 2.0f);
    for (int i = 0; i < 5; ++i)
        e.Inputs[i] = blocks[size_t(i)].data();
    // The six values after the five inputs become section pointers 0 to 5, three for each ramp: 0,
    // 1, 0.5 for the rise and 1, 0, 0.5 for the fall.
    for (int i = 5; i < 11; ++i)
        e.SetSectionPointer(i - 5, blocks[size_t(i)].data());
    e.UsePlayer(player);
    // Done ahead of the loop, so the cost of the tables stays out of the time per sample.
    e.BuildTables();
    for (auto _ : state) {
        e.ProcessInputBuffer();
        benchmark::DoNotOptimize(e.OutputBlock);
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_RampOsc)
    ->Arg(int(TDSPRampOsc::Player::Plain))
    ->Arg(int(TDSPRampOsc::Player::Single))
    ->Arg(int(TDSPRampOsc::Player::Blended));

} // namespace
