// One 1 ms stereo block of each effect engine at 44.1 kHz, and each engine beside the sox
// effect of its kind over the same 10 s stereo buffer (items are frames), also as one
// benchmark that prints sox's time over ours.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "dsp/chorus.h"
#include "dsp/distortion.h"
#include "dsp/equalisers.h"
#include "dsp/phaser.h"
#include "dsp/reverb_x.h"
#include "dsp/stereo_delay.h"
#include "dsp/x_filter.h"
#include "foundation/signal_blocks.h"
#include "noise.h"
#include "sox_bench.h"
#include "test_files.h"

#ifdef TLV_HAVE_STK
#include <stk/Chorus.h>
#endif

namespace {

constexpr int32_t kRate = 44100;
constexpr size_t kFrames = 44 * 10000; // 10 s in whole 1 ms blocks
TDSPRateInfo Rate44 = MakeRateInfo(kRate, 44);

// A slow sine held per block, standing in for the oscillator node of the upper layer.
struct BenchLfo {
    void SetInfo(TDSPRateInfo&) {}
    void Process()
    {
        Phase += 0.002f;
        if (Phase > 1.0f) Phase -= 1.0f;
        OutputValue = Amplitude * std::sin(6.2831853f * Phase);
    }
    float GetAmplitude() const { return Amplitude; }
    void ResetPhase() { Phase = 0.0f; }
    float Phase = 0.0f, Amplitude = 2.0f, OutputValue = 0.0f;
};

struct Engine {
    const char* Name;
    const char* SoxEffect; // sox arguments of the same kind
    std::function<std::unique_ptr<TDSPStereoEffect>()> Make;
};

template <class T> std::unique_ptr<T> Ready()
{
    InitSignalBlocks();
    auto fx = std::make_unique<T>();
    fx->SetInfo(Rate44);
    fx->SetMix(0.5f);
    return fx;
}

const std::vector<Engine>& Engines()
{
    static const std::vector<Engine> engines = {
        {"Reverb", "reverb 50 50 100",
         [] {
             auto fx = Ready<TDSPReverbX>();
             fx->SetType(2);
             fx->SetRoomSize(64);
             fx->SetTime(60);
             fx->SetDamping(80);
             return fx;
         }},
        {"Chorus", "chorus 0.7 0.9 55 0.4 0.25 2 -t",
         [] {
             auto fx = Ready<dsp::ChorusEngine<BenchLfo>>();
             fx->SetLengthLeft(30);
             fx->SetLengthRight(30);
             fx->SetSizeLeft(10);
             fx->SetSizeRight(12);
             return fx;
         }},
        {"Delay", "echo 0.8 0.9 100 0.5",
         [] {
             auto fx = Ready<TVORNDelay>();
             fx->SetFeedbackLeft(0.5f);
             fx->SetFeedbackRight(0.5f);
             return fx;
         }},
        {"Phaser", "phaser 0.8 0.74 3 0.4 0.5 -t",
         [] {
             auto fx = Ready<dsp::PhaserEngine<BenchLfo>>();
             fx->SetStagesLeft(8);
             fx->SetStagesRight(8);
             fx->SetDepthLeft(0.5f);
             fx->SetDepthRight(0.5f);
             fx->LfoLeft.Amplitude = fx->LfoRight.Amplitude = 0.5f;
             return fx;
         }},
        {"Distortion", "overdrive 20",
         [] {
             auto fx = Ready<TVORNDistortion>();
             fx->SetCurveLeft(5);
             fx->SetCurveRight(5);
             fx->SetDriveLeft(0.6f);
             fx->SetDriveRight(0.6f);
             return fx;
         }},
        {"FilterBank", nullptr, [] { return Ready<TVORNXFilter>(); }},
        {"Equaliser", "equalizer 1000 1q 6",
         [] {
             auto fx = Ready<TVORNEq>();
             for (TDSP3BandEQ* eq : {&fx->EqLeft, &fx->EqRight}) {
                 eq->SetLowGain(3);
                 eq->SetMidGain(6);
                 eq->SetHighGain(-3);
                 eq->SetWidth(0.5f);
                 eq->SetFrequency(1000);
             }
             return fx;
         }},
    };
    return engines;
}

const std::vector<float>& Interleaved()
{
    static const std::vector<float> v = tlv_test::UniformNoise(kFrames * 2, 0.5f, 5);
    return v;
}

void BlockBench(benchmark::State& state, const Engine& E)
{
    auto fx = E.Make();
    std::vector<float> l(44), r(44);
    for (size_t i = 0; i < 44; ++i) {
        l[i] = Interleaved()[2 * i];
        r[i] = Interleaved()[2 * i + 1];
    }
    for (auto _ : state) {
        fx->ProcessStereo(l.data(), r.data());
        benchmark::DoNotOptimize(l.data());
    }
    state.SetItemsProcessed(state.iterations() * 44);
}

void BufferBench(benchmark::State& state, const Engine& E)
{
    auto fx = E.Make();
    fx->SetSplitBuffers(true);
    fx->SetInfo(Rate44);
    std::vector<float> out(kFrames * 2);
    for (auto _ : state) {
        for (size_t pos = 0; pos < out.size(); pos += 88)
            fx->ProcessInterleaved(Interleaved().data() + pos, out.data() + pos);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kFrames));
}

