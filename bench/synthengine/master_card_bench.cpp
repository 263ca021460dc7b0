/*
 * Times the master card mixing a varying number of connected sources, and separately its own
 * effects on a steady input. Sources are wired to the master by handle before the process list is
 * built, and the timed loops then only render.
 */
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "synthengine/master_card.h"

namespace {

// A source card that either sounds (a constant block) or stays silent.
class Source : public TDSPPLuginX {
public:
    bool Sounding = false;
    bool ProcessBlock() override
    {
        float* out = OutputBlock(0);
        std::fill_n(out, 2 * Frames(), Sounding ? 0.1f : 0.0f);
        // The flag and the return value both follow Sounding, so a silent source reports silence
        // as well as writing zeros.
        ProducedSignal = Sounding;
        return Sounding;
    }
};

std::unique_ptr<TRizudUdivMaster> MakeMaster()
{
    auto m = std::make_unique<TRizudUdivMaster>();
    m->Initialize();
    m->Resume();
    m->Suspend();
    return m;
}

void RenderSlice(benchmark::State& State)
{
    auto m = MakeMaster();
    std::vector<std::unique_ptr<Source>> sources;
    for (int64_t i = 0; i < State.range(0); ++i) {
        auto s = std::make_unique<Source>();
        s->Initialize();
        s->Sounding = State.range(1) != 0;
        // The link is entered at both ends, as the source's output and as the master's input.
        s->AddOutputConnection(0, 0, m->GetHandle(), 1.0f, false);
        m->AddInputConnection(0, 0, s->GetHandle(), 1.0f, false);
        sources.push_back(std::move(s));
    }
    m->BuildProcessList();
    for (auto _ : State) {
        m->RenderSlice();
        benchmark::DoNotOptimize(m->SliceBuffer.data());
    }
    // Locals die in reverse order, so the sources go before the master; the links are dropped
    // while both ends still exist.
    m->DisconnectAll();
}
// Six runs: each card count once silent and once sounding.
BENCHMARK(RenderSlice)->ArgsProduct({{1, 16, 64}, {0, 1}})->ArgNames({"cards", "sounding"});

void BasicEffects(benchmark::State& State)
{
    auto m = MakeMaster();
    m->SetParameter(synth::kMasterFXOn, 1);
    m->SetParameter(synth::kMasterEQOn, 1);
    m->SetParameter(synth::kMasterLow, 300);
    m->SetParameter(synth::kMasterQuantize, 200);
    m->SetParameter(synth::kMasterMono, 1);
    std::fill_n(m->InputBlock(0), 2 * m->Frames(), 0.25f);
    for (auto _ : State) {
        m->Process();
        benchmark::DoNotOptimize(m->OutputBlock(0));
    }
}
BENCHMARK(BasicEffects);

} // namespace
