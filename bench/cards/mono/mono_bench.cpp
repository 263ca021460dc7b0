// Mono-synth engines at 44.1 kHz: RX451 with 32 sounding voices per 1 ms block (a block time
// under 10 us per voice is under 1 % of a core), the plucked-string loop over 10 s beside
// sox's pluck on a buffer of the same length, and the FM engine's matrix mode (items are samples).
// The cards' voices per core: items are voice blocks (oscillator-voice blocks for Velmora20),
// so items per second / 1000 is the number of voices one core renders in real time; Timbrel2
// plays 10 s of one voice in turns with sox's pluck over the same length. RX862 at 32 voices stands
// beside RX451 at 32 voices; one block of each light card (items: blocks) beside one RX451 voice.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cards/mono/fmx_engine.h"
#include "cards/mono/mono_family.h"
#include "cards/mono/plucked_string.h"
#include "cards/mono/rx451_card.h"
#include "cards/mono/velmora_cards.h"
#include "dsp/rate_info.h"
#include "platform/fpu_state.h"
#include "platform/user_interface.h"
#include "plugins/dsp_plugin_x.h"
#include "processor_time.h"
#include "sox_bench.h"

namespace {

using tlv_test::ChildSeconds;
using tlv_test::ThreadSeconds;

constexpr int32_t kBlock = 44;
constexpr size_t kFrames = 44100 * 10;
TDSPRateInfo Rate44 = MakeRateInfo(44100, kBlock);

void RX451Voices(benchmark::State& state)
{
    const int32_t voices = int32_t(state.range(0));
    std::unique_ptr<TDSPPLuginX> card(*mono::RX451RizudUdivMain());
    auto& rx = static_cast<mono::TRX451&>(*card);
    rx.SetInfo(Rate44);
    rx.Initialize();
    rx.SetParameter(14, float(voices));
    rx.PreparePool();
    rx.ProcessBlock();
    for (int32_t k = 0; k < voices; ++k) {
        TCardMidiEvent e;
        e.Kind = 144;
        e.Number = int16_t(36 + k);
        e.Value = 100;
        rx.NoteOn(e);
    }
    rx.ProcessBlock();
    if (rx.SoundingCount != voices) {
        state.SkipWithError("the voice pool was not built");
        return;
    }
    for (auto _ : state) {
        rx.ProcessBlock();
        benchmark::DoNotOptimize(rx.OutputBlock(0)[0]);
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
    state.counters["voices"] = voices;
}

void PluckedString(benchmark::State& state)
{
    TDSPPluckedString s;
    s.SetInfo(Rate44);
    s.RequestedLength = 400;
    s.OutputGain = 0.5f;
    s.SetPitch(57.0f, 0.1f);
    s.Pluck();
    for (auto _ : state) {
        for (size_t n = 0; n < kFrames; n += kBlock)
            s.ProcessInPlace(s.OutputBlock);
        benchmark::DoNotOptimize(s.OutputBlock[0]);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kFrames));
}

// The two strings of a Timbrel2 voice at the card's default length and chance on the note that
// Timbrel2Pluck plays, plucked together so that they draw in step; at the defaults they are
// one, and B's detune parts them.
struct VoiceStrings {
    explicit VoiceStrings(float DetuneB = 0.0f)
    {
        for (TDSPPluckedString* s : {&A, &B}) {
            s->SetInfo(Rate44);
            s->RequestedLength = 256;
            s->DampingChance = 0.99f;
            s->OutputGain = 1.0f;
            s->SetPitch(36.0f, s == &B ? DetuneB : 0.0f);
            s->Pluck();
        }
    }
    // Ten seconds of the pair in the card's blocks.
    void Render()
    {
        for (size_t n = 0; n < kFrames; n += kBlock)
            TDSPPluckedString::ProcessPair(A, B, 0.5f);
        benchmark::DoNotOptimize(A.OutputBlock[0]);
    }
    TDSPPluckedString A, B;
};

void PluckedPair(benchmark::State& state, float DetuneB)
{
    auto strings = std::make_unique<VoiceStrings>(DetuneB);
    for (auto _ : state)
        strings->Render();
    state.SetItemsProcessed(state.iterations() * int64_t(kFrames));
}

void SoxPluck(benchmark::State& state)
{
    static const std::vector<float> silence(kFrames, 0.0f);
    tlv_test::SoxBenchmark(state, silence, 1, {"synth", "pluck", "220"});
}

void FmxMatrix(benchmark::State& state)
{
    TDSPFMX e;
    e.SetInfo(Rate44);
    e.SetMode(6);
    e.SetPitch(57.0f);
    e.SetOperator1Pitch(64.0f);
    e.SetOperator2Pitch(45.0f);
    e.SetOperator3Pitch(69.0f);
    e.Depth = 0.3f;
    for (float& m : e.Matrix)
        m = 0.2f;
    for (float& l : e.OpLevel)
        l = 0.5f;
    for (auto _ : state) {
        e.ProcessInPlace(e.OutputBlock);
        benchmark::DoNotOptimize(e.OutputBlock[0]);
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}

// A card by its library name with Voices held notes, ready to render; a Timbrel2 with
// Osc2Detune in thousandths.
std::unique_ptr<TMonoSynthBase> PlayingCard(std::string_view Library, int32_t Voices, int32_t Mode = -1,
                                            float Osc2Detune = 0.0f)
{
    for (const auto& row : mono::kMonoCards)
        if (row.LibraryName == Library) {
            std::unique_ptr<TMonoSynthBase> c(static_cast<TMonoSynthBase*>(*row.Factory()));
            c->SetInfo(Rate44);
            c->Initialize();
            c->SetParameter(14, float(Voices));
            if (Mode >= 0) c->SetParameter(65, float(Mode));
            if (Osc2Detune != 0.0f) c->SetParameter(78, Osc2Detune);
            c->PreparePool();
            c->ProcessBlock();
            for (int32_t k = 0; k < Voices; ++k) {
                TCardMidiEvent e;
                e.Kind = 144;
                e.Number = int16_t(36 + k);
                e.Value = 100;
                c->NoteOn(e);
            }
            c->ProcessBlock();
            return c;
        }
    return nullptr;
}

void CardVoices(benchmark::State& state, std::string_view Library, int32_t Mode, int32_t PerVoice)
{
    const int32_t voices = int32_t(state.range(0));
    auto c = PlayingCard(Library, voices, Mode);
    if (!c || c->SoundingCount != voices) return state.SkipWithError("not every voice sounds");
    for (auto _ : state)
        benchmark::DoNotOptimize(c->ProcessBlock());
    state.SetItemsProcessed(state.iterations() * voices * PerVoice);
}

void EFM3AlgoVoices(benchmark::State& state) { CardVoices(state, "SPEFM3_VER1XYZ.DLL", 6, 1); }
// RX862 beside RX451 in the same units: voice blocks.
void RX862CardVoices(benchmark::State& state) { CardVoices(state, "SPLAUREL1LIB_XVXCC.DLL", -1, 1); }
void RX451CardVoices(benchmark::State& state) { CardVoices(state, "SPRX451_VER1XYZ.DLL", -1, 1); }

// One 1 ms block of a light mono card playing a held note; compare with RX451CardVoices/1.
void LightCardBlock(benchmark::State& state, std::string_view Library)
{
    std::unique_ptr<TDSPPLuginX> c;
    for (const auto& row : mono::kMonoCards)
        if (row.LibraryName == Library) c.reset(*row.Factory());
    if (!c) return state.SkipWithError("no card");
    c->SetInfo(Rate44);
    c->Initialize();
    c->ProcessBlock();
    TCardMidiEvent e;
    e.Kind = 144;
    e.Number = 48;
    e.Value = 100;
    c->NoteOn(e);
    c->ProcessBlock();
    if (!c->OutputSounding) return state.SkipWithError("the note does not sound");
    for (auto _ : state)
        benchmark::DoNotOptimize(c->ProcessBlock());
    state.SetItemsProcessed(state.iterations());
}
void Velmora20OscVoices(benchmark::State& state) { CardVoices(state, "SPVELMORA20_VER1XYZ.DLL", -1, 20); }

// One block as the rack runs it: a chain of clock reads opened for the block.
template <class Card> void RackBlock(Card& C)
{
    cards::LoadTimingChain timing;
    benchmark::DoNotOptimize(C.ProcessBlock());
}

// The middle of Values (the upper one of the two in the middle).
double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    return Values.empty() ? 0.0 : Values[Values.size() / 2];
}

// Ten seconds of the card and sox's pluck over the same length in turns inside one run, each
// timed in processor time so that a busy machine taking the core away counts for neither; sox's
// pluck alone, its file work taken out. "sox_over_strings" is the same work as sox's pluck, a
// plucked-string loop: sox's time over the voice's two strings alone in the same rounds, the aim
// at least 1.5. "sox_over_ours" sets the whole card beside it, with the filter, gain, DC blocker
// and per-block frame a card runs and sox's pluck has not. Each figure
// is the median of the rounds': a round whose core ran slow for a while (another machine's
// work beside it) moves a mean, and it can fall on either side.
void Timbrel2Pluck(benchmark::State& state)
{
    if (!tlv_test::HaveProgram("sox")) return state.SkipWithError("sox is not installed");
    // As the engine renders a card: the decayed tail of the held note would run on denormals.
    plat::DenormalsOffGuard denormals;
    auto c = PlayingCard("SPTIMBREL2_VER1XYZ.DLL", 1);
    if (!c) return state.SkipWithError("no card");
    static const std::vector<float> silence(kFrames, 0.0f);
    const std::vector<std::string> pluck = {"synth", "pluck", "220"};
    tlv_test::TempDir dir;
    if (!tlv_test::SoxNullChainPassesThrough(dir, silence, 1) ||
        tlv_test::SoxRunSeconds(dir, silence, 1, 1, pluck) < 0 || tlv_test::SoxReadOutput(dir).size() != kFrames)
        return state.SkipWithError("sox's pluck is not the card's length");
    auto strings = std::make_unique<VoiceStrings>();
    std::vector<double> ours, sox, overOurs, overStrings;
    for (auto _ : state) {
        // A second unmeasured first: sox's run leaves the caches cold.
        for (size_t n = 0; n < kFrames / 10; n += kBlock)
            benchmark::DoNotOptimize(c->ProcessBlock());
        const double t0 = ThreadSeconds();
        for (size_t n = 0; n < kFrames; n += kBlock)
            RackBlock(*c);
        const double mine = ThreadSeconds() - t0;
        strings->Render();
        const double t1 = ThreadSeconds();
        strings->Render();
        const double pair = ThreadSeconds() - t1;
        const double theirs = tlv_test::SoxEffectSeconds(dir, silence, 1, pluck, ChildSeconds);
        if (theirs < 0) return state.SkipWithError("sox failed");
        state.SetIterationTime(mine);
        ours.push_back(mine);
        sox.push_back(theirs);
        overOurs.push_back(theirs / mine);
        overStrings.push_back(theirs / pair);
    }
    state.counters["ours_ms"] = 1000.0 * Median(ours);
    state.counters["sox_ms"] = 1000.0 * Median(sox);
    state.counters["sox_over_ours"] = Median(overOurs);
    state.counters["sox_over_strings"] = Median(overStrings);
    state.SetItemsProcessed(state.iterations() * int64_t(kFrames));
}

// Ten seconds of Timbrel2Pluck's card alone, without sox's runs between: a steadier figure of
// the same render, for comparing changes.
void Timbrel2Voice(benchmark::State& state, float Osc2Detune)
{
    plat::DenormalsOffGuard denormals;
    auto c = PlayingCard("SPTIMBREL2_VER1XYZ.DLL", 1, -1, Osc2Detune);
    if (!c) return state.SkipWithError("no card");
    for (auto _ : state)
        for (size_t n = 0; n < kFrames; n += kBlock)
            RackBlock(*c);
    state.SetItemsProcessed(state.iterations() * int64_t(kFrames));
}

} // namespace

