#include "platform/lock_file.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/xdg_folders.h"

namespace plat {

namespace {

int OpenLockFile(const std::string& name)
{
    const std::string path = NamedMutex::LockFilePath(name);
    if (path.empty()) return -1;
    return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

int Flock(int fd, int op)
{
    int r;
    do
        r = flock(fd, op);
    while (r != 0 && errno == EINTR);
    return r;
}

// A fresh descriptor that can take the lock exclusively means that no handle is held
// anywhere, this process included (flock locks belong to the open file, not the process).
bool HeldAnywhere(int fd)
{
    if (Flock(fd, LOCK_EX | LOCK_NB) == 0) {
        Flock(fd, LOCK_UN);
        return false;
    }
    return errno == EWOULDBLOCK;
}

} // namespace

NamedMutex::NamedMutex(std::string name) : name_(std::move(name)) {}

NamedMutex::~NamedMutex() { Close(); }

std::string NamedMutex::LockFilePath(const std::string& name)
{
    const std::string dir = XdgRuntimeDir();
    if (dir.empty()) return {};
    // The name may hold any character; only letters, digits, "-" and "_" stay as they are.
    std::string file;
    for (unsigned char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
            file += char(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            file += hex;
        }
    }
    return dir + "/" + file + ".lock";
}

bool NamedMutex::Exists(const std::string& name)
{
    const int fd = OpenLockFile(name);
    if (fd < 0) return false;
    const bool held = HeldAnywhere(fd);
    close(fd);
    return held;
}

bool NamedMutex::Open() { return Take(true); }

bool NamedMutex::Create() { return Take(false); }

bool NamedMutex::Take(bool onlyIfHeld)
{
    const int fd = OpenLockFile(name_);
    if (fd < 0) return false;
    if ((onlyIfHeld && !HeldAnywhere(fd)) || Flock(fd, LOCK_SH) != 0) {
        close(fd);
        return false;
    }
    Close();
    fd_ = fd;
    return true;
}

void NamedMutex::Close()
{
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

} // namespace plat
