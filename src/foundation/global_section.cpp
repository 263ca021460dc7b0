#include "foundation/global_section.h"

#include <chrono>

#include "foundation/lock_wait_watch.h"

void (*fnd::LockWaitObserver)(const void* Section, int64_t Nanoseconds) = nullptr;

void TCriticalSection::WaitFor(uint32_t Seen)
{
    const auto observer = fnd::LockWaitObserver;
    const auto start = observer ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
    // Mark the section waited for before sleeping, so that the holder's leave wakes a sleeper.
    if (Seen != kWaitedFor) Seen = state_.exchange(kWaitedFor, std::memory_order_acquire);
    while (Seen != kFree) {
        state_.wait(kWaitedFor, std::memory_order_relaxed);
        Seen = state_.exchange(kWaitedFor, std::memory_order_acquire);
    }
    if (observer)
        observer(this, std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
}

TCriticalSection GlobalSection;
TCriticalSection VSTHostSection;

void InitGlobalSections() {}

void FinalizeGlobalSections() {}
