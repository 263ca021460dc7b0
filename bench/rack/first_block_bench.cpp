// The first rack block after a project's rack was made or loaded: 40 built-in cards by their
// library names, each wired to the master, at 44.1 kHz. A card that builds its tables, buffers
// or voices in its first block makes that block late while audio runs: one drop-out as the
// project opens. Aim: the first block under 1 ms (the steady block for comparison).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "foundation/streams.h"
#include "rack/card_registry.h"
#include "rack/synth.h"

namespace {

constexpr int32_t kCards = 40;

// Every built-in card but the project's own (sampler, master), in turn, up to the count.
void FillRack(TSynth& Rack)
{
    std::vector<std::string_view> names;
    for (const auto& row : rack::kRegistry)
        if (row.Factory && row.LibraryName != rack::kSamplerLibraryName) names.push_back(row.LibraryName);
    const int32_t master = Rack.Master->PortNumber;
    for (int32_t i = 0; i < kCards; ++i) {
        const int32_t id = Rack.NextFreeCardId();
        if (!Rack.CreateCard(std::string(names[size_t(i) % names.size()]), -1000, true, id, -1000)) continue;
        Rack.ConnectCards(id, 0, false, false, 0, master);
    }
}

double FirstBlockSeconds(TSynth& Rack)
{
    std::vector<float> block(88);
    const auto start = std::chrono::steady_clock::now();
    Rack.RenderBlock(block.data(), 88);
    benchmark::DoNotOptimize(block.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Arg 0: the cards were just made; 1: the rack was read from a project's rack section.
void BM_FirstBlockAfterLoading(benchmark::State& State)
{
    TMemoryStream section;
    {
        TSynth saved;
        saved.NewRack();
        FillRack(saved);
        saved.WriteRackSection(section);
    }
    for (auto _ : State) {
        auto rack = std::make_unique<TSynth>();
        rack->NewRack();
        if (State.range(0) == 0) {
            FillRack(*rack);
        } else {
            section.SetPosition(0);
            rack->ReadRackSection(section);
        }
        State.SetIterationTime(FirstBlockSeconds(*rack));
    }
}

void BM_SteadyBlock(benchmark::State& State)
{
    TSynth rack;
    rack.NewRack();
    FillRack(rack);
    std::vector<float> block(88);
    for (int i = 0; i < 100; ++i)
        rack.RenderBlock(block.data(), 88);
    for (auto _ : State) {
        rack.RenderBlock(block.data(), 88);
        benchmark::DoNotOptimize(block.data());
    }
}

} // namespace

BENCHMARK(BM_FirstBlockAfterLoading)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);
BENCHMARK(BM_SteadyBlock)->Unit(benchmark::kMicrosecond);
