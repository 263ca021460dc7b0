#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace fnd {

// Creates an empty file named folder + prefix + n + suffix for the first n from `first` whose
// name is free, atomically (another instance may share the folder), and returns its name.
// Throws EFOpenError "Cannot create file %s" when the folder refuses it.
std::string CreateUniqueFile(const std::string& folder, const std::string& prefix, const std::string& suffix,
                             uint64_t first);

// Makes File read and write through a buffer of Bytes of its own, which the caller keeps until
// the stream is closed; before any other use of the stream. The C library takes a buffer's size
// only with the buffer itself: given a size alone it keeps its page-sized one. Null without a
// file; the stream keeps its default buffer if the library refuses this one.
std::unique_ptr<char[]> GiveStreamBuffer(std::FILE* File, size_t Bytes);

// A work file reserved by creating it (so two writers never share one), open for reading and
// writing, and removed when it goes. Without a file (File() null) when the folder refuses it.
class WorkFile {
public:
    WorkFile(const std::string& folder, const std::string& prefix, const std::string& suffix);
    ~WorkFile();
    WorkFile(const WorkFile&) = delete;
    WorkFile& operator=(const WorkFile&) = delete;
    std::FILE* File() const { return file_; }
    // Reads and writes go through a buffer of Bytes (see GiveStreamBuffer); before any other use.
    void UseBuffer(size_t Bytes) { buffer_ = GiveStreamBuffer(file_, Bytes); }
    // Closes the file and keeps it until the end, for others to read by name.
    void Close();
    const std::string& Name() const { return name_; }

private:
    std::string name_;
    // Freed after the destructor closes the file.
    std::unique_ptr<char[]> buffer_;
    std::FILE* file_ = nullptr;
};

} // namespace fnd
