#pragma once

// Standard MIDI files (formats 0, 1 and 2, plain or wrapped in an RMID form) held in memory as
// arrays of fixed-size event records, one array per track. Every count, length and size read
// from a file is checked against the bytes that are really there before anything is copied.

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/streams.h"

class EMidiData : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EMidiTrackStream : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EVirtualMemory : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class ERiffError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A memory stream with a fixed capacity: it grows in steps of at least 1024 bytes, never past
// the capacity, and its size is what it has taken so far.
class TVirtualMemoryStream : public TStream {
public:
    static constexpr int64_t kGrowStep = 1024;

    explicit TVirtualMemoryStream(int64_t capacity) : capacity_(capacity) {}

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return int64_t(data_.size()); }
    // Throws EVirtualMemory "Size exceeds capacity" beyond the capacity.
    void SetSize(int64_t newSize) override;

    int64_t Capacity() const { return capacity_; }
    // Makes at least `bytes` bytes available.
    void Grow(int64_t bytes);
    uint8_t* Memory() { return data_.data(); }
    const uint8_t* Memory() const { return data_.data(); }

private:
    std::vector<uint8_t> data_;
    int64_t capacity_;
    int64_t pos_ = 0;
};

#pragma pack(push, 1)
// One event of a track as the track stores it (15 bytes).
struct TMidiEvent {
    int32_t Time;    // absolute ticks
    uint16_t Length; // SysEx and meta data length; meta data starts with its type byte
    uint8_t Status;
    uint8_t Data[4]; // channel message: data bytes; SysEx and meta: the track's data block number
    uint8_t Reserved[4];

    bool IsChannelMessage() const { return Status >= 0x80 && Status < 0xF0; }
    bool HasData() const { return Status == 0xF0 || Status == 0xF7 || Status == 0xFF; }
};
#pragma pack(pop)
static_assert(sizeof(TMidiEvent) == 15);

class TMidiTrackStream : public TVirtualMemoryStream {
public:
    static constexpr int kRecordSize = int(sizeof(TMidiEvent));

    explicit TMidiTrackStream(int recordCapacity);

    // One "MTrk" chunk. trackIndex only names the track in errors.
    void LoadFromStream(TStream& stream, int trackIndex = -1);
    void WriteToStream(TStream& stream) const;

    int Count() const { return count_; }
    // Valid until the next insertion; nullptr outside 0..Count()-1.
    TMidiEvent* EventAt(int index);
    const TMidiEvent* EventAt(int index) const;
    // The data of a SysEx or meta record (meta: type byte first); empty for other records.
    std::span<const uint8_t> EventData(const TMidiEvent& event) const;
    bool IsEndOfTrack(const TMidiEvent& event) const;

    int FindEvent(int32_t tick) const;
    TMidiEvent* InsertEvent(int32_t tick, uint8_t status, const uint8_t (&data)[4], uint16_t length = 0);
    TMidiEvent* InsertMeta(int32_t tick, uint8_t type, std::span<const uint8_t> data);

    std::string GetTrackName() const;
    void SetTrackName(const std::string& text);
    int Channel() const { return channel_; }
    void SetChannel(int channel);
    int Program() const { return program_; }
    void SetProgram(int program);

    bool Modified() const { return modified_; }
    void ClearModified() { modified_ = false; }

private:
    // first: ahead of the records of the same tick instead of after them.
    TMidiEvent* InsertRecord(int32_t tick, uint8_t status, const uint8_t (&data)[4], uint16_t length,
                             bool first = false);
    TMidiEvent* Records() { return reinterpret_cast<TMidiEvent*>(Memory()); }
    const TMidiEvent* Records() const { return reinterpret_cast<const TMidiEvent*>(Memory()); }
    uint32_t AddBlock(std::vector<uint8_t> bytes);
    void Reset();

    int count_ = 0;
    std::vector<std::vector<uint8_t>> blocks_;
    int64_t nameBlock_ = -1;
    int channel_ = 0;
    int program_ = 0;
    bool modified_ = false;
};

class TMidiData {
public:
    static constexpr int kTrackRecords = 100000;
    static constexpr int kDefaultDivision = 180;

    TMidiData();

    std::string FileName;

    bool Active() const { return active_; }
    void SetActive(bool active);
    // Throws EMidiData, EMidiTrackStream, EVirtualMemory or ERiffError; the object is then empty.
    void Load();
    // Throws EMidiData when the file cannot be written; an old file stays as it was.
    void Save();
    void NewFile();
    void Clear();

    int PPQN() const;
    void SetPPQN(int division);
    int Format() const;
    int TrackCount() const { return int(tracks_.size()); }
    TMidiTrackStream* GetTrack(int index);
    const TMidiTrackStream* GetTrack(int index) const;
    // Appends a track holding only its end-of-track; true when a first track was added before it.
    bool AddTrack(int kind);
    bool Modified() const;
    void ClearModified();
    // Kept for its callers: the header bytes past the standard ones, kept as read.
    const std::vector<uint8_t>& ExtraHeader() const { return extra_; }

    // The whole file as a plain SMF.
    std::vector<uint8_t> SaveToBytes() const;
    // Reads an SMF from the stream's position (used for files and for the data of an RMID form).
    void LoadFromStream(TStream& stream);

private:
    void SetWord(int at, int value);
    int Word(int at) const;

    uint8_t header_[6] = {};
    std::vector<uint8_t> extra_;
    std::vector<std::unique_ptr<TMidiTrackStream>> tracks_;
    bool active_ = false;
    bool modified_ = false;
};

// A chunk of a RIFF file: its id, size, form type (RIFF and LIST) and where its data starts.
struct TRiffChunkInfo {
    std::string Name;
    char Id[4] = {};
    uint32_t Size = 0;
    char FormType[4] = {};
    int64_t DataOffset = 0;
    int64_t End = 0;
};

// Reading access to a RIFF container: Descend finds a chunk inside the one descended into last,
// and reads stay inside that chunk.
class TRiffStream : public TStream {
public:
    explicit TRiffStream(TStream& source) : source_(&source) {}

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;

    // name: four characters (for "RIFF" and "LIST" the form type, else the chunk id), or empty
    // for the next chunk of any id. Throws ERiffError.
    void Descend(const std::string& name, const std::string& kind = {});
    const std::vector<TRiffChunkInfo>& Chunks() const { return chunks_; }

protected:
    TRiffStream() = default;
    void Attach(TStream& source) { source_ = &source; }

private:
    TStream* source_ = nullptr;
    std::vector<TRiffChunkInfo> chunks_;
};

class TRiffFileStream : public TRiffStream {
public:
    // Throws ERiffError "Unable to create %s" / "Unable to open %s".
    TRiffFileStream(const std::string& fileName, TFileMode mode);

private:
    std::unique_ptr<TFileStream> file_;
};
