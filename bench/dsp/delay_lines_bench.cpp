// Per-sample cost of the delay lines and per-block cost of the reverbs, in samples per second
// (items/s), beside the same work done by libstk and, for the reverbs, by the sox program.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "alternating_ratio.h"
#include "dsp/comb_allpass.h"
#include "dsp/delay_lines.h"
#include "dsp/schroeder_reverb.h"
#include "dsp/stk_delays.h"
#include "dsp/stk_reverbs.h"
#include "dsp/waveguide_delays.h"
#include "foundation/signal_blocks.h"
#include "noise.h"
#include "test_files.h"

#ifdef TLV_HAVE_STK
#include <stk/DelayA.h>
#include <stk/DelayL.h>
#include <stk/PRCRev.h>
#endif

namespace {

constexpr int32_t kRate = 44100;
constexpr int32_t kBlock = 44;
constexpr int kBlocksPerRun = 1000; // one second

const std::vector<float>& Noise()
{
    static const std::vector<float> v =
        tlv_test::UniformNoise(size_t(kBlock) * kBlocksPerRun + kBlockSpareSamples, 0.5f, 3);
    return v;
}

template <class Node> std::unique_ptr<Node> Build()
{
    InitSignalBlocks();
    auto node = std::make_unique<Node>();
    node->SetBuffered(true);
    node->CreatePrivateInfo();
    node->SetSampleRate(kRate, -1);
    return node;
}

// Runs a line's delay-and-feedback block routine over one second of noise, block by block,
// with a fixed 23.3 ms delay and feedback 0.5 on its ports.
template <class Line> void BM_Line(benchmark::State& State)
{
    auto line = Build<Line>();
    line->SetMaxDelay(100);
    std::vector<float> delay(kBlock + kBlockSpareSamples, 23.3f);
    std::vector<float> feedback(kBlock + kBlockSpareSamples, 0.5f);
    line->Inputs[TDSPDelay::kDelayInput] = delay.data();
    line->Inputs[TDSPDelay::kFeedbackInput] = feedback.data();
    const std::vector<float>& x = Noise();
    for (auto _ : State) {
        for (int b = 0; b < kBlocksPerRun; ++b) {
            line->Inputs[TDSPDelay::kSignalInput] = x.data() + size_t(b) * kBlock;
            line->DelayFeedbackBlock();
        }
        benchmark::DoNotOptimize(line->OutputBlock[0]);
    }
    State.SetItemsProcessed(State.iterations() * kBlock * kBlocksPerRun);
}
BENCHMARK(BM_Line<TDSPIntegerDelay>);
BENCHMARK(BM_Line<TDSPFractionalDelay>);
BENCHMARK(BM_Line<TDSPWaveguideDelay>);
BENCHMARK(BM_Line<TDSPCombFilter>);
BENCHMARK(BM_Line<TDSPCombFilterFrac>);
BENCHMARK(BM_Line<TDSPAllPassFilter>);
BENCHMARK(BM_Line<TDSPFractionalLoopDelay>);

// A mute's clear of a voice's 2-second line after a note of State.range(0) ms: the reset clears
// only what the note wrote; the peer clears the whole line, as a mute without that would.
template <bool Whole> void BM_MuteClear(benchmark::State& State)
{
    auto line = Build<TDSPIntegerDelay>();
    line->SetMaxDelay(2000);
    std::vector<float> delay(kBlock + kBlockSpareSamples, 23.3f);
    line->Inputs[TDSPDelay::kDelayInput] = delay.data();
    const std::vector<float>& x = Noise();
    const auto blocks = int(State.range(0) * kRate / 1000 / kBlock);
    for (auto _ : State) {
        State.PauseTiming();
        for (int b = 0; b < blocks; ++b) {
            line->Inputs[TDSPDelay::kSignalInput] = x.data() + size_t(b % kBlocksPerRun) * kBlock;
            line->DelayBlock();
        }
        State.ResumeTiming();
        if (Whole)
            line->ClearBuffer();
        else
            line->ResetState();
        benchmark::DoNotOptimize(line->Buffer.data());
    }
}
BENCHMARK(BM_MuteClear<false>)->Arg(10)->Arg(100)->Arg(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MuteClear<true>)->Arg(10)->Unit(benchmark::kMicrosecond);

// A 16-voice design's 10-second lines at 96 kHz (rings, or loops of 9 seconds), each written
// whole by a long note: the part of a mute (State.range(0) 1) that falls in the block it comes
// in, against the peer (0), that block's render of the 16 lines. A block lasts a millisecond; a
// clear of every line there took about two.
template <class Line> void BM_MuteOfLongVoices(benchmark::State& State)
{
    constexpr int32_t kHighRate = 96000, kHighBlock = 96, kVoices = 16, kLineMs = 10000;
    InitSignalBlocks();
    std::vector<std::unique_ptr<Line>> lines;
    std::vector<float> delay(kHighBlock + kBlockSpareSamples, 9000.0f);
    const std::vector<float> x = tlv_test::UniformNoise(kHighBlock + kBlockSpareSamples, 0.5f, 4);
    for (int v = 0; v < kVoices; ++v) {
        auto line = std::make_unique<Line>();
        line->SetBuffered(true);
        line->CreatePrivateInfo();
        line->SetSampleRate(kHighRate, -1);
        line->SetMaxDelay(kLineMs);
        line->Inputs[TDSPDelay::kDelayInput] = delay.data();
        line->Inputs[TDSPDelay::kSignalInput] = x.data();
        lines.push_back(std::move(line));
    }
    const auto writeWhole = [&] {
        for (auto& line : lines)
            for (int32_t b = 0; b <= line->BufferLength() / kHighBlock; ++b)
                line->DelayBlock();
    };
    const bool mute = State.range(0) != 0;
    for (auto _ : State) {
        if (mute) {
            State.PauseTiming();
            writeWhole();
            State.ResumeTiming();
        }
        for (auto& line : lines)
            mute ? line->ResetState() : line->DelayBlock();
        benchmark::DoNotOptimize(lines.front()->Buffer.data());
    }
}
// A mute's run writes 16 lines whole first, some tenths of a second: a few runs are enough.
constexpr int kMuteRuns = 10;
BENCHMARK(BM_MuteOfLongVoices<TDSPIntegerDelay>)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MuteOfLongVoices<TDSPIntegerDelay>)->Arg(1)->Iterations(kMuteRuns)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MuteOfLongVoices<TDSPCombFilter>)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MuteOfLongVoices<TDSPCombFilter>)->Arg(1)->Iterations(kMuteRuns)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MuteOfLongVoices<TDSPWaveguideDelay>)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MuteOfLongVoices<TDSPWaveguideDelay>)->Arg(1)->Iterations(kMuteRuns)->Unit(benchmark::kMicrosecond);

