#pragma once

// fluidsynth's time for one millisecond of a MIDI file's sound, beside which the sampler
// benchmarks put their own engines.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "test_files.h"

namespace bench_sampler {

inline constexpr const char* kTimGM6mb = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// Seconds of one fast render of midi with the SoundFont; -1 when fluidsynth failed.
inline double FluidsynthSeconds(const tlv_test::TempDir& dir, const std::string& midi)
{
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = tlv_test::RunProgram(
        // Polyphony beyond its default 256: a chord of layered presets must not drop voices ours plays.
        {"fluidsynth", "-ni", "-R", "0", "-C", "0", "-o", "synth.polyphony=4096", "-r", "44100", "-F",
         dir.File("render.wav"), kTimGM6mb, midi});
    const auto t1 = std::chrono::steady_clock::now();
    return rc == 0 ? std::chrono::duration<double>(t1 - t0).count() : -1.0;
}

using FileMaker = std::function<std::string(const tlv_test::TempDir&, int)>;

// Skips the benchmark when the SoundFont, or with fluidsynth also the program, is missing.
inline bool Have(benchmark::State& state, bool fluidsynth)
{
    if (std::filesystem::exists(kTimGM6mb) && (!fluidsynth || tlv_test::HaveProgram("fluidsynth"))) return true;
    state.SkipWithError(fluidsynth ? "fluidsynth or timgm6mb-soundfont is not installed"
                                   : "timgm6mb-soundfont is not installed");
    return false;
}

// Renders of one file that makeFile writes for a short and a long length in seconds: one
// millisecond's time is their difference, so fluidsynth's start-up and SoundFont loading
// cancel out.
class FluidsynthRenders {
public:
    FluidsynthRenders(const FileMaker& makeFile, int shortSeconds, int longSeconds)
        : short_(shortSeconds), long_(longSeconds), shortFile_(makeFile(dir_, short_)), longFile_(makeFile(dir_, long_))
    {
    }
    // Seconds of the two renders; false when fluidsynth failed.
    bool Run(double& shortRun, double& longRun) const
    {
        shortRun = FluidsynthSeconds(dir_, shortFile_);
        longRun = FluidsynthSeconds(dir_, longFile_);
        return shortRun >= 0 && longRun >= 0;
    }
    // Seconds of one millisecond from the seconds of the two renders.
    double Millisecond(double shortRun, double longRun) const
    {
        return (longRun - shortRun) / double((long_ - short_) * 1000);
    }

private:
    tlv_test::TempDir dir_;
    int short_, long_;
    std::string shortFile_, longFile_;
};

// Each iteration's time is one millisecond of the file; items voices are counted per millisecond.
inline void TimeFluidsynthMillisecond(benchmark::State& state, const FileMaker& makeFile, int64_t items)
{
    if (!Have(state, true)) return;
    const FluidsynthRenders renders(makeFile, 1, 9);
    for (auto _ : state) {
        double shortRun = 0, longRun = 0;
        if (!renders.Run(shortRun, longRun)) {
            state.SkipWithError("fluidsynth failed");
            return;
        }
        state.SetIterationTime(renders.Millisecond(shortRun, longRun));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * items);
}

// Ours and fluidsynth in turns, the same file's notes held by each: voices per core of both
// and their ratio (above 1: ours holds more). fluidsynth's figure is a long render less a
// short one, as above; ours is renderBlock's time for one 1 ms block, timed in the process.
// The quickest turn of each counts, the one the machine's other load slowed least; for
// fluidsynth the quickest of its short and of its long renders.
inline void TimeBesideFluidsynth(benchmark::State& state, const FileMaker& makeFile, int64_t voices,
                                 const std::function<void()>& renderBlock)
{
    if (!Have(state, true)) return;
    constexpr int kBlocks = 2000;
    const FluidsynthRenders renders(makeFile, 1, 5);
    using Clock = std::chrono::steady_clock;
    double ours = 1e9, quickestShort = 1e9, quickestLong = 1e9;
    for (auto _ : state) {
        double shortRun = 0, longRun = 0;
        if (!renders.Run(shortRun, longRun)) {
            state.SkipWithError("fluidsynth failed");
            return;
        }
        quickestShort = std::min(quickestShort, shortRun);
        quickestLong = std::min(quickestLong, longRun);
        const auto t0 = Clock::now();
        for (int b = 0; b < kBlocks; ++b)
            renderBlock();
        ours = std::min(ours, std::chrono::duration<double>(Clock::now() - t0).count() / kBlocks);
    }
    const double theirs = renders.Millisecond(quickestShort, quickestLong);
    state.counters["ours_voices_per_core"] = double(voices) * 1e-3 / ours;
    state.counters["fluidsynth_voices_per_core"] = double(voices) * 1e-3 / theirs;
    state.counters["ratio"] = theirs / ours;
}

} // namespace bench_sampler
