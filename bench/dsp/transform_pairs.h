#pragma once

// A forward and an inverse transform of N as a benchmark's item, alone and beside numpy.fft's
// pair of the same size (bench/dsp/fft_numpy_timing.py). Pairs has an int32_t n and a Run()
// that runs one pair, and is made from n.

#include <algorithm>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "python_timing.h"

namespace tlv_bench {

// Items are transforms' worth of samples, as the other transform benchmarks count them.
template <class Pairs> void TransformsAlone(benchmark::State& State)
{
    Pairs p(int32_t(State.range(0)));
    for (auto _ : State)
        p.Run();
    State.SetItemsProcessed(State.iterations() * State.range(0));
}

// In the same run as numpy's; items are pairs of transforms, each figure the best of its
// rounds, "ratio" numpy's time over ours.
template <class Pairs> void TransformsBesideNumpy(benchmark::State& State)
{
    Pairs p(int32_t(State.range(0)));
    // As many pairs a round as the script times in one of its runs.
    const int32_t pairs = std::max(1, 200000 / p.n);
    tlv_test::BesidePython(State, "bench/dsp/fft_numpy_timing.py", p.n, pairs, [&] {
        for (int32_t k = 0; k < pairs; ++k)
            p.Run();
    });
}

} // namespace tlv_bench
