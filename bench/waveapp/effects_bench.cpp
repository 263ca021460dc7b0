// The Delay card applied offline to ten minutes of 44.1 kHz stereo float audio (with and without
// its undo step), beside sox's echo on the same file.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "audiofiles/wave_document.h"
#include "audiofiles/wave_options.h"
#include "cards/effects/effect_family.h"
#include "foundation/audio_folder.h"
#include "foundation/folders.h"
#include "foundation/streams.h"
#include "foundation/wave_format.h"
#include "test_files.h"
#include "waveapp/document_effects.h"

namespace {

// Times a delay effect applied to a wave document, with undo off and on, and the sox program's
// echo on the same input. Source writes the noise file on first use and later runs take it from
// the temporary folder. It goes through Folder, which also points the global temp and preset
// folders there, so Source has to run before a document is opened.
constexpr uint32_t kRate = 44100;
constexpr int64_t kFrames = 600 * int64_t(kRate);

const std::string& Folder()
{
    static const std::string dir = [] {
        const std::string d = (std::filesystem::temp_directory_path() / "tlv-bench-effects").string();
        std::filesystem::create_directories(d + "/temp");
        AudioTempFolder = d + "/temp/";
        PresetsFolder = d + "/presets/";
        return d;
    }();
    return dir;
}

// Float noise, made once.
std::string Source()
{
    const std::string wav = Folder() + "/ten_float.wav";
    TWaveFormatEx fmt;
    MakeFloatWaveFormat(2, kRate, fmt);
    const int64_t bytes = kFrames * fmt.nBlockAlign;
    // A file of any other size, such as one cut short, is written again: 211 680 000 bytes of
    // samples plus a 44-byte header. Only the size is compared, so after a change to the noise
    // alone the old file must be deleted.
    if (std::filesystem::exists(wav) && std::filesystem::file_size(wav) == uint64_t(bytes) + 44) return wav;
    TFileStream f(wav, fmCreate);
    const TWaveHeader header = WaveHeaderFor(fmt, uint32_t(bytes));
    f.WriteBuffer(header.data(), int64_t(header.size()));
    std::minstd_rand noise(11);
    // One block of 262 144 floats, about 3 seconds of stereo, is repeated to fill the file; the
    // last write is cut to what remains.
    std::vector<float> block(1 << 18);
    for (float& v : block)
        v = float(noise() % 20000) / 20000.0f - 0.5f;
    for (int64_t done = 0; done < bytes;) {
        const int64_t n = std::min<int64_t>(int64_t(block.size() * 4), bytes - done);
        f.WriteBuffer(block.data(), n);
        done += n;
    }
    f.Flush();
    return wav;
}

void BM_ApplyDelayCard(benchmark::State& state)
{
    const std::string src = Source();
    files::WaveOptions().PCMDirect = true;
    // The options are global, so each run sets them afresh.
    files::WaveOptions().AudioUndoEnabled = state.range(0) != 0;
    TWaveFile doc;
    doc.SetPeakCacheEnabled(false);
    doc.OpenFile(src);
    for (auto _ : state) {
        // Loading the card, selecting and dropping the undo step stay off the clock; only
        // ApplyEffect is timed.
        state.PauseTiming();
        wave::LoadEffectCard(doc, efx::DelayRizudUdivMain(), "SPDELAY2LIB.DLL");
        doc.SelectAll();
        state.ResumeTiming();
        wave::ApplyEffect(doc, {});
        state.PauseTiming();
        doc.Undo().Clear();
        state.ResumeTiming();
    }
    // 8 bytes a frame: two channels of 4-byte floats.
    state.SetBytesProcessed(state.iterations() * kFrames * 8);
}
BENCHMARK(BM_ApplyDelayCard)
    ->ArgName("undo")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

void BM_SoxEcho(benchmark::State& state)
{
    const std::string src = Source(), dst = Folder() + "/sox_echo.wav";
    // The time includes starting sox and its reading and writing of the files.
    for (auto _ : state)
        tlv_test::RunProgram({"sox", src, dst, "echo", "0.8", "0.9", "250", "0.4"});
    std::filesystem::remove(dst);
    state.SetBytesProcessed(state.iterations() * kFrames * 8);
}
// Wall time is needed here, as sox works in a process of its own whose CPU time is not this one's.
BENCHMARK(BM_SoxEcho)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace
