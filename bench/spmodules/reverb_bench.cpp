// The Schroeder reverb module with eight voices, one 1 ms block at a time, beside the same
// eight engines called directly and sox's reverb over the same noise.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "../spmodules/support/test_design.h"
#include "../spmodules/support/test_modules.h"
#include "dsp/rate_info.h"
#include "sox_bench.h"
#include "spmodules/delay_modules.h"
#include "spmodules/voice_modules.h"

namespace {

using namespace spm_test;

constexpr int32_t kRate = 44100;
constexpr int32_t kBlock = 44; // 1 ms
constexpr int16_t kVoices = 8;

// A linear congruential generator with a fixed seed: every run and every side gets the same
// samples, and a shorter request is the beginning of a longer one.
std::vector<float> Noise(size_t Samples)
{
    std::vector<float> v(Samples);
    uint32_t s = 12345;
    for (float& x : v) {
        // Unsigned arithmetic wraps modulo 2^32, which is the generator's modulus.
        s = s * 1664525u + 1013904223u;
        // The shift keeps the upper 24 bits, which a float holds exactly. 0 gives -1, 8388608
        // gives 0 and the largest, 16777215, gives just under 1.
        x = float(s >> 8) / float(1 << 23) - 1.0f;
    }
    return v;
}

// The source hands out a fixed noise block every block, so neither side pays for making it.
class NoiseEngine : public TDSPControl {
public:
    void ProcessInputBuffer() override
    {
        const std::vector<float>& n = Block();
        // The block holds kBlock samples, so the design must not render longer blocks than that.
        std::copy_n(n.data(), RenderBlockLength(), OutputBlock);
    }
    static const std::vector<float>& Block()
    {
        static const std::vector<float> n = Noise(size_t(kBlock));
        return n;
    }
};

class NoiseSource : public Sine {
public:
    // Only the engine made for each voice is replaced; the rest of the module behaves as Sine
    // does.
    void CreateEngine(int16_t Voice) override { Engines[size_t(Voice)] = std::make_unique<NoiseEngine>(); }
};

void BM_SchroederModule8Voices(benchmark::State& state)
{
    TestDesign d(kRate, kBlock);
    d.VoiceCount = kVoices;
    d.Voices().SetPolyphony(kVoices);
    auto& src = d.Add<NoiseSource>();
    auto& reverb = d.Add<TSPSchroederReverb>();
    reverb.ConnectInput(0, 0, &src);
    auto& voices = d.Add<TSPVoiceCombiner>();
    voices.ConnectInput(0, 0, &reverb);
    auto& out = d.Add<TOutPutChannelSum>();
    out.ConnectInput(0, 0, &voices);
    d.Compile();
    for (int16_t k = 0; k < kVoices; ++k)
        d.NoteOn(int16_t(60 + k));
    // Voices count from 0, so engine 7 exists only if all eight were made. With fewer, the item
    // count below would claim work that was not done; after the error the loop body does not run.
    if (reverb.ReverbEngine(kVoices - 1) == nullptr) state.SkipWithError("the design has fewer voices");
    for (auto _ : state) {
        d.Render();
        benchmark::DoNotOptimize(out.StereoBlock());
    }
    state.SetItemsProcessed(state.iterations() * kBlock * kVoices);
}
BENCHMARK(BM_SchroederModule8Voices);

void BM_SchroederEngine8Voices(benchmark::State& state)
{
    TDSPRateInfo rate = MakeRateInfo(kRate, kBlock);
    std::vector<std::unique_ptr<TDSPSchroederReverb>> engines;
    const std::vector<float>& in = NoiseEngine::Block();
    for (int v = 0; v < kVoices; ++v) {
        auto e = std::make_unique<TDSPSchroederReverb>();
        e->FollowSharedInfo();
        e->SetBuffered(true);
        e->SetInfo(rate);
        e->SetMaxDelayAll(TDSPDelay::kDefaultMaxDelay);
        // All eight engines read the one static block, which outlives them.
        e->Inputs[0] = in.data();
        engines.push_back(std::move(e));
    }
    for (auto _ : state) {
        for (auto& e : engines)
            e->BlockRoutine();
        // The voices are not summed here, so the combiner's mixing counts towards the difference
        // between the two benchmarks.
        benchmark::DoNotOptimize(engines.back()->OutputBlock);
    }
    state.SetItemsProcessed(state.iterations() * kBlock * kVoices);
}
BENCHMARK(BM_SchroederEngine8Voices);

void BM_SoxReverb8Voices(benchmark::State& state)
{
    // Eight voices' worth of one second of noise.
    tlv_test::SoxBenchmark(state, Noise(size_t(kRate) * kVoices), 1, {"reverb"});
}
// With manual time the helper reports how long each iteration took. One iteration covers 44100 x 8
// = 352800 samples, so a fixed count of three keeps the run short.
BENCHMARK(BM_SoxReverb8Voices)->UseManualTime()->Iterations(3);

} // namespace
