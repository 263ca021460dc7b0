#pragma once

// Audio takes of armed tracks. Input blocks arrive on the engine's input thread (or the rack's
// render thread for a card's output), skip the round-trip latency and go through a queue to a
// writer thread that makes the record file. Each recording pass (a loop that starts over) gets
// a take of its own. When recording stops each file is saved under its take name, joins the
// audio pool and becomes an audio clip where its take started.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "soundengine/recorders.h"

class TSequencer;
class TSequencerTrack;
class TTrackMaster;
class TQVDiskWaveFile;
struct TSPAudioInputBlock;

namespace files {
class TakeQueue;
}

namespace song {

struct RecordSource;

// A record-source entry as a track keeps it: index (16-bit), name (length byte and 48 bytes),
// channel (8-bit), kind (16-bit), little-endian.
inline constexpr size_t kRecordSourceBytes = 54;
RecordSource EncodeRecordSource(const TXRecordSource& source);
// A source record too short to hold an entry reads as index 0, channel 0.
TXRecordSource DecodeRecordSource(const RecordSource& source);

// The audio record settings (section SEQRECORD) as the record options dialog leaves them.
struct AudioRecordSettings {
    int32_t PrefixOption = 0; // 0 project name, 1 track name, 2 generic prefix
    std::string Prefix = "Take";
    int32_t Channels = 0; // 0 as the input, 1 mono, 2 stereo
    int32_t Bits = 0;     // 0 as the input, 1 8, 2 16, 3 32 integer, 4 32 float
    bool Normalize = true;
    bool AdjustPluginLatency = false;
    static AudioRecordSettings Load();
};

// Counts the frames received since recording started and tells how many frames of a block
// still fall inside the latency. Counted in frames, so the kept audio starts at the exact
// frame the latency ends on, also inside a block.
class LatencySkip {
public:
    void Reset(double latencyMs)
    {
        latencyMs_ = latencyMs;
        received_ = 0;
        skip_ = -1;
    }
    // The frames of this block to drop (0 .. frames).
    int32_t Dropped(int32_t frames, uint32_t rate);
    // Test seam: how many frames the recorder took in, for the host tests.
    int64_t ReceivedFrames() const { return received_; }

private:
    double latencyMs_ = 0;
    int64_t received_ = 0;
    int64_t skip_ = -1; // set from the first block's rate
};

// The audio take of one track during one recording.
class AudioTake {
public:
    AudioTake(const AudioRecordSettings& settings, uint8_t inputChannel, std::string workFolder);
    // Discards a record file that was not saved.
    ~AudioTake();
    AudioTake(const AudioTake&) = delete;
    AudioTake& operator=(const AudioTake&) = delete;

    // Delivering thread: the first block fixes the take's start tick; the block's frames
    // from the given one on are written (none when it is the frame count). No allocation.
    void Write(const TSPAudioInputBlock& block, int32_t fromFrame, int32_t playTick);
    int32_t RecordStartTick() const { return startTick_.load(std::memory_order_acquire); }
    // GUI thread, once the deliveries stopped: writes what is queued, then finishes the file
    // as name, synced to the disk. False (and Error says why) when nothing was recorded or the
    // file could not be moved there (it is kept under its temporary name then). A write that
    // failed midway still saves what came before; Error then says what went wrong.
    bool Save(const std::string& name);
    // GUI thread, once the deliveries into this take stopped: writes what is queued and ends
    // the writer thread; the file stays open for Save.
    void EndWriting();
    const std::string& Error() const { return error_; }
    // Blocks the queue had no room for.
    uint64_t Dropped() const;

private:
    void WriteQueued(const TSPAudioInputBlock& block);

