// The metronome click: read from its sound file through the audio-file readers, as 16-bit
// mono samples at the file's own rate.

#include <cstdio>
#include <filesystem>
#include <cstring>
#include <exception>

#include "audiofiles/audio_file_info.h"
#include "foundation/audio_folder.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/stream_helpers.h"
#include "foundation/unique_file.h"
#include "platform/path_lookup.h"
#include "platform/user_interface.h"
#include "rack/synth.h"

namespace {

constexpr int64_t kLargestClickFile = 500000;

// Writes the program's own click to the waves folder; the path written, or empty.
std::string ExtractDefaultClick()
{
    const std::string path = fnd::IncludeSlash(WavesFolder) + "SystemMetronomeClick.wav";
    const std::unique_ptr<TMemoryStream> click = LoadRCDataStream("VORN_METRONOME_CLICK");
    if (!click || !fnd::ForceFolders(WavesFolder) || !click->SaveToFile(path)) return {};
    return path;
}

// The 16-bit samples of a file's data, mixed to mono; empty when it cannot be read.
std::vector<int16_t> ReadClickSamples(const std::string& FileName, int32_t& Rate)
{
    TAudioFileInfo source;
    source.OpenFile(FileName);
    if (!source.Valid) return {};
    const std::string temp =
        plat::FolderExists(AudioTempFolder) ? AudioTempFolder : std::filesystem::temp_directory_path().string();
    // The temp folder is shared with other programs and instances: the name is taken by creating
    // the file, so two readers at once never decode into (and remove) the same work file.
    std::string work;
    try {
        work = fnd::CreateUniqueFile(temp, "temp", ".wav", 1);
    } catch (const std::exception&) {
        return {};
    }
    std::vector<int16_t> samples;
    // The work file holds the bare samples in the working format.
    const TWaveFormatEx& f = source.WaveFormat;
    std::string bytes;
    if (source.DecodeToFile(work, 16) && f.wBitsPerSample == 16 && (f.nChannels == 1 || f.nChannels == 2) &&
        fnd::ReadWholeFile(work, bytes)) {
        auto n = int32_t(bytes.size() & ~size_t(3));
        if (f.nChannels == 2) {
            DownmixToMono(reinterpret_cast<uint8_t*>(bytes.data()), 16, 1, n);
            n /= 2;
        }
        samples.resize(size_t(n / 2));
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        Rate = int32_t(f.nSamplesPerSec);
    }
    std::remove(work.c_str());
    return samples;
}

} // namespace

void TSynth::LoadClick(const std::string& FileName)
{
    FreeClick();
    std::string file = fnd::TrimBlanks(FileName);
    if (file.empty() || !plat::FileExists(file) || FileSizeOf(file) > kLargestClickFile) file = ExtractDefaultClick();
    if (file.empty() || !plat::FileExists(file)) {
        ShowInfoMessage("The metronome wave could not be loaded. Something is very wrong.");
        return;
    }
    int32_t rate = rack::kClickDefaultRate;
    std::vector<int16_t> samples = ReadClickSamples(file, rate);
    if (!samples.empty()) SetClickSample(std::move(samples), rate);
}
