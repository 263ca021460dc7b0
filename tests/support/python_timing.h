#pragma once

// A peer's time from one of the benchmarks' Python timing scripts, run by Debian's Python so
// that Debian's numpy and scipy are there, and ours beside it in the same benchmark.

#include <algorithm>
#include <chrono>
#include <limits>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "test_files.h"

namespace tlv_test {

// The nanoseconds per item the script (a path below the source tree) prints after echoing Arg,
// its only argument; negative when it fails or prints something else.
inline double PythonNsPerItem(const std::string& Script, int64_t Arg)
{
    std::string out;
    const int rc = RunProgram({kSystemPython, SourcePath(Script), std::to_string(Arg)}, &out);
    std::istringstream in(out);
    long echoed = 0;
    double ns = 0;
    if (rc != 0 || !(in >> echoed >> ns) || echoed != Arg || !(ns > 0)) return -1.0;
    return ns;
}

// Ours, Round running ItemsPerRound items per iteration, beside the peer's best nanoseconds per
// item. The peers take the best of their runs, and so does this: "ours_ns" and "peer_ns" are
// each one's best nanoseconds per item, "ratio" the peer's over ours (above 1 ours is faster).
template <class Round>
void BesidePeerNs(benchmark::State& State, double peer, int64_t ItemsPerRound, Round&& RunRound)
{
    double best = std::numeric_limits<double>::infinity();
    for (auto _ : State) {
        const auto t0 = std::chrono::steady_clock::now();
        RunRound();
        const std::chrono::duration<double, std::nano> ns = std::chrono::steady_clock::now() - t0;
        best = std::min(best, ns.count() / double(ItemsPerRound));
    }
    State.counters["ours_ns"] = best;
    State.counters["peer_ns"] = peer;
    State.counters["ratio"] = peer / best;
    State.SetItemsProcessed(State.iterations() * ItemsPerRound);
}

// The same beside the peer's script, run in the same benchmark.
template <class Round>
void BesidePython(benchmark::State& State, const std::string& Script, int64_t Arg, int64_t ItemsPerRound,
                  Round&& RunRound)
{
    const double peer = PythonNsPerItem(Script, Arg);
    if (peer < 0) return State.SkipWithError("numpy or scipy is not available to /usr/bin/python3");
    BesidePeerNs(State, peer, ItemsPerRound, RunRound);
}

} // namespace tlv_test
