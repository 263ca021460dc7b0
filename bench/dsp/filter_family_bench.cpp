// Filter throughput in samples per second (items/s), next to a naive float biquad loop, and
// the speed of a decaying tail in silence with and without the engine's flush-to-zero mode, and
// sox's nearest filter effects over the same noise.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "dsp/butterworth_flt32.h"
#include "dsp/filter_butterworth.h"
#include "dsp/filter_ladder.h"
#include "dsp/filter_rbj.h"
#include "dsp/multi_filter.h"
#include "foundation/signal_blocks.h"
#include "platform/fpu_state.h"
#include "noise.h"
#include "sox_bench.h"

namespace {

constexpr size_t kSeconds = 1;
constexpr int32_t kRate = 44100;

std::vector<float> Noise(size_t n) { return tlv_test::UniformNoise(n, 0.5f, 3); }

template <class T> std::unique_ptr<T> Build(float cutoff, float res)
{
    InitSignalBlocks();
    auto f = std::make_unique<T>();
    f->CreatePrivateInfo();
    f->SetSampleRate(kRate, -1);
    f->SetCutoff(cutoff);
    f->SetResonance(res);
    f->Recalculate();
    return f;
}

// The engine renders one millisecond at a time.
void RenderMilliseconds(TDSPFilter& f, std::vector<float>& buffer)
{
    const size_t ms = static_cast<size_t>(f.Info->SamplesPerMs);
    for (size_t pos = 0; pos + ms <= buffer.size(); pos += ms)
        f.ProcessInPlace(buffer.data() + pos);
}

struct NaiveBiquad {
    float b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    float Step(float x)
    {
        const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

void BM_NaiveFloatBiquad(benchmark::State& state)
{
    auto rbj = Build<TRBJFilterLP>(2000, 0.05f);
    NaiveBiquad q{rbj->Biquad.a0, rbj->Biquad.a1, rbj->Biquad.a2, rbj->Biquad.b1, rbj->Biquad.b2};
    const auto input = Noise(kRate * kSeconds);
    auto buffer = input;
    for (auto _ : state) {
        // Fresh input each time: filtering the same buffer again and again would let a
        // decaying signal sink into denormals.
        std::copy(input.begin(), input.end(), buffer.begin());
        for (auto& x : buffer)
            x = q.Step(x);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
}
BENCHMARK(BM_NaiveFloatBiquad);

void BM_ButterworthFlt32(benchmark::State& state)
{
    auto f = Build<TButterworthFilter1LP>(2000, 0.3f);
    const auto input = Noise(kRate * kSeconds);
    auto buffer = input;
    for (auto _ : state) {
        std::copy(input.begin(), input.end(), buffer.begin());
        ButterworthFlt32(buffer.data(), int32_t(buffer.size()), &f->Biquad);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
}
BENCHMARK(BM_ButterworthFlt32);

template <class T> void BM_Filter(benchmark::State& state)
{
    auto f = Build<T>(2000, 0.3f);
    const auto input = Noise(kRate * kSeconds);
    auto buffer = input;
    for (auto _ : state) {
        std::copy(input.begin(), input.end(), buffer.begin());
        RenderMilliseconds(*f, buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
}
BENCHMARK_TEMPLATE(BM_Filter, TRBJFilterLP);
BENCHMARK_TEMPLATE(BM_Filter, TButterworthFilter1LP);
BENCHMARK_TEMPLATE(BM_Filter, T303Filter);
BENCHMARK_TEMPLATE(BM_Filter, TMoogFilter);

// The block path with its output flush, over input 0.
void BM_RBJLowPassInputBuffer(benchmark::State& state)
{
    auto f = Build<TRBJFilterLP>(2000, 0.3f);
    f->SetBuffered(true);
    f->SetSampleRate(kRate, -1);
    auto buffer = Noise(kRate * kSeconds + 64);
    const size_t n = static_cast<size_t>(f->Info->BlockLength);
    for (auto _ : state) {
        for (size_t pos = 0; pos + n <= kRate * kSeconds; pos += n) {
            f->Inputs[0] = buffer.data() + pos;
            f->ProcessInputBuffer();
        }
        benchmark::DoNotOptimize(f->OutputBlock);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kRate * kSeconds));
}
BENCHMARK(BM_RBJLowPassInputBuffer);

// An impulse, then silence: the tail decays into denormals. Argument 1 runs it in the
// engine's flush-to-zero mode; the figure should match the noise run of BM_Filter.
template <class T> void BM_TailInSilence(benchmark::State& state)
{
    // The engine's audio callbacks run with flush-to-zero and denormals-are-zero.
    const uint32_t word = plat::ReadMxcsr();
    plat::FpuStateGuard ftz(state.range(0) != 0 ? word | plat::kMxcsrFlushToZero | plat::kMxcsrDenormalsAreZero : word);
    auto f = Build<T>(300, 0.9f);
    std::vector<float> buffer(kRate * kSeconds, 0.0f);
    float impulse = 1.0f;
    f->ProcessValue(impulse);
    // Let the tail reach the denormal range before timing.
    for (int i = 0; i < 20; ++i) {
        std::fill(buffer.begin(), buffer.end(), 0.0f);
        RenderMilliseconds(*f, buffer);
    }
    for (auto _ : state) {
        std::fill(buffer.begin(), buffer.end(), 0.0f);
        RenderMilliseconds(*f, buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
}
BENCHMARK_TEMPLATE(BM_TailInSilence, TRBJFilterLP)->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(BM_TailInSilence, TButterworthFilter1LP)->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(BM_TailInSilence, TMoogFilter)->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(BM_TailInSilence, T303Filter)->Arg(0)->Arg(1);

// The switchable filter beside the bare class it owns, for all 51 types: the node's block
// path should add next to nothing per sample.
constexpr int kBlocks = 1000; // one second in one-millisecond blocks

void Finish(benchmark::State& state, int32_t blockLength)
{
    const double samples = double(state.iterations()) * kBlocks * blockLength;
    state.SetItemsProcessed(int64_t(samples));
    state.counters["per_sample"] =
        benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MultiFilterNode(benchmark::State& state)
{
    InitSignalBlocks();
    TDSPMultiFilter m;
    m.CreatePrivateInfo();
    m.SetBuffered(true);
    m.SetSampleRate(kRate, -1);
    m.SetFilterType(float(state.range(0)));
    m.Filter().SetCutoff(2000.0f);
    m.Filter().SetResonance(0.3f);
    const int32_t n = m.Info->BlockLength;
    const auto input = Noise(size_t(n));
    for (auto _ : state) {
        for (int b = 0; b < kBlocks; ++b) {
            std::copy(input.begin(), input.end(), m.InputBlock);
            m.ProcessBlock();
        }
        benchmark::DoNotOptimize(m.OutputBlock[0]);
    }
    Finish(state, n);
}
BENCHMARK(BM_MultiFilterNode)->DenseRange(0, kMultiFilterTypeCount - 1);

void BM_MultiFilterBareClass(benchmark::State& state)
{
    InitSignalBlocks();
    auto f = dsp::MakeMultiFilterType(int32_t(state.range(0)));
    f->CreatePrivateInfo();
    f->SetBuffered(true);
    f->SetSampleRate(kRate, -1);
    f->SetCutoff(2000.0f);
    f->SetResonance(0.3f);
    f->Recalculate();
    const int32_t n = f->Info->BlockLength;
    const auto input = Noise(size_t(n));
    f->Inputs[0] = input.data();
    for (auto _ : state) {
        for (int b = 0; b < kBlocks; ++b)
            f->ProcessInputBuffer();
        benchmark::DoNotOptimize(f->OutputBlock[0]);
    }
    Finish(state, n);
}
BENCHMARK(BM_MultiFilterBareClass)->DenseRange(0, kMultiFilterTypeCount - 1);

void BM_SoxFilter(benchmark::State& state, const std::vector<std::string>& effect)
{
    static const std::vector<float> noise = Noise(kRate * kSeconds);
    tlv_test::SoxBenchmark(state, noise, 1, effect);
}
using Effect = std::vector<std::string>;
BENCHMARK_CAPTURE(BM_SoxFilter, lowpass_biquad, Effect{"lowpass", "1000"})->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_SoxFilter, lowpass_one_pole, Effect{"lowpass", "-1", "1000"})->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_SoxFilter, highpass_biquad, Effect{"highpass", "1000"})->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_SoxFilter, bandpass_biquad, Effect{"bandpass", "1000", "1q"})->UseManualTime()->Iterations(3);

} // namespace
