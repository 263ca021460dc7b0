// One millisecond of the cards' block-mixing routines at 44.1 and 96 kHz, beside the shared
// vector addition, and one mapped controller driving four parameters through a curve.
#include <benchmark/benchmark.h>

#include <vector>

#include "dsp/rate_info.h"
#include "dsp/vector_ops.h"
#include "plugins/dsp_base_plugin.h"

namespace {

class BenchCard : public TDSPBasePlugin {
public:
    explicit BenchCard(int32_t rate)
    {
        EffectName = "Bench";
        SetUniqueId('b', 'n', 'c', 'h');
        SetParameterCount(16);
        SetParamInfoCount(16);
        // Comes after SetParamInfoCount(), which provides the items, and before
        // ResetValuesToDefaults(), which needs the defaults written here.
        for (auto& d : ParamInfos->Items)
            InitParamInfo(10, d, "P", 1, 64, 0, 127, "");
        ResetValuesToDefaults();
        InitPrograms(true);
        // The card gets a rate info of its own before BuildRateInfo() writes through Info, so the
        // rate under test belongs to this card. The block length is an integer division: 44100
        // gives 44 samples, 96000 gives 96.
        SetInfo(*CreatePrivateInfo());
        BuildRateInfo(*Info, rate, rate / 1000);
    }
};

void BM_AddBuffer(benchmark::State& state)
{
    BenchCard card(int32_t(state.range(0)));
    const int n = card.Info->SamplesPerMs;
    std::vector<float> a(n, 0.5f), b(n, 0.25f);
    for (auto _ : state) {
        // No length is passed: the card takes it from its rate info, so the buffers must hold at
        // least SamplesPerMs floats.
        card.AddBuffer(a.data(), b.data());
        benchmark::DoNotOptimize(b.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_VectorOpsAdd(benchmark::State& state)
{
    // The same 44 or 96 samples as the card's block, so this rate can be set against
    // BM_AddBuffer's.
    const int n = int(state.range(0) / 1000);
    std::vector<float> a(n, 0.5f), b(n, 0.25f);
    for (auto _ : state) {
        // Adds in place, with b as both destination and first operand, so the sum builds up over
        // the iterations as it does in a mix.
        VectorOps.VecAdd(b.data(), b.data(), a.data(), uint32_t(n));
        benchmark::DoNotOptimize(b.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_AddMonoToStereoRamp(benchmark::State& state)
{
    BenchCard card(int32_t(state.range(0)));
    const int n = card.Info->SamplesPerMs;
    // The stereo side needs two floats a frame. Items are counted as n frames, not 2 * n floats.
    std::vector<float> mono(n, 0.5f), stereo(2 * n, 0.25f);
    for (auto _ : state) {
        card.AddMonoToStereoRamp(mono.data(), stereo.data(), 0.2f, 0.8f);
        benchmark::DoNotOptimize(stereo.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_AddStereoToMonoPairScaled(benchmark::State& state)
{
    BenchCard card(int32_t(state.range(0)));
    const int n = card.Info->SamplesPerMs;
    std::vector<float> stereo(2 * n, 0.5f), left(n, 0.0f), right(n, 0.0f);
    for (auto _ : state) {
        card.AddStereoToMonoPairScaled(stereo.data(), left.data(), right.data(), 0.7f);
        benchmark::DoNotOptimize(left.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_ControllerToFourTargets(benchmark::State& state)
{
    BenchCard card(44100);
    // Controller 74 drives parameters 10 to 13, inside the 16 declared above, with a different
    // curve number, 5 to 8, for each.
    for (int t = 0; t < 4; ++t)
        card.CtrlMap->AddMapping(cards::kKindCC, cards::kTargetParameter, 74, 10 + t)->Curve = uint8_t(5 + t);
    // Called once the mappings and their curves are complete and before the first event is
    // applied.
    card.CtrlMap->Changed();
    int16_t v = 0;
    for (auto _ : state) {
        card.CtrlMap->ApplyEvent({cards::kKindCC, 74, v, 0});
        // Steps through 0 to 127 and wraps, as (127 + 1) & 127 is 0, so successive events always
        // carry different values.
        v = int16_t((v + 1) & 127);
    }
}

} // namespace

BENCHMARK(BM_AddBuffer)->Arg(44100)->Arg(96000);
BENCHMARK(BM_VectorOpsAdd)->Arg(44100)->Arg(96000);
BENCHMARK(BM_AddMonoToStereoRamp)->Arg(44100)->Arg(96000);
BENCHMARK(BM_AddStereoToMonoPairScaled)->Arg(44100)->Arg(96000);
BENCHMARK(BM_ControllerToFourTargets);
