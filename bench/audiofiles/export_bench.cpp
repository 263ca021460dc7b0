// The play buffer's interpolators per 1 ms block (read directly and from the read-ahead ring), and exporting one hour
// of 16-bit stereo audio to WAV, MP3 (192 kbit/s) and Ogg Vorbis (quality 0.4) beside sox, lame -b 192 and oggenc -q 4
// on the same file in the same run. The goal: each export within 1.2 times its tool.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "audiofiles/document_export.h"
#include "audiofiles/play_buffer.h"
#include "audiofiles/wave_document.h"
#include "audiofiles/wave_options.h"
#include "foundation/audio_folder.h"
#include "foundation/streams.h"
#include "foundation/wave_format.h"
#include "test_files.h"

namespace {

constexpr uint32_t kRate = 44100;

// A 16-bit stereo wave file of two tones and quiet noise, made once per length.
std::string MusicLikeFile(int64_t seconds)
{
    const std::string dir = (std::filesystem::temp_directory_path() / "tlv-bench-export").string();
    std::filesystem::create_directories(dir + "/temp");
    AudioTempFolder = dir + "/temp/";
    const std::string wav = dir + "/tones" + std::to_string(seconds) + ".wav";
    const int64_t dataBytes = seconds * kRate * 4;
    if (std::filesystem::exists(wav) && std::filesystem::file_size(wav) == uint64_t(dataBytes) + 44) return wav;
    TWaveFormatEx fmt;
    MakePCMWaveFormat(2, kRate, 16, fmt);
    TFileStream f(wav, fmCreate);
    const TWaveHeader header = WaveHeaderFor(fmt, uint32_t(dataBytes));
    f.WriteBuffer(header.data(), int64_t(header.size()));
    // One second repeated: enough variety for the encoders, cheap to write.
    std::vector<int16_t> second(size_t(kRate) * 2);
    std::minstd_rand noise(3);
    for (uint32_t i = 0; i < kRate; ++i) {
        const double t = double(i) / kRate;
        const double n = double(int32_t(noise() % 2001) - 1000) / 1000.0;
        second[2 * i] = int16_t(9000 * std::sin(2 * M_PI * 220 * t) + 3000 * std::sin(2 * M_PI * 1760 * t) + 300 * n);
        second[2 * i + 1] =
            int16_t(9000 * std::sin(2 * M_PI * 330 * t) + 2000 * std::sin(2 * M_PI * 2640 * t) - 300 * n);
    }
    for (int64_t s = 0; s < seconds; ++s)
        f.WriteBuffer(second.data(), int64_t(second.size()) * 2);
    f.Flush();
    std::fprintf(stderr, "fixture: %s\n", wav.c_str());
    return wav;
}

// Arg: 0 linear, 1 Hermite, 2 six-point spline. A 44.1 kHz document played at 48 kHz, so
// every frame is interpolated. Streamed: the frames come from the disk thread's ring, as song
// clips play, and the ring is topped up outside the timing so that no block plays an
// underrun's silence; direct: window refills are part of the cost.
void PlayBlocks(benchmark::State& state, bool streamed)
{
    const std::string wav = MusicLikeFile(10);
    files::WaveOptions().PCMDirect = true;
    TWaveFile doc;
    if (!doc.OpenFile(wav)) {
        state.SkipWithError("open failed");
        return;
    }
    AudioClipInterpolation = int32_t(state.range(0));
    TWaveFilePlayBuf player(doc);
    if (streamed) player.EnableStreaming();
    player.SetTargetRate(48000);
    player.SetPosition(0);
    std::vector<float> left(48), right(48);
    int64_t blocks = 0;
    for (auto _ : state) {
        if (streamed && blocks++ % 64 == 0) {
            state.PauseTiming();
            if (player.AtEnd()) player.SetPosition(0);
            player.RenderReplace(left.data(), right.data(), 48); // takes a seek in, untimed
            player.WaitForStream();
            state.ResumeTiming();
        }
        player.RenderReplace(left.data(), right.data(), 48);
        benchmark::DoNotOptimize(left.data());
        if (!streamed && player.AtEnd()) player.SetPosition(0);
    }
    AudioClipInterpolation = 0;
    if (streamed) state.counters["underruns"] = double(player.Underruns());
    state.SetItemsProcessed(state.iterations() * 48);
}

void BM_PlayBufferBlock(benchmark::State& state) { PlayBlocks(state, false); }
BENCHMARK(BM_PlayBufferBlock)->Arg(0)->Arg(1)->Arg(2);

void BM_StreamedPlayBufferBlock(benchmark::State& state) { PlayBlocks(state, true); }
BENCHMARK(BM_StreamedPlayBufferBlock)->Arg(0)->Arg(1)->Arg(2);

constexpr int64_t kHour = 3600;

files::ExportRequest Request(uint8_t style, const std::string& name)
{
    files::ExportRequest r;
    r.FileName = name;
    r.Normalize = false;
    r.Format.SetStyle(style);
    MakeWaveFormatEx(WAVE_FORMAT_PCM, 2, kRate, r.Format.PCMFormat, 16);
    r.Format.LameConfig.InputRate = int32_t(kRate);
    r.Format.LameConfig.Mode = 1; // joint stereo, as the tool uses
    r.Format.LameConfig.BitRate = 192;
    r.Format.LameConfig.EnableVbr = 0;
    r.Format.VorbisOptions.SampleRate = int32_t(kRate);
    r.Format.VorbisOptions.Quality = 0.4f;
    return r;
}

// One run each of WAV, MP3 and Ogg Vorbis: an hour is long enough to time once.
void HourRuns(benchmark::internal::Benchmark* b)
{
    for (int64_t style : {STYLE_PCM, STYLE_LAME, STYLE_OGG})
        b->Arg(style);
    b->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
}

// Arg: the export style (0 WAV, 3 MP3, 4 Ogg Vorbis).
void BM_ExportHour(benchmark::State& state)
{
    const std::string wav = MusicLikeFile(kHour);
    files::WaveOptions().PCMDirect = true;
    TWaveFile doc;
    if (!doc.OpenFile(wav)) {
        state.SkipWithError("open failed");
        return;
    }
    const uint8_t style = uint8_t(state.range(0));
    const char* ext = style == STYLE_PCM ? ".wav" : style == STYLE_LAME ? ".mp3" : ".ogg";
    const std::string out = std::filesystem::path(wav).parent_path().string() + "/ours" + ext;
    for (auto _ : state)
        if (!files::ExportDocument(doc, Request(style, out))) state.SkipWithError("export failed");
    std::filesystem::remove(out);
    state.SetItemsProcessed(state.iterations() * kHour * kRate);
}
BENCHMARK(BM_ExportHour)->Apply(HourRuns);

// Arg as BM_ExportHour: the tool that writes the same format from the same file.
void BM_ToolHour(benchmark::State& state)
{
    const std::string wav = MusicLikeFile(kHour);
    const std::string dir = std::filesystem::path(wav).parent_path().string();
    std::vector<std::string> argv;
    switch (state.range(0)) {
    case STYLE_PCM:
        argv = {"sox", "-V1", wav, "-b", "16", dir + "/tool.wav"};
        break;
    case STYLE_LAME:
        argv = {"lame", "--quiet", "-b", "192", wav, dir + "/tool.mp3"};
        break;
    default:
        argv = {"oggenc", "--quiet", "-q", "4", wav, "-o", dir + "/tool.ogg"};
        break;
    }
    if (!tlv_test::HaveProgram(argv[0])) {
        state.SkipWithError((argv[0] + " is not installed").c_str());
        return;
    }
    for (auto _ : state)
        if (tlv_test::RunProgram(argv) != 0) state.SkipWithError("tool failed");
    std::filesystem::remove(argv.back());
    state.SetItemsProcessed(state.iterations() * kHour * kRate);
}
BENCHMARK(BM_ToolHour)->Apply(HourRuns);

// Ten minutes of 16-bit stereo to 16-bit WAV, ours and sox alternated in one run; the fastest of
// five rounds each. sox_over_ours is the aim's figure: at least 0.8. Our export also flushes the
// file to the disk before it replaces the target; sox_durable adds that flush (sync FILE) to sox's.
void BM_ExportTenMinutesBesideSox(benchmark::State& state)
{
    const std::string wav = MusicLikeFile(600);
    const std::string dir = std::filesystem::path(wav).parent_path().string();
    if (!tlv_test::HaveProgram("sox")) {
        state.SkipWithError("sox is not installed");
        return;
    }
    files::WaveOptions().PCMDirect = true;
    TWaveFile doc;
    if (!doc.OpenFile(wav)) {
        state.SkipWithError("open failed");
        return;
    }
    const auto seconds = [](auto&& run) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = run();
        return ok ? std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() : -1.0;
    };
    double ours = 1e9, sox = 1e9, soxDurable = 1e9;
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            const double a = seconds([&] { return files::ExportDocument(doc, Request(STYLE_PCM, dir + "/ours10.wav")); });
            const double b = seconds([&] {
                return tlv_test::RunProgram({"sox", "-V1", wav, "-b", "16", dir + "/sox10.wav"}) == 0;
            });
            const double c = seconds([&] {
                return tlv_test::RunProgram({"sox", "-V1", wav, "-b", "16", dir + "/sox10.wav"}) == 0 &&
                       tlv_test::RunProgram({"sync", dir + "/sox10.wav"}) == 0;
            });
            if (a < 0 || b < 0 || c < 0) {
                state.SkipWithError("an export failed");
                return;
            }
            ours = std::min(ours, a);
            sox = std::min(sox, b);
            soxDurable = std::min(soxDurable, c);
        }
        state.SetIterationTime(ours);
    }
    std::filesystem::remove(dir + "/ours10.wav");
    std::filesystem::remove(dir + "/sox10.wav");
    state.counters["ours_s"] = ours;
    state.counters["sox_s"] = sox;
    state.counters["sox_over_ours"] = sox / ours;
    state.counters["sox_durable_over_ours"] = soxDurable / ours;
}
BENCHMARK(BM_ExportTenMinutesBesideSox)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace
