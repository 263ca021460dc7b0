// Each wind, string and shaker card's voices beside the library's instrument of the same class,
// timed in turns inside one run: every iteration renders one card block with sixteen sounding
// voices, then the same number of samples from sixteen library instruments playing the same
// notes. The counter "ratio" is card time over library time per voice and sample; the aim is
// at most 1.2. Model 2's amount is 0, so each voice sounds one model as a library instrument
// does; the "_both" rows keep the default mix of two models, against twice the library's work.
// The card's block reaches far more memory than the library's instruments (each voice's engine
// state), so load elsewhere on the machine slows its side more, even in the middle of one run:
// judge the ratio over several runs.
#include <chrono>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "../../../tests/cards/physical/support/card_rig.h"
#include "cards/physical/string_models.h"
#include "cards/physical/wind_models.h"
#include "foundation/conversions.h"
#include "platform/fpu_state.h"

#ifdef TLV_HAVE_STK
#include <stk/BlowBotl.h>
#include <stk/BlowHole.h>
#include <stk/Brass.h>
#include <stk/Clarinet.h>
#include <stk/Flute.h>
#include <stk/Plucked.h>
#include <stk/Saxofony.h>
#include <stk/Shakers.h>
#include <stk/Sitar.h>
#include <stk/StifKarp.h>
#endif

namespace {

#ifdef TLV_HAVE_STK

constexpr int32_t kVoices = 16;
// The brass only speaks from about 490 Hz at its default lips.
constexpr int16_t kLowKey = 48, kBrassLowKey = 72;

using Clock = std::chrono::steady_clock;

template <class Their> std::unique_ptr<Their> MakeTheirs(double LowestHz)
{
    if constexpr (std::is_constructible_v<Their, double>)
        return std::make_unique<Their>(LowestHz);
    else
        return std::make_unique<Their>();
}

template <class Their> void Ratio(benchmark::State& State, const char* Name, double LowestHz, bool BothModels)
{
    plat::DenormalsOffGuard denormals;
    physical_test::CardRig r(physical_test::CardNamed(Name), kVoices);
    if (!BothModels) r.Layer([](auto& L) { L.SetParameter(L.P().Amount[1], 0.0f); });
    const int16_t low = std::string(Name) == "Brass" ? kBrassLowKey : kLowKey;
    stk::Stk::setSampleRate(r.Card->Info->SampleRate);
    std::vector<std::unique_ptr<Their>> theirs;
    for (int16_t k = 0; k < kVoices; ++k) {
        const int16_t key = int16_t(low + 2 * (k % 12));
        r.Note(144, key);
        theirs.push_back(MakeTheirs<Their>(LowestHz));
        theirs.back()->noteOn(NoteToHz(float(key)), 1.0);
    }
    r.Card->ProcessBlock();
    const int32_t frames = r.Card->Frames();
    const int32_t libraryRuns = BothModels ? 2 : 1;
    Clock::duration card{}, library{};
    for (auto _ : State) {
        const Clock::time_point t0 = Clock::now();
        r.Card->ProcessBlock();
        benchmark::DoNotOptimize(r.Card->OutputBlock(0)[0]);
        const Clock::time_point t1 = Clock::now();
        float y = 0.0f;
        for (int32_t run = 0; run < libraryRuns; ++run)
            for (auto& m : theirs)
                for (int32_t i = 0; i < frames; ++i)
                    y += float(m->tick());
        benchmark::DoNotOptimize(y);
        const Clock::time_point t2 = Clock::now();
        card += t1 - t0;
        library += t2 - t1;
    }
    const double samples = double(State.iterations()) * frames * kVoices;
    State.counters["card_ns"] = std::chrono::duration<double, std::nano>(card).count() / samples;
    State.counters["library_ns"] = std::chrono::duration<double, std::nano>(library).count() / samples;
    State.counters["ratio"] = double(card.count()) / double(std::max<Clock::rep>(library.count(), 1));
}

template <class Their> void Register(const char* Name, double LowestHz)
{
    benchmark::RegisterBenchmark((std::string(Name) + "/card_vs_library").c_str(), Ratio<Their>, Name, LowestHz, false);
    benchmark::RegisterBenchmark((std::string(Name) + "/card_vs_library_both").c_str(), Ratio<Their>, Name, LowestHz,
                                 true);
}

const bool kRegistered = [] {
    Register<stk::Clarinet>("Clarinet", TDSPSTK_Clarinet::kLowestHz);
    Register<stk::Brass>("Brass", TDSPSTK_Brass::kLowestHz);
    Register<stk::Flute>("Flute", TDSPSTK_Flute::kLowestHz);
    Register<stk::Plucked>("Plucked", 10.0);
    Register<stk::Sitar>("Sitar", 10.0);
    Register<stk::Saxofony>("Saxofony", TDSPSTK_Saxofony::kLowestHz);
    Register<stk::BlowHole>("BlowHole", TDSPSTK_Blowhole::kLowestHz);
    Register<stk::BlowBotl>("Bottle", 0.0);
    Register<stk::StifKarp>("StifKarp", 10.0);
    Register<stk::Shakers>("Shakers", 0.0);
    return true;
}();

#endif

} // namespace