template <class Reverb> void BM_Reverb(benchmark::State& State)
{
    auto rev = Build<Reverb>();
    const std::vector<float>& x = Noise();
    for (auto _ : State) {
        for (int b = 0; b < kBlocksPerRun; ++b) {
            const float* in = x.data() + size_t(b) * kBlock;
            for (int i = 0; i < kBlock; ++i)
                rev->OutputBlock[i] = rev->Step(in[i]);
        }
        benchmark::DoNotOptimize(rev->OutputBlock[0]);
    }
    State.SetItemsProcessed(State.iterations() * kBlock * kBlocksPerRun);
}
BENCHMARK(BM_Reverb<TDSPSchroederReverb>);
BENCHMARK(BM_Reverb<TDSPQVReverb1>);

// The design module's render of the reverb, a block at a time from its ports.
void BM_ReverbBlock(benchmark::State& State)
{
    auto rev = Build<TDSPSchroederReverb>();
    const std::vector<float>& x = Noise();
    for (auto _ : State) {
        for (int b = 0; b < kBlocksPerRun; ++b) {
            rev->Inputs[0] = x.data() + size_t(b) * kBlock;
            rev->BlockFullUpdate();
        }
        benchmark::DoNotOptimize(rev->OutputBlock[0]);
    }
    State.SetItemsProcessed(State.iterations() * kBlock * kBlocksPerRun);
}
BENCHMARK(BM_ReverbBlock);

