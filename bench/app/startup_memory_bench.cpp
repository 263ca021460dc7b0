// The studio's resident size at its main window: the built program starts offscreen in a new
// home folder after the first start's questions, and eight seconds after its start (the main
// window is up and idle) the sizes are read from /proc. Aim: "rss_mb" under 50.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "studio_process.h"

namespace {

void BM_StudioResidentAtMainWindow(benchmark::State& State)
{
    const std::filesystem::path studio = bench_app::StudioProgram();
    if (studio.empty()) return State.SkipWithError("build the tolvane target first");
    bench_app::FreshHome home;
    if (home.Path().empty()) return State.SkipWithError("no temporary home folder");
    if (!bench_app::AnswerFirstStart(studio)) return State.SkipWithError("the first start did not end cleanly");
    long rss = 0, anon = 0;
    for (auto _ : State) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
        bench_app::StudioProcess process(studio, true);
        if (!process.Started()) return State.SkipWithError("the studio does not start");
        if (!process.WaitReady(std::chrono::seconds(8)))
            return State.SkipWithError("the studio never reported its main window");
        // What the window starts at idle has settled well within this.
        while (std::chrono::steady_clock::now() < until && bench_app::StatusKb(process.Pid(), "VmRSS") >= 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        rss = bench_app::StatusKb(process.Pid(), "VmRSS");
        anon = bench_app::StatusKb(process.Pid(), "RssAnon");
    }
    State.counters["rss_mb"] = double(rss) / 1024.0;
    State.counters["anon_mb"] = double(anon) / 1024.0;
}

} // namespace

BENCHMARK(BM_StudioResidentAtMainWindow)->Unit(benchmark::kSecond)->Iterations(1);
