/*
 * Times small shared routines: float-to-integer conversion, the fraction of a running phase,
 * chunked compression, field writes into a memory stream, and one posted message's trip through
 * the dispatcher. Results go to DoNotOptimize so that the work stays in the loop. Only the
 * post-back benchmark depends on global set-up: InitPostBack must come before its first post and
 * FinalizePostBack after its last pump.
 */
#include <benchmark/benchmark.h>
#include <vector>

#include "foundation/chunked_compression.h"
#include "foundation/conversions.h"
#include "foundation/post_back.h"
#include "foundation/stream_helpers.h"
#include "platform/dispatcher.h"

namespace {

// The integer parts run per sample in oscillators: they must stay one rounding each.
template <int32_t (*Fn)(float)> void BM_IntegerPart(benchmark::State& state)
{
    std::vector<float> phases(4096);
    // The phases run from -700 to about 815, so both signs are covered. Floor and truncation
    // differ below zero: the second value, -699.63, floors to -700 and truncates to -699.
    for (size_t i = 0; i < phases.size(); ++i)
        phases[i] = float(i) * 0.37f - 700.0f;
    for (auto _ : state) {
        int32_t sum = 0;
        for (float p : phases)
            sum += Fn(p);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(phases.size()));
}
BENCHMARK(BM_IntegerPart<RoundF>);
BENCHMARK(BM_IntegerPart<FloorF>);
BENCHMARK(BM_IntegerPart<TruncF>);

void BM_FracF(benchmark::State& state)
{
    float x = 0.1f;
    for (auto _ : state) {
        // Each input is built from the one before, so the argument isn't a constant the compiler
        // could fold.
        x += 0.37f;
        benchmark::DoNotOptimize(FracF(x));
    }
}
BENCHMARK(BM_FracF);

void BM_CompressInChunks(benchmark::State& state)
{
    std::vector<uint8_t> input(size_t(1) << 20);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = uint8_t((i * 31) ^ (i >> 7));
    TMemoryStream src(input);
    for (auto _ : state) {
        TMemoryStream dst;
        benchmark::DoNotOptimize(CompressInChunks(&src, &dst));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
}
BENCHMARK(BM_CompressInChunks)->Unit(benchmark::kMillisecond);

void BM_FieldWrites(benchmark::State& state)
{
    for (auto _ : state) {
        // A new stream in each iteration, so its growth from empty is timed along with the writes.
        TMemoryStream m;
        for (int i = 0; i < 10000; ++i) {
            WriteInt32(m, i);
            WriteByte(m, uint8_t(i));
        }
        benchmark::DoNotOptimize(m.Memory());
    }
}
BENCHMARK(BM_FieldWrites);

struct Sink {
    void Handle(const PostBackRequest& r) { benchmark::DoNotOptimize(r.Code); }
};

// Posting runs on audio threads: no lock and no allocation, one wake write per pump due.
void BM_PostBackAndPump(benchmark::State& state)
{
    InitPostBack();
    Sink sink;
    for (auto _ : state) {
        // The handler points at the local sink, which therefore has to outlive the pump that
        // delivers the message. With one pump after each post, the figure is for single messages,
        // not batches.
        PostBack(1, nullptr, 0, 0, TPostBackHandler::Of<&Sink::Handle>(&sink));
        plat::Dispatcher::Instance().Pump();
    }
    FinalizePostBack();
}
BENCHMARK(BM_PostBackAndPump);

} // namespace
