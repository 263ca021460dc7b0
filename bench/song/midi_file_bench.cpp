// Standard MIDI files of a million events: our import and export, with Debian's mido reading
// the same file beside them (the aim: ten times faster than mido).

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "song/midi_song_file.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/track_master.h"
#include "test_files.h"

namespace {

constexpr int32_t kTracks = 16;
// Note-ons and their note-offs, with a controller every eighth note: a million events in all.
constexpr int32_t kNotesPerTrack = 29412;

// Made once, removed when the program ends: the files are large.
std::string BenchFolder()
{
    struct Folder {
        std::filesystem::path path;
        Folder() : path(std::filesystem::temp_directory_path() / ("tlv-midi-bench-" + std::to_string(getpid())))
        {
            std::filesystem::create_directories(path);
        }
        ~Folder()
        {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Folder folder;
    return folder.path.string();
}

// A played part per channel: notes of varied keys, velocities, lengths and gaps, and a volume
// change every eighth note.
void FillSong(TSequencer& seq, TTrackMaster& master)
{
    std::minstd_rand random(777);
    const auto pick = [&random](int32_t from, int32_t count) { return from + int32_t(random() % uint32_t(count)); };
    const auto add = [](TPattern& p, uint8_t kind, int32_t time, int32_t d1, int32_t d2, int32_t length, int channel) {
        TEventRecord* e = NewEventRecord();
        e->Kind = kind, e->Time = time, e->Data1 = d1, e->Data2 = d2, e->Duration = length;
        e->Channel = uint8_t(channel);
        p.Add(e);
    };
    for (int channel = 0; channel < kTracks; ++channel) {
        auto* track = new TSequencerTrack(&seq.Tracks(), &seq);
        track->SetParent(&seq.Root());
        track->TrackType = ttMidi;
        track->MIDIChannel = int16_t(channel);
        TPattern& p = *master.Patterns().AddPattern(-1);
        p.BeginUpdate(); // one sort at the end
        for (int32_t n = 0, time = 0; n < kNotesPerTrack; ++n) {
            time += 15 * pick(0, 4);
            add(p, fnd::kKindNoteOn, time, pick(36, 48), pick(40, 88), pick(10, 110), channel);
            if (n % 8 == 0) add(p, fnd::kKindControl, time, 7, pick(0, 128), 0, channel);
        }
        p.RebuildNoteOffs();
        p.EndUpdate();
        track->AddClip()->SetPattern(&p);
    }
}

// The file every benchmark reads, written once by our exporter.
const std::string& MillionEventFile()
{
    static const std::string file = [] {
        const std::string name = BenchFolder() + "/million.mid";
        TSequencer seq;
        TTrackMaster master{seq};
        FillSong(seq, master);
        std::string error;
        if (!song::ExportMidiFile(seq, name, error)) return std::string();
        return name;
    }();
    return file;
}

void BM_ImportMidiFile(benchmark::State& state)
{
    const std::string& file = MillionEventFile();
    if (file.empty()) return state.SkipWithError("the file could not be made");
    for (auto _ : state) {
        TSequencer seq;
        TTrackMaster master{seq};
        std::string error;
        if (!song::ImportMidiFile(seq, file, error)) return state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(seq.Tracks().Count());
    }
}
BENCHMARK(BM_ImportMidiFile)->Unit(benchmark::kMillisecond);

// A format-1 file of many short tracks (or, with a second argument of 1, empty ones): the
// import's cost should grow with the tracks, not with their square.
void BM_ImportManyTracks(benchmark::State& state)
{
    const int tracks = int(state.range(0));
    const bool empty = state.range(1) != 0;
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, uint8_t(tracks >> 8), uint8_t(tracks), 0, 96};
    for (int t = 0; t < tracks; ++t) {
        const uint8_t ch = uint8_t(t % 16);
        const std::vector<uint8_t> body =
            empty
                ? std::vector<uint8_t>{0, 0xFF, 0x2F, 0}
                : std::vector<uint8_t>{0, uint8_t(0x90 | ch), 60, 100, 96, uint8_t(0x80 | ch), 60, 0, 0, 0xFF, 0x2F, 0};
        file.insert(file.end(), {'M', 'T', 'r', 'k', 0, 0, 0, uint8_t(body.size())});
        file.insert(file.end(), body.begin(), body.end());
    }
    const std::string path = BenchFolder() + "/many" + std::to_string(tracks) + (empty ? "e" : "") + ".mid";
    tlv_test::WriteFileBytes(path, file);
    for (auto _ : state) {
        TSequencer seq;
        TTrackMaster master{seq};
        std::string error;
        if (!song::ImportMidiFile(seq, path, error)) return state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(seq.Tracks().Count());
    }
}
BENCHMARK(BM_ImportManyTracks)
    ->Args({500, 0})
    ->Args({2000, 0})
    ->Args({8000, 1})
    ->Args({65535, 1})
    ->Unit(benchmark::kMillisecond);

void BM_ExportMidiFile(benchmark::State& state)
{
    const std::string& file = MillionEventFile();
    if (file.empty()) return state.SkipWithError("the file could not be made");
    TSequencer seq;
    TTrackMaster master{seq};
    std::string error;
    if (!song::ImportMidiFile(seq, file, error)) return state.SkipWithError(error.c_str());
    const std::string out = BenchFolder() + "/export.mid";
    for (auto _ : state)
        if (!song::ExportMidiFile(seq, out, error)) return state.SkipWithError(error.c_str());
}
BENCHMARK(BM_ExportMidiFile)->Unit(benchmark::kMillisecond);

// Wall time of a Python run; mido's reading is this less BM_PythonStartsAndImportsMido.
void RunPython(benchmark::State& state, const std::vector<std::string>& args)
{
    if (!tlv_test::HaveProgram(tlv_test::kSystemPython)) return state.SkipWithError("no /usr/bin/python3");
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::string> argv{tlv_test::kSystemPython};
        argv.insert(argv.end(), args.begin(), args.end());
        if (tlv_test::RunProgram(argv) != 0) return state.SkipWithError("python3-mido is missing");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void BM_MidoReadsTheFile(benchmark::State& state)
{
    const std::string& file = MillionEventFile();
    if (file.empty()) return state.SkipWithError("the file could not be made");
    RunPython(state, {"-c", "import sys, mido; mido.MidiFile(sys.argv[1])", file});
}
BENCHMARK(BM_MidoReadsTheFile)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_PythonStartsAndImportsMido(benchmark::State& state) { RunPython(state, {"-c", "import mido"}); }
BENCHMARK(BM_PythonStartsAndImportsMido)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