BENCHMARK_CAPTURE(Timbrel2Voice, Defaults, 0.0f)->Unit(benchmark::kMillisecond);
// Oscillator 2 detuned, its two strings apart.
BENCHMARK_CAPTURE(Timbrel2Voice, Detuned, 100.0f)->Unit(benchmark::kMillisecond);
BENCHMARK(EFM3AlgoVoices)->Arg(16);
BENCHMARK(RX862CardVoices)->Arg(32);
BENCHMARK(RX451CardVoices)->Arg(1)->Arg(32);
BENCHMARK_CAPTURE(LightCardBlock, MonoSynth, "ZRPMONOSYNTH1LIB.DLL");
BENCHMARK_CAPTURE(LightCardBlock, MonoKick, "ZRPMONOKICK1LIB.DLL");
BENCHMARK_CAPTURE(LightCardBlock, MonoFM, "ZRPMONOFMSYNTH1LIB.DLL");
BENCHMARK_CAPTURE(LightCardBlock, MonoNoise, "ZRPMONONOISE1LIB.DLL");
BENCHMARK_CAPTURE(LightCardBlock, MonoNoise2, "ZRPMONONOISE2LIB.DLL");
BENCHMARK(Velmora20OscVoices)->Arg(16);
BENCHMARK(Timbrel2Pluck)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK(RX451Voices)->Arg(1)->Arg(32);
BENCHMARK(PluckedString)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PluckedPair, Defaults, 0.0f)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PluckedPair, Detuned, 0.1f)->Unit(benchmark::kMillisecond);
BENCHMARK(SoxPluck)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(FmxMatrix);
