#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// Whether a save must survive a power cut. Files that hold the user's work or settings are
// durable; a log, rewritten for each line and worthless after a crash, may skip the waits.
enum class FileSync { Durable, Unsynced };

enum class SeekFrom { Begin, Current, End };

// Writes a file through a temporary file in the target's folder: nothing reaches the target
// until Commit flushes the data, renames it over the target and flushes the folder, so that
// after a crash or power cut the target holds either the old or the new content, whole. The
// new file keeps the permissions of the one it replaces. The first failed step makes every
// later one fail; a writer that is never committed removes its temporary file and leaves the
// target as it was. A target the user made read-only is refused (EACCES), never replaced.
// While it is written the temporary file is locked, so that a cleaner passes it by.
class AtomicFileWriter {
public:
    // Failed() tells when no temporary file could be made beside the target.
    explicit AtomicFileWriter(std::string target, FileSync sync = FileSync::Durable);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Move as many bytes as they can and return that count; a short write fails the writer.
    int64_t Write(const void* data, int64_t count);
    int64_t Read(void* data, int64_t count);
    // The new position, or -1 (and the writer failed) when the system refuses it.
    int64_t Seek(int64_t offset, SeekFrom from);
    int64_t Size() const;
    bool SetSize(int64_t size);

    // For a library that writes the file by itself (an encoder opening it by name or through
    // a duplicate of the descriptor): Commit still does every step after the writing.
    const std::string& TemporaryName() const { return temp_; }
    int Descriptor() const { return fd_; }

    const std::string& Target() const { return target_; }
    bool Failed() const { return failed_; }
    // Why it failed, for the user ("No space left on device").
    const std::string& Error() const { return error_; }
    // False (and the target untouched) when this or any earlier step failed.
    bool Commit();

private:
    void Fail(int err);
    void Finish(bool ok);

    std::string target_;
    std::string temp_;
    FileSync sync_;
    int fd_ = -1;
    bool failed_ = false;
    bool finished_ = false;
    std::string error_;
};

// The whole content through one AtomicFileWriter; false when any step failed.
bool WriteFileAtomically(const std::string& fileName, std::string_view content, FileSync sync = FileSync::Durable);
// The same, with the reason of a failure for the user in error.
bool WriteFileAtomically(const std::string& fileName, std::string_view content, std::string& error,
                         FileSync sync = FileSync::Durable);

// True when the file exists and its mode lets nobody write it, or this process may not.
bool IsReadOnlyFile(const std::string& fileName);

// Removes the temporary files ("<name>.tmp-XXXXXX") that saves interrupted by a crash left in
// the folder: only those older than this process that no running save holds. Returns how many
// went. A writer does this once per process for each folder it saves into.
int CleanStrayTemporaries(const std::string& folder);

// Flushes a folder's entries to the disk, after a rename inside it. Filesystems that cannot
// sync a folder say so; there the rename is as safe as it gets, and that counts as success.
bool SyncFolder(const std::string& folder);

// Sees every atomic write of the process, so that tests can count saves and break one midway.
class AtomicWriteWatch {
public:
    virtual ~AtomicWriteWatch() = default;
    // The temporary file is written and closed but has not replaced the target yet; false
    // makes the save fail at this point.
    virtual bool TemporaryWritten(const std::string& fileName) = 0;
    // A save ended; ok is its result.
    virtual void Finished(const std::string& fileName, bool ok) = 0;
};

// Installs a watch (nullptr removes it); returns the one installed before.
// Test seam: tests count saves and break one midway.
AtomicWriteWatch* SetAtomicWriteWatch(AtomicWriteWatch* watch);

} // namespace plat