    AudioRecordSettings settings_;
    uint8_t inputChannel_;
    std::string workFolder_;
    std::string workName_;  // the work file made for this take; empty when none could be
    bool fileMade_ = false; // the writer thread took the work file over
    std::atomic<int32_t> startTick_{-1};
    std::unique_ptr<TQVDiskWaveFile> file_; // the writer thread's until the queue is drained
    std::unique_ptr<files::TakeQueue> queue_;
    uint64_t dropped_ = 0;
    std::string error_;
};

// The audio recording of a song: the takes of the armed tracks, the latency skip per engine
// input, and the engine recorder that delivers the input blocks.
class AudioRecording {
public:
    AudioRecording(TSequencer& sequencer, TTrackMaster& master);
    ~AudioRecording();
    AudioRecording(const AudioRecording&) = delete;
    AudioRecording& operator=(const AudioRecording&) = delete;

    // GUI thread: a take for every armed audio channel track whose source is an engine input
    // or a card output; the engine recorder when any records an input, and the rack's source
    // (through the engine's provider hooks) for each card output; latency in ms.
    void Start(double latencyMs);
    // Engine input thread: one block of an input port.
    void AudioInputBlock(const TSPAudioInputBlock& block);
    // The rack's render thread: a block of the card output the track records from.
    void RecordPluginAudioBlock(TSequencerTrack& track, const TSPAudioInputBlock& block);
    // Any thread, with flag set: every take ends its pass; the delivering threads go on in a
    // new take of each track from their next block. A play position that moves back (the loop
    // starting over) ends the pass the same way.
    void EndRecordPass(bool flag);
    // GUI thread: stops the deliveries; with keep, saves every pass's take and places its clip.
    void Stop(bool keep);
    bool Active() const { return active_.load(std::memory_order_acquire); }
    // The take of the track's current pass.
    AudioTake* TakeOf(const TSequencerTrack& track) const;
    // The files saved by the last Stop, in track order.
    std::vector<std::string> SavedFiles;

private:
    // Where the rack hands the blocks of the card output a track records from.
    struct ProviderLink {
        AudioRecording* Owner;
        TSequencerTrack* Track;
        int32_t Id = 0; // the provider's callback id; 0 when the source did not start
    };
    // A take per pass. The GUI thread owns them all and makes each next one ahead; the delivering
    // thread only switches from the current to the spare, so no take is made or freed there and
    // a take's writer thread ends only once nothing delivers into it.
    struct Entry {
        TSequencerTrack* Track = nullptr;
        int16_t Kind = 0;
        int16_t Input = 0;
        uint8_t Channel = 0;
        std::vector<std::unique_ptr<AudioTake>> Takes; // in pass order, the spare last
        std::atomic<AudioTake*> Current{nullptr};
        std::atomic<AudioTake*> Spare{nullptr};
        size_t Ended = 0; // GUI thread: takes whose writing ended
        // Delivering thread only.
        LatencySkip Skip; // of a card source; counts across passes, so a seam drops nothing
        int32_t LastTick = -1;
        uint32_t PassesSeen = 0;
        std::unique_ptr<ProviderLink> Link;
    };
    static void ProviderBlock(void* data, TSPAudioInputBlock* block);
    static void PassEnded(AudioRecording* const& self);
    // Delivering thread: the take this block goes into, after switching to the spare when a
    // pass ended.
    AudioTake& PassTake(Entry& entry, int32_t tick);
    // GUI thread: ends the writing of the takes of ended passes and makes the next spares.
    void CollectPasses();
    void AddTake(Entry& entry);
    void StopProviders();
    void SaveTake(TSequencerTrack& track, AudioTake& take);
    // The song's record folder, else the audio folder, else its work folder; empty when none
    // exists.
    std::string RecordFolder() const;
    std::string TakeFileName(const TSequencerTrack& track) const;
    bool Delivering() const;

    TSequencer& seq_;
    TTrackMaster& master_;
    AudioRecordSettings settings_;
    std::vector<std::unique_ptr<Entry>> entries_; // fixed while recording: the delivering threads read it
    std::vector<LatencySkip> inputs_;
    std::string workFolder_;
    std::atomic<uint32_t> passRequests_{0};
    std::unique_ptr<TKVEAudioRecorder> recorder_;
    std::atomic<bool> active_{false};
};

} // namespace song
