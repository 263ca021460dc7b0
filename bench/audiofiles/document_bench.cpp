// Opening (work-copy creation) and saving a one-hour 16-bit stereo wave file, beside cp of the
// same file in the same run (plain, and flushed to the disk as a save is). The goal: each
// within 1.5 times the copy.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "audiofiles/wave_document.h"
#include "audiofiles/wave_options.h"
#include "foundation/audio_folder.h"
#include "foundation/streams.h"
#include "foundation/wave_format.h"
#include "test_files.h"

namespace {

constexpr uint32_t kRate = 44100;
constexpr int64_t kSeconds = 3600;
constexpr int64_t kDataBytes = kSeconds * kRate * 4;

const std::string& Folder()
{
    static const std::string dir = [] {
        const std::string d = (std::filesystem::temp_directory_path() / "tlv-bench-document").string();
        std::filesystem::create_directories(d + "/temp");
        const std::string wav = d + "/hour.wav";
        if (!std::filesystem::exists(wav) || std::filesystem::file_size(wav) != uint64_t(kDataBytes) + 44) {
            TWaveFormatEx fmt;
            MakePCMWaveFormat(2, kRate, 16, fmt);
            TFileStream f(wav, fmCreate);
            const TWaveHeader header = WaveHeaderFor(fmt, uint32_t(kDataBytes));
            f.WriteBuffer(header.data(), int64_t(header.size()));
            std::vector<int16_t> block(1 << 20);
            std::minstd_rand noise(7);
            for (int16_t& s : block)
                s = int16_t(noise() & 0xFFFF);
            for (int64_t done = 0; done < kDataBytes;) {
                const int64_t n = std::min<int64_t>(int64_t(block.size()) * 2, kDataBytes - done);
                f.WriteBuffer(block.data(), n);
                done += n;
            }
            f.Flush();
        }
        AudioTempFolder = d + "/temp/";
        std::fprintf(stderr, "fixture: %s\n", wav.c_str());
        return d;
    }();
    return dir;
}

void BM_CopyWithCp(benchmark::State& state)
{
    const std::string src = Folder() + "/hour.wav", dst = Folder() + "/cp.wav";
    for (auto _ : state)
        tlv_test::RunProgram({"cp", src, dst});
    std::filesystem::remove(dst);
    state.SetBytesProcessed(state.iterations() * kDataBytes);
}
BENCHMARK(BM_CopyWithCp)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same copy made durable, as every save of a document is.
void BM_CopyWithCpAndSync(benchmark::State& state)
{
    const std::string src = Folder() + "/hour.wav", dst = Folder() + "/cp.wav";
    for (auto _ : state) {
        tlv_test::RunProgram({"cp", src, dst});
        tlv_test::RunProgram({"sync", dst});
    }
    std::filesystem::remove(dst);
    state.SetBytesProcessed(state.iterations() * kDataBytes);
}
BENCHMARK(BM_CopyWithCpAndSync)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Work copy in 16 bits (a plain copy of the data) or 32-bit float (a conversion).
void BM_OpenAsWorkCopy(benchmark::State& state)
{
    const std::string src = Folder() + "/hour.wav";
    files::WaveOptions().PCMDirect = false;
    files::WaveOptions().OfflineBits = int32_t(state.range(0));
    for (auto _ : state) {
        auto doc = std::make_unique<TWaveFile>();
        if (!doc->OpenFile(src)) state.SkipWithError("open failed");
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kDataBytes);
}
BENCHMARK(BM_OpenAsWorkCopy)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Saving the work copy into a new 16-bit file: copied as it is, or converted from float.
void BM_SaveWorkCopy(benchmark::State& state)
{
    const std::string src = Folder() + "/hour.wav", dst = Folder() + "/saved.wav";
    files::WaveOptions().PCMDirect = false;
    files::WaveOptions().OfflineBits = int32_t(state.range(0));
    TWaveFile doc;
    if (!doc.OpenFile(src)) state.SkipWithError("open failed");
    for (auto _ : state)
        if (!doc.SaveToFile(dst)) state.SkipWithError("save failed");
    std::filesystem::remove(dst);
    state.SetBytesProcessed(state.iterations() * kDataBytes);
}
BENCHMARK(BM_SaveWorkCopy)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
