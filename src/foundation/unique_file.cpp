/*
 * Reserves numbered files by creating them. WorkFile gets its name from CreateUniqueFile, reopens
 * it as a stdio stream, and its destructor closes that stream before removing the file.
 */
#include "foundation/unique_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "foundation/file_utils.h"
#include "foundation/streams.h"

namespace fnd {

std::string CreateUniqueFile(const std::string& folder, const std::string& prefix, const std::string& suffix,
                             uint64_t first)
{
    const std::string f = IncludeSlash(folder);
    for (uint64_t n = first;; ++n) {
        const std::string name = f + prefix + std::to_string(n) + suffix;
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        // Just a taken name moves on to the next number; an error such as a missing folder would
        // come back for each n and keep the loop running.
        if (errno != EEXIST) throw EFOpenError("Cannot create file " + name);
    }
}

std::unique_ptr<char[]> GiveStreamBuffer(std::FILE* File, size_t Bytes)
{
    if (!File) return nullptr;
    auto buffer = std::make_unique_for_overwrite<char[]>(Bytes);
    std::setvbuf(File, buffer.get(), _IOFBF, Bytes);
    return buffer;
}

WorkFile::WorkFile(const std::string& folder, const std::string& prefix, const std::string& suffix)
{
    try {
        name_ = CreateUniqueFile(folder, prefix, suffix, 1);
    } catch (const EFOpenError&) {
        // name_ stays empty here, which tells the destructor that there is nothing to remove.
        return;
    }
    file_ = std::fopen(name_.c_str(), "w+b");
}

void WorkFile::Close()
{
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

WorkFile::~WorkFile()
{
    Close();
    if (!name_.empty()) std::remove(name_.c_str());
}

} // namespace fnd
