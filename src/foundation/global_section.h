#pragma once

// The process-wide re-entrant lock: the audio thread's block routine holds it against edits
// of the song, the rack and sound banks on the GUI thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

// A re-entrant critical section: its owner thread may enter again and leaves as often.
// Works with std::lock_guard. The audio thread takes it for every block, so the uncontended
// take and release are inline, one atomic operation each; a thread that finds it held sleeps
// on the state word until the holder leaves.
class TCriticalSection {
public:
    void Enter()
    {
        if (Observer) Observer(this);
        const std::thread::id self = std::this_thread::get_id();
        if (Reenters(self)) return;
        uint32_t seen = kFree;
        if (!state_.compare_exchange_strong(seen, kHeld, std::memory_order_acquire, std::memory_order_relaxed))
            WaitFor(seen);
        Own(self);
    }
    void Leave()
    {
        if (--depth_ != 0) return;
        owner_.store(std::thread::id(), std::memory_order_relaxed);
        // Unwaited, a plain store: a locked exchange on every leave was most of the audio
        // thread's cost of the lock. A sleeper that marked it between the read and the store
        // is not woken here; its sleep is bounded (kSleepLimit) and it finds the lock free.
        if (state_.load(std::memory_order_relaxed) == kHeld) {
            state_.store(kFree, std::memory_order_release);
            return;
        }
        state_.store(kFree, std::memory_order_release);
        Wake();
    }
    bool TryEnter()
    {
        if (Observer) Observer(this);
        const std::thread::id self = std::this_thread::get_id();
        if (Reenters(self)) return true;
        uint32_t seen = kFree;
        if (!state_.compare_exchange_strong(seen, kHeld, std::memory_order_acquire, std::memory_order_relaxed))
            return false;
        Own(self);
        return true;
    }
    // Spins for at most Limit: a real-time thread keeps its pace rather than wait for a holder
    // that may be busy for longer than a copy.
    bool TryEnterFor(std::chrono::microseconds Limit)
    {
        if (TryEnter()) return true;
        const auto until = std::chrono::steady_clock::now() + Limit;
        do {
            if (TryEnter()) return true;
        } while (std::chrono::steady_clock::now() < until);
        // One last look at the limit: a thread parked past it would otherwise give up on a
        // lock that came free while it slept.
        return TryEnter();
    }
    void lock() { Enter(); }
    void unlock() { Leave(); }
    bool try_lock() { return TryEnter(); }

    // Test seam: lock-counting tests see every take; empty in the program.
    static inline void (*Observer)(const void* Section) = nullptr;

private:
    // Held with a sleeper possibly waiting: the leaving owner then wakes one.
    static constexpr uint32_t kFree = 0, kHeld = 1, kWaitedFor = 2;
    // The longest a sleeper sleeps before it looks again, for the wake a plain leave missed.
    static constexpr std::chrono::milliseconds kSleepLimit{2};
    void WaitFor(uint32_t Seen);
    void Wake();
    // Whether the calling thread holds it already; the take is counted when it does.
    bool Reenters(std::thread::id Self)
    {
        if (owner_.load(std::memory_order_relaxed) != Self) return false;
        ++depth_;
        return true;
    }
    void Own(std::thread::id Self)
    {
        owner_.store(Self, std::memory_order_relaxed);
        depth_ = 1;
    }

    std::atomic<uint32_t> state_{kFree};
    // Read by other threads only to see that they are not the owner.
    std::atomic<std::thread::id> owner_{};
    // The owner's count of takes; only the owner touches it.
    uint32_t depth_ = 0;
};
static_assert(std::atomic<std::thread::id>::is_always_lock_free);

extern TCriticalSection GlobalSection;
// How long a real-time thread tries for GlobalSection before it goes on without it.
inline constexpr std::chrono::microseconds kRealTimeLockTry{100};
// Guards the VST host card's one read of the song position.
extern TCriticalSection VSTHostSection;

inline void LockGlobalSection() { GlobalSection.Enter(); }
inline void UnlockGlobalSection() { GlobalSection.Leave(); }

// Start-up and shut-down steps of the lock unit. The sections themselves are usable from
// the start, as anything may be locked before start-up has run (tests, a loading host).
void InitGlobalSections();
void FinalizeGlobalSections();
