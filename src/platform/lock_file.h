#pragma once

#include <string>

namespace plat {

// A named inter-process mutex as the studio uses one: it "exists" while any process holds
// a handle on it, and nobody ever waits on it. Each handle is a shared flock on a lock file
// in the user's runtime folder; the kernel drops it when the process ends, so a crash never
// leaves a stale mutex behind.
class NamedMutex {
public:
    explicit NamedMutex(std::string name);
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Opens the mutex when it exists (a handle held by this process counts) and keeps the
    // new handle in place of the old one. Returns whether it existed.
    bool Open();
    // Creates the mutex (or joins it) and keeps the handle in place of the old one.
    bool Create();
    // Closes the kept handle.
    void Close();
    // Test seam: whether Close let the handle go.
    bool HoldsHandle() const { return fd_ >= 0; }

    // Whether any process holds a handle on the mutex; takes none.
    static bool Exists(const std::string& name);
    static std::string LockFilePath(const std::string& name);

private:
    bool Take(bool onlyIfHeld);

    std::string name_;
    int fd_ = -1;
};

} // namespace plat
