#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "foundation/wave_format.h"

struct TSPAudioInputBlock;

// Appends recorded blocks to a RIFF/WAVE take, converting channels and bits on the way. Fed
// on the thread that delivers the blocks; its owner finishes or discards it only after the
// deliveries stopped.
class TCustomQVWaveFile {
public:
    TCustomQVWaveFile();
    virtual ~TCustomQVWaveFile() = default;
    TCustomQVWaveFile(const TCustomQVWaveFile&) = delete;
    TCustomQVWaveFile& operator=(const TCustomQVWaveFile&) = delete;

    virtual bool Finish(const std::string& name) = 0;
    virtual void Close();
    virtual bool BeginWrite() = 0;

    // "RecordTake"n".wav" in the folder, the first n from 1 that names no file.
    void MakeTakeName(const std::string& folder);
    // channelMode 0 the block's channels (mono for one input channel), 2 stereo, else mono;
    // bitsMode 0 the block's bits, 1 8, 3 32 integer, 4 32 float, else 16.
    void SetFormat(int32_t channelMode, uint8_t inputChannel, const TWaveFormatEx& block, int32_t bitsMode);
    void SetWaveFormat(const TWaveFormatEx& format);
    // Appends one block; false once a write failed or the take reached the largest size a wave
    // file can describe (the take then stops and Error says why).
    bool WriteBlock(const TSPAudioInputBlock& block);
    void Discard();

    uint8_t InputChannel = 0;
    bool Recording = false;
    std::string FileName = "Untitled.wav";
    TWaveFormatEx Format;
    TWaveHeader Header{};
    int64_t BytesWritten = 0;
    // BytesWritten for a window drawing the take while the writer thread goes on.
    int64_t BytesShown() const { return FBytesShown.load(std::memory_order_relaxed); }
    // Empty while every write succeeded.
    std::string Error;

protected:
    virtual bool WriteBytes(const uint8_t* bytes, int64_t count) = 0;

    std::vector<uint8_t> FBuffer1, FBuffer2;
    std::atomic<int64_t> FBytesShown{0};
};

class TQVWaveFile : public TCustomQVWaveFile {};

class TQVCustomDiskWaveFile : public TQVWaveFile {
public:
    ~TQVCustomDiskWaveFile() override;
    bool Finish(const std::string& name) override;
    void Close() override;
    bool BeginWrite() override;
    // Both sizes from the file: data = file size - 44, RIFF = file size - 8.
    void UpdateHeaderSizes();

protected:
    bool WriteBytes(const uint8_t* bytes, int64_t count) override;

    int FFd = -1;
};

class TQVDiskWaveFile : public TQVCustomDiskWaveFile {};

namespace files {

// Carries recorded blocks from the thread that delivers them to a writer thread, which makes the
// take and writes it: the delivering thread only copies into a ring made beforehand.
class TakeQueue {
public:
    using Consumer = std::function<void(const TSPAudioInputBlock& block)>;

    // GUI thread: bytes of ring, and what the writer thread does with each block.
    TakeQueue(size_t bytes, Consumer consume);
    // Writes what is left; call only once the deliveries stopped.
    ~TakeQueue();
    TakeQueue(const TakeQueue&) = delete;
    TakeQueue& operator=(const TakeQueue&) = delete;

    // Delivering thread: no allocation, no file. False when the ring is full: the block is lost.
    bool Push(const TSPAudioInputBlock& block);
    // Blocks that did not fit.
    uint64_t Dropped() const { return FDropped.load(std::memory_order_relaxed); }

private:
    struct Header {
        int32_t SampleCount, ByteCount, PortIndex;
        TWaveFormatEx Format;
    };
    void Run();
    void CopyIn(uint64_t at, const void* from, size_t count);
    void CopyOut(uint64_t at, void* to, size_t count) const;
    bool Drain(std::vector<uint8_t>& payload);

    std::vector<uint8_t> FRing;
    Consumer FConsume;
    std::atomic<uint64_t> FHead{0}, FTail{0};
    std::atomic<uint64_t> FDropped{0};
    std::atomic<bool> FStop{false};
    std::counting_semaphore<1> FWake{0};
    std::atomic<bool> FWakePending{false};
    std::thread FThread;
};

// Moves a finished file onto name in name's folder: a plain rename, or across file systems a
// copy beside the target renamed over it. The source is removed only once the target is whole.
bool MoveFileOver(const std::string& from, const std::string& to);

} // namespace files
