#include <benchmark/benchmark.h>

#include <memory>

#include "bench_host.h"
#include "foundation/signal_blocks.h"
#include "foundation/streams.h"
#include "spmodules/one_sample_delay.h"
#include "spmodules/voice_modules.h"
#include "structure/design_lists.h"
#include "structure/sp_list.h"
#include "structure/sp_master.h"

// Building, reading and pasting designs thousands of modules wide: every new module draws a
// free id, every connection read finds both its modules and every pasted module looks for a
// clash. Time per module should stay flat as the width doubles.
namespace {

struct Design {
    Design()
    {
        InitSignalBlocks();
        Master.Root().SetVoiceCount(4);
    }
    TSPBAse& Add(TSPList& Level, int32_t Type)
    {
        TProcessorInfo info;
        info.TypeId = Type;
        info.NewProcessor = true;
        Level.CreateProcessor(info);
        return *info.Processor;
    }
    // A gate feeding Width delays, each also reading the one before.
    void Fan(int Width)
    {
        TSPList& root = Master.Root();
        TSPBAse* gate = &Add(root, kGateType);
        TSPBAse* previous = gate;
        for (int i = 0; i < Width; ++i) {
            TSPBAse& d = Add(root, kOneSampleDelayType);
            d.ConnectInput(0, 0, gate);
            d.ConnectInput(0, 0, previous);
            previous = &d;
        }
    }
    BenchHost Host;
    TSPMaster Master{&Host};
};

std::vector<uint8_t> StoredFan(int Width)
{
    Design d;
    d.Fan(Width);
    TMemoryStream s;
    s.WriteBuffer(sct::kDesignListVersion, 4);
    sct::WriteModules(s, d.Master.Root(), false);
    sct::WriteConnections(s, d.Master.Root());
    return s.TakeBytes();
}

// New modules with ids drawn at random, as the designer draws them.
void BuildWide(benchmark::State& State)
{
    const int width = int(State.range(0));
    for (auto _ : State) {
        State.PauseTiming();
        auto d = std::make_unique<Design>();
        State.ResumeTiming();
        d->Fan(width);
        State.PauseTiming();
        d.reset();
        State.ResumeTiming();
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * width);
}

void ReadWide(benchmark::State& State, bool Paste)
{
    const int width = int(State.range(0));
    const std::vector<uint8_t> stored = StoredFan(width);
    for (auto _ : State) {
        State.PauseTiming();
        auto d = std::make_unique<Design>();
        TSPList& root = d->Master.Root();
        TMemoryStream s(stored);
        if (Paste) {
            // Pasted onto itself: every id clashes and is mapped to a new one.
            TMemoryStream first(stored);
            root.ReadSelection(first);
            root.PasteMode = true;
        }
        State.ResumeTiming();
        if (!root.ReadSelection(s)) State.SkipWithError("read failed");
        State.PauseTiming();
        d.reset();
        State.ResumeTiming();
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * width);
}

void ReadWideDesign(benchmark::State& State) { ReadWide(State, false); }
void PasteWideDesignOntoItself(benchmark::State& State) { ReadWide(State, true); }

BENCHMARK(BuildWide)->RangeMultiplier(2)->Range(1024, 8192)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadWideDesign)->RangeMultiplier(2)->Range(1024, 8192)->Unit(benchmark::kMillisecond);
BENCHMARK(PasteWideDesignOntoItself)->RangeMultiplier(2)->Range(1024, 8192)->Unit(benchmark::kMillisecond);

} // namespace
