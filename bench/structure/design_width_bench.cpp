#include <benchmark/benchmark.h>

#include "dsp/rate_info.h"
#include "foundation/signal_blocks.h"
#include "spmodules/channel_modules.h"
#include "spmodules/one_sample_delay.h"
#include "spmodules/voice_modules.h"
#include "structure/custom_processor.h"
#include "bench_host.h"
#include "structure/module_factory.h"
#include "structure/sp_list.h"
#include "structure/sp_master.h"

// Compile over designs that are wide rather than deep: thousands of modules or custom
// processors on one level. Time per module should stay flat as the width doubles.
namespace {

enum class Shape { Fan, Chain, Processors };

struct WideDesign {
    WideDesign(Shape Kind, int Width)
    {
        InitSignalBlocks();
        int32_t next = 1;
        Master.IdSource = [next]() mutable { return next++; };
        TSPList& root = Master.Root();
        root.SetVoiceCount(4);
        Master.BeginUpdate();
        TSPBAse* gate = &Add(root, kGateType);
        TSPBAse* previous = gate;
        for (int i = 0; i < Width; ++i) {
            if (Kind == Shape::Processors) {
                // A custom processor holding input -> delay -> output, chained to the one before.
                auto& cp = static_cast<TCustomSignalProcessor&>(Add(root, sct::kCustomProcessorType));
                TSPList& inner = cp.NestedLevel();
                TSPBAse& in = Add(inner, sct::kCustomInputType);
                TSPBAse& delay = Add(inner, kOneSampleDelayType);
                TSPBAse& out = Add(inner, sct::kCustomOutputType);
                delay.ConnectInput(0, 0, &in);
                out.ConnectInput(0, 0, &delay);
                cp.ConnectInput(0, 0, previous);
                previous = &cp;
            } else {
                // Fan: every delay reads the gate and the last one; chain: each reads the one before.
                TSPBAse& d = Add(root, kOneSampleDelayType);
                d.ConnectInput(0, 0, Kind == Shape::Fan ? gate : previous);
                if (Kind == Shape::Chain || i == 0) previous = &d;
                if (Kind == Shape::Fan) Sinks.push_back(&d);
            }
        }
        TSPBAse& combiner = Add(root, kVoiceCombinerType);
        combiner.ConnectInput(0, 0, previous);
        for (TSPBAse* s : Sinks)
            combiner.ConnectInput(0, 0, s);
        Out = &static_cast<TOutPutChannelSum&>(Add(root, kOutputChannelType));
        Out->ConnectInput(0, 0, &combiner);
        Out->ConnectInput(1, 0, &combiner);
        Master.EndUpdate();
        Master.Compile();
    }
    static TSPBAse& Add(TSPList& Level, int32_t Type)
    {
        TProcessorInfo info;
        info.TypeId = Type;
        info.NewProcessor = true;
        Level.CreateProcessor(info);
        return *info.Processor;
    }
    BenchHost Host;
    TSPMaster Master{&Host};
    TOutPutChannelSum* Out = nullptr;
    std::vector<TSPBAse*> Sinks;
};

void CompileWide(benchmark::State& State, Shape Kind)
{
    const int width = int(State.range(0));
    WideDesign d(Kind, width);
    for (auto _ : State)
        d.Master.Compile();
    // Modules per second: flat over the widths while Compile stays linear.
    State.SetItemsProcessed(int64_t(State.iterations()) * width);
}

void CompileFanOut(benchmark::State& State) { CompileWide(State, Shape::Fan); }
void CompileChain(benchmark::State& State) { CompileWide(State, Shape::Chain); }
void CompileCustomProcessors(benchmark::State& State) { CompileWide(State, Shape::Processors); }

BENCHMARK(CompileFanOut)->RangeMultiplier(2)->Range(1024, 8192)->Unit(benchmark::kMillisecond);
BENCHMARK(CompileChain)->RangeMultiplier(2)->Range(1024, 8192)->Unit(benchmark::kMillisecond);
BENCHMARK(CompileCustomProcessors)->RangeMultiplier(2)->Range(1024, 8192)->Unit(benchmark::kMillisecond);

} // namespace
