/*
 * Times the ALSA output path in two ways. The first benchmark takes one block at a time through
 * mixing, 16-bit conversion and a PCM that discards it, all called from one thread, so it shows
 * the cost of the work. The second lets the driver pace itself with a counter as its render step,
 * and compares the blocks counted with the time gone by.
 */
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "foundation/folders.h"
#include "soundengine/alsa_drivers.h"
#include "soundengine/callback_lists.h"
#include "soundengine/output_conversion.h"

namespace {

constexpr int32_t kRate = 44100;
// Samples in a block over both channels. The integer division drops the remainder: 44100 / 1000 is
// 44 frames, so 88 samples.
constexpr int32_t kS = 2 * (kRate / 1000);

void Sine(TSPCallbackArg* arg)
{
    auto* req = static_cast<TSPAudioBlockRequest*>(arg->Argument);
    float* phase = static_cast<float*>(arg->UserData);
    for (int32_t i = 0; i < req->SamplesPerBlock; i += 2) {
        *phase += 0.01f;
        // The wave is a ramp that climbs by 0.01 a frame and drops by 2 once past 1. It repeats
        // about every 200 frames and stays within 0.9 of full scale.
        if (*phase > 1.0f) *phase -= 2.0f;
        req->Buffer[i] = req->Buffer[i + 1] = *phase * 0.9f;
    }
}

// The settings the device lists write on destruction go to a folder of their own.
void UseScratchSettings()
{
    static std::string folder = [] {
        char name[] = "/tmp/tlv_alsa_bench_XXXXXX";
        const char* made = mkdtemp(name);
        return std::string(made ? made : "/tmp") + "/";
    }();
    ConfigFolder = folder;
}

// What an output device does for each 1 ms block: mix the sources, convert, write to the PCM.
void BM_AlsaRenderConvertWrite(benchmark::State& state)
{
    engine::SetAlsaConfiguration("");
    engine::AlsaPcm pcm;
    std::string failed;
    if (pcm.Open("null", false, {kRate, 2, 16, 4096}, failed) < 0 || pcm.Start() < 0) {
        state.SkipWithError("the null PCM does not open");
        return;
    }
    TSPAudioSources sources;
    sources.SetMixBufferSize(32768);
    float phase = 0.0f;
    sources.AddCallback(1, Sine, &phase);
    std::vector<float> block(kS);
    std::vector<int16_t> converted(kS);
    engine::OutputConversion conversion;
    conversion.Dither = state.range(0) != 0;
    engine::DitherNoise noise;
    TSPAudioBlockRequest request{block.data(), kS, 1, nullptr};
    for (auto _ : state) {
        sources.Run(&request);
        engine::ConvertTo16Bit(block.data(), converted.data(), kS, conversion, noise);
        // Write takes frames, not samples: 88 samples are 44 stereo frames.
        benchmark::DoNotOptimize(pcm.Write(converted.data(), kS / 2));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AlsaRenderConvertWrite)->Arg(0)->Arg(1)->ArgName("dither");

// Blocks the clock-paced null PCM renders per second of wall time: 1000 when on time.
void BM_AlsaPacedBlocksPerSecond(benchmark::State& state)
{
    UseScratchSettings();
    engine::SetAlsaConfiguration("pcm.null { type null }\n");
    auto driver = engine::MakeInitialized<TSPAlsaDriver>(nullptr);
    TAlsaOutDevices& list = *driver->OutputList();
    list.SetSampleRate(kRate, -1);
    list.SetBufferSize(6);
    list.SetBufferCount(52000);
    list.SetLatencyBuffers(LatencyBufferCounts(400, kRate).Latency);
    for (int32_t i = 0; i < list.Count(); ++i)
        list.Device(i)->SetSelected(i == 0);
    std::atomic<int64_t> blocks{0};
    // The driver calls this while the benchmark's thread sleeps, so the counter is atomic, and it
    // is in place before output is enabled.
    driver->FRenderProc = [](void* data, TSPAudioBlockRequest*) { ++*static_cast<std::atomic<int64_t>*>(data); };
    driver->FRenderData = &blocks;
    for (auto _ : state) {
        driver->SetOutputEnabled(true);
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(state.range(0)));
        const int64_t done = blocks.load();
        // The rate uses the measured time because a sleep can run over: 1002 blocks in 1.002 s are
        // 1000 a second, an error of 0, while 990 in 1 s give -1 percent.
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        driver->SetOutputEnabled(false);
        state.counters["blocks_per_s"] = double(done) / seconds;
        state.counters["pacing_error_pct"] = (double(done) / seconds / 1000.0 - 1.0) * 100.0;
        blocks = 0;
    }
    // The driver holds a pointer to blocks, which was declared later and would be destroyed first,
    // so the driver is ended here while the counter still exists.
    driver.reset();
    engine::SetAlsaConfiguration("");
}
BENCHMARK(BM_AlsaPacedBlocksPerSecond)
    ->Arg(1000)
    ->ArgName("ms")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
