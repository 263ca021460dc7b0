#pragma once

#include <atomic>

namespace engine {

// Holds a lock that senders keep for a few instructions only, so spinning beats sleeping
// and no thread ever waits on the kernel for it.
class SpinGuard {
public:
    explicit SpinGuard(std::atomic_flag& Flag) : FFlag(Flag)
    {
        while (FFlag.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~SpinGuard() { FFlag.clear(std::memory_order_release); }
    SpinGuard(const SpinGuard&) = delete;
    SpinGuard& operator=(const SpinGuard&) = delete;

private:
    std::atomic_flag& FFlag;
};

} // namespace engine
