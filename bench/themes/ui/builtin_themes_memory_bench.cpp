// The built-in themes as the studio makes them at start: the time to build them (pictures decode
// only when first shown) and the heap they hold afterwards ("heap_mb", bytes in use
// after minus before). The studio's resident size at its main window should stay under 50 MB;
// these pictures were once the largest part of it.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdlib>

#include <QtWidgets/QApplication>

#include "widgets/ui/kit_user_interface.h"
#include "themes/builtin_themes.h"

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "builtin_themes_memory_bench";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication app(argc, argv);
    return app;
}

double HeapInUse() { return double(mallinfo2().uordblks + mallinfo2().hblkhd); }

void BM_BuildBuiltinThemes(benchmark::State& State)
{
    App();
    kit::KitUserInterface ui; // decodes pictures as the program does
    plat::UserInterface* previous = plat::InstallUserInterface(&ui);
    double held = 0;
    for (auto _ : State) {
        const double before = HeapInUse();
        themes::InitializeThemes();
        held = HeapInUse() - before;
        State.PauseTiming();
        themes::FinalizeThemes();
        State.ResumeTiming();
    }
    State.counters["heap_mb"] = held / 1e6;
    plat::InstallUserInterface(previous);
}

} // namespace

BENCHMARK(BM_BuildBuiltinThemes)->Unit(benchmark::kMillisecond)->Iterations(5);
