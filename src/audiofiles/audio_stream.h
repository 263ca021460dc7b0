#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/streams.h"
#include "foundation/wave_format.h"

namespace audiostream {

struct TStreamInfo {
    int64_t FileSize = 0;
    int32_t SampleRate = 0;
    int32_t BitRate = 0;
    uint32_t Duration = 0; // ms
    uint16_t Channels = 0;
    std::string Title, FileName, Artist, Album, Genre;
};

struct TWaveChunk {
    std::string Name;          // as read, case kept
    int64_t Size = 0;          // the size field (data chunks: clamped to the file)
    int64_t Position = 0;      // offset of the first data byte
    std::vector<uint8_t> Data; // kept copy, or empty
};
using TWaveChunks = std::vector<TWaveChunk>;
using TSampleLoops = std::vector<TSampleLoop>;

inline constexpr size_t kFormatBufferBytes = 129;
// Values asked of ReadSamples per turn by the generic decoders; the rings hold more.
inline constexpr int32_t kDecodeValues = 16384;
// Chunks larger than this are listed but their bytes are not held in memory.
inline constexpr int64_t kMaxKeptChunkBytes = 16 * 1024 * 1024;

// A chunk's 8-byte header (the size clamped to 32 bits), its pad byte after odd sizes, and
// a whole chunk of kept bytes with its pad.
bool WriteChunkHead(TStream& stream, const std::string& name, int64_t size);
bool WriteChunkPad(TStream& stream, int64_t size);
bool WriteChunk(TStream& stream, const std::string& name, const std::vector<uint8_t>& data);

// Root of the audio-file readers: parse a header, then decode the whole file into a
// headerless work file of 16-bit or float samples.
class TAudioStream {
public:
    TAudioStream();
    virtual ~TAudioStream();
    TAudioStream(const TAudioStream&) = delete;
    TAudioStream& operator=(const TAudioStream&) = delete;

    virtual int64_t GetSamplePos() { return 0; }
    // Through SetTimePos, so readers that can seek only override that.
    virtual void SetSamplePos(int64_t frames);
    virtual int64_t GetTimePos() { return 0; }
    virtual void SetTimePos(int64_t ms) {}
    virtual int32_t GetProgress();
    virtual bool DecodeToFloatFile(const std::string& fileName);
    virtual bool DecodeToPCMFile(const std::string& fileName);
    // Info.FileSize on success, 0 when the file is missing or not readable by this reader.
    virtual int64_t Open(const std::string& fileName);
    virtual bool ReadHeader() { return false; }
    virtual bool Close();
    virtual void GetInfoText(std::string& text);
    // Frames (PCM wave) or 16-bit values (compressed readers); answers bytes or values moved.
    virtual int32_t ReadSamples(void* buffer, int32_t count) { return 0; }
    virtual int32_t WriteSamples(const void* buffer, int32_t count) { return 0; }

    void AllocRing();
    void FreeRing();
    void FreeChunks();
    void CloseStream();
    const TWaveChunk* FindDataChunk() const;
    TWaveChunk* FindDataChunk();
    // Appends the kept chunks other than smpl, data, wave, fmt, fact and peak, padded to even size.
    bool WriteExtraChunks(TStream& stream) const;

    const TWaveFormatEx& Format() const { return FormatRecord; }

    // Ring of decoded 16-bit values (compressed readers).
    std::vector<int16_t> Ring;
    int32_t RingCount = 0, RingRead = 0, RingWrite = 0, RingBlocks = 0;
    int32_t RingPush(const int16_t* values, int32_t n);
    int32_t RingPop(int16_t* values, int32_t n);
    int32_t RingFree() const { return int32_t(Ring.size()) - RingCount; }

    std::unique_ptr<TStream> Stream;
    std::string FileName;
    int32_t BytesPerSample = 2;
    uint32_t Channels = 0, SampleRate = 0;
    TStreamInfo Info;
    bool Opened = false;
    TSampleLoops Loops;
    TWaveChunks Chunks;
    TSampleInfo SampleInfo;
    TWaveChunk FormatChunk;
    std::array<uint8_t, kFormatBufferBytes> FormatBuffer{};
    TWaveFormatEx FormatRecord;
    int64_t OutputSize = 0;
    // Why the last Open refused the file, for the message that names it; empty otherwise.
    std::string FailReason;
    // The data chunk claims more bytes than the file holds: only what is there is read.
    bool Truncated = false;

protected:
    // Answers false with the reason kept for the caller's message.
    bool Refuse(std::string reason);
    void SetFormat(const TWaveFormatEx& fmt);
    void ResetSampleInfo();
    // The generic decoders over ReadSamples' 16-bit values.
    bool DecodeValues(const std::string& fileName, bool toFloat);
};

// RIFF/WAVE reader.
class TWaveFile : public TAudioStream {
public:
    bool DecodeToFloatFile(const std::string& fileName) override;
    bool DecodeToPCMFile(const std::string& fileName) override;
    bool ReadHeader() override;

private:
    // The data chunk as it stands, or as 32-bit float.
    bool CopyData(const std::string& fileName, bool toFloat);
};

// PCM or float RIFF/WAVE file read directly.
class TPCMWaveFile : public TWaveFile {
public:
    int32_t ReadSamples(void* buffer, int32_t count) override;
    int32_t WriteSamples(const void* buffer, int32_t count) override;
};

} // namespace audiostream
