// Kestrel2 holding 32 keys, each voice playing an organ and a string patch of TimGM6mb through its
// two players, per 1 ms block, beside fluidsynth (its fast render, and in this process) with the same keys layered on
// two channels with the same programs. Items are player-voice-milliseconds, so items per second compare the two engines
// per voice.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "sampler/kestrel2_card.h"
#include "sampler/sampler.h"
#include "sampler/sampler_family.h"
#include "fluidsynth_timing.h"
#include "test_files.h"

namespace {

using bench_sampler::kTimGM6mb;
// Sustaining patches, so every voice sounds for as long as both engines run.
constexpr int kOrgan = 16, kStrings = 48, kFirstKey = 36;

std::string LayeredFile(const tlv_test::TempDir& dir, int keys, int seconds)
{
    const std::string midi = dir.File("layered" + std::to_string(seconds) + ".mid");
    tlv_test::RunProgram({tlv_test::kSystemPython, tlv_test::SourcePath("tests/sampler/gm_channels.py"), "layered",
                          midi, std::to_string(keys), std::to_string(seconds), std::to_string(kOrgan),
                          std::to_string(kStrings)});
    return midi;
}

// The card holding keys, a voice for each.
std::unique_ptr<TKestrel2> HoldingCard(TSampler& sampler, int keys)
{
    const int32_t bank = sampler.Banks.LoadBank(kTimGM6mb, 0, false);
    std::unique_ptr<TKestrel2> card(dynamic_cast<TKestrel2*>(*smp::Kestrel2RizudUdivMain()));
    card->OwnBankMode = 0;
    card->NamesFromOwnBank = 0;
    card->Sampler = &sampler;
    card->Initialize();
    card->SetParameter(14, float(keys)); // a voice for every key
    card->RequestPolyphony(card->GetVoiceCount(), card->ExtraVoices);
    for (int32_t p : {18, 19})
        card->SetParameter(p, float(bank));
    card->SetParameter(32, kOrgan);
    card->SetParameter(53, kStrings);
    card->ProcessBlock(); // the pool is built here
    for (int k = 0; k < keys; ++k)
        card->ReceiveMidi({144, int16_t(kFirstKey + k), 100, 0});
    return card;
}

void Kestrel2PlayerVoices(benchmark::State& state)
{
    if (!bench_sampler::Have(state, false)) return;
    const int keys = int(state.range(0));
    TSampler sampler;
    const auto card = HoldingCard(sampler, keys);
    for (auto _ : state)
        card->ProcessBlock();
    state.SetItemsProcessed(int64_t(state.iterations()) * keys * 2);
    state.counters["sounding"] = double(card->SoundingCount);
    state.counters["voices"] = double(card->GetVoiceCount());
    state.counters["second player"] = card->SecondOn ? 1.0 : 0.0;
}
BENCHMARK(Kestrel2PlayerVoices)->Arg(32)->Unit(benchmark::kMicrosecond);

// fluidsynth playing the same keys layered on two channels.
void FluidsynthLayeredVoices(benchmark::State& state)
{
    const int keys = int(state.range(0));
    bench_sampler::TimeFluidsynthMillisecond(
        state, [keys](const tlv_test::TempDir& dir, int seconds) { return LayeredFile(dir, keys, seconds); }, keys * 2);
}
BENCHMARK(FluidsynthLayeredVoices)->Arg(32)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

// Ours and fluidsynth in turns, the keys held by each, and the ratio of their player voices per
// core.
void Kestrel2BesideFluidsynth(benchmark::State& state)
{
    if (!bench_sampler::Have(state, true)) return;
    const int keys = int(state.range(0));
    TSampler sampler;
    const auto card = HoldingCard(sampler, keys);
    bench_sampler::TimeBesideFluidsynth(
        state, [keys](const tlv_test::TempDir& dir, int seconds) { return LayeredFile(dir, keys, seconds); }, keys * 2,
        [&card] { card->ProcessBlock(); });
}
BENCHMARK(Kestrel2BesideFluidsynth)->Arg(32)->Iterations(16)->Unit(benchmark::kMillisecond);

} // namespace
