/*
 * Times a card's effects rack in three ways: whole blocks through rack and output stage, a
 * modulation update with the matrix slots filled, and bare target writes to the table's
 * destinations. MakeCard readies the card before each timed loop, and settings reach it through
 * Set, which looks up the parameter index PrepareEditor stored for the role.
 */
#include <algorithm>
#include <cmath>
#include <memory>

#include <benchmark/benchmark.h>

#include "synthengine/fx_rack.h"

namespace {

// Every role but the optional two at parameter 10 + role.
class BenchCard : public TRizududivGFXSynth {
public:
    BenchCard() { SetParameterCount(10 + synth::kFirstOptionalRole); }
    void PrepareEditor() override
    {
        if (FXRolesPlaced) return;
        FXRolesPlaced = true;
        for (int32_t r = 0; r < synth::kFirstOptionalRole; ++r)
            RoleParam[size_t(r)] = int16_t(10 + r);
        BuildFXParamMap();
    }
    // Role must lie below kFirstOptionalRole, since PrepareEditor gives no index to the roles from
    // there on.
    void Set(int32_t Role, float Value) { SetParameter(RoleParam[size_t(Role)], Value); }
};

// kAllOff still has the power and limiter switches on; kStopped uses the same switches but gets no
// input written.
enum Mode { kAllOn, kAllOff, kStopped };

std::unique_ptr<BenchCard> MakeCard(Mode M)
{
    auto card = std::make_unique<BenchCard>();
    card->Initialize();
    card->Resume();
    card->Suspend();
    card->Set(synth::kRoleFxPower, 1);
    card->Set(synth::kRoleLimiterOn, 1);
    if (M == kAllOn)
        for (int32_t role : {12, 35, 74, 99, 124, 153, 205})
            card->Set(role, 1);
    return card;
}

void RackBlock(benchmark::State& State)
{
    const Mode mode = Mode(State.range(0));
    auto card = MakeCard(mode);
    int64_t frame = 0;
    for (auto _ : State) {
        // The sine is written inside the timed loop, so its cost counts for kAllOn and kAllOff but
        // not for kStopped.
        if (mode != kStopped)
            for (int32_t i = 0; i < card->Frames(); ++i, ++frame)
                card->MixL.Data()[i] = card->MixR.Data()[i] = 0.5f * std::sin(0.0625f * float(frame % 1024));
        card->ProcessFXRack();
        card->ProcessOutputStage();
        benchmark::DoNotOptimize(card->OutputBlock(0)[0]);
    }
}
BENCHMARK(RackBlock)->Arg(kAllOn)->Arg(kAllOff)->Arg(kStopped);

void MatrixSixteenSlots(benchmark::State& State)
{
    auto card = MakeCard(kAllOn);
    card->Set(synth::kRoleFXModOn, 1);
    // A slot spans three roles and the third keeps its value: slot 2 writes 3 at offset 6 and 17
    // at offset 7.
    for (int32_t k = 0; k < synth::kMatrixSlots; ++k) {
        card->Set(synth::kFirstMatrixRole + 3 * k, float(1 + k % 6));
        card->Set(synth::kFirstMatrixRole + 3 * k + 1, float(1 + 8 * k));
    }
    for (auto _ : State) {
        card->UpdateFXModulation();
        benchmark::DoNotOptimize(card->Reverb->WetGain);
    }
}
BENCHMARK(MatrixSixteenSlots);

// The per-block target of every modulation destination, without the matrix around it.
void TargetEveryDestination(benchmark::State& State)
{
    auto card = MakeCard(kAllOn);
    const auto& table = synth::ModDestinationTable();
    float x = 0.25f;
    for (auto _ : State) {
        for (size_t n = 1; n < table.size(); ++n)
            card->SetTarget(table[n].Role, x);
        // Cycles through nine values, 0.25 to 0.75, so successive passes never repeat a target.
        x = x < 0.75f ? x + 0.0625f : 0.25f;
        benchmark::DoNotOptimize(card->Reverb->WetGain);
    }
}
BENCHMARK(TargetEveryDestination);

} // namespace
