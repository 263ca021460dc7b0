#pragma once

// Writes 16-bit audio into a WAVE file, straight to disk or kept in 200,000-byte RAM buffers
// until streaming stops. Runs on the GUI thread or a writer thread, never on the audio thread:
// the stream window's capture only fills a ring that this drains.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/wave_format.h"

namespace rack {

// Where the streamer's bytes go; a file on disk, or a stand-in in tests.
class StreamFile {
public:
    virtual ~StreamFile() = default;
    // Writes at the current position; false when fewer bytes were written.
    virtual bool Write(const void* Data, size_t Bytes) = 0;
    virtual bool Seek(int64_t Position) = 0;
    virtual int64_t Size() const = 0;
    // Reads at a position without moving the write position; false when short.
    virtual bool ReadAt(int64_t Position, void* Data, size_t Bytes) const = 0;
    // Flushes to the disk; false on failure.
    virtual bool Sync() { return true; }
};

// A file on disk, created empty (Create) or opened for writing as it is; null with the reason.
std::unique_ptr<StreamFile> OpenDiskStreamFile(const std::string& Name, bool Create, std::string& Error);

// Where the audio of an existing WAVE file ends, for appending to it.
struct AppendPoint {
    TWaveFormatEx Format;
    int64_t DataStart = 0; // offset of the first sample
    int64_t DataBytes = 0; // the audio already there
};
// The existing file's format and data chunk; false with the reason when new audio cannot go
// at its end (not a WAVE file, damaged, or a chunk after the audio).
bool FindAppendPoint(const StreamFile& File, AppendPoint& Point, std::string& Error);

inline constexpr size_t kRamBufferBytes = 200000;
inline constexpr size_t kSmallRamBufferBytes = 100000;
// The largest RIFF size a WAVE header can state.
inline constexpr int64_t kRiffLimit = 0xFFFFFFFFLL;

class TAudioDiskStreamer {
public:
    TAudioDiskStreamer();
    ~TAudioDiskStreamer();
    TAudioDiskStreamer(const TAudioDiskStreamer&) = delete;
    TAudioDiskStreamer& operator=(const TAudioDiskStreamer&) = delete;

    // A write came up short or the file reached the size a WAVE header can state: the
    // streamer has closed the file with a valid header.
    std::function<void(const std::string& Message)> OnStop;
    // No RAM buffer could be had: the owner writes out what was kept (Close).
    std::function<void()> OnOutOfMemory;
    // Opens the file; tests put a stand-in here.
    std::function<std::unique_ptr<StreamFile>(const std::string& Name, bool Create, std::string& Error)> OpenFile =
        OpenDiskStreamFile;
    // Allocates one RAM buffer; null when memory is short. Test seam: the constructor sets
    // plain allocation, tests make memory short.
    std::function<std::unique_ptr<uint8_t[]>(size_t Bytes)> AllocateBuffer;

    std::string FileName;
    // 16-bit PCM; an appended file must have the same.
    TWaveFormatEx Format{};
    bool RamMode = false;
    bool Overwrite = true;

    // Creates the file (overwrite on, or no file yet) or appends to the existing one. False,
    // with the reason told to the user, when it stays closed.
    virtual bool Open();
    // Samples of 16 bits, interleaved; false when the streamer is (now) closed.
    virtual bool WriteBlock(const int16_t* Samples, int32_t Count);
    // Writes the header with the real size (and the RAM buffers first, in order); false when
    // a write failed.
    virtual bool Close();
    virtual void FreeBuffers();

    bool IsOpen() const { return open_; }
    bool Busy() const { return busy_; }
    // Both channels count; only this session's audio.
    int64_t SamplesWritten() const { return bytesWritten_ / 2; }
    int64_t BytesWritten() const { return bytesWritten_; }
    // The audio of an appended file that was there before.
    int64_t OldDataBytes() const { return oldBytes_; }
    int64_t DataStart() const { return dataStart_; }
    size_t BufferCount() const { return buffers_.size(); }

private:
    struct RamBuffer {
        std::unique_ptr<uint8_t[]> Data;
        size_t Capacity = 0;
        size_t Used = 0;
    };
    bool AddBuffer();
    bool WriteHeader();
    // Writes what is kept and the header, and lets the file go; false when a write failed.
    bool Finish();
    void Fail(const std::string& Message);

    std::unique_ptr<StreamFile> file_;
    std::vector<RamBuffer> buffers_;
    int64_t bytesWritten_ = 0;
    int64_t oldBytes_ = 0;
    int64_t dataStart_ = static_cast<int64_t>(kWaveHeaderBytes);
    bool open_ = false;
    bool busy_ = false;
};

} // namespace rack
