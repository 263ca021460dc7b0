// One voice of each wind model at 44.1 kHz, a held note rendered sample by sample, beside
// the library's instrument of the same name playing the same note; the brass also block by
// block. Items are samples.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "cards/physical/wind_models.h"
#include "platform/fpu_state.h"

#ifdef TLV_HAVE_STK
#include <stk/BlowBotl.h>
#include <stk/BlowHole.h>
#include <stk/Brass.h>
#include <stk/Clarinet.h>
#include <stk/Flute.h>
#include <stk/Saxofony.h>
#endif

namespace {

constexpr int32_t kRate = 44100;
constexpr int32_t kSamplesPerRun = 4410;
constexpr int32_t kBlock = 64;
// The brass only speaks from about 490 Hz at its default lips; the others play A3.
constexpr float kBrassHz = 523.0f;
constexpr float kHz = 220.0f;

struct Control {
    int32_t Number;
    float Value;
};

// White breath noise as the library draws it; the clarinet's bore reflection switched on.
template <class M> void BM_Ours(benchmark::State& State, float Hz, std::vector<Control> Controls)
{
    plat::DenormalsOffGuard denormals;
    TDSPRateInfo record = MakeRateInfo(kRate, 64);
    auto m = std::make_unique<M>();
    m->FollowSharedInfo();
    m->SetInfo(record);
    for (const Control& c : Controls)
        m->ControlChange(c.Number, c.Value);
    m->NoteOn(Hz, 0.8f);
    for (auto _ : State) {
        float y = 0.0f;
        for (int32_t i = 0; i < kSamplesPerRun; ++i) {
            m->Process();
            y += m->OutputValue;
        }
        benchmark::DoNotOptimize(y);
    }
    State.SetItemsProcessed(State.iterations() * kSamplesPerRun);
}

// The same note rendered block by block, as a voice renders it.
template <class M> void BM_OursBlock(benchmark::State& State, float Hz, std::vector<Control> Controls)
{
    plat::DenormalsOffGuard denormals;
    TDSPRateInfo record = MakeRateInfo(kRate, kBlock);
    auto m = std::make_unique<M>();
    m->SetBuffered(true);
    m->FollowSharedInfo();
    m->SetInfo(record);
    for (const Control& c : Controls)
        m->ControlChange(c.Number, c.Value);
    m->NoteOn(Hz, 0.8f);
    for (auto _ : State) {
        float y = 0.0f;
        for (int32_t done = 0; done < kSamplesPerRun; done += kBlock) {
            m->ProcessBlock();
            y += m->OutputBlock[kBlock - 1];
        }
        benchmark::DoNotOptimize(y);
    }
    State.SetItemsProcessed(State.iterations() * ((kSamplesPerRun + kBlock - 1) / kBlock * kBlock));
}

#ifdef TLV_HAVE_STK
template <class Their, class... Args> void BM_Library(benchmark::State& State, float Hz, Args... Made)
{
    plat::DenormalsOffGuard denormals;
    stk::Stk::setSampleRate(kRate);
    Their m(Made...);
    m.noteOn(Hz, 0.8);
    for (auto _ : State) {
        float y = 0.0f;
        for (int32_t i = 0; i < kSamplesPerRun; ++i)
            y += float(m.tick());
        benchmark::DoNotOptimize(y);
    }
    State.SetItemsProcessed(State.iterations() * kSamplesPerRun);
}
#endif

// Ours and the library's side by side, model by model.
const bool kRegistered = [] {
    using V = std::vector<Control>;
    benchmark::RegisterBenchmark("Brass/ours", BM_Ours<TDSPSTK_Brass>, kBrassHz, V{{1, 0}});
    benchmark::RegisterBenchmark("Brass/ours_block", BM_OursBlock<TDSPSTK_Brass>, kBrassHz, V{{1, 0}});
    benchmark::RegisterBenchmark("Flute/ours", BM_Ours<TDSPSTK_Flute>, kHz, V{{1090, 9}});
    benchmark::RegisterBenchmark("Clarinet/ours", BM_Ours<TDSPSTK_Clarinet>, kHz, V{{1090, 9}, {8, 64}});
    benchmark::RegisterBenchmark("Saxofony/ours", BM_Ours<TDSPSTK_Saxofony>, kHz, V{{1090, 9}});
    benchmark::RegisterBenchmark("Blowhole/ours", BM_Ours<TDSPSTK_Blowhole>, kHz, V{{1090, 9}});
    benchmark::RegisterBenchmark("BlowBotl/ours", BM_Ours<TDSPSTK_BlowBotl>, kHz, V{{2, 9}});
#ifdef TLV_HAVE_STK
    benchmark::RegisterBenchmark("Brass/library", BM_Library<stk::Brass, double>, kBrassHz,
                                 double(TDSPSTK_Brass::kLowestHz));
    benchmark::RegisterBenchmark("Flute/library", BM_Library<stk::Flute, double>, kHz,
                                 double(TDSPSTK_Flute::kLowestHz));
    benchmark::RegisterBenchmark("Clarinet/library", BM_Library<stk::Clarinet, double>, kHz,
                                 double(TDSPSTK_Clarinet::kLowestHz));
    benchmark::RegisterBenchmark("Saxofony/library", BM_Library<stk::Saxofony, double>, kHz,
                                 double(TDSPSTK_Saxofony::kLowestHz));
    benchmark::RegisterBenchmark("Blowhole/library", BM_Library<stk::BlowHole, double>, kHz,
                                 double(TDSPSTK_Blowhole::kLowestHz));
    benchmark::RegisterBenchmark("BlowBotl/library", BM_Library<stk::BlowBotl>, kHz);
#endif
    return true;
}();

} // namespace