std::vector<std::string> SoxWords(const Engine& E)
{
    std::vector<std::string> effect;
    std::istringstream words(E.SoxEffect);
    for (std::string w; words >> w;)
        effect.push_back(w);
    return effect;
}

void SoxBench(benchmark::State& state, const Engine& E)
{
    tlv_test::SoxBenchmark(state, Interleaved(), 2, SoxWords(E));
}

// The engine and sox's effect of its kind over the same buffer. The two are different
// algorithms of one kind, so before timing only the work is checked alike: the same frames out
// (sox's drained tail aside), all finite.
void SoxRatioBench(benchmark::State& state, const Engine& E)
{
    auto fx = E.Make();
    fx->SetSplitBuffers(true);
    fx->SetInfo(Rate44);
    std::vector<float> out(kFrames * 2);
    tlv_test::SoxRatioBenchmark(
        state, Interleaved(), 2, SoxWords(E),
        [&]() -> const std::vector<float>& {
            for (size_t pos = 0; pos < out.size(); pos += 88)
                fx->ProcessInterleaved(Interleaved().data() + pos, out.data() + pos);
            return out;
        },
        [](const std::vector<float>& Sox, const std::vector<float>& Ours) {
            return tlv_test::SoxSameFramesBesideTail(Sox, Ours, 2);
        });
}

#ifdef TLV_HAVE_STK
// libstk's chorus on each channel of the same buffer: two swept taps per channel, as the
// engine's, with the base delay of its 30 ms line.
void BM_LibraryChorus10s(benchmark::State& state)
{
    stk::Stk::setSampleRate(kRate);
    stk::Chorus left(0.03 * kRate), right(0.03 * kRate);
    for (stk::Chorus* c : {&left, &right}) {
        c->setModDepth(0.05);
        c->setModFrequency(0.25);
        c->setEffectMix(0.5);
    }
    const std::vector<float>& in = Interleaved();
    std::vector<float> out(kFrames * 2);
    for (auto _ : state) {
        for (size_t i = 0; i < kFrames; ++i) {
            out[2 * i] = float(left.tick(in[2 * i]));
            out[2 * i + 1] = float(right.tick(in[2 * i + 1]));
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kFrames));
}
BENCHMARK(BM_LibraryChorus10s)->Unit(benchmark::kMillisecond);
#endif

const bool kRegistered = [] {
    for (const Engine& e : Engines()) {
        benchmark::RegisterBenchmark((std::string("BM_StereoBlock/") + e.Name).c_str(), BlockBench, e);
        benchmark::RegisterBenchmark((std::string("BM_StereoBuffer10s/") + e.Name).c_str(), BufferBench, e)
            ->Unit(benchmark::kMillisecond);
        if (e.SoxEffect)
            benchmark::RegisterBenchmark((std::string("BM_SoxBuffer10s/") + e.Name).c_str(), SoxBench, e)
                ->UseManualTime()
                ->Iterations(3)
                ->Unit(benchmark::kMillisecond);
        if (e.SoxEffect)
            benchmark::RegisterBenchmark((std::string("BM_SoxRatio10s/") + e.Name).c_str(), SoxRatioBench, e)
                ->UseManualTime()
                ->Iterations(5)
                ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
