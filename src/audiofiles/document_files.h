#pragma once

#include <cstdint>
#include <string>

#include "audiofiles/wave_file_stream.h"

namespace files {

// Creates an empty file named folder + prefix + n + suffix for the first n from `first` whose
// name is free, atomically (another instance may share the folder), and returns its name.
// Throws EFOpenError "Cannot create file %s" when the folder refuses it.
std::string CreateUniqueFile(const std::string& folder, const std::string& prefix, const std::string& suffix,
                             uint64_t first);

// Moves a file, replacing the target; across file systems by a durable copy beside the target
// renamed over it, then the source is removed. False with a reason when it failed; the target
// is then as it was.
bool MoveFileReplacing(const std::string& from, const std::string& to, std::string& error);

// 32-bit float samples to 16-bit PCM, clipped, rounded to nearest (halves to even), NaN to the
// lowest value: the same bytes as ConvertSampleBits, in a loop the compiler can keep tight.
// Answers the bytes written.
int32_t ConvertFloatToPcm16(const void* src, void* dst, int32_t srcBytes);

// Flushes a folder's entries to the disk (after a rename inside it).
bool SyncFolder(const std::string& folder);

// Writes a file through a temporary file in the target's folder: nothing reaches the target
// until Commit flushes the data and renames it over the target. The first failed write makes
// every later one fail; a stream that is never committed removes its temporary file.
class TSafeFileStream : public TWaveFileStream {
public:
    // Throws EFOpenError "Cannot create file %s" when no temporary file can be made there.
    explicit TSafeFileStream(const std::string& target);
    ~TSafeFileStream() override;

    int64_t Write(const void* buffer, int64_t count) override;
    void SetSize(int64_t newSize) override;

    bool Failed() const { return failed_; }
    // Why it failed, for the user ("No space left on device").
    const std::string& Error() const { return error_; }
    // fsync, rename over the target, fsync the folder; false (and the target untouched) when
    // any step or an earlier write failed.
    bool Commit();

private:
    TSafeFileStream(const std::string& target, const std::string& temp);
    void Fail(int err);

    std::string target_;
    std::string temp_;
    bool failed_ = false;
    std::string error_;
};

} // namespace files
