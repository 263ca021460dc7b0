// One Universal voice with all eight oscillators sounding, per 1 ms engine block (44 frames at
// 44.1 kHz), beside the family's six-oscillator FM card with one voice in the same run.
#include <benchmark/benchmark.h>

#include <memory>

#include "cards/pam/pam_state.h"
#include "cards/zrp/zrp_family.h"
#include "sampler/sampler.h"

namespace {

using namespace pam;

struct GlobalSamplerScope {
    GlobalSamplerScope() { CreateGlobalSampler(); }
    ~GlobalSamplerScope() { FreeGlobalSampler(); }
};

template <class Card> void Play(benchmark::State& St, Card& C)
{
    C.ReceiveMidi({144, 60, 100, 0});
    for (int32_t b = 0; b < 20; ++b)
        C.ProcessBlock();
    for (auto _ : St) {
        C.ProcessBlock();
        benchmark::DoNotOptimize(C.OutputBlock(0)[0]);
    }
    St.SetItemsProcessed(St.iterations());
}

void UniversalVoiceEightOscillators(benchmark::State& St)
{
    GlobalSamplerScope global;
    std::unique_ptr<TPAMSynth> c(static_cast<TPAMSynth*>(*UniversalRizudUdivMain()));
    c->Initialize();
    c->SetParameter(c->VoicesParameter, 1.0f);
    c->RequestPolyphony(1, false);
    c->ProcessBlock();
    for (int32_t o = 0; o < kOscCount; ++o) {
        c->SetParameter(OscParam(o, 2), 1.0f);
        c->SetParameter(OscParam(o, 184), float(o % 2 ? kWhite : kXFree));
    }
    Play(St, *c);
}
BENCHMARK(UniversalVoiceEightOscillators);

void FamilyFMCardOneVoice(benchmark::State& St)
{
    std::unique_ptr<TDSPPLuginX> c(*zrp::CobaltFMRizudUdivMain());
    c->Initialize();
    c->ProcessBlock();
    Play(St, *c);
}
BENCHMARK(FamilyFMCardOneVoice);

} // namespace
