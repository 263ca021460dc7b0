// Effect cards at 44.1 kHz: one 1 ms stereo block of the Delay and the ChorusX card (the block
// is 1 ms, so a block time under 10 us is under 1 % of it), and FreeVerb over 10 s of stereo
// noise, alone and alternated with sox's reverb on the same buffer (items are frames).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "cards/effects/effect_family.h"
#include "dsp/freeverb.h"
#include "dsp/rate_info.h"
#include "noise.h"
#include "plugins/dsp_plugin_x.h"
#include "sox_bench.h"

namespace {

constexpr size_t kFrames = 44 * 10000;
TDSPRateInfo Rate44 = MakeRateInfo(44100, 44);

struct Card {
    explicit Card(TDSPPLuginX** (*Make)()) : p(*Make())
    {
        p->SetInfo(Rate44);
        p->Initialize();
        p->ApplyAllParameters(false);
    }
    ~Card() { delete p; }
    TDSPPLuginX* p;
};

const std::vector<float>& Noise()
{
    static const std::vector<float> v = tlv_test::UniformNoise(2 * kFrames, 0.5f, 1);
    return v;
}

void BlockBench(benchmark::State& state, TDSPPLuginX** (*Make)())
{
    Card card(Make);
    const std::vector<float>& in = Noise();
    size_t at = 0;
    for (auto _ : state) {
        std::copy_n(in.data() + at, 88, card.p->InputBlock(0));
        card.p->Process();
        benchmark::DoNotOptimize(card.p->OutputBlock(0)[0]);
        at = (at + 88) % in.size();
    }
    state.SetItemsProcessed(state.iterations() * 44);
}

// The card at its defaults (no feedback, no filter) as its engines' per-sample steps make it,
// with the card's own room, damp, spread and levels: the form the block path must give to the bit.
std::vector<float> FreeVerbPerSample(TDSPPLuginX& Card, const std::vector<float>& In)
{
    enum : int32_t { kDry = 10, kWet = 11, kRoom = 12, kDamp = 13, kFreeze = 14, kSpread = 15 };
    TDSPFreeverb engine[2];
    engine[1].SpreadOffset = Card.GetParameterInt(kSpread);
    for (TDSPFreeverb& e : engine) {
        e.SetDamp(float(Card.GetParameterInt(kDamp)) * 0.001f);
        e.SetRoomSize(float(Card.GetParameterInt(kRoom)) * 0.001f);
        e.SetMode(float(Card.GetParameterInt(kFreeze)));
    }
    engine[1].SetBufferLengths();
    const float wet = Card.GetParameter(kWet) * 0.01f, dry = Card.GetParameter(kDry) * 0.01f;
    std::vector<float> out(In.size());
    for (size_t i = 0; i < In.size(); ++i) {
        TDSPFreeverb& e = engine[i % 2];
        e.InputValue = In[i];
        e.Process();
        out[i] = e.OutputValue * wet + In[i] * dry;
    }
    return out;
}

std::vector<float> RunFreeVerb(TDSPPLuginX& Card, const std::vector<float>& In)
{
    std::vector<float> out(In.size());
    for (size_t b = 0; b < In.size(); b += 88) {
        std::copy_n(In.data() + b, 88, Card.InputBlock(0));
        Card.Process();
        std::copy_n(Card.OutputBlock(0), 88, out.data() + b);
    }
    return out;
}

// Timed after a first pass over the buffer gave the per-sample form's samples to the bit.
void FreeVerbBuffer(benchmark::State& state)
{
    Card card(efx::FreeverbRizudUdivMain);
    const std::vector<float>& in = Noise();
    {
        Card fresh(efx::FreeverbRizudUdivMain);
        if (RunFreeVerb(*fresh.p, in) != FreeVerbPerSample(*fresh.p, in))
            return state.SkipWithError("the block path is not the per-sample form");
    }
    for (auto _ : state)
        for (size_t b = 0; b < in.size(); b += 88) {
            std::copy_n(in.data() + b, 88, card.p->InputBlock(0));
            card.p->Process();
            benchmark::DoNotOptimize(card.p->OutputBlock(0)[0]);
        }
    state.SetItemsProcessed(state.iterations() * int64_t(kFrames));
}

void SoxReverbBuffer(benchmark::State& state) { tlv_test::SoxBenchmark(state, Noise(), 2, {"reverb"}); }

// FreeVerb and sox's reverb alternated over the same buffer, "ratio" sox's time over ours: two
// reverbs of one kind, so the work is checked alike as the same frames out (sox's tail aside),
// and ours as the per-sample form's samples to the bit.
void FreeVerbBesideSox(benchmark::State& state)
{
    Card card(efx::FreeverbRizudUdivMain);
    const std::vector<float>& in = Noise();
    std::vector<float> out(in.size());
    const std::vector<float> perSample = FreeVerbPerSample(*card.p, in);
    tlv_test::SoxRatioBenchmark(
        state, in, 2, {"reverb"},
        [&]() -> const std::vector<float>& {
            out = RunFreeVerb(*card.p, in);
            return out;
        },
        [&](const std::vector<float>& Sox, const std::vector<float>& Ours) {
            return tlv_test::SoxSameFramesBesideTail(Sox, Ours, 2) && Ours == perSample;
        });
}

BENCHMARK_CAPTURE(BlockBench, Delay, efx::DelayRizudUdivMain);
BENCHMARK_CAPTURE(BlockBench, ChorusX, efx::ChorusXRizudUdivMain);
BENCHMARK(FreeVerbBuffer)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(SoxReverbBuffer)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(FreeVerbBesideSox)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
