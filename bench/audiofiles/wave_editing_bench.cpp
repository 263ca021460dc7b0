// Peak-cache building and loading, Normalize and Reverse beside sox on the same file, and
// DrawWave per column. Ten minutes of 44.1 kHz stereo; the cache build is also reported as
// hours of audio per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "audiofiles/wave_document.h"
#include "audiofiles/wave_options.h"
#include "foundation/audio_folder.h"
#include "foundation/streams.h"
#include "foundation/wave_format.h"
#include "platform/canvas.h"
#include "test_files.h"

namespace {

constexpr uint32_t kRate = 44100;
constexpr int64_t kSeconds = 600;
constexpr int64_t kFrames = kSeconds * kRate;
constexpr double kHours = double(kSeconds) / 3600.0;

const std::string& Folder()
{
    static const std::string dir = [] {
        const std::string d = (std::filesystem::temp_directory_path() / "tlv-bench-editing").string();
        std::filesystem::create_directories(d + "/temp");
        AudioTempFolder = d + "/temp/";
        return d;
    }();
    return dir;
}

// A noise file of the given depth and length, made once.
std::string Source(uint16_t bits, int64_t frames = kFrames)
{
    const std::string wav =
        Folder() + "/" + (frames == kFrames ? "ten" : std::to_string(frames) + "f") + std::to_string(bits) + ".wav";
    TWaveFormatEx fmt;
    if (bits == 32)
        MakeFloatWaveFormat(2, kRate, fmt);
    else
        MakePCMWaveFormat(2, kRate, 16, fmt);
    const int64_t bytes = frames * fmt.nBlockAlign;
    if (std::filesystem::exists(wav) && std::filesystem::file_size(wav) == uint64_t(bytes) + 44) return wav;
    TFileStream f(wav, fmCreate);
    const TWaveHeader header = WaveHeaderFor(fmt, uint32_t(bytes));
    f.WriteBuffer(header.data(), int64_t(header.size()));
    std::minstd_rand noise(7);
    std::vector<uint8_t> block(1 << 20);
    for (size_t i = 0; i < block.size(); i += 4) {
        const float v = float(noise() % 20000) / 20000.0f - 0.5f;
        if (bits == 32) {
            std::memcpy(&block[i], &v, 4);
        } else {
            const int16_t s = int16_t(v * 30000);
            std::memcpy(&block[i], &s, 2);
            std::memcpy(&block[i + 2], &s, 2);
        }
    }
    for (int64_t done = 0; done < bytes;) {
        const int64_t n = std::min<int64_t>(int64_t(block.size()), bytes - done);
        f.WriteBuffer(block.data(), n);
        done += n;
    }
    f.Flush();
    // On the disk before any timing: the first benchmark would otherwise share the machine with
    // the write-back of the whole new file.
    const int fd = ::open(wav.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return wav;
}

// The document edits the file in place, so only the measured work touches the data.
std::unique_ptr<TWaveFile> OpenDirect(const std::string& name, bool cache = true)
{
    files::WaveOptions().PCMDirect = true;
    auto doc = std::make_unique<TWaveFile>();
    doc->SetPeakCacheEnabled(cache);
    doc->OpenFile(name);
    return doc;
}

void BM_PeakCacheBuild(benchmark::State& state)
{
    auto doc = OpenDirect(Source(uint16_t(state.range(0))));
    for (auto _ : state)
        doc->RecreateGraphicData();
    state.counters["audio_hours"] =
        benchmark::Counter(kHours * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PeakCacheBuild)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_PeakCacheLoad(benchmark::State& state)
{
    auto doc = OpenDirect(Source(16));
    for (auto _ : state) {
        doc->FreePeaks();
        doc->BuildPeakCache();
    }
}
BENCHMARK(BM_PeakCacheLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Normalize(benchmark::State& state)
{
    auto doc = OpenDirect(Source(16), false);
    for (auto _ : state)
        doc->Normalize(0, doc->FrameCount());
    state.SetBytesProcessed(state.iterations() * kFrames * 4);
}
BENCHMARK(BM_Normalize)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Reverse(benchmark::State& state)
{
    auto doc = OpenDirect(Source(16), false);
    for (auto _ : state)
        doc->Reverse(0, doc->FrameCount());
    state.SetBytesProcessed(state.iterations() * kFrames * 4);
}
BENCHMARK(BM_Reverse)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_SoxEffect(benchmark::State& state, const char* effect)
{
    const std::string src = Source(16), dst = Folder() + "/sox.wav";
    for (auto _ : state)
        tlv_test::RunProgram({"sox", src, dst, effect});
    std::filesystem::remove(dst);
    state.SetBytesProcessed(state.iterations() * kFrames * 4);
}
BENCHMARK_CAPTURE(BM_SoxEffect, norm, "norm")->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_CAPTURE(BM_SoxEffect, reverse, "reverse")->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Columns of 1000 pixels: the whole file (coarse level), 100 frames a column (read on the
// spot) and half a frame a column (interpolated samples).
void BM_DrawWave(benchmark::State& state)
{
    auto doc = OpenDirect(Source(16));
    // Without a drawing layer a bitmap's canvas draws nothing: only DrawWave is measured.
    TBitmap bitmap(1, 1);
    TCanvas& canvas = bitmap.Canvas();
    const KRect rect{0, 0, 1000, 200};
    const int64_t frames = state.range(0) == 0 ? kFrames : state.range(0) == 1 ? 100 * 1000 : 500;
    for (auto _ : state)
        doc->DrawWave(canvas, rect, frames, 0, -10000.0f, 0, rect);
    state.counters["per_column"] = benchmark::Counter(double(state.iterations()) * 1000,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DrawWave)->Arg(0)->Arg(1)->Arg(2)->UseRealTime();

// One second deleted from or inserted at the start of an hour of 16-bit stereo, with the peak
// cache on (1) and off (0); the opposite edit, untimed, puts the length back.
void EditAtStart(benchmark::State& state, bool insert)
{
    const std::string src = Source(16, 3600 * int64_t(kRate));
    auto doc = OpenDirect(src, state.range(0) != 0);
    for (auto _ : state) {
        const bool ok = insert ? doc->InsertGap(0, kRate, true) : doc->DeleteRegion(0, kRate, false);
        state.PauseTiming();
        if (!ok || !(insert ? doc->DeleteRegion(0, kRate, false) : doc->InsertGap(0, kRate, true)))
            state.SkipWithError("the edit failed");
        state.ResumeTiming();
    }
    state.counters["rebuilds"] = doc->PeakBuildCount();
}
void BM_DeleteSecondAtStartOfHour(benchmark::State& state) { EditAtStart(state, false); }
void BM_InsertSecondAtStartOfHour(benchmark::State& state) { EditAtStart(state, true); }
BENCHMARK(BM_DeleteSecondAtStartOfHour)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_InsertSecondAtStartOfHour)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
