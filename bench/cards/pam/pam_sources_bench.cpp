// The oscillator's string model beside sox's "synth pluck" (items are samples at 44.1 kHz), the
// widest smear convolution of the ring-modulation stage, and a "Running" partial-sum rebuild
// of 128 partials over 1024 entries once per 1 ms block (items are blocks).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "cards/pam/pam_osc.h"
#include "dsp/rate_info.h"
#include "dsp/value_maps.h"
#include "foundation/signal_blocks.h"
#include "sox_bench.h"
#include "synthengine/voices.h"

namespace {

using namespace pam;

constexpr int32_t kBlock = 44;
constexpr size_t kFrames = 441000; // ten seconds

// osc is given the addresses of s and random, so an Osc must not be copied or moved once built.
// The benchmarks write their settings into s after construction and before Start or
// ApplyResources.
struct Osc {
    TDSPRateInfo info = MakeRateInfo(44100, kBlock);
    TPAMOscSettings s;
    TDSPPAMOsc osc;
    TPAMRandom random{5};
    std::vector<float> block = std::vector<float>(kBlock + kBlockSpareSamples, 0.0f);

    explicit Osc(int16_t Source)
    {
        InitSignalBlocks();
        s.Enabled = 1;
        s.Source = Source;
        osc.SetSettings(&s);
        osc.SetInfo(info);
        osc.Random = &random;
        osc.EnvStates[7].Output = 1.0f;
    }
    // Resources and routines are set up from the settings before the pitch and the note start. The
    // first block is rendered here, which keeps the note's opening work out of the timed loops.
    void Start(float Note)
    {
        osc.ApplyResources();
        osc.SelectRoutines();
        osc.SetPitch(Note);
        VoiceTriggerRecord t;
        t.PrevState = kVoiceFree;
        osc.Prepare();
        osc.StartNote(nullptr, t);
        osc.NoteStartHook();
        osc.ProcessInPlace(block.data());
    }
};

void PAMString(benchmark::State& state)
{
    Osc o(kWhite);
    o.s.WGEnabled = 1;
    o.s.StringLength = 200.0f;
    o.s.Damp = 0.5f;
    o.s.PreAmp = 1.0f;
    o.s.WGSpeedCrs = 1.0f;
    o.s.WGFbkType = 1;
    o.s.Feedback = 0.1f;
    o.Start(57.0f);
    for (auto _ : state) {
        // 441000 is not a multiple of 44, so the loop runs 10023 blocks, 441012 samples, against
        // the 441000 counted as items.
        for (size_t n = 0; n < kFrames; n += kBlock)
            o.osc.ProcessInPlace(o.block.data());
        benchmark::DoNotOptimize(o.block[0]);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kFrames));
}

void SoxPluck(benchmark::State& state)
{
    static const std::vector<float> silence(kFrames, 0.0f);
    tlv_test::SoxBenchmark(state, silence, 1, {"synth", "pluck", "220"});
}

// nIn = 44, nIR = 22: 968 multiply-adds per sample.
void SmearConvolveWidest(benchmark::State& state)
{
    Osc o(kAudioIn);
    static std::vector<float> src(kBlock, 0.5f);
    // Only the first entry is 1 and the rest are zero, matching the single source block set below.
    // It is static, as is src, so the pointers kept in the settings outlive the call.
    static float amounts[kOscCount] = {1.0f};
    o.s.RMActive = o.s.RMEnabled = 1;
    o.s.RMMode = 2;
    o.s.RMMixMode = 1;
    o.s.RMAmp = o.s.RMAmpVoice = 1.0f;
    o.s.RMConvInLen = o.s.RMConvIRLen = 1.0f;
    o.s.RMVocodeModSmooth = 0.5f;
    o.s.RMAmounts = amounts;
    o.s.SourceBlocks[0] = src.data();
    // The index of the last sample, 43, not the count of 44.
    o.s.SourceLastIndex[kRMSourceBase] = kBlock - 1;
    // Start is not used: the stage is called directly with no note playing, so the block level is
    // set by hand.
    o.osc.ApplyResources();
    o.osc.BlockLevel = 1.0f;
    for (auto _ : state) {
        // The stage works in place, so the input is written afresh each time; otherwise it would
        // convolve its own last output. These 44 sines are part of the measured time.
        for (int32_t i = 0; i < kBlock; ++i)
            o.block[size_t(i)] = std::sin(0.1f * float(i));
        o.osc.StageRingMod(o.block.data());
        benchmark::DoNotOptimize(o.block[0]);
    }
    state.SetItemsProcessed(state.iterations());
}

void HarmonicsRunningRebuild(benchmark::State& state)
{
    Osc o(kXStatic);
    THarmonicsValueMap amp;
    for (size_t k = 0; k < amp.Values.size(); ++k)
        amp.Values[k] = 0.5f + 0.5f / float(k + 1);
    o.s.XWave = 6;
    o.s.HarmonicsMode = 2;
    o.s.HarmonicsUseLen = 128;
    o.s.HarmonicsWaveLen = 1024;
    o.s.PAMUpdateFrequency = 1;
    o.s.PAMUpdMode = 1;
    // Set before Start, which applies the resources and already renders a block.
    o.osc.ValueMaps[0] = &amp;
    o.Start(57.0f);
    for (auto _ : state) {
        o.osc.ProcessInPlace(o.block.data());
        benchmark::DoNotOptimize(o.block[0]);
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(PAMString)->Unit(benchmark::kMillisecond);
// The time comes from what the benchmark reports itself, and the count is fixed at three runs of
// sox.
BENCHMARK(SoxPluck)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(SmearConvolveWidest)->Unit(benchmark::kMicrosecond);
BENCHMARK(HarmonicsRunningRebuild)->Unit(benchmark::kMicrosecond);
