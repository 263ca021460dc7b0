/*
 * Times exporting a generated three-minute song to 16-bit WAV and to MP3, beside the bare render
 * of that song and beside sox and lame working on an exported file. BenchSong builds the rack,
 * sequencer and two tracks; the exports and the external programs' input go through its Export(),
 * while the bare render drives an offline session over the same clock and rack. Items are sample
 * frames of the song at 44.1 kHz throughout, so the rates compare directly. A BenchSong redirects
 * the global AudioTempFolder for as long as it lives, so two of them must not overlap.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "../../tests/playback/support/tone_rack.h"
#include "audiofiles/audio_format.h"
#include "foundation/audio_folder.h"
#include "foundation/event_record.h"
#include "playback/audio_export.h"
#include "playback/offline_render.h"
#include "playback/play_clock.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/track_clip.h"
#include "song/track_master.h"
#include "test_files.h"

namespace {

// Three minutes at 100 beats a minute and 120 ticks a quarter.
constexpr int32_t kSongTicks = 180 * 200;

// Two tracks of quarter notes on sine-tone cards, rendered with the audio work folder in a
// temporary folder.
struct BenchSong {
    // The order of the members matters. The folder comes first, so it is destroyed last, after the
    // objects that may still use files in it; the old temp path is saved before the constructor
    // body overwrites it; and the sequencer needs the rack, as the master and clock need the
    // sequencer.
    tlv_test::TempDir dir;
    std::string savedTemp = AudioTempFolder;
    song_test::ToneRack rack;
    TSequencer seq{&rack};
    TTrackMaster master{seq};
    song::PlayClock clock{seq};

    BenchSong()
    {
        AudioTempFolder = dir.File("temp") + "/";
        for (int16_t port : {int16_t(1), int16_t(2)}) {
            rack.Add(port);
            auto* t = new TSequencerTrack(&seq.Tracks(), &seq);
            t->SetParent(&seq.Root());
            t->TrackType = ttSynth;
            t->Port = port;
            t->ResolveOutput();
            TPattern* p = master.Patterns().AddPattern(-1);
            for (int32_t tick = 0; tick < kSongTicks; tick += 120) {
                TEventRecord* e = NewEventRecord();
                e->Kind = fnd::kKindNoteOn;
                e->Time = tick;
                // Port 1 cycles through notes 64 to 68 and port 2 through 71 to 75, so the tracks
                // never share a pitch. At tick 600 the step is 5 % 5 = 0, and port 1 is back at
                // 64.
                e->Data1 = 57 + port * 7 + (tick / 120) % 5;
                e->Data2 = 100;
                // 100 of the 120 ticks between notes, so a note ends 20 ticks before the next one
                // starts.
                e->Duration = 100;
                p->Add(e);
            }
            // Has to follow the loop, because the note-offs depend on the notes and durations
            // added there.
            p->RebuildNoteOffs();
            TTrackClip* c = t->AddClip();
            // Pattern, position and length are set inside one update, so the clip changes as a
            // whole; ProcessChanges() then follows on the finished track.
            c->BeginUpdate();
            c->SetPattern(p);
            c->SetPosition(0);
            c->SetDuration(kSongTicks);
            c->EndUpdate();
            t->ProcessChanges();
        }
    }
    ~BenchSong()
    {
        // Done in the body, while the rack, master and clock still exist. The global path is
        // restored here too, before the folder it points into is removed.
        seq.ClearSongData();
        AudioTempFolder = savedTemp;
    }
    bool Export(const std::string& name, const TAudioFormat& format)
    {
        ExportAudioOptions o;
        o.FileName = dir.File(name);
        o.Format = format;
        o.EndTick = kSongTicks;
        // Without a tail the length asked for is just the song's 36000 ticks, which is what the
        // item counts assume.
        o.TailMs = 0;
        return ExportAudioWithOptions(clock, o);
    }
};

TAudioFormat Wav16()
{
    TAudioFormat f;
    f.SetStyle(STYLE_PCM);
    MakePCMWaveFormat(2, 44100, 16, f.PCMFormat);
    return f;
}

TAudioFormat WavFloat()
{
    TAudioFormat f;
    f.SetStyle(STYLE_PCM);
    MakeFloatWaveFormat(2, 44100, f.PCMFormat);
    return f;
}

// Sets the style alone and leaves the other settings as TAudioFormat makes them, unlike the two
// WAV formats, which also fill PCMFormat.
TAudioFormat Mp3()
{
    TAudioFormat f;
    f.SetStyle(STYLE_LAME);
    return f;
}

void ExportSong(benchmark::State& state, TAudioFormat (*format)())
{
    BenchSong song;
    for (auto _ : state)
        if (!song.Export("song.out", format())) state.SkipWithError("export failed");
    // A tick lasts 5 ms at this tempo, so 36000 ticks are 180 s, or 7938000 frames. The product
    // before the division is 7938000000, too large for 32 bits, hence the int64_t. Dividing the
    // reported rate by 44100 gives the speed relative to real time.
    state.SetItemsProcessed(state.iterations() * int64_t(kSongTicks) * 5 * 44100 / 1000);
}

// The rack render alone, the floor under every export.
void BM_RenderSongOnly(benchmark::State& state)
{
    BenchSong song;
    for (auto _ : state) {
        // Session and block are made inside the loop, so their set-up is part of the time, as an
        // export's own set-up is.
        song::OfflineRenderSession session(song.clock, song.rack, 44100, false);
        std::vector<float> block(static_cast<size_t>(session.Floats()));
        session.Start(0);
        // The test includes the end tick itself, so rendering stops once the position has passed
        // 36000.
        while (session.Tick() <= kSongTicks)
            session.AdvanceAndRender(block.data());
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSongTicks) * 5 * 44100 / 1000);
}
BENCHMARK(BM_RenderSongOnly)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ExportSongToWav16(benchmark::State& state) { ExportSong(state, &Wav16); }
BENCHMARK(BM_ExportSongToWav16)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ExportSongToMp3(benchmark::State& state) { ExportSong(state, &Mp3); }
BENCHMARK(BM_ExportSongToMp3)->Unit(benchmark::kMillisecond)->Iterations(1);

// The programs on the same audio: sox writing the float render as 16-bit WAV, lame encoding
// the 16-bit render.
void RunProgramOnSong(benchmark::State& state, const char* program)
{
    // Checked before the song is built, so a missing program costs no render.
    if (!tlv_test::HaveProgram(program)) {
        state.SkipWithError("program missing");
        return;
    }
    BenchSong song;
    const bool sox = std::string(program) == "sox";
    // The input is exported once, outside the timing. sox gets floats so that it has a conversion
    // to 16 bits to do; lame gets samples that are 16-bit already. Any name other than "sox" takes
    // the lame branch.
    if (!song.Export("input.wav", sox ? WavFloat() : Wav16())) {
        state.SkipWithError("export failed");
        return;
    }
    const std::string in = song.dir.File("input.wav");
    for (auto _ : state) {
        // The work happens in a child process, so it is timed by wall clock and reported by hand,
        // which UseManualTime() in the registrations requires. The figure includes starting the
        // program and its file reading and writing.
        const auto t0 = std::chrono::steady_clock::now();
        const int rc = sox ? tlv_test::RunProgram({"sox", "-V1", in, "-b", "16", song.dir.File("sox.wav")})
                           : tlv_test::RunProgram({"lame", "--quiet", "-b", "128", in, song.dir.File("lame.mp3")});
        const auto t1 = std::chrono::steady_clock::now();
        if (rc != 0) state.SkipWithError("program failed");
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSongTicks) * 5 * 44100 / 1000);
}
void BM_SoxFloatToWav16(benchmark::State& state) { RunProgramOnSong(state, "sox"); }
BENCHMARK(BM_SoxFloatToWav16)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
void BM_LameWav16ToMp3(benchmark::State& state) { RunProgramOnSong(state, "lame"); }
BENCHMARK(BM_LameWav16ToMp3)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace
