#pragma once

#include <cstdint>

namespace fnd {
// Test seam: told how long a take of a TCriticalSection waited for another thread, in
// nanoseconds, on the waiting thread; none in the program.
extern void (*LockWaitObserver)(const void* Section, int64_t Nanoseconds);
} // namespace fnd
