// A busy General MIDI song through the studio's own path beside fluidsynth's render of the same
// file with the same SoundFont: the file imported, its tracks turned into a sampler card each
// with the General MIDI bank, and the song rendered offline block by block as its export runs
// it, once a check found that both sound alike. "fluidsynth_over_ours" is fluidsynth's time for a
// second of the song over ours (above 1: ours is faster); "ours_times_real_time" says how many
// times faster than it plays ours renders.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../sampler/fluidsynth_timing.h"
#include "playback/offline_render.h"
#include "playback/play_clock.h"
#include "rack/midi_conversion.h"
#include "rack/synth.h"
#include "sampler/sampler.h"
#include "song/midi_song_file.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"
#include "song/track_master.h"
#include "processor_time.h"
#include "test_files.h"

namespace {

using tlv_test::ChildSeconds;
using tlv_test::ThreadSeconds;

using bench_sampler::kTimGM6mb;
constexpr int kShortSeconds = 2, kLongSeconds = 12;

std::string DenseSong(const tlv_test::TempDir& Dir, int Seconds)
{
    const std::string midi = Dir.File("dense" + std::to_string(Seconds) + ".mid");
    tlv_test::RunProgram({tlv_test::kSystemPython, tlv_test::SourcePath("tests/sampler/gm_phrase.py"), "dense", midi,
                          std::to_string(Seconds)});
    return midi;
}

// fluidsynth's processor seconds for its fast render of Midi; -1 when it failed.
double FluidsynthProcessorSeconds(const tlv_test::TempDir& Dir, const std::string& Midi)
{
    const double c0 = ChildSeconds();
    return bench_sampler::FluidsynthSeconds(Dir, Midi) < 0 ? -1.0 : ChildSeconds() - c0;
}

// The song as "Import MIDI..." and "Convert Midi File" leave it: one Melodrum card for all the
// channels (the conversion's default) or a sampler card per track.
struct ImportedSong {
    ImportedSong(const std::string& Midi, song::MidiConvertMode Mode)
    {
        Rack.NewRack();
        Rack.UseSampler(&Sampler);
        std::string error;
        if (!song::ImportMidiFile(Seq, Midi, error)) return;
        song::MidiConvertOptions options;
        options.Mode = Mode;
        options.BankFile = kTimGM6mb;
        rack::ConvertMidiTracks(Seq, options);
        for (int32_t i = 0; i < Seq.Tracks().Count(); ++i)
            if (const TSequencerTrack* t = Seq.Tracks().GetTrack(i); t && t->TrackType == ttSynth) ++Cards;
        Ok = Sampler.Banks.Count() == 1;
    }
    ~ImportedSong() { Seq.ClearSongData(); }

    // The left channel of the song's first Ms milliseconds, from a fresh start.
    std::vector<float> Left(int32_t Ms)
    {
        song::OfflineRenderSession session(Clock, Rack, 44100, false);
        std::vector<float> block(static_cast<size_t>(session.Floats()));
        std::vector<float> left;
        session.RestartCards();
        session.Start(0);
        for (int32_t ms = 0; ms < Ms; ++ms) {
            session.AdvanceAndRender(block.data());
            for (size_t i = 0; i < block.size(); i += 2)
                left.push_back(block[i]);
        }
        session.EndRange();
        return left;
    }

    // Processor seconds of rendering the song's first Ms milliseconds, from a fresh start;
    // Level is the RMS of the blocks' first samples, enough to tell a song that sounds.
    double Render(int32_t Ms, double& Level)
    {
        song::OfflineRenderSession session(Clock, Rack, 44100, false);
        std::vector<float> block(static_cast<size_t>(session.Floats()));
        session.RestartCards();
        session.Start(0);
        double sum = 0.0;
        const double t0 = ThreadSeconds();
        for (int32_t ms = 0; ms < Ms; ++ms) {
            session.AdvanceAndRender(block.data());
            sum += double(block[0]) * block[0];
        }
        const double seconds = ThreadSeconds() - t0;
        session.EndRange();
        Level = std::sqrt(sum / Ms);
        return seconds;
    }

