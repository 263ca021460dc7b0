#include "foundation/global_section.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <ctime>

#include "foundation/lock_wait_watch.h"

namespace {
// The state word as the kernel's futex takes it.
uint32_t* Word(std::atomic<uint32_t>& State) { return reinterpret_cast<uint32_t*>(&State); }
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
} // namespace

void (*fnd::LockWaitObserver)(const void* Section, int64_t Nanoseconds) = nullptr;

void TCriticalSection::WaitFor(uint32_t Seen)
{
    const auto observer = fnd::LockWaitObserver;
    const auto start = observer ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
    // Mark the section waited for before sleeping, so that the holder's leave wakes a sleeper.
    if (Seen != kWaitedFor) Seen = state_.exchange(kWaitedFor, std::memory_order_acquire);
    const timespec limit{0, std::chrono::nanoseconds(kSleepLimit).count()};
    while (Seen != kFree) {
        // Returns at once when the word is no longer kWaitedFor, on a wake, or at the limit.
        syscall(SYS_futex, Word(state_), FUTEX_WAIT_PRIVATE, kWaitedFor, &limit, nullptr, 0);
        Seen = state_.exchange(kWaitedFor, std::memory_order_acquire);
    }
    if (observer)
        observer(this, std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
}

void TCriticalSection::Wake() { syscall(SYS_futex, Word(state_), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0); }

TCriticalSection GlobalSection;
TCriticalSection VSTHostSection;

void InitGlobalSections() {}

void FinalizeGlobalSections() {}
