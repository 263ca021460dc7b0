/*
 * Times saving and opening a project file for a generated song, sets a plain write of the same
 * bytes beside them, and measures the memory taken before an oversized file is refused. The song
 * is built outside the timed loops and comes out the same on each run. The first three benchmarks
 * use one folder name per process, so each removes the folder at its end and the next creates it
 * again.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "peak_memory.h"
#include "song/project_file.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/track_master.h"

namespace {

constexpr int32_t kTracks = 100;
constexpr int32_t kNotesPerTrack = 5000;

// A song of 100 tracks whose note-ons and derived note-offs make a million events, with
// the spread of played parts: keys, velocities, lengths and gaps vary.
void FillSong(TSequencer& seq, TTrackMaster& master)
{
    // A fixed seed and unsigned arithmetic, which wraps modulo 2^32, repeat the same sequence on
    // each run. The shift drops the low eight bits because the low bits of such a generator repeat
    // quickly: the lowest one simply alternates.
    uint32_t random = 12345;
    const auto next = [&random](uint32_t range) {
        random = random * 1664525u + 1013904223u;
        return int32_t((random >> 8) % range);
    };
    for (int32_t i = 0; i < kTracks; ++i) {
        auto* t = new TSequencerTrack(&seq.Tracks(), &seq);
        t->SetParent(&seq.Root());
        t->TrackType = ttSynth;
        TPattern* p = master.Patterns().AddPattern(-1);
        int32_t time = 0;
        for (int32_t n = 0; n < kNotesPerTrack; ++n) {
            TEventRecord* e = NewEventRecord();
            e->Kind = fnd::kKindNoteOn;
            // The gap is 0, 15, 30 or 45 ticks, so times never go backwards and some notes start
            // together as chords. After 5000 notes the time is at most 225000.
            time += next(4) * 15;
            e->Time = time;
            e->Data1 = 36 + next(48);
            e->Data2 = 40 + next(88);
            e->Duration = 10 + next(110);
            p->Add(e);
        }
        // Note-offs come from the durations, so this follows the last Add; 5000 notes then make
        // 10000 events.
        p->RebuildNoteOffs();
        TTrackClip* clip = t->AddClip();
        clip->SetPattern(p);
        clip->SetPosition(0);
    }
}

std::string BenchFolder()
{
    const auto folder = std::filesystem::temp_directory_path() / ("tlv-project-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    return folder.string();
}

void BM_SaveProject(benchmark::State& state)
{
    TSequencer seq;
    TTrackMaster master(seq);
    FillSong(seq, master);
    const std::string folder = BenchFolder();
    const std::string file = folder + "/bench.cmc";
    for (auto _ : state)
        benchmark::DoNotOptimize(seq.WriteProjectFile(file, false));
    state.counters["events"] = double(seq.TotalEventCount());
    // Has to be read before the folder is removed, as file_size throws for a missing file.
    state.counters["bytes"] = double(std::filesystem::file_size(file));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OpenProject(benchmark::State& state)
{
    const std::string folder = BenchFolder();
    const std::string file = folder + "/bench.cmc";
    {
        TSequencer seq;
        TTrackMaster master(seq);
        FillSong(seq, master);
        seq.WriteProjectFile(file, false);
    }
    TSequencer seq;
    TTrackMaster master(seq);
    for (auto _ : state)
        benchmark::DoNotOptimize(seq.ReadProjectFile(file));
    state.counters["events"] = double(seq.TotalEventCount());
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_OpenProject)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor for a save: the same inner bytes written to the disk without compression.
void BM_WriteUncompressed(benchmark::State& state)
{
    const std::string folder = BenchFolder();
    const std::string file = folder + "/bench.cmc";
    {
        TSequencer seq;
        TTrackMaster master(seq);
        FillSong(seq, master);
        seq.WriteProjectFile(file, false);
    }
    std::string packed;
    {
        std::ifstream in(file, std::ios::binary);
        packed.assign(std::istreambuf_iterator<char>(in), {});
    }
    song::OpenedContainer opened;
    std::string error;
    // The limit is 2 GiB. The cast comes before the shift because 1 << 31 does not fit a 32-bit
    // int.
    if (!song::OpenContainer(packed, size_t(1) << 31, opened, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string raw = folder + "/bench.raw";
    for (auto _ : state) {
        std::ofstream out(raw, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(opened.inner.data()), std::streamsize(opened.inner.size()));
        // flush hands the stream's buffer to the system, so a failed write shows in good(). It
        // does not wait for the disk itself.
        out.flush();
        benchmark::DoNotOptimize(out.good());
    }
    state.counters["bytes"] = double(opened.inner.size());
    state.counters["packed"] = double(packed.size());
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_WriteUncompressed)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

namespace {

// Peak memory of opening a song file whose zlib stream inflates to a gigabyte of zeros behind a
// real head ("peak_mb"): refused at a multiple of its compressed size, not at the absolute cap.
void BM_ProjectBombIsRefusedInProportion(benchmark::State& state)
{
    std::vector<uint8_t> inner(size_t(1) << 30, 0);
    inner[0] = 8;
    // The head takes offsets 0 to 8; the rest stays zero and packs to a small fraction of its
    // size.
    std::memcpy(inner.data() + 1, song::kProjectMagic, 8);
    std::string file;
    song::BuildContainer(inner, file);
    inner = {};
    double peak = 0;
    for (auto _ : state) {
        song::OpenedContainer opened;
        std::string error;
        // Building the gigabyte input has already raised the process's peak. Without a reset that
        // old peak would hide what opening adds; the subtraction then takes off what was resident
        // beforehand.
        tlv_test::ResetPeakResident();
        const double before = tlv_test::PeakResidentMb();
        // A refusal is the expected result, so it is success that marks the benchmark as failed.
        if (song::OpenContainer(file, song::kMaxInflatedProject, opened, error)) state.SkipWithError("read");
        peak = tlv_test::PeakResidentMb() - before;
    }
    state.counters["peak_mb"] = peak;
    state.counters["file_mb"] = double(file.size()) / 1e6;
}
BENCHMARK(BM_ProjectBombIsRefusedInProportion)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
