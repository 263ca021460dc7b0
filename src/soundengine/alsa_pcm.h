#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct _snd_pcm;

namespace engine {

// Replaces the system's ALSA configuration by PCMs defined in a configuration text (tests use
// "file" and "null" PCMs in a temporary folder); an empty text restores the system's.
// GUI thread, with no device open. False when the text does not parse.
bool SetAlsaConfiguration(const std::string& Text);

struct AlsaPcmEntry {
    std::string Name;        // what snd_pcm_open takes
    std::string Description; // what the user sees
};

// The playback or capture PCMs the system offers, in its order, "null" always among them.
// False when ALSA cannot list them.
bool ListAlsaPcms(bool Capture, std::vector<AlsaPcmEntry>& Entries);

// The rates a PCM accepts; false when it cannot be asked.
bool QueryAlsaRateRange(const std::string& Name, bool Capture, uint32_t& Min, uint32_t& Max);

struct AlsaPcmSetup {
    uint32_t Rate = 44100;
    uint16_t Channels = 2;
    uint16_t Bits = 16; // 8 unsigned, 16 or 32 signed little-endian
    int64_t BufferFrames = 0;
};

// One open PCM in interleaved read/write access, non-blocking, started by the owner.
class AlsaPcm {
public:
    AlsaPcm() = default;
    ~AlsaPcm();
    AlsaPcm(const AlsaPcm&) = delete;
    AlsaPcm& operator=(const AlsaPcm&) = delete;

    // 0, or a negative ALSA error with Failed naming the call that refused.
    int32_t Open(const std::string& Name, bool Capture, const AlsaPcmSetup& Setup, std::string& Failed);
    void Close();
    bool IsOpen() const { return FPcm != nullptr; }
    int64_t BufferFrames() const { return FBufferFrames; }

    int32_t Start();
    // Frames free (playback) or ready (capture), or a negative error.
    int64_t Avail();
    // Frames queued ahead of what is heard now, or a negative error.
    int64_t Delay();
    // Frames moved, 0 when the PCM has no room or data now, or a negative error.
    int64_t Write(const void* Data, int64_t Frames);
    int64_t Read(void* Data, int64_t Frames);
    // Prepares the PCM again after an xrun or a suspend; 0 or a negative error.
    int32_t Recover(int32_t Error);

private:
    _snd_pcm* FPcm = nullptr;
    int64_t FBufferFrames = 0;
};

} // namespace engine
