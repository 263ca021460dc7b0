/*
 * Times the mixing of audio sources, the conversion of a block to 16 bits, and how long switching
 * an owner off takes during rendering. The blocks are 44 stereo frames, reused from pass to pass.
 * The first two benchmarks call the code directly; the third shares its source list with a render
 * thread that loops until told to stop.
 */
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "soundengine/callback_lists.h"
#include "soundengine/output_conversion.h"

namespace {

constexpr int32_t kS = 88; // one 1 ms stereo block at 44.1 kHz

void Sine(TSPCallbackArg* arg)
{
    auto* req = static_cast<TSPAudioBlockRequest*>(arg->Argument);
    float* phase = static_cast<float*>(arg->UserData);
    for (int32_t i = 0; i < req->SamplesPerBlock; i += 2) {
        *phase += 0.01f;
        if (*phase > 1.0f) *phase -= 2.0f;
        req->Buffer[i] = req->Buffer[i + 1] = *phase * 0.1f;
    }
}

void BM_RenderSources(benchmark::State& state)
{
    TSPAudioSources sources;
    sources.SetMixBufferSize(32768);
    // Each callback is given a pointer to its own phase, so the vector gets its full size first;
    // growing it later would move the phases.
    std::vector<float> phases(std::size_t(state.range(0)), 0.0f);
    for (float& p : phases)
        sources.AddCallback(1, Sine, &p);
    std::vector<float> out(kS);
    TSPAudioBlockRequest req{out.data(), kS, 1, nullptr};
    for (auto _ : state) {
        sources.Run(&req);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderSources)->Arg(1)->Arg(8)->Arg(64);

void BM_Convert16(benchmark::State& state)
{
    std::vector<float> in(kS);
    // The ramp runs from -0.5 to about 0.49, inside full scale.
    for (int32_t i = 0; i < kS; ++i)
        in[std::size_t(i)] = float(i) / kS - 0.5f;
    std::vector<int16_t> out(kS);
    engine::OutputConversion c;
    c.Dither = state.range(0) != 0;
    engine::DitherNoise noise;
    for (auto _ : state) {
        engine::ConvertTo16Bit(in.data(), out.data(), kS, c, noise);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kS);
}
BENCHMARK(BM_Convert16)->Arg(0)->Arg(1);

// Time for a disable to return while another thread renders continuously.
void BM_DisableWhileRendering(benchmark::State& state)
{
    TSPAudioSources sources;
    sources.SetMixBufferSize(32768);
    float phase = 0.0f;
    sources.AddCallback(1, Sine, &phase);
    std::atomic<bool> stop{false};
    std::thread render([&] {
        std::vector<float> out(kS);
        TSPAudioBlockRequest req{out.data(), kS, 1, nullptr};
        while (!stop.load(std::memory_order_relaxed))
            sources.Run(&req);
    });
    for (auto _ : state) {
        sources.DisableOwner(1);
        state.PauseTiming();
        // Switched on again outside the timing, so that the next disable has an enabled source to
        // stop.
        sources.EnableOwner(1);
        state.ResumeTiming();
    }
    stop = true;
    // The thread uses sources and stop, so it has to finish before they are destroyed. A
    // std::thread still joinable in its destructor would end the program.
    render.join();
}
BENCHMARK(BM_DisableWhileRendering)->UseRealTime();

} // namespace
