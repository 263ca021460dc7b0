/*
 * Decodes up to a minute of an audio file into memory as stereo floats and plays it through the
 * sound engine. Open decodes to a temporary raw file, loads its start into samples_ and deletes
 * the file; Play rewinds and starts the player, whose data procedure is Render. Render reads
 * samples_, rate_ and position_ without a lock, so Open, Close and Play stop the player before
 * they change them.
 */
#include "audiofiles/media_preview.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "audiofiles/audio_file_info.h"
#include "foundation/audio_folder.h"
#include "platform/user_interface.h"

namespace files {

namespace {

TSoundEngineClient* gPreviewClient = nullptr;

// Keeps the reader's own boxes from reaching the user while a preview opens.
class SilentUserInterface {
public:
    SilentUserInterface() : previous_(plat::InstallUserInterface(&headless_)) {}
    ~SilentUserInterface() { plat::InstallUserInterface(previous_); }

private:
    // Declared before previous_, so it is already built when the constructor installs its address.
    plat::HeadlessUserInterface headless_;
    plat::UserInterface* previous_;
};

std::string PreviewWorkFile()
{
    std::error_code ec;
    const std::filesystem::path folder =
        AudioTempFolder.empty() ? std::filesystem::temp_directory_path(ec) : std::filesystem::path(AudioTempFolder);
    // The process id keeps two running programs from writing over each other's work file.
    return (folder / ("preview_" + std::to_string(::getpid()) + ".raw")).string();
}

} // namespace

void SetPreviewEngineClient(TSoundEngineClient* client) { gPreviewClient = client; }
TSoundEngineClient* PreviewEngineClient() { return gPreviewClient; }

MediaPreview::MediaPreview(TSoundEngineClient* client) : client_(client), player_(client)
{
    // The player holds this object's address, which is why a MediaPreview can't be copied.
    player_.SetDataProc(Render, this);
}

MediaPreview::~MediaPreview() { Close(); }

bool MediaPreview::Open(const std::string& path)
{
    Close();
    SilentUserInterface silent;
    TAudioFileInfo info;
    info.OpenFile(path);
    if (!info.Valid) return false;
    const std::string work = PreviewWorkFile();
    const bool decoded = info.DecodeToFile(work, 32);
    const TWaveFormatEx f = info.WaveFormat;
    info.Close();
    std::ifstream in(work, std::ios::binary);
    // The raw file has no header, so its bytes can be read as floats only if the format says
    // 32-bit float, and the loop below handles one or two channels.
    const bool usable = decoded && in && f.wFormatTag == WAVE_FORMAT_IEEE_FLOAT && f.wBitsPerSample == 32 &&
                        (f.nChannels == 1 || f.nChannels == 2) && f.nSamplesPerSec > 0;
    if (usable) {
        // For stereo at 44100 Hz this is 2646000 frames, or 5292000 floats; a shorter file is cut
        // to what was read.
        const std::size_t frames = std::size_t(f.nSamplesPerSec) * kMaxSeconds;
        std::vector<float> values(frames * f.nChannels);
        in.read(reinterpret_cast<char*>(values.data()), std::streamsize(values.size() * sizeof(float)));
        values.resize(std::size_t(in.gcount()) / sizeof(float));
        const std::size_t got = values.size() / f.nChannels;
        samples_.resize(got * 2);
        for (std::size_t i = 0; i < got; ++i) {
            samples_[2 * i] = values[i * f.nChannels];
            // For one channel this is the same value as on the left; for two it is the second of
            // the pair.
            samples_[2 * i + 1] = values[i * f.nChannels + f.nChannels - 1];
        }
        rate_ = f.nSamplesPerSec;
    }
    in.close();
    std::error_code ec;
    std::filesystem::remove(work, ec);
    // Close emptied samples_, so a failed decode and a file without sound both end here as false.
    return !samples_.empty();
}

void MediaPreview::Close()
{
    Stop();
    samples_.clear();
    samples_.shrink_to_fit();
}

bool MediaPreview::Play()
{
    if (!CanPlay()) return false;
    Stop();
    position_ = 0;
    player_.SetActive(true);
    return player_.Running();
}

void MediaPreview::Stop() { player_.SetActive(false); }

void MediaPreview::Render(void* data, void* record)
{
    auto* self = static_cast<MediaPreview*>(data);
    auto* req = static_cast<TSPAudioBlockRequest*>(record);
    const double engineRate = req->Format && req->Format->nSamplesPerSec ? req->Format->nSamplesPerSec : 44100.0;
    // File frames per engine frame: a 22050 Hz file on a 44100 Hz engine gives 0.5, so each frame
    // is written twice. The position is cut to a whole frame, with no interpolation.
    const double step = double(self->rate_) / engineRate;
    const std::size_t frames = self->samples_.size() / 2;
    for (int32_t i = 0; i + 1 < req->SamplesPerBlock; i += 2) {
        const std::size_t at = std::size_t(self->position_);
        if (at < frames) {
            req->Buffer[i] = self->samples_[2 * at];
            req->Buffer[i + 1] = self->samples_[2 * at + 1];
            self->position_ += step;
        } else {
            req->Buffer[i] = req->Buffer[i + 1] = 0.0f;
        }
    }
}

} // namespace files
