/*
 * Times two costs of a design built as one long chain: compiling it, and rendering a block of it.
 * ChainDesign creates the modules through the master's root list, connects each to the one before,
 * compiles and starts a note, so both benchmarks begin with a compiled design. The block benchmark
 * runs the output's process list either alone or between the master's tick and its block
 * callbacks.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "dsp/design_voices.h"
#include "dsp/rate_info.h"
#include "foundation/signal_blocks.h"
#include "spmodules/channel_modules.h"
#include "spmodules/one_sample_delay.h"
#include "spmodules/voice_modules.h"
#include "bench_host.h"
#include "structure/sp_list.h"
#include "structure/sp_master.h"

namespace {

// A gate, a chain of one-sample delays, a voice combiner and the output: Modules in all.
struct ChainDesign {
    explicit ChainDesign(int Modules)
    {
        InitSignalBlocks();
        int32_t next = 1;
        // The lambda carries its own counter, so ids run 1, 2, 3 and so on, the same in every
        // build.
        Master.IdSource = [next]() mutable { return next++; };
        TSPList& root = Master.Root();
        root.SetVoiceCount(4);
        auto add = [&](int32_t Type) -> TSPBAse& {
            TProcessorInfo info;
            info.TypeId = Type;
            info.NewProcessor = true;
            root.CreateProcessor(info);
            return *info.Processor;
        };
        TSPBAse* previous = &add(kGateType);
        // The gate, combiner and output are the other three: 50 modules means 47 delays. With 3 or
        // fewer there are no delays and the combiner reads the gate directly.
        for (int i = 0; i < Modules - 3; ++i) {
            TSPBAse& d = add(kOneSampleDelayType);
            d.ConnectInput(0, 0, previous);
            previous = &d;
        }
        TSPBAse& combiner = add(kVoiceCombinerType);
        combiner.ConnectInput(0, 0, previous);
        Out = &static_cast<TOutPutChannelSum&>(add(kOutputChannelType));
        Out->ConnectInput(0, 0, &combiner);
        Out->ConnectInput(1, 0, &combiner);
        Master.Compile();
        Master.NoteOn({0x90, 60, 100, 0});
    }
    // Declared before Master, which holds its address, so that the host is constructed first and
    // destroyed last.
    BenchHost Host;
    TSPMaster Master{&Host};
    TOutPutChannelSum* Out = nullptr;
};

void CompileOf200Modules(benchmark::State& State)
{
    // The constructor has already compiled once, so the loop times compiling an unchanged design
    // again.
    ChainDesign d(200);
    for (auto _ : State)
        d.Master.Compile();
}
BENCHMARK(CompileOf200Modules)->Unit(benchmark::kMillisecond);

// One 1 ms block of a 50-module design, without and with the master's per-block work.
void BlockOf50Modules(benchmark::State& State)
{
    ChainDesign d(50);
    const bool master = State.range(0) != 0;
    for (auto _ : State) {
        // The tick comes before the render and the callbacks after it. 44 is the default block
        // length of BenchHost.
        if (master) d.Master.Tick(44);
        d.Out->RunProcessList();
        if (master) d.Master.RunBlockCallbacks();
        benchmark::DoNotOptimize(d.Out->StereoBlock()[0]);
    }
    State.SetLabel(master ? "with master" : "process list only");
}
BENCHMARK(BlockOf50Modules)->Arg(0)->Arg(1);

} // namespace
