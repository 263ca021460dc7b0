#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace fnd {

// Creates an empty file named folder + prefix + n + suffix for the first n from `first` whose
// name is free, atomically (another instance may share the folder), and returns its name.
// Throws EFOpenError "Cannot create file %s" when the folder refuses it.
std::string CreateUniqueFile(const std::string& folder, const std::string& prefix, const std::string& suffix,
                             uint64_t first);

// A work file reserved by creating it (so two writers never share one), open for reading and
// writing, and removed when it goes. Without a file (File() null) when the folder refuses it.
class WorkFile {
public:
    WorkFile(const std::string& folder, const std::string& prefix, const std::string& suffix);
    ~WorkFile();
    WorkFile(const WorkFile&) = delete;
    WorkFile& operator=(const WorkFile&) = delete;
    std::FILE* File() const { return file_; }
    // Closes the file and keeps it until the end, for others to read by name.
    void Close();
    const std::string& Name() const { return name_; }

private:
    std::string name_;
    std::FILE* file_ = nullptr;
};

} // namespace fnd
