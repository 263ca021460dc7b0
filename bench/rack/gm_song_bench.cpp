// A busy General MIDI song through the studio's own path beside fluidsynth's render of the same
// file with the same SoundFont: the file imported, its tracks turned into a sampler card each
// with the General MIDI bank, and the song rendered offline block by block as its export runs
// it. "fluidsynth_over_ours" is fluidsynth's time for a second of the song over ours (above 1:
// ours is faster); "ours_times_real_time" says how many times faster than it plays ours renders.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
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
