// A held chord of 8 voices through a hand-built design (pitch -> sine -> ADSR -> multiply ->
// voice combiner -> output), one 1 ms block per iteration, beside the same oscillator and
// envelope engines called directly: the difference is what the modules cost.
#include <array>
#include <memory>

#include <benchmark/benchmark.h>

#include "../spmodules/support/synth_design.h"
#include "dsp/computed_oscillators.h"
#include "dsp/envelopes.h"
#include "dsp/rate_info.h"
#include "foundation/signal_blocks.h"

namespace {

using namespace spm_test;

constexpr int16_t kVoices = 8;

void BM_SynthDesign8Voices(benchmark::State& state)
{
    SynthDesign s(false, kVoices);
    for (int16_t k = 0; k < kVoices; ++k)
        s.Note(true, int16_t(60 + k));
    s.Run(50); // past the attack and decay
    for (auto _ : state) {
        s.d.Render();
        benchmark::DoNotOptimize(s.out.StereoBlock());
    }
    // Counts output frames, not frames times voices. The direct benchmark counts the same way, so
    // the two rates can be compared.
    state.SetItemsProcessed(state.iterations() * SynthDesign::kBlock);
}
BENCHMARK(BM_SynthDesign8Voices);

void BM_SameEnginesDirect8Voices(benchmark::State& state)
{
    InitSignalBlocks();
    TDSPRateInfo rate = MakeRateInfo(44100, SynthDesign::kBlock);
    // One voice's pair of engines; the array below keeps all eight pairs side by side in a single
    // allocation.
    struct Voice {
        TSineOsc1 Osc;
        TDSPADSR Env;
    };
    auto voices = std::make_unique<std::array<Voice, kVoices>>();
    for (int16_t k = 0; k < kVoices; ++k) {
        Voice& v = (*voices)[size_t(k)];
        // The casts give the braced list one element type; pointers to two different classes would
        // not compile here.
        for (TDSPControl* e : {static_cast<TDSPControl*>(&v.Osc), static_cast<TDSPControl*>(&v.Env)}) {
            e->FollowSharedInfo();
            e->SetBuffered(true);
            e->SetInfo(rate);
        }
        v.Osc.SetPitch(float(60 + k));
        v.Osc.SetAmplitude(1.0f);
        // Attack and decay take 5 + 20 = 25 ms, so 50 blocks of 1 ms leave the envelope at its
        // sustain level of 0.5 before timing starts.
        v.Env.SetAttack(5.0f);
        v.Env.SetDecay(20.0f);
        v.Env.SetSustain(0.5f);
        v.Env.SetRelease(10.0f);
        v.Env.SetGate(1.0f);
    }
    std::array<float, SynthDesign::kBlock> mix{};
    // Only the envelopes need to run ahead, as the oscillators' pitch and amplitude are constant.
    for (int b = 0; b < 50; ++b)
        for (Voice& v : *voices)
            v.Env.ProcessBlock();
    for (auto _ : state) {
        // The voices add into the mix, so without clearing it the sum would carry over from block
        // to block.
        mix.fill(0.0f);
        for (Voice& v : *voices) {
            v.Osc.ProcessBlock();
            v.Env.ProcessBlock();
            for (size_t i = 0; i < mix.size(); ++i)
                mix[i] += v.Osc.OutputBlock[i] * v.Env.OutputBlock[i];
        }
        benchmark::DoNotOptimize(mix.data());
    }
    state.SetItemsProcessed(state.iterations() * SynthDesign::kBlock);
}
BENCHMARK(BM_SameEnginesDirect8Voices);

} // namespace
