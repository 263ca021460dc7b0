/*
 * Times sorting, writing and reading an event list, and looking up times in a tempo list.
 * FillNotes builds the input for the first three from a fixed seed, so each run gets the same
 * events. Filling happens before the timed loops, and the item rates count the events put in,
 * without derived note-offs.
 */
#include <benchmark/benchmark.h>

#include <random>

#include "song/event_list.h"
#include "song/tempo_list.h"

namespace {

void FillNotes(TEventList& list, int32_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    // The times below come in random order, so the adds are grouped into one update instead of
    // each being an edit of its own.
    list.BeginUpdate();
    for (int32_t i = 0; i < count; ++i) {
        TEventRecord* r = NewEventRecord();
        const bool note = i % 2 == 0;
        r->Kind = note ? 144 : 176;
        r->Time = int32_t(random() % 1000000);
        r->Data1 = int32_t(random() % 128);
        r->Data2 = int32_t(random() % 128);
        r->Duration = note ? int32_t(random() % 960) : 0;
        list.Add(r);
    }
    list.EndUpdate();
}

// Every edit ends in a sort and, after note changes, a note-off rebuild.
void BM_SortWithNoteOffRebuild(benchmark::State& state)
{
    TEventList list;
    FillNotes(list, int32_t(state.range(0)), 1);
    for (auto _ : state) {
        list.NotesChanged();
        benchmark::DoNotOptimize(list.EndTime());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SortWithNoteOffRebuild)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_WriteEvents(benchmark::State& state)
{
    TEventList list;
    FillNotes(list, int32_t(state.range(0)), 2);
    for (auto _ : state) {
        TMemoryStream s;
        list.WriteEvents(s);
        benchmark::DoNotOptimize(s.Size());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_WriteEvents)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A song of one million events must load in well under 100 ms.
void BM_ReadEvents(benchmark::State& state)
{
    TEventList source;
    FillNotes(source, int32_t(state.range(0)), 3);
    TMemoryStream s;
    source.WriteEvents(s);
    for (auto _ : state) {
        TEventList list;
        // Writing, and then each read, leaves the position at the end of the data, so it is set
        // back first.
        s.SetPosition(0);
        list.ReadEvents(s);
        benchmark::DoNotOptimize(list.Count());
        state.PauseTiming();
        // Emptying a million records is kept out of the timing. Done here, it leaves little for
        // the list's destructor, which runs after timing resumes.
        list.Clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ReadEvents)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_TicksToMilliseconds(benchmark::State& state)
{
    TTempoList tempo;
    tempo.BeginUpdate();
    for (int32_t i = 0; i < state.range(0); ++i) {
        TEventRecord* r = NewEventRecord();
        r->Kind = 81;
        r->Time = i * 480;
        r->Data1 = 6000 + (i % 100) * 100;
        tempo.Add(r);
    }
    tempo.EndUpdate();
    tempo.UpdateTempoMap(nullptr);
    const int32_t end = int32_t(state.range(0)) * 480;
    int32_t tick = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tempo.TicksToMilliseconds(tick, nullptr, false));
        // With 1000 tempo events the end is 480000, which shares no factor with 7919, so the walk
        // visits each tick once before repeating. A step passes about 16 events, which puts
        // successive lookups in different stretches.
        tick = (tick + 7919) % end;
    }
}
BENCHMARK(BM_TicksToMilliseconds)->Arg(1000);

} // namespace
