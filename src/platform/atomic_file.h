#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// Whether a save must survive a power cut. Files that hold the user's work or settings are
// durable; a log, rewritten for each line and worthless after a crash, may skip the waits.
enum class FileSync { Durable, Unsynced };

// Writes the whole content to a temporary file in the target's folder, flushes it to the disk,
// renames it over the target and flushes the folder, so that after a crash or power cut the
// target holds either the old or the new content, whole. Every step is checked; returns false
// when any fails, and then the temporary file is gone and the old file is as it was.
bool WriteFileAtomically(const std::string& fileName, std::string_view content, FileSync sync = FileSync::Durable);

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
AtomicWriteWatch* SetAtomicWriteWatch(AtomicWriteWatch* watch);

} // namespace plat