void BM_ToolkitReverb(benchmark::State& State)
{
    auto rev = Build<TDSPSTK_PRCRev>();
    rev->SetT60(1.0f);
    const std::vector<float>& x = Noise();
    for (auto _ : State) {
        for (size_t i = 0; i < size_t(kBlock) * kBlocksPerRun; ++i) {
            rev->InputValue = x[i];
            rev->Process();
        }
        benchmark::DoNotOptimize(rev->OutputValue);
    }
    State.SetItemsProcessed(State.iterations() * kBlock * kBlocksPerRun);
}
BENCHMARK(BM_ToolkitReverb);

#ifdef TLV_HAVE_STK
template <class Oracle> void BM_Library(benchmark::State& State, Oracle Line)
{
    const std::vector<float>& x = Noise();
    for (auto _ : State) {
        float y = 0.0f;
        for (size_t i = 0; i < size_t(kBlock) * kBlocksPerRun; ++i)
            y += float(Line.tick(x[i]));
        benchmark::DoNotOptimize(y);
    }
    State.SetItemsProcessed(State.iterations() * kBlock * kBlocksPerRun);
}
// The library reads its rate when an object is made, so it is set before the objects below.
const bool kLibraryRate = (stk::Stk::setSampleRate(kRate), true);
BENCHMARK_CAPTURE(BM_Library, DelayL, stk::DelayL(23.3 * 44.0, 4410));
BENCHMARK_CAPTURE(BM_Library, PRCRev, stk::PRCRev(1.0));

// The same second of noise through ours, block by block, and through the library's tick loop.
template <class Ours, class Theirs> void RatioOverNoise(benchmark::State& State, Ours& Block, Theirs& Tick)
{
    const std::vector<float>& x = Noise();
    std::vector<float> y(kBlock);
    tlv_bench::AlternatingRatio(
        State, int64_t(kBlock) * kBlocksPerRun,
        [&] {
            for (int b = 0; b < kBlocksPerRun; ++b)
                Block(x.data() + size_t(b) * kBlock, y.data());
            benchmark::DoNotOptimize(y.data());
        },
        [&] {
            float sum = 0.0f;
            for (size_t i = 0; i < size_t(kBlock) * kBlocksPerRun; ++i)
                sum += float(Tick.tick(x[i]));
            benchmark::DoNotOptimize(sum);
        });
}

// A string loop's fractional all-pass line, 50.3 samples long.
void BM_AllPassLineVsLibrary(benchmark::State& State)
{
    TDSPSTK_DElayA ours;
    ours.SetDelay(50.3f);
    stk::DelayA theirs(50.3, 200);
    auto block = [&](const float* In, float* Out) { ours.TickBlock(In, Out, kBlock); };
    RatioOverNoise(State, block, theirs);
}
BENCHMARK(BM_AllPassLineVsLibrary);

void BM_ToolkitReverbVsLibrary(benchmark::State& State)
{
    auto rev = Build<TDSPSTK_PRCRev>();
    rev->SetT60(1.0f);
    stk::PRCRev theirs(1.0);
    auto block = [&](const float* In, float* Out) { rev->RunBlock(In, Out, kBlock); };
    RatioOverNoise(State, block, theirs);
}
BENCHMARK(BM_ToolkitReverbVsLibrary);
#endif

// The same second of noise through the sox program's reverb; the time includes starting the
// program, so it is an upper bound of its per-sample cost.
void BM_SoxReverb(benchmark::State& State)
{
    if (!tlv_test::HaveProgram("sox")) {
        State.SkipWithError("sox not installed");
        return;
    }
    tlv_test::TempDir dir;
    const std::vector<float>& x = Noise();
    const size_t n = size_t(kBlock) * kBlocksPerRun;
    std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(x.data()),
                               reinterpret_cast<const uint8_t*>(x.data() + n));
    const std::string in = dir.File("in.f32");
    tlv_test::WriteFileBytes(in, bytes);
    const std::vector<std::string> argv = {
        "sox", "-t", "f32", "-r", "44100", "-c", "1", in, "-t", "f32", dir.File("out.f32"), "reverb"};
    for (auto _ : State) {
        if (tlv_test::RunProgram(argv) != 0) {
            State.SkipWithError("sox failed");
            return;
        }
    }
    State.SetItemsProcessed(State.iterations() * int64_t(n));
}
BENCHMARK(BM_SoxReverb)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
