#pragma once

// fluidsynth's time for one millisecond of a MIDI file's sound, beside which the sampler
// benchmarks put their own engines.

#include <benchmark/benchmark.h>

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

// Each iteration's time is one millisecond of the file that makeFile writes for a length in
// seconds: the difference of a long and a short render, so fluidsynth's start-up and SoundFont
// loading cancel out. items voices are counted per millisecond.
inline void TimeFluidsynthMillisecond(benchmark::State& state,
                                      const std::function<std::string(const tlv_test::TempDir&, int)>& makeFile,
                                      int64_t items)
{
    if (!tlv_test::HaveProgram("fluidsynth") || !std::filesystem::exists(kTimGM6mb)) {
        state.SkipWithError("fluidsynth or timgm6mb-soundfont is not installed");
        return;
    }
    constexpr int kShort = 1, kLong = 9;
    tlv_test::TempDir dir;
    const std::string shortFile = makeFile(dir, kShort), longFile = makeFile(dir, kLong);
    for (auto _ : state) {
        const double shortRun = FluidsynthSeconds(dir, shortFile);
        const double longRun = FluidsynthSeconds(dir, longFile);
        if (shortRun < 0 || longRun < 0) {
            state.SkipWithError("fluidsynth failed");
            return;
        }
        state.SetIterationTime((longRun - shortRun) / double((kLong - kShort) * 1000));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * items);
}

} // namespace bench_sampler
