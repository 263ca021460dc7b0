// The studio's time to its main window: from the spawn of the built program (offscreen, in a new
// home folder after the first start's questions) until it reports its main window up and its
// event loop waiting. "startup_s" is the median of the runs. Aim: no more than 0.4 s.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "studio_process.h"

namespace {

constexpr int kRuns = 7;

void BM_StudioTimeToMainWindow(benchmark::State& State)
{
    const std::filesystem::path studio = bench_app::StudioProgram();
    if (studio.empty()) return State.SkipWithError("build the tolvane target first");
    bench_app::FreshHome home;
    if (home.Path().empty()) return State.SkipWithError("no temporary home folder");
    if (!bench_app::AnswerFirstStart(studio)) return State.SkipWithError("the first start did not end cleanly");
    std::vector<double> seconds;
    for (auto _ : State) {
        seconds.clear();
        for (int run = 0; run < kRuns; ++run) {
            const auto start = std::chrono::steady_clock::now();
            bench_app::StudioProcess process(studio, true);
            if (!process.Started()) return State.SkipWithError("the studio does not start");
            if (!process.WaitReady(std::chrono::seconds(30)))
                return State.SkipWithError("the studio never reported its main window");
            seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    }
    std::sort(seconds.begin(), seconds.end());
    State.counters["startup_s"] = seconds[seconds.size() / 2];
    State.counters["fastest_s"] = seconds.front();
    State.counters["slowest_s"] = seconds.back();
}

} // namespace

BENCHMARK(BM_StudioTimeToMainWindow)->Unit(benchmark::kSecond)->Iterations(1);
