#pragma once

// The sox program's time for an effect over a buffer, as a benchmark beside our own engines.
// sox's start-up and its reading and writing of the files are not the effect's work: each
// effect run is paired with the same run through no effect (same input file, same output
// format) and only the difference counts, over eight copies of the buffer, per copy.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "test_files.h"

namespace tlv_test {

inline double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Raw float32 files, as sox and the numpy peers read and write them.
inline void WriteFloats(const std::string& path, const std::vector<float>& samples, int copies = 1)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        for (int c = 0; c < copies; ++c)
            std::fwrite(samples.data(), sizeof(float), samples.size(), f);
        std::fclose(f);
    }
}

inline std::vector<float> ReadFloats(const std::string& path)
{
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    std::vector<float> out(bytes.size() / sizeof(float));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
    return out;
}

inline std::string SoxInputFile(const TempDir& dir, const std::vector<float>& samples, int copies)
{
    const std::string in = dir.File("sox_in" + std::to_string(copies) + ".f32");
    WriteFloats(in, samples, copies);
    return in;
}

inline std::vector<float> SoxReadOutput(const TempDir& dir) { return ReadFloats(dir.File("sox_out.f32")); }

// One sox run over the file `in`, timed on `clock` (wall time, or the children's processor time).
inline double SoxFileSeconds(const TempDir& dir, const std::string& in, int channels,
                             const std::vector<std::string>& effect, const std::function<double()>& clock)
{
    std::vector<std::string> argv = {"sox", "-V1",
                                     "-t",  "raw",
                                     "-e",  "floating-point",
                                     "-b",  "32",
                                     "-r",  "44100",
                                     "-c",  std::to_string(channels),
                                     in,    "-t",
                                     "raw", dir.File("sox_out.f32")};
    argv.insert(argv.end(), effect.begin(), effect.end());
    const double t0 = clock();
    const int rc = RunProgram(argv);
    const double t1 = clock();
    return rc == 0 ? t1 - t0 : -1.0;
}

// Wall time of one sox run over `copies` copies of the buffer, file work included.
inline double SoxRunSeconds(const TempDir& dir, const std::vector<float>& samples, int channels, int copies,
                            const std::vector<std::string>& effect)
{
    return SoxFileSeconds(dir, SoxInputFile(dir, samples, copies), channels, effect, WallSeconds);
}

// sox with no effect must hand the buffer back as it was (through sox's 32-bit integer samples,
// so within 1e-7, below -140 dB), or the subtracted run did not do the same file work.
inline bool SoxNullChainPassesThrough(const TempDir& dir, const std::vector<float>& samples, int channels)
{
    if (SoxRunSeconds(dir, samples, channels, 1, {}) < 0) return false;
    const std::vector<float> out = SoxReadOutput(dir);
    if (out.size() != samples.size()) return false;
    for (size_t i = 0; i < out.size(); ++i)
        if (!(std::fabs(out[i] - samples[i]) <= 1e-7f)) return false;
    return true;
}

constexpr int kSoxCopies = 8;

// Seconds of sox's effect alone per copy of the buffer: the effect run less the no-effect run
// over the same eight copies, taken in turns. Negative when sox failed.
inline double SoxEffectSeconds(const TempDir& dir, const std::vector<float>& samples, int channels,
                               const std::vector<std::string>& effect,
                               const std::function<double()>& clock = WallSeconds)
{
    const std::string in = SoxInputFile(dir, samples, kSoxCopies);
    const double null = SoxFileSeconds(dir, in, channels, {}, clock);
    const double withEffect = SoxFileSeconds(dir, in, channels, effect, clock);
    if (null < 0 || withEffect < 0) return -1.0;
    return (withEffect - null) / kSoxCopies;
}

// Register with ->UseManualTime()->Iterations(3).
inline void SoxBenchmark(benchmark::State& state, const std::vector<float>& samples, int channels,
                         const std::vector<std::string>& effect)
{
    if (!HaveProgram("sox")) {
        state.SkipWithError("sox is not installed");
        return;
    }
    TempDir dir;
    if (!SoxNullChainPassesThrough(dir, samples, channels)) {
        state.SkipWithError("sox's null chain does not pass the buffer through");
        return;
    }
    for (auto _ : state) {
        const double seconds = SoxEffectSeconds(dir, samples, channels, effect);
        if (seconds < 0) {
            state.SkipWithError("sox failed");
            return;
        }
        state.SetIterationTime(std::max(seconds, 1e-9));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(samples.size() / size_t(channels)));
}

// sox drains an effect's tail past the input's end: the same frames as ours, and at most a
// second of frames beyond them.
inline bool SoxSameFramesBesideTail(const std::vector<float>& Sox, const std::vector<float>& Ours, int channels)
{
    return Sox.size() >= Ours.size() && Sox.size() <= Ours.size() + size_t(channels) * 44100;
}

// Ours and sox's effect over the same buffer, round by round in the same run, so that a busy
// machine slows both; the counter "ratio" (sox's time over ours) is the median of the rounds.
// Manual time is ours, sox's its effect alone. Pass runs ours over the whole buffer and returns
// its output; before timing, SameWork(sox's output, ours) must hold. Register with
// ->UseManualTime()->Iterations(5).
inline void SoxRatioBenchmark(benchmark::State& state, const std::vector<float>& samples, int channels,
                              const std::vector<std::string>& effect,
                              const std::function<const std::vector<float>&()>& Pass,
                              const std::function<bool(const std::vector<float>&, const std::vector<float>&)>& SameWork)
{
    if (!HaveProgram("sox")) {
        state.SkipWithError("sox is not installed");
        return;
    }
    TempDir dir;
    const std::vector<float>& ours = Pass();
    if (!SoxNullChainPassesThrough(dir, samples, channels) || SoxRunSeconds(dir, samples, channels, 1, effect) < 0 ||
        !SameWork(SoxReadOutput(dir), ours) ||
        !std::all_of(ours.begin(), ours.end(), [](float v) { return std::isfinite(v); })) {
        state.SkipWithError("sox's output and ours are not the same work");
        return;
    }
    std::vector<double> ratios;
    for (auto _ : state) {
        // Ours per pass of seven, after one that brings the buffers back into the caches sox's
        // files took.
        Pass();
        const double t0 = WallSeconds();
        for (int copy = 0; copy < 7; ++copy)
            benchmark::DoNotOptimize(Pass().data());
        const double mine = (WallSeconds() - t0) / 7.0;
        const double theirs = SoxEffectSeconds(dir, samples, channels, effect);
        if (theirs < 0) {
            state.SkipWithError("sox failed");
            return;
        }
        state.SetIterationTime(mine);
        ratios.push_back(theirs / mine);
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratio"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
    state.SetItemsProcessed(state.iterations() * int64_t(samples.size() / size_t(channels)));
}

} // namespace tlv_test
