#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/streams.h"

// Open modes as file-mode values: low two bits the access, bits 4..7 the sharing.
inline constexpr uint16_t fmWaveCreate = 0xFFFF;
inline constexpr uint16_t fmWaveReadExclusive = 16;
inline constexpr uint16_t fmWaveWriteExclusive = 17;
inline constexpr uint16_t fmWaveReadWriteExclusive = 18;

// Unbuffered stream over a file descriptor, for work files far larger than memory.
class TWaveFileStream : public TStream {
public:
    // Throws EFOpenError "Cannot create file %s" / "Cannot open file %s".
    TWaveFileStream(const std::string& fileName, uint16_t mode);
    ~TWaveFileStream() override;
    TWaveFileStream(const TWaveFileStream&) = delete;
    TWaveFileStream& operator=(const TWaveFileStream&) = delete;

    void SetSize(int64_t newSize) override;
    // Takes the disk room for a file of Bytes without changing its size, so that writes up to
    // it cannot run out of space; false when the disk has no such room.
    bool Reserve(int64_t bytes);
    // Failures answer 0, never throw.
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    // Reads at Offset without moving the position, so another thread may while this one moves.
    int64_t ReadAt(void* buffer, int64_t count, int64_t offset);
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;

private:
    int fd_ = -1;
};

// Shown each block of bytes a move carries, by the block's position before the move. Blocks
// hold whole multiples of Granule bytes counted from the first byte moved. Seen runs on a
// thread of the move's own (the caller's when none can be started), one block after another
// while the move goes on; it is done with when the move returns, and what it throws ends the
// move and comes out of it.
struct TMovedBytes {
    int64_t Granule = 1;
    std::function<void(const uint8_t* bytes, int64_t from, int64_t count)> Seen;
};

// Removes the bytes [from, to), shortening the file.
void DeleteFileRegion(const std::string& fileName, int64_t from, int64_t to, const TMovedBytes* moved = nullptr);
// Inserts to - at bytes of silence before offset at in place: the tail moves back a block at a
// time from the end, no block longer than the gap, so a move cut short leaves every byte of the
// file in it (one span twice) and never writes over a block before it has been copied. A gap
// under 64 KB goes through InsertFileSpace instead, which shows Moved the same blocks.
// Nothing happens when at is not inside the file.
void ShiftFileTail(const std::string& fileName, int64_t at, int64_t to, int32_t bits,
                   const TMovedBytes* moved = nullptr);
// Inserts to - at bytes of silence before offset at (128 for 8-bit data, else 0), through a
// copy beside the file that replaces it; with Moved, the tail is copied from its end down and each
// block shown as it is written. Nothing happens when at is not inside the file.
void InsertFileSpace(const std::string& fileName, int64_t at, int64_t to, int32_t bits,
                     const TMovedBytes* moved = nullptr);
uint32_t SwapInt32(uint32_t value);
// Copies the bytes [begin, end) of one stream onto another's position; false on a short count.
bool CopyFileRange(TStream& from, int64_t begin, int64_t end, TStream& to);
