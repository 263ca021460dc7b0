#pragma once

// Read-ahead for play-back buffers rendered on the audio thread: one disk thread keeps, per
// streamed buffer, a ring of stereo float frames ahead of the play position. The audio thread
// only reads the ring and atomics; a position the ring does not hold is posted to the disk
// thread and plays as silence until the frames are there, unless it lands in the ring's cue.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class TWaveFile;

namespace files {

// Marks the calling thread as an offline render (export, freezing) while alive. Streamed
// buffers then read the disk on that thread, waiting out a busy work file: an offline render is
// not real time, and so never plays an underrun's silence into the file it makes.
class OfflineRenderScope {
public:
    OfflineRenderScope();
    ~OfflineRenderScope();
    OfflineRenderScope(const OfflineRenderScope&) = delete;
    OfflineRenderScope& operator=(const OfflineRenderScope&) = delete;
};
bool InOfflineRender();

// Reads of a document's work file made on the calling thread: tests check that a render reads none.
uint64_t PlayReadsOnThisThread();
void CountPlayRead();

// Where a play window takes its frames from on the audio thread.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    // Frames [start, start + span) as stereo floats, or null while they are not there yet.
    virtual const float* Frames(uint32_t start, int32_t span) = 0;
    // Audio thread, before a block: the direction the position moves in.
    virtual void SetBackward(bool backward) { (void)backward; }
};

class StreamRing final : public FrameSource {
public:
    // GUI thread. span: the most frames one window takes from the ring at once.
    StreamRing(TWaveFile& document, int32_t capacity, int32_t span);
    ~StreamRing();
    StreamRing(const StreamRing&) = delete;
    StreamRing& operator=(const StreamRing&) = delete;

    // Audio thread: frames [start, start + span) when the ring holds them. Otherwise null: a
    // position the ring cannot reach is posted as a seek, and the underrun is counted.
    const float* Frames(uint32_t start, int32_t span) override;
    // Audio thread: the frames when the ring holds them, keeping up to keep frames below start
    // for a later step back; null otherwise, with nothing posted.
    const float* Read(uint32_t start, int32_t span, uint32_t keep);
    // Reader's side: frames below are gone or going; none before the first request.
    bool Requested() const { return FGen != 0; }
    uint64_t Floor() const { return FReaderFloor; }
    // Reader's side (the audio thread, or any thread while none renders): reads ahead from start.
    void Request(uint32_t start);
    // Any thread: waits until the last request is served, the ring is full and the cue read; false
    // after timeoutMs.
    bool WaitFull(int32_t timeoutMs);
    // GUI thread: the frame play jumps back to (a loop's start in the wave, a clip's start). The disk
    // thread keeps a short region from there at hand, so that a seek landing in it plays at once.
    void SetCue(uint32_t start);
    bool Cued() const { return FCueGen.load(std::memory_order_relaxed) != 0; }
    // Reader's side: its window no longer points into the cue. Released: the disk thread refills
    // the slot only after the reads from it.
    void LeaveCue() { FCueInUse.store(-1, std::memory_order_release); }
    uint64_t Underruns() const { return FUnderruns.load(std::memory_order_relaxed); }
    int32_t Capacity() const { return FCapacity; }

    // Disk thread: reads one chunk when the ring wants it. Returns false when there was nothing to
    // do; busy is set when the work file could not be read now.
    bool Service(std::vector<float>& frames, std::vector<uint8_t>& scratch, bool& busy);

private:
    const float* Seek(uint32_t start);
    const float* CueFrames(uint32_t start, int32_t span);
    void FollowCue(uint32_t start);
    bool ServiceCue(std::vector<uint8_t>& scratch, bool& busy);
    void Post(uint32_t start);
    void Store(const float* frames, uint64_t at, int32_t count);

    TWaveFile& FDocument;
    const int32_t FCapacity, FSpan;
    std::vector<float> FRing; // FCapacity + FSpan frames: the first FSpan mirrored at the end
    // Posted by the reader.
    std::atomic<uint32_t> FRequestGen{0};
    std::atomic<uint32_t> FRequestStart{0};
    std::atomic<uint64_t> FFloor{0}; // frames below are no longer wanted
    // Published by the disk thread.
    std::atomic<uint32_t> FReadyGen{0};
    std::atomic<uint64_t> FFillEnd{0};
    std::atomic<uint64_t> FUnderruns{0};
    // Reader's own.
    uint32_t FGen = 0;
    uint64_t FReaderFloor = 0;
    // Disk thread's own.
    uint32_t FServedGen = 0;

    // The cue: two slots, so that the disk thread fills one while the audio thread may play the other.
    const int32_t FCueLength;
    std::vector<float> FCueFrames[2];
    uint32_t FCueAt[2] = {0, 0};                    // written by the disk thread before the slot is published
    std::atomic<uint32_t> FCueGen{0}, FCueStart{0}; // posted by the GUI
    std::atomic<uint32_t> FCueServed{0};            // the disk thread's last filled gen
    std::atomic<int32_t> FCueReady{-1};             // the slot holding the cue, -1 before the first
    std::atomic<int32_t> FCueInUse{-1};             // the slot the reader's window points into
};

// The wave editor's play-back, which also runs backwards (reverse, ping-pong, rewind): two
// rings, one playing while the other reads the section below ahead of time.
class TwoWayStream final : public FrameSource {
public:
    TwoWayStream(TWaveFile& document, int32_t capacity, int32_t span);
    void SetBackward(bool backward) override { FBackward = backward; }
    const float* Frames(uint32_t start, int32_t span) override;
    // Reads around start: ahead of it, and a little behind.
    void Request(uint32_t start);
    // Both rings, where requested.
    bool WaitFull(int32_t timeoutMs);

private:
    // Where a ring must start to hold [start, start + span) for play in the current direction.
    uint32_t SectionFor(uint32_t start, int32_t span) const;
    bool Covers(const StreamRing& ring, uint32_t start, int32_t span) const;

    std::unique_ptr<StreamRing> FRings[2];
    int32_t FCurrent = 0;
    bool FBackward = false;
};

// Frames a streamed buffer keeps ahead at a document rate: a few hundred milliseconds.
int32_t StreamCapacityFor(int32_t samplesPerSec, int32_t span);

} // namespace files
