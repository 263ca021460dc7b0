#include "platform/atomic_file.h"

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

std::atomic<AtomicWriteWatch*> gWatch{nullptr};

bool WriteAll(int fd, std::string_view content)
{
    const char* p = content.data();
    size_t left = content.size();
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= size_t(n);
    }
    return true;
}

std::string FolderOf(const std::string& fileName)
{
    const size_t slash = fileName.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : fileName.substr(0, slash);
}

// Makes the rename itself durable. Filesystems that cannot sync a folder say so with EINVAL;
// there the rename is as safe as it gets.
bool SyncFolder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    close(fd);
    return ok;
}

bool WriteReplacing(const std::string& fileName, std::string_view content, FileSync sync, AtomicWriteWatch* watch)
{
    std::string temp = fileName + ".tmp-XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // Keep the permissions of the file it replaces.
    struct stat st {};
    const mode_t mode = stat(fileName.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, content);
    if (ok && sync == FileSync::Durable) ok = fsync(fd) == 0;
    if (close(fd) != 0) ok = false;
    if (ok && watch) ok = watch->TemporaryWritten(fileName);
    if (ok) ok = rename(temp.c_str(), fileName.c_str()) == 0;
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    return sync == FileSync::Unsynced || SyncFolder(FolderOf(fileName));
}

} // namespace

bool WriteFileAtomically(const std::string& fileName, std::string_view content, FileSync sync)
{
    AtomicWriteWatch* watch = gWatch.load(std::memory_order_acquire);
    const bool ok = WriteReplacing(fileName, content, sync, watch);
    if (watch) watch->Finished(fileName, ok);
    return ok;
}

AtomicWriteWatch* SetAtomicWriteWatch(AtomicWriteWatch* watch)
{
    return gWatch.exchange(watch, std::memory_order_acq_rel);
}

} // namespace plat
