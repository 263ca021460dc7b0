// One voice of the single-sample player rendering 1 ms blocks of a looped mono sample, by
// read quality.

#include <benchmark/benchmark.h>

#include <cmath>

#include "sampler/sample_player.h"
#include "sampler/sampler.h"

namespace {

void SamplePlayerBlock(benchmark::State& state)
{
    constexpr int kFrames = 44100;
    TSampler sampler;
    TSamplerBank* bank = sampler.Banks.NewBank(0, 0);
    TSBSample* s = bank->Samples.AddSample();
    s->AllocData(kFrames);
    for (int k = 0; k < kFrames; ++k)
        s->Values()[k] = int16_t(std::lround(12000.0 * std::sin(0.0628 * k)));
    s->Header.Length = kFrames;
    s->Header.Scale = 1.0f;
    s->Header.RootKey = 60;
    s->Header.LoopMode = 1;
    s->Header.LoopStart = 1000;
    // The loop keeps the note sounding however many blocks are run; read once at the pitch below,
    // the 44100 frames would last only about 0.78 s, some 780 blocks.
    s->Header.LoopEnd = kFrames - 100;
    s->Wave.Header.Channels = 1;
    s->Wave.Header.SampleRate = 44100;
    TDSPSamplerSample player;
    player.Sampler = &sampler;
    player.SetSampleRate(44100, -1);
    player.SetInterpolation(uint8_t(state.range(0)));
    player.SetSource(0, 0, 0, -1);
    player.SetKey(64);
    player.StartNote();
    // 4.3 semitones above the root key, a step of about 1.28 stored frames per output frame, so
    // reads fall between stored values and the interpolation has work to do.
    player.SetPitch(64.3f);
    for (auto _ : state) {
        player.RenderBlock();
        // Counts as a use of the buffer, so the compiler cannot discard the render as unused work.
        benchmark::DoNotOptimize(player.WorkBuffer.data());
    }
    state.SetItemsProcessed(state.iterations() * player.WorkFrames());
}
// Quality 2: linear; 3: cubic.
BENCHMARK(SamplePlayerBlock)->Arg(2)->Arg(3);

} // namespace
