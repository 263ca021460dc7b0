// One voice of each string model at 44.1 kHz, block by block as a card renders it, beside the
// library's class of the same name ticked sample by sample. Items are samples; both restart
// their note every two seconds of audio, so the pluck is paid as often and no loop decays into
// denormals.
#include <memory>

#include <benchmark/benchmark.h>

#include "cards/physical/string_models.h"

#ifdef TLV_HAVE_STK
#include <stk/Bowed.h>
#include <stk/Plucked.h>
#include <stk/Sitar.h>
#include <stk/StifKarp.h>
#endif

namespace {

constexpr int32_t kRate = 44100;
constexpr int32_t kBlock = 44;
constexpr float kHz = 220.0f;
constexpr float kAmplitude = 0.8f;
constexpr int64_t kNoteSamples = 2 * kRate;

TDSPRateInfo Rate44 = MakeRateInfo(kRate, kBlock);

template <class M> void BM_Ours(benchmark::State& State)
{
    M m;
    m.SetBuffered(true);
    m.FollowSharedInfo();
    m.SetInfo(Rate44);
    if constexpr (requires { m.SetRandomSeed(1); }) m.SetRandomSeed(1);
    int64_t sinceNote = kNoteSamples;
    for (auto _ : State) {
        if (sinceNote >= kNoteSamples) {
            m.NoteOn(kHz, kAmplitude);
            sinceNote = 0;
        }
        m.ProcessBlock();
        sinceNote += kBlock;
        benchmark::DoNotOptimize(m.OutputBlock[kBlock - 1]);
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * kBlock);
}
BENCHMARK(BM_Ours<TDSPSTK_Plucked>);
BENCHMARK(BM_Ours<TDSPSTK_StifKarp>);
BENCHMARK(BM_Ours<TDSPSTK_Sitar>);
BENCHMARK(BM_Ours<TDSPSTK_Bowed>);

#ifdef TLV_HAVE_STK
template <class L> void BM_Library(benchmark::State& State)
{
    stk::Stk::setSampleRate(kRate);
    L lib(10.0);
    float out[kBlock];
    int64_t sinceNote = kNoteSamples;
    for (auto _ : State) {
        if (sinceNote >= kNoteSamples) {
            lib.noteOn(kHz, kAmplitude);
            sinceNote = 0;
        }
        for (float& v : out)
            v = float(lib.tick());
        sinceNote += kBlock;
        benchmark::DoNotOptimize(out[kBlock - 1]);
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * kBlock);
}
BENCHMARK(BM_Library<stk::Plucked>);
BENCHMARK(BM_Library<stk::StifKarp>);
BENCHMARK(BM_Library<stk::Sitar>);
BENCHMARK(BM_Library<stk::Bowed>);
#endif

} // namespace
