// The input thread's cost of handing one block of recorded audio to a take.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "foundation/wave_format.h"
#include "playback/audio_recording.h"
#include "soundengine/sound_engine_types.h"

namespace {

// Made once, removed when the program ends.
std::string BenchFolder()
{
    struct Folder {
        std::filesystem::path path;
        Folder() : path(std::filesystem::temp_directory_path() / ("tlv-take-bench-" + std::to_string(getpid())))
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

// One millisecond of 48 kHz 16-bit stereo input handed to a take, as the input thread does.
void BM_AudioTakeBlock(benchmark::State& state)
{
    const std::string folder = BenchFolder();
    song::AudioTake take(song::AudioRecordSettings{}, 0, folder);
    TWaveFormatEx format;
    MakePCMWaveFormat(2, 48000, 16, format);
    std::vector<int16_t> samples(96, 1000);
    TSPAudioInputBlock block{samples.data(), 96, 192, &format, 0};
    // Most blocks find the ring full (nothing drains at this rate): both paths cost the same.
    for (auto _ : state)
        take.Write(block, 0, 0);
}
BENCHMARK(BM_AudioTakeBlock);

} // namespace
