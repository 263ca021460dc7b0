#include "platform/atomic_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

bool WriteFileAtomically(const std::string& fileName, std::string_view content, bool syncToDisk)
{
    std::string temp = fileName + ".tmp-XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    // Keep the permissions of the file it replaces.
    struct stat st {};
    if (stat(fileName.c_str(), &st) == 0) fchmod(fd, st.st_mode & 07777);
    else fchmod(fd, 0644);
    const char* p = content.data();
    size_t left = content.size();
    bool ok = true;
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        p += n;
        left -= size_t(n);
    }
    if (ok && syncToDisk && fsync(fd) != 0) ok = false;
    if (close(fd) != 0) ok = false;
    if (ok && rename(temp.c_str(), fileName.c_str()) != 0) ok = false;
    if (!ok) unlink(temp.c_str());
    return ok;
}

} // namespace plat
