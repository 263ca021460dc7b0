// Samples per second of the computed and noise oscillators' one-millisecond renders, beside
// sox generating the same length of sine, saw and white noise into nothing.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "dsp/computed_oscillators.h"
#include "dsp/noise_oscillators.h"
#include "foundation/signal_blocks.h"
#include "test_files.h"

namespace {

// One benchmark iteration stands for ten seconds of audio, 441000 samples, and the sox runs below
// make exactly as many, so the two items/s figures compare directly.
constexpr int32_t kRate = 44100;
constexpr int32_t kSamples = kRate * 10;

// Times one oscillator type T filling a long buffer a millisecond at a time. The oscillator is
// made and pitched once, outside the timing, so it runs on from one iteration to the next.
template <class T> void BM_Oscillator(benchmark::State& state)
{
    InitSignalBlocks();
    T osc;
    osc.SetPitch(57.3f);
    const int32_t ms = osc.Info->SamplesPerMs;
    // The loop below steps by whole blocks, which need not divide kSamples. With blocks of 44 the
    // last one starts at 440968 and ends at 441012, so the spare block keeps that overshoot inside
    // the buffer.
    std::vector<float> buffer(size_t(kSamples) + size_t(ms));
    for (auto _ : state) {
        for (int32_t pos = 0; pos < kSamples; pos += ms)
            osc.ProcessInPlace(buffer.data() + pos);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSamples);
}
BENCHMARK_TEMPLATE(BM_Oscillator, TSawOsc1);
BENCHMARK_TEMPLATE(BM_Oscillator, TSineOsc1);
BENCHMARK_TEMPLATE(BM_Oscillator, TBlitSawOsc1);
BENCHMARK_TEMPLATE(BM_Oscillator, TNoiseOsc1);
BENCHMARK_TEMPLATE(BM_Oscillator, TGaussianNoiseOsc1);
BENCHMARK_TEMPLATE(BM_Oscillator, TNoiseOsc2);
BENCHMARK_TEMPLATE(BM_Oscillator, TNoiseOsc4);
BENCHMARK_TEMPLATE(BM_Oscillator, TNoiseOsc5);
BENCHMARK_TEMPLATE(BM_Oscillator, TNoiseOscillator);

// Times whole runs of the sox program, its start included, so items/s understates how fast sox
// generates alone.
void BM_SoxSynth(benchmark::State& state, const char* wave)
{
    const std::string rate = std::to_string(kRate);
    // The same rate on both sides, so sox adds no rate conversion of its own.
    const std::vector<std::string> args = {"sox",
                                           "-q",
                                           "-r",
                                           rate,
                                           "-c",
                                           "1",
                                           "-n",
                                           "-r",
                                           rate,
                                           "-c",
                                           "1",
                                           "-e",
                                           "floating-point",
                                           "-b",
                                           "32",
                                           "-t",
                                           "raw",
                                           "/dev/null",
                                           "synth",
                                           std::to_string(kSamples) + "s",
                                           wave,
                                           "440"};
    for (auto _ : state)
        if (tlv_test::RunProgram(args) != 0) {
            // A range-for over the state has to be left explicitly after SkipWithError, hence the
            // break.
            state.SkipWithError("sox did not run");
            break;
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSamples);
}
// The work is done in a child process, whose CPU time is not the benchmark's own, so the rate must
// come from wall-clock time.
BENCHMARK_CAPTURE(BM_SoxSynth, sine, "sine")->UseRealTime();
BENCHMARK_CAPTURE(BM_SoxSynth, saw, "sawtooth")->UseRealTime();
BENCHMARK_CAPTURE(BM_SoxSynth, whitenoise, "whitenoise")->UseRealTime();

} // namespace
