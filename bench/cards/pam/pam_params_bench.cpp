// Applying a whole program on the Universal card: every one of its 10,050 parameters through
// the card's handler inside one update bracket, on a card with its twelve voices. Aim: under
// 5 ms per program.
#include <benchmark/benchmark.h>

#include <memory>

#include "cards/pam/pam_family.h"
#include "cards/pam/pam_param_table.h"
#include "cards/pam/pam_synth.h"
#include "sampler/sampler.h"

namespace {

void BM_UpdateAllParameters(benchmark::State& State)
{
    CreateGlobalSampler();
    {
        std::unique_ptr<pam::TPAMSynth> c(static_cast<pam::TPAMSynth*>(*pam::UniversalRizudUdivMain()));
        c->Initialize();
        c->SetParameter(c->VoicesParameter, 12.0f);
        c->RequestPolyphony(12, false);
        c->ProcessBlock();
        // Two oscillators play, so their resources are made again at the bracket's end.
        c->SetParameter(pam::OscParamIndex(0, 2), 1.0f);
        c->SetParameter(pam::OscParamIndex(1, 2), 1.0f);
        for (auto _ : State)
            c->UpdateAllParameters();
        State.SetItemsProcessed(int64_t(State.iterations()) * c->ParameterCount);
    }
    FreeGlobalSampler();
}
BENCHMARK(BM_UpdateAllParameters)->Unit(benchmark::kMillisecond);

} // namespace
