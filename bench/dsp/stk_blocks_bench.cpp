// Per-sample cost of the physical models' blocks and the six-comb reverberator (items/s),
// each beside Debian's libstk class of the same kind in the same run.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "alternating_ratio.h"

#include "dsp/stk_effects.h"
#include "dsp/stk_envelopes.h"
#include "dsp/stk_filters.h"
#include "dsp/stk_noise.h"
#include "foundation/signal_blocks.h"

#ifdef TLV_HAVE_STK
#include <stk/ADSR.h>
#include <stk/BiQuad.h>
#include <stk/NRev.h>
#include <stk/Noise.h>
#endif

namespace {

constexpr size_t kSamples = 44100;

const std::vector<float>& Noise()
{
    static const std::vector<float> x = [] {
        std::vector<float> v(kSamples);
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> d(-0.5f, 0.5f);
        for (float& s : v)
            s = d(rng);
        return v;
    }();
    return x;
}

template <class Node> void RunNode(benchmark::State& State, Node& N)
{
    const std::vector<float>& x = Noise();
    for (auto _ : State) {
        float y = 0.0f;
        for (size_t i = 0; i < kSamples; ++i) {
            N.InputValue = x[i];
            N.Process();
            y += N.OutputValue;
        }
        benchmark::DoNotOptimize(y);
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * int64_t(kSamples));
}

void BM_BiQuad(benchmark::State& State)
{
    TDSPSTK_BiQuad f;
    f.SetResonance(440.0f, 0.99f, true);
    RunNode(State, f);
}
BENCHMARK(BM_BiQuad);

// Attack, decay and sustain, key-on every run.
void BM_ADSR(benchmark::State& State)
{
    TDSPSTK_ADSR e;
    e.SetAllTimes(0.1f, 0.2f, 0.5f, 0.3f);
    const std::vector<float>& x = Noise();
    for (auto _ : State) {
        e.KeyOn();
        float y = 0.0f;
        for (size_t i = 0; i < x.size(); ++i) {
            e.Process();
            y += e.OutputValue;
        }
        benchmark::DoNotOptimize(y);
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * int64_t(kSamples));
}
BENCHMARK(BM_ADSR);

void BM_Noise(benchmark::State& State)
{
    InitSignalBlocks();
    TDSPSTK_Noise n;
    n.SetNoiseType(int32_t(State.range(0)));
    for (auto _ : State) {
        float y = 0.0f;
        for (size_t i = 0; i < kSamples; ++i) {
            n.Generate();
            y += n.OutputValue;
        }
        benchmark::DoNotOptimize(y);
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * int64_t(kSamples));
}
BENCHMARK(BM_Noise)->Arg(1)->Arg(3)->Arg(12);

void BM_NRev(benchmark::State& State)
{
    TDSPSTK_NRev r;
    r.SetT60(1.0f);
    RunNode(State, r);
}
BENCHMARK(BM_NRev);

#ifdef TLV_HAVE_STK
template <class Oracle> void BM_LibraryFilter(benchmark::State& State, Oracle O)
{
    const std::vector<float>& x = Noise();
    for (auto _ : State) {
        float y = 0.0f;
        for (size_t i = 0; i < kSamples; ++i)
            y += float(O.tick(x[i]));
        benchmark::DoNotOptimize(y);
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * int64_t(kSamples));
}

template <class Oracle> void BM_LibrarySource(benchmark::State& State, Oracle O)
{
    for (auto _ : State) {
        float y = 0.0f;
        for (size_t i = 0; i < kSamples; ++i)
            y += float(O.tick());
        benchmark::DoNotOptimize(y);
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * int64_t(kSamples));
}

stk::BiQuad LibraryBiQuad()
{
    stk::Stk::setSampleRate(44100.0);
    stk::BiQuad f;
    f.setResonance(440.0, 0.99, true);
    return f;
}

// Key-on every run, as ours.
void BM_LibraryADSR(benchmark::State& State)
{
    stk::ADSR e;
    e.setAllTimes(0.1, 0.2, 0.5, 0.3);
    for (auto _ : State) {
        e.keyOn();
        float y = 0.0f;
        for (size_t i = 0; i < kSamples; ++i)
            y += float(e.tick());
        benchmark::DoNotOptimize(y);
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * int64_t(kSamples));
}
BENCHMARK(BM_LibraryADSR);

BENCHMARK_CAPTURE(BM_LibraryFilter, BiQuad, LibraryBiQuad());
BENCHMARK_CAPTURE(BM_LibrarySource, Noise, stk::Noise(5));
BENCHMARK_CAPTURE(BM_LibraryFilter, NRev, stk::NRev(1.0));

// Ours through its block path in 44-sample blocks, the library's tick loop over the same noise.
void BM_NRevVsLibrary(benchmark::State& State)
{
    stk::Stk::setSampleRate(44100.0);
    TDSPSTK_NRev ours;
    ours.SetT60(1.0f);
    ours.SetEffectMix(0.3f);
    stk::NRev theirs(1.0);
    theirs.setEffectMix(0.3);
    constexpr size_t kBlock = 44;
    const std::vector<float>& x = Noise();
    std::vector<float> y(kSamples);
    tlv_bench::AlternatingRatio(
        State, int64_t(kSamples),
        [&] {
            for (size_t i = 0; i + kBlock <= kSamples; i += kBlock)
                ours.RunBlock(x.data() + i, y.data() + i, int32_t(kBlock));
            const size_t tail = kSamples % kBlock;
            ours.RunBlock(x.data() + kSamples - tail, y.data() + kSamples - tail, int32_t(tail));
            benchmark::DoNotOptimize(y.data());
        },
        [&] {
            float sum = 0.0f;
            for (size_t i = 0; i < kSamples; ++i)
                sum += float(theirs.tick(x[i]));
            benchmark::DoNotOptimize(sum);
        });
}
BENCHMARK(BM_NRevVsLibrary);
#endif

} // namespace
