#pragma once

// What the stream-to-disk window does, without Qt: after every rack block the capture turns
// one card output into 16-bit samples and puts them into a ring made beforehand; Pump, on
// the GUI timer, hands the ring's samples to the disk streamer. The audio thread thus never
// allocates, writes a file or waits.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/relaxed_value.h"
#include "rack/audio_disk_streamer.h"
#include "rack/audio_vu_meter.h"

class TDSPPLuginX;
class TSynth;

namespace rack {

struct StreamSettings {
    int32_t BufferSize = 512; // samples handed to the streamer at a time
    bool Overwrite = true;
    bool Silent = false;
    bool RamStream = false;
    // The window switches these while the audio thread's capture reads them.
    TRelaxedValue<bool> CueToProject = false;
    bool AutoImport = false;
    bool AutoEdit = false;
    TRelaxedValue<bool> VUOn = true;
    std::string FileName;
};

// The block a card output holds after the rack's last block: the master card's final output,
// or an output channel of an instrument or effect; null for other cards. Audio thread.
const float* CardOutputBlock(const TSynth& Rack, TDSPPLuginX& Card, int32_t Channel, int32_t& Floats);

// The window's settings file: "ZQRVSTDS", the buffer size, the three options, the file name and
// the meter switch. False, leaving Settings alone, for a missing or damaged file.
std::string StreamSettingsPath();
bool ReadStreamSettings(const std::string& Path, StreamSettings& Settings);
bool WriteStreamSettings(const std::string& Path, const StreamSettings& Settings);
// The settings as a new window starts: the file's, else the defaults with a fresh file name in
// the audio folder; the import choices from the global configuration.
StreamSettings LoadStreamSettings();
void SaveStreamSettings(const StreamSettings& Settings);

class StreamToDisk {
public:
    // Seconds of audio the ring holds between two pumps.
    static constexpr int32_t kRingSeconds = 4;
    static constexpr int32_t kLabelRefreshMs = 200;

    StreamToDisk();
    ~StreamToDisk();
    StreamToDisk(const StreamToDisk&) = delete;
    StreamToDisk& operator=(const StreamToDisk&) = delete;

    StreamSettings Settings;
    TAudioVUMeter VULeft, VURight;
    // Tests put a stand-in file or allocator into the streamer.
    TAudioDiskStreamer& Streamer() { return *streamer_; }

    // GUI thread: the card output to record; the caption names it.
    void Attach(TSynth& Rack, TDSPPLuginX& Card, int32_t Channel);
    std::string Caption() const;
    TDSPPLuginX* Source() const { return card_; }
    // The name came from the file chooser: an existing file is not asked about.
    bool NameChosen = false;

    // ---- the button ----
    bool Start();
    void Stop();
    bool Streaming() const { return streaming_.load(); }
    std::string ButtonCaption() const { return buttonStart_ ? "Start Streaming" : "Stop Streaming"; }
    // Closing is refused with a message while streaming.
    bool CanClose() const;
    // The rack goes: a take that runs ends as a whole file, nothing imported.
    void EndTake();
    // Under the process-wide lock: the capture takes nothing more.
    void BeginClose();

    // ---- audio thread, after every rack block ----
    // Reads the source card's block itself; the sequencer's play state drives the cue.
    void Feed(bool SequencerPlaying);
    void Capture(const float* Block, int32_t Floats, bool SequencerPlaying);

    // ---- GUI timer ----
    // Hands what was captured to the streamer; true when the labels are due for a refresh.
    bool Pump(uint32_t NowMs);

    // ---- labels ----
    // Test seam: the window shows the count through ClippedText.
    int64_t ClippedSamples() const { return clipped_.load(); }
    int64_t DroppedSamples() const { return dropped_.load(); }
    std::string SamplesWrittenText() const;
    std::string TimeText() const;
    std::string ClippedText() const;
    std::string FileSizeText() const;

    // After stopping: the file goes into the project's audio files (and the wave editor).
    std::function<bool(const std::string& FileName, bool Edit)> ImportFile;
    // A stop the user did not ask for (disk full, size limit, memory): the window redraws.
    std::function<void()> OnStopped;

private:
    // Drain: what the ring holds goes into the file first.
    void StopStreaming(bool Import, bool Drain);
    void HoldCapture();
    int32_t Rate() const;
    size_t Available() const;

    TSynth* rack_ = nullptr;
    TDSPPLuginX* card_ = nullptr;
    int32_t channel_ = 0;
    std::unique_ptr<TAudioDiskStreamer> streamer_;
    std::vector<int16_t> ring_;
    std::atomic<size_t> writeAt_{0}, readAt_{0};
    std::vector<int16_t> chunk_;
    std::atomic<bool> streaming_{false};
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> inCapture_{false};
    std::atomic<bool> closing_{false};
    std::atomic<bool> ready_{false};
    std::atomic<bool> cueStopped_{false};
    std::atomic<bool> previousPlaying_{false};
    std::atomic<bool> buttonStart_{true};
    std::atomic<int64_t> clipped_{0}, dropped_{0};
    uint32_t lastLabels_ = 0;
};

} // namespace rack
