// Sixteen voices (two designs of eight) of a note's sine through the 24 dB low-pass module whose cutoff an LFO moves
// every sample, one 1 ms block per iteration, beside the same engines run in the same order
// directly: the difference is what the modules, the process lists and the voice combiner cost.
#include <array>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "../spmodules/support/test_design.h"
#include "spmodules/filter_modules.h"
#include "spmodules/math_modules.h"
#include "spmodules/midi_sources.h"
#include "spmodules/oscillator_modules.h"
#include "spmodules/voice_modules.h"

namespace {

using namespace spm_test;

// A design holds at most ten voices: sixteen are two designs of eight.
constexpr int16_t kVoices = 8;
constexpr int kDesigns = 2;
constexpr int32_t kBlock = 44;

TSPConstant& ConstantOf(TestDesign& D, const char* Text)
{
    auto& c = D.Add<TSPConstant>();
    c.ValueText = Text;
    c.PropertiesChanged();
    return c;
}

// pitch -> sine -> low-pass <- (LFO sine x 2000 + 3000) ; low-pass -> voice combiner -> output.
struct FilterDesign {
    explicit FilterDesign(int16_t FirstKey)
    {
        d.VoiceCount = kVoices;
        d.Voices().SetPolyphony(kVoices);
        osc.ConnectInput(0, 0, &pitch);
        lfo.ConnectInput(0, 0, &ConstantOf(d, "20"));
        lfo.ConnectInput(1, 0, &ConstantOf(d, "2000"));
        add.ConnectInput(0, 0, &lfo);
        add.ConnectInput(1, 0, &ConstantOf(d, "3000"));
        lp.ConnectInput(0, 0, &osc);
        lp.ConnectInput(1, 0, &add);
        lp.ConnectInput(2, 0, &ConstantOf(d, "0.5"));
        comb.ConnectInput(0, 0, &lp);
        out.ConnectInput(0, 0, &comb);
        d.Compile();
        for (int16_t k = 0; k < kVoices; ++k) {
            TCardMidiEvent e;
            e.Kind = 0x90;
            e.Number = int16_t(FirstKey + k);
            e.Value = 100;
            d.Voices().NoteOn(e);
        }
        pitch.NonCriticalUpdate();
    }
    TestDesign d{44100, kBlock};
    TSPNotePitch& pitch = d.Add<TSPNotePitch>();
    TSPSineOscillator& osc = d.Add<TSPSineOscillator>();
    TSPSineOscillator& lfo = d.Add<TSPSineOscillator>();
    TSPAdd2& add = d.Add<TSPAdd2>();
    TSPLPFilter1& lp = d.Add<TSPLPFilter1>();
    TSPVoiceCombiner& comb = d.Add<TSPVoiceCombiner>();
    TOutPutChannelSum& out = d.Add<TOutPutChannelSum>();
};

void BM_LowPassModuleCutoffPerSample(benchmark::State& state)
{
    std::vector<std::unique_ptr<FilterDesign>> designs;
    for (int k = 0; k < kDesigns; ++k)
        designs.push_back(std::make_unique<FilterDesign>(int16_t(40 + kVoices * k)));
    if (designs[0]->lp.Variant != spm::FilterVariant::CutoffMod) state.SkipWithError("the cutoff is not modulated");
    for (auto _ : state)
        for (auto& f : designs) {
            f->d.Render();
            benchmark::DoNotOptimize(f->out.StereoBlock());
        }
    state.SetItemsProcessed(state.iterations() * kBlock * kVoices * kDesigns);
}
BENCHMARK(BM_LowPassModuleCutoffPerSample);

void BM_SameEnginesDirect(benchmark::State& state)
{
    std::vector<std::unique_ptr<FilterDesign>> designs;
    for (int k = 0; k < kDesigns; ++k)
        designs.push_back(std::make_unique<FilterDesign>(int16_t(40 + kVoices * k)));
    std::array<float, kBlock> mix{};
    for (auto _ : state) {
        mix.fill(0.0f);
        for (auto& f : designs)
            for (int16_t v = 0; v < kVoices; ++v) {
                for (TSPBAse* m : {static_cast<TSPBAse*>(&f->osc), static_cast<TSPBAse*>(&f->lfo),
                                   static_cast<TSPBAse*>(&f->add), static_cast<TSPBAse*>(&f->lp)})
                    m->EngineOf(v)->BlockRoutine();
                const float* y = f->lp.EngineOf(v)->OutputBlock;
                for (int32_t i = 0; i < kBlock; ++i)
                    mix[size_t(i)] += y[i];
            }
        benchmark::DoNotOptimize(mix.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock * kVoices * kDesigns);
}
BENCHMARK(BM_SameEnginesDirect);

} // namespace
