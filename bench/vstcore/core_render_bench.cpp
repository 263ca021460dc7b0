#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "plugins/vst_abi.h"
#include "plugins/vst_plugin.h"
#include "test_files.h"
#include "vstcore/support/core_design.h"

// The exported design's processReplacing against the same design run by its master: the
// difference is the glue (rings, gate, MIDI and time handling).

namespace {

constexpr int32_t kRate = 44100;
constexpr int32_t kMs = kRate / 1000;

struct ExportedSine {
    ExportedSine()
    {
        design.Export(path);
        host.LoadPlugin(path);
        e = host.Effect;
        e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, float(kRate));
        e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
        vst_test::SendMidi(e, 0x90, 69, 127);
    }
    tlv_test::TempDir dir;
    std::string path = dir.File("bench.so");
    vst_test::SineDesign design;
    TVSTPlugin host;
    AEffect* e = nullptr;
};

void BM_ExportedPlugin(benchmark::State& State)
{
    ExportedSine x;
    if (!x.e) {
        State.SkipWithError("the exported plug-in did not load");
        return;
    }
    const int32_t frames = int32_t(State.range(0));
    std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    float* outs[2] = {left.data(), right.data()};
    for (auto _ : State) {
        x.e->processReplacing(x.e, nullptr, outs, frames);
        benchmark::DoNotOptimize(left.data());
    }
    State.SetItemsProcessed(State.iterations() * frames);
}
BENCHMARK(BM_ExportedPlugin)->Arg(kMs)->Arg(512);

// The same design, its output module and voice ages driven block by block.
void BM_DesignByItsMaster(benchmark::State& State)
{
    vst_test::SineDesign d;
    d.Master.Compile();
    d.Master.NoteOn({0x90, 69, 127, 0});
    const int32_t frames = int32_t(State.range(0));
    int64_t pending = 0;
    for (auto _ : State) {
        for (pending += frames; pending > 0; pending -= kMs) {
            d.Out->RunProcessList();
            d.Master.Tick(kMs);
            d.Master.RunBlockCallbacks();
        }
        benchmark::DoNotOptimize(d.Out->StereoBlock());
    }
    State.SetItemsProcessed(State.iterations() * frames);
}
BENCHMARK(BM_DesignByItsMaster)->Arg(kMs)->Arg(512);

} // namespace
