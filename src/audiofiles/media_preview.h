#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "soundengine/recorders.h"

struct TSoundEngineClient;

namespace files {

// Plays the start of an audio file through the engine, for the open and save dialogs'
// preview. The file is decoded before play starts; the render call only copies.
class MediaPreview {
public:
    // At most this much of a file is held for the preview.
    static constexpr int32_t kMaxSeconds = 60;

    explicit MediaPreview(TSoundEngineClient* client);
    ~MediaPreview();
    MediaPreview(const MediaPreview&) = delete;
    MediaPreview& operator=(const MediaPreview&) = delete;

    // Decodes the file without asking or telling the user; false when it is no audio file
    // (or holds no sound).
    bool Open(const std::string& path);
    void Close();
    bool CanPlay() const { return !samples_.empty() && client_ != nullptr; }
    // From the start.
    bool Play();
    void Stop();
    bool Playing() const { return player_.Running(); }
    // The engine's render call: writes the next block (a TSPAudioBlockRequest), at the
    // file's own pace whatever the engine's rate, and silence after the end.
    static void Render(void* data, void* record);

private:
    TSoundEngineClient* client_;
    TKVEAudioPlayer player_;
    std::vector<float> samples_; // interleaved stereo
    uint32_t rate_ = 44100;
    double position_ = 0; // in frames; touched by the render call only while playing
};

// The client through which the dialogs' previews play; none (no preview) until set.
void SetPreviewEngineClient(TSoundEngineClient* client);
TSoundEngineClient* PreviewEngineClient();

} // namespace files
