#pragma once

// Ours and the library's run in turns inside one benchmark, a burst each per iteration, so the
// machine's load falls on both alike. The counter "ratio" is the median over bursts of the
// library's time over ours: above 1 ours is faster.
#include <algorithm>
#include <chrono>
#include <vector>

#include <benchmark/benchmark.h>

namespace tlv_bench {

template <class Ours, class Theirs>
void AlternatingRatio(benchmark::State& State, int64_t SamplesPerBurst, Ours RunOurs, Theirs RunTheirs)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> ratios;
    Clock::duration ours{}, theirs{};
    for (auto _ : State) {
        const Clock::time_point t0 = Clock::now();
        RunOurs();
        const Clock::time_point t1 = Clock::now();
        RunTheirs();
        const Clock::time_point t2 = Clock::now();
        ours += t1 - t0;
        theirs += t2 - t1;
        ratios.push_back(std::chrono::duration<double>(t2 - t1).count() /
                         std::max(std::chrono::duration<double>(t1 - t0).count(), 1e-12));
    }
    std::sort(ratios.begin(), ratios.end());
    const double samples = double(State.iterations()) * double(SamplesPerBurst);
    State.counters["ours_ns"] = std::chrono::duration<double, std::nano>(ours).count() / samples;
    State.counters["library_ns"] = std::chrono::duration<double, std::nano>(theirs).count() / samples;
    State.counters["ratio"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
    State.SetItemsProcessed(State.iterations() * SamplesPerBurst);
}

} // namespace tlv_bench
