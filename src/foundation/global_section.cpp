#include "foundation/global_section.h"

void TCriticalSection::WaitFor(uint32_t Seen)
{
    // Mark the section waited for before sleeping, so that the holder's leave wakes a sleeper.
    if (Seen != kWaitedFor) Seen = state_.exchange(kWaitedFor, std::memory_order_acquire);
    while (Seen != kFree) {
        state_.wait(kWaitedFor, std::memory_order_relaxed);
        Seen = state_.exchange(kWaitedFor, std::memory_order_acquire);
    }
}

TCriticalSection GlobalSection;
TCriticalSection VSTHostSection;

void InitGlobalSections() {}

void FinalizeGlobalSections() {}
