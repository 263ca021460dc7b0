#pragma once

// The sox program's time for an effect over a buffer, as a benchmark beside our own engines.
// Timed as the difference between eight copies of the buffer and one, so sox's start-up and
// file handling cancel out; reported per copy, so items per second compare directly.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "test_files.h"

namespace tlv_test {

inline double SoxRunSeconds(const TempDir& dir, const std::vector<float>& samples, int channels, int copies,
                            const std::vector<std::string>& effect)
{
    const std::string in = dir.File("sox_in" + std::to_string(copies) + ".f32");
    if (FILE* f = std::fopen(in.c_str(), "wb")) {
        for (int c = 0; c < copies; ++c)
            std::fwrite(samples.data(), sizeof(float), samples.size(), f);
        std::fclose(f);
    }
    std::vector<std::string> argv = {"sox", "-V1", "-t", "raw", "-e", "floating-point", "-b", "32", "-r", "44100",
                                     "-c", std::to_string(channels), in, "-t", "raw", dir.File("sox_out.f32")};
    argv.insert(argv.end(), effect.begin(), effect.end());
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = RunProgram(argv);
    const auto t1 = std::chrono::steady_clock::now();
    return rc == 0 ? std::chrono::duration<double>(t1 - t0).count() : -1.0;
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
    for (auto _ : state) {
        const double one = SoxRunSeconds(dir, samples, channels, 1, effect);
        const double eight = SoxRunSeconds(dir, samples, channels, 8, effect);
        if (one < 0 || eight < 0) {
            state.SkipWithError("sox failed");
            return;
        }
        state.SetIterationTime((eight - one) / 7.0);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(samples.size() / size_t(channels)));
}

} // namespace tlv_test
