// The parameter tables of a design card with many panel controls, as a hand-over back from the
// design's copy makes them under the rack's lock: the whole rebuild (the peer), against the
// swap of tables made before the lock. Both end in the same tables, checked first.
#include <benchmark/benchmark.h>

#include <string>

#include "sine_design.h"
#include "spmodules/fader_module.h"
#include "structure/design_card.h"

namespace {

constexpr int kControls = 600;

struct ManyControls {
    // The comma operator sets the global rate first and only then copies PluginRateInfo, so Rate
    // holds the values for 44100.
    ManyControls() : Rate((SetGlobalSampleRate(44100, -1), PluginRateInfo))
    {
        InitSignalBlocks();
        C = static_cast<TRizudUdivDesignHost*>(*RizudUdivDesignMain());
        C->SetInfo(Rate);
        C->Initialize();
        C->ApplyAllParameters(false);
        TSPMaster& m = C->Master();
        bench_design::BuildSine(m);
        m.BeginUpdate();
        for (int i = 0; i < kControls; ++i) {
            auto& f = static_cast<TSPFader&>(tlv_test::AddProcessor(m.Root(), kFaderType));
            f.Caption = "Fader " + std::to_string(i);
            f.MidiType = spm::kMidiTypeController;
            // Keeps controller numbers within 0 to 127, so faders share them: fader 128 gets
            // number 0 again, and with 600 faders each number serves four or five.
            f.MidiNumber = i % 128;
        }
        m.EndUpdate();
        m.NumberParameters();
        C->RebuildParameters();
    }
    ~ManyControls() { delete C; }
    TDSPRateInfo Rate;
    TRizudUdivDesignHost* C = nullptr;
};

// Compares the counts first, so that the loops index both cards within range. Values must match
// exactly, without a tolerance, as both cards are built by the same steps.
bool SameTables(TRizudUdivDesignHost& A, TRizudUdivDesignHost& B)
{
    if (A.ParameterCount != B.ParameterCount || A.Programs.size() != B.Programs.size()) return false;
    for (int32_t i = 0; i < A.ParameterCount; ++i)
        if (A.ParamInfo(i).Name != B.ParamInfo(i).Name || A.GetParameterNormalized(i) != B.GetParameterNormalized(i))
            return false;
    for (size_t j = 0; j < A.Programs.size(); ++j)
        if (A.Programs[j].Values != B.Programs[j].Values) return false;
    return true;
}

void BM_HandOverRebuildsTheTablesInTheLock(benchmark::State& State)
{
    ManyControls card;
    for (auto _ : State)
        card.C->RebuildParameters();
    SetGlobalSampleRate(kDefaultSampleRate, -1);
}

void BM_HandOverSwapsInTablesMadeBefore(benchmark::State& State)
{
    ManyControls card, peer;
    // The same three steps as in the timed loop. Both cards then call RebuildParameters, but only
    // this one has prepared tables to swap in.
    card.C->PrepareParameters(card.C->Master().Parameters());
    card.C->RebuildParameters();
    card.C->ReleasePreparedParameters();
    peer.C->RebuildParameters();
    if (!SameTables(*card.C, *peer.C)) {
        State.SkipWithError("the tables made before the lock are not the rebuild's");
        // The sample rate is global to the process, so the early return restores it too; otherwise
        // later benchmarks would start at this one's rate.
        SetGlobalSampleRate(kDefaultSampleRate, -1);
        return;
    }
    for (auto _ : State) {
        // Each iteration needs freshly prepared tables, since the previous one used and released
        // its own. Preparing and releasing are left out of the time because only the swap happens
        // under the lock.
        State.PauseTiming();
        card.C->PrepareParameters(card.C->Master().Parameters());
        State.ResumeTiming();
        card.C->RebuildParameters();
        State.PauseTiming();
        card.C->ReleasePreparedParameters();
        State.ResumeTiming();
    }
    SetGlobalSampleRate(kDefaultSampleRate, -1);
}

BENCHMARK(BM_HandOverRebuildsTheTablesInTheLock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandOverSwapsInTablesMadeBefore)->Unit(benchmark::kMicrosecond);

} // namespace
