// 64 audio-card voices streaming one stereo 48 kHz WAV with resampling to 44.1 kHz for 10 s of
// audio, beside sox resampling the same file. Items are voice frames: per voice-second the
// card should be at least as fast as sox.
#include <benchmark/benchmark.h>

#include <fstream>
#include <vector>

#include "audiofiles/audio_file_info.h"
#include "dsp/rate_info.h"
#include "rack/audio_card.h"
#include "rack/synth.h"
#include "song/audio_repository.h"
#include "sox_bench.h"
#include "test_files.h"

namespace {

constexpr int32_t kSeconds = 10;
constexpr int32_t kVoices = 64;
constexpr int32_t kBlockFloats = 88;

struct Take {
    tlv_test::TempDir dir;
    std::string wav = dir.File("take.wav");
    bool made = tlv_test::RunProgram({"sox", "-n", "-r", "48000", "-c", "2", "-b", "16", wav, "synth",
                                      std::to_string(kSeconds), "sine", "300", "sine", "500", "vol", "0.3"}) == 0;
};

void BM_AudioCardVoices(benchmark::State& State)
{
    if (!tlv_test::HaveProgram("sox")) {
        State.SkipWithError("sox is not installed");
        return;
    }
    Take take;
    TSynth rack;
    rack.NewRack();
    rack.CreateCard(std::string(rack::kAudioCardLibraryName), 0, false, rack.NextFreeCardId(), 0);
    auto& card = *static_cast<TAudioCard*>(rack.LastAdded->Card());
    const TParamInfo& voices = card.ParamInfo(TAudioCard::kVoices);
    card.SetParameterNormalized(TAudioCard::kVoices, float(kVoices - voices.Min) / float(voices.Max - voices.Min));
    card.ParameterChanged(TAudioCard::kVoices);
    card.AddOutputConnection(0, 0, rack.Master->GetHandle(), 1.0f, false);
    rack.Master->AddInputConnection(0, 0, card.GetHandle(), 1.0f, false);
    rack.MarkRoutingChanged();
    TAudioFileItem item;
    item.Id = 1;
    item.SetFileName(take.wav);
    card.OpenFiles({&item});
    std::vector<float> block(kBlockFloats);
    for (auto _ : State) {
        card.AllSoundOff(0);
        for (int16_t v = 0; v < kVoices; ++v)
            card.NoteOn({144, int16_t(40 + v), 100, 1});
        for (int32_t b = 0; b < kSeconds * 1000; ++b) {
            rack.RenderBlock(block.data(), kBlockFloats);
            benchmark::DoNotOptimize(block.data());
        }
    }
    State.SetItemsProcessed(State.iterations() * int64_t(kVoices) * kSeconds * 44100);
}

void BM_SoxResampleSameFile(benchmark::State& State)
{
    Take take;
    const std::string raw = take.dir.File("take.f32");
    std::vector<float> samples;
    if (take.made &&
        tlv_test::RunProgram({"sox", take.wav, "-t", "raw", "-e", "floating-point", "-b", "32", raw}) == 0) {
        std::ifstream in(raw, std::ios::binary);
        for (float v; in.read(reinterpret_cast<char*>(&v), sizeof v);)
            samples.push_back(v);
    }
    // The buffer goes in as 44.1 kHz: resampling it to 48 kHz is the same ratio the voices run.
    tlv_test::SoxBenchmark(State, samples, 2, {"rate", "48000"});
}

} // namespace

BENCHMARK(BM_AudioCardVoices)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SoxResampleSameFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
