// Brass and ModalBar cards with sixteen sounding voices, one 1 ms block per iteration, beside
// the same thirty-two models (two per voice) rendered alone: the difference is what the card
// adds (ticks, envelopes, mixing, the FX rack and the output stage).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "../../../tests/cards/physical/support/card_rig.h"
#include "cards/physical/modal_models.h"
#include "cards/physical/wind_models.h"
#include "dsp/rate_info.h"

namespace {

constexpr int32_t kVoices = 16;

void Card(benchmark::State& State, const char* Name, bool SilentModels = false)
{
    physical_test::CardRig r(physical_test::CardNamed(Name), kVoices, SilentModels);
    for (int16_t k = 0; k < kVoices; ++k)
        r.Note(144, int16_t(48 + 2 * k));
    r.Card->ProcessBlock();
    for (auto _ : State) {
        r.Card->ProcessBlock();
        benchmark::DoNotOptimize(r.Card->OutputBlock(0)[0]);
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * r.Card->Frames() * kVoices);
}

// The models get the control changes the card sends its voices' models, then the same notes.
template <class Model> void Models(benchmark::State& State, const char* Name)
{
    physical_test::CardRig probe(physical_test::CardNamed(Name), 1, true);
    TDSPSTK_Voice2& voice = *probe.Pool().front();
    TDSPRateInfo record = MakeRateInfo(int32_t(probe.Card->Info->SampleRate), probe.Card->Info->BlockLength);
    std::vector<std::unique_ptr<Model>> models;
    for (int32_t i = 0; i < 2 * kVoices; ++i) {
        auto m = std::make_unique<Model>();
        m->SetBuffered(true);
        m->FollowSharedInfo();
        m->SetInfo(record);
        for (const auto& c : probe.Recorder(voice, i % 2).Log)
            m->ControlChange(c.Number, c.Value);
        m->NoteOn(NoteToHz(float(48 + 2 * (i / 2))), 1.0f);
        models.push_back(std::move(m));
    }
    for (auto _ : State) {
        for (auto& m : models)
            m->ProcessBlock();
        benchmark::DoNotOptimize(models.back()->OutputBlock[0]);
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * record.BlockLength * kVoices);
}

void BM_BrassCard(benchmark::State& S) { Card(S, "Brass"); }
void BM_ModalBarCard(benchmark::State& S) { Card(S, "ModalBar"); }
// The card around models that render nothing: the card's own part alone.
void BM_BrassCardSilentModels(benchmark::State& S) { Card(S, "Brass", true); }
BENCHMARK(BM_BrassCard);
BENCHMARK(BM_BrassCardSilentModels);
void BM_BrassModelsAlone(benchmark::State& S) { Models<TDSPSTK_Brass>(S, "Brass"); }
BENCHMARK(BM_BrassModelsAlone);
BENCHMARK(BM_ModalBarCard);
void BM_ModalBarModelsAlone(benchmark::State& S) { Models<TDSPSTK_ModalBar>(S, "ModalBar"); }
BENCHMARK(BM_ModalBarModelsAlone);

} // namespace
