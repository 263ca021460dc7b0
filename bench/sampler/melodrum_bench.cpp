// Melodrum holding 64 notes spread over all sixteen channels (each with its General MIDI
// program, drums on channel 10) per 1 ms block, beside fluidsynth (its fast render, and in this process) with the same
// file. Items are voice-milliseconds, so items per second compare the two engines per voice.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "sampler/melodrum.h"
#include "sampler/sampler.h"
#include "sampler/sampler_family.h"
#include "fluidsynth_timing.h"
#include "test_files.h"

namespace {

using bench_sampler::kTimGM6mb;

std::string ChordFile(const tlv_test::TempDir& dir, int voices, int seconds)
{
    const std::string midi = dir.File("channels" + std::to_string(seconds) + ".mid");
    tlv_test::RunProgram({tlv_test::kSystemPython, tlv_test::SourcePath("tests/sampler/gm_channels.py"), "chord", midi,
                          std::to_string(voices), std::to_string(seconds)});
    return midi;
}

// The card with the file's program changes and note-ons received, as the card receives them.
std::unique_ptr<TMIDIMultiChannelSynth> HoldingCard(TSampler& sampler, int voices)
{
    std::unique_ptr<TMIDIMultiChannelSynth> card(dynamic_cast<TMIDIMultiChannelSynth*>(*smp::MelodrumRizudUdivMain()));
    card->Sampler = &sampler;
    card->Initialize();
    card->SetParameter(TMIDIMultiChannelSynth::kVoices, 7); // 128 voices
    card->SetParameter(TMIDIMultiChannelSynth::kMaxPoly, 16);
    card->ProcessBlock();
    tlv_test::TempDir dir;
    std::string text;
    tlv_test::RunProgram({tlv_test::kSystemPython, tlv_test::SourcePath("tests/sampler/gm_channels.py"), "events",
                          ChordFile(dir, voices, 2)},
                         &text);
    std::istringstream in(text);
    int ms = 0, channel = 0, number = 0, value = 0;
    std::string kind;
    while (in >> ms >> kind >> channel >> number >> value) {
        if (kind == "program") card->ReceiveMidi({192, 0, int16_t(number), int16_t(channel)});
        if (kind == "on") card->ReceiveMidi({144, int16_t(number), int16_t(value), int16_t(channel)});
    }
    return card;
}

void MelodrumVoices(benchmark::State& state)
{
    if (!bench_sampler::Have(state, false)) return;
    const int voices = int(state.range(0));
    TSampler sampler;
    sampler.Banks.LoadBank(kTimGM6mb, 0, false);
    const auto card = HoldingCard(sampler, voices);
    for (auto _ : state)
        card->ProcessBlock();
    state.SetItemsProcessed(int64_t(state.iterations()) * voices);
    state.counters["sounding"] = double(card->SoundingCount);
}
BENCHMARK(MelodrumVoices)->Arg(64)->Unit(benchmark::kMicrosecond);

// fluidsynth playing the same file.
void FluidsynthChannelVoices(benchmark::State& state)
{
    const int voices = int(state.range(0));
    bench_sampler::TimeFluidsynthMillisecond(
        state, [voices](const tlv_test::TempDir& dir, int seconds) { return ChordFile(dir, voices, seconds); }, voices);
}
BENCHMARK(FluidsynthChannelVoices)->Arg(64)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

// Ours and fluidsynth in turns, the file's notes held by each, and the ratio of their voices
// per core.
void MelodrumBesideFluidsynth(benchmark::State& state)
{
    if (!bench_sampler::Have(state, true)) return;
    const int voices = int(state.range(0));
    TSampler sampler;
    sampler.Banks.LoadBank(kTimGM6mb, 0, false);
    const auto card = HoldingCard(sampler, voices);
    bench_sampler::TimeBesideFluidsynth(
        state, [voices](const tlv_test::TempDir& dir, int seconds) { return ChordFile(dir, voices, seconds); }, voices,
        [&card] { card->ProcessBlock(); });
}
BENCHMARK(MelodrumBesideFluidsynth)->Arg(64)->Iterations(16)->Unit(benchmark::kMillisecond);

} // namespace
