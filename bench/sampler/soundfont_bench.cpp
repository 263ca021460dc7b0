// The General MIDI SoundFont: its import into a bank, and the Sampler1 card holding 32 and 128
// string notes per 1 ms block beside fluidsynth (its fast render, and in this process) with the same chord. Items are
// voice-milliseconds, so items per second compare the two engines per voice.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "foundation/streams.h"
#include "sampler/mirage_base.h"
#include "sampler/sampler.h"
#include "fluidsynth_timing.h"
#include "test_files.h"

namespace {

using bench_sampler::kTimGM6mb;
constexpr int kFirstKey = 0, kKeys = 128; // the keys of gm_phrase.py chord
constexpr int16_t kStrings = 48;

void TimGM6mbImport(benchmark::State& state)
{
    if (!bench_sampler::Have(state, false)) return;
    TMemoryStream file;
    file.LoadFromFile(kTimGM6mb);
    for (auto _ : state) {
        TSamplerBank bank;
        file.SetPosition(0);
        benchmark::DoNotOptimize(bank.LoadFromStream(file, kTimGM6mb));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * file.Size());
}
BENCHMARK(TimGM6mbImport)->Unit(benchmark::kMillisecond);

// Held string notes, which sustain; the pool is sized beyond the card's own voices parameter.
struct ChordCard : TMirageBase {
    ChordCard(TSampler& s, int voices) : voices_(voices)
    {
        Sampler = &s;
        Initialize();
        RequestPolyphony(voices, false);
        ProcessBlock();
        ReceiveMidi({192, 0, kStrings, 0});
        for (int k = 0; k < voices; ++k)
            ReceiveMidi({144, int16_t(kFirstKey + k % kKeys), 100, 0});
    }
    void ParameterChanged(int32_t Index) override
    {
        if (Index != kVoices) TMirageBase::ParameterChanged(Index);
    }
    int voices_;
};

void Sampler1Voices(benchmark::State& state)
{
    if (!bench_sampler::Have(state, false)) return;
    const int voices = int(state.range(0));
    TSampler sampler;
    sampler.Banks.LoadBank(kTimGM6mb, 0, false);
    ChordCard card(sampler, voices);
    for (auto _ : state)
        card.ProcessBlock();
    state.SetItemsProcessed(int64_t(state.iterations()) * voices);
    state.counters["sounding"] = double(card.SoundingCount);
}
BENCHMARK(Sampler1Voices)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);

std::string ChordFile(const tlv_test::TempDir& dir, int voices, int seconds)
{
    const std::string midi = dir.File("chord" + std::to_string(seconds) + ".mid");
    tlv_test::RunProgram({tlv_test::kSystemPython, tlv_test::SourcePath("tests/sampler/gm_phrase.py"), "chord", midi,
                          std::to_string(voices), std::to_string(seconds)});
    return midi;
}

// fluidsynth holding the same chord.
void FluidsynthVoices(benchmark::State& state)
{
    const int voices = int(state.range(0));
    bench_sampler::TimeFluidsynthMillisecond(
        state, [voices](const tlv_test::TempDir& dir, int seconds) { return ChordFile(dir, voices, seconds); }, voices);
}
BENCHMARK(FluidsynthVoices)->Arg(32)->Arg(128)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

// Ours and fluidsynth in turns, the chord held by each, and the ratio of their voices per core.
void Sampler1BesideFluidsynth(benchmark::State& state)
{
    if (!bench_sampler::Have(state, true)) return;
    const int voices = int(state.range(0));
    TSampler sampler;
    sampler.Banks.LoadBank(kTimGM6mb, 0, false);
    ChordCard card(sampler, voices);
    bench_sampler::TimeBesideFluidsynth(
        state, [voices](const tlv_test::TempDir& dir, int seconds) { return ChordFile(dir, voices, seconds); }, voices,
        [&card] { card.ProcessBlock(); });
}
BENCHMARK(Sampler1BesideFluidsynth)->Arg(32)->Arg(128)->Iterations(16)->Unit(benchmark::kMillisecond);

} // namespace