    TSampler Sampler;
    TSynth Rack;
    TSequencer Seq{&Rack};
    TTrackMaster Master{Seq};
    song::PlayClock Clock{Seq};
    int32_t Cards = 0;
    bool Ok = false;
};

// The level in dB of each Window samples of Left, from its start.
std::vector<double> LevelsDb(const std::vector<float>& Left, size_t Window)
{
    std::vector<double> levels;
    for (size_t at = 0; at + Window <= Left.size(); at += Window) {
        double sum = 0.0;
        for (size_t i = at; i < at + Window; ++i)
            sum += double(Left[i]) * Left[i];
        levels.push_back(10.0 * std::log10(sum / double(Window) + 1e-20));
    }
    return levels;
}

// Both render the same song: their loudness over the song's first Seconds, in quarter seconds,
// follows the same course (correlation at least 0.9) near the same level (median difference
// within 12 dB: fluidsynth's own gain setting puts it some 6 dB under ours). fluidsynth renders
// it here once more, untimed, to raw floats.
struct Likeness {
    double Correlation = 0, LevelDb = 0;
};
bool SoundsLikeFluidsynth(const tlv_test::TempDir& Dir, const std::string& Midi, ImportedSong& Ours, int Seconds,
                          Likeness& Found, std::string& Why)
{
    const std::string raw = Dir.File("check.raw");
    if (tlv_test::RunProgram({"fluidsynth", "-ni", "-R", "0", "-C", "0", "-o", "synth.polyphony=4096", "-r",
                              "44100", "-T", "raw", "-O", "float", "-F", raw, bench_sampler::kTimGM6mb, Midi}) != 0) {
        Why = "fluidsynth failed";
        return false;
    }
    const std::vector<uint8_t> bytes = tlv_test::ReadFileBytes(raw);
    std::vector<float> theirs(bytes.size() / 8);
    for (size_t f = 0; f < theirs.size(); ++f)
        std::memcpy(&theirs[f], bytes.data() + 8 * f, 4);
    const std::vector<float> mine = Ours.Left(Seconds * 1000);
    const size_t window = 44100 / 4;
    std::vector<double> a = LevelsDb(mine, window), b = LevelsDb(theirs, window);
    const size_t n = std::min({a.size(), b.size(), size_t(Seconds * 4)});
    if (n < 8) {
        Why = "a render is too short";
        return false;
    }
    a.resize(n);
    b.resize(n);
    double ma = 0, mb = 0;
    for (size_t i = 0; i < n; ++i) {
        ma += a[i] / double(n);
        mb += b[i] / double(n);
    }
    double ab = 0, aa = 0, bb = 0;
    std::vector<double> diff;
    for (size_t i = 0; i < n; ++i) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
        diff.push_back(a[i] - b[i]);
    }
    std::sort(diff.begin(), diff.end());
    Found.Correlation = aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
    Found.LevelDb = diff[n / 2];
    Why = "loudness correlation " + std::to_string(Found.Correlation) + ", median difference " +
          std::to_string(Found.LevelDb) + " dB";
    return Found.Correlation >= 0.9 && std::abs(Found.LevelDb) <= 12.0;
}

// Ours and fluidsynth in turns, each in processor time: ours renders the long song's first
// seconds, fluidsynth a short and a long file, whose difference leaves out its start-up and the
// SoundFont's loading. The quickest turn of each counts, the one the machine's other load
// slowed least.
void BM_GeneralMidiSongBesideFluidsynth(benchmark::State& state)
{
    if (!bench_sampler::Have(state, true)) return;
    const tlv_test::TempDir dir;
    const std::string shortSong = DenseSong(dir, kShortSeconds), longSong = DenseSong(dir, kLongSeconds);
    ImportedSong ours(longSong, song::MidiConvertMode(state.range(0)));
    if (!ours.Ok) {
        state.SkipWithError("the song was not imported and converted");
        return;
    }
    std::string why;
    Likeness likeness;
    if (!SoundsLikeFluidsynth(dir, longSong, ours, kLongSeconds, likeness, why)) {
        state.SkipWithError(("ours does not sound like fluidsynth's render: " + why).c_str());
        return;
    }
    constexpr int32_t kMs = (kLongSeconds - kShortSeconds) * 1000;
    double mine = 1e9, theirs = 1e9;
    for (auto _ : state) {
        double level = 0.0;
        mine = std::min(mine, ours.Render(kMs, level) / kMs);
        // A song that did not sound would render quickly and say nothing.
        if (!(level > 0.01)) {
            state.SkipWithError("the imported song does not sound");
            return;
        }
        const double shortRun = FluidsynthProcessorSeconds(dir, shortSong);
        const double longRun = FluidsynthProcessorSeconds(dir, longSong);
        if (shortRun < 0 || longRun < 0) {
            state.SkipWithError("fluidsynth failed");
            return;
        }
        theirs = std::min(theirs, (longRun - shortRun) / kMs);
        state.SetIterationTime(mine * kMs);
    }
    state.counters["cards"] = ours.Cards;
    state.counters["loudness_correlation"] = likeness.Correlation;
    state.counters["level_over_fluidsynth_db"] = likeness.LevelDb;
    state.counters["ours_ms_per_s"] = mine * 1e6;
    state.counters["fluidsynth_ms_per_s"] = theirs * 1e6;
    state.counters["fluidsynth_over_ours"] = theirs / mine;
    state.counters["ours_times_real_time"] = 1e-3 / mine;
    state.counters["fluidsynth_times_real_time"] = 1e-3 / theirs;
}
BENCHMARK(BM_GeneralMidiSongBesideFluidsynth)
    ->ArgName("sampler_per_track")
    ->Arg(int(song::MidiConvertMode::MultiChannelCard))
    ->Arg(int(song::MidiConvertMode::SamplerPerTrack))
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
