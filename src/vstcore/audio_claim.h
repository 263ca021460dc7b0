#pragma once

// Who may touch one plug-in instance's design at a time: the host's audio calls or any other
// thread. The audio side takes it with two plain memory operations, no locked instruction: the
// other side pays for both with a process-wide barrier and waits for an audio call in progress
// to end. The audio side never waits; it is refused while another thread holds the design.

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace vst {

class TAudioClaim {
public:
    TAudioClaim();
    TAudioClaim(const TAudioClaim&) = delete;
    TAudioClaim& operator=(const TAudioClaim&) = delete;

    // The audio side: true when it holds the design, to be let go by LeaveAudio.
    bool TryAudio()
    {
#if defined(__SANITIZE_THREAD__)
        // The thread checker knows no barrier of the other side: it is given the order itself.
        audio_.store(true, std::memory_order_seq_cst);
        if (!other_.load(std::memory_order_seq_cst)) return true;
#else
        audio_.store(true, std::memory_order_relaxed);
        // Ordered before the read below: by the other side's barrier where the process has one,
        // else here.
        if (asymmetric_)
            std::atomic_signal_fence(std::memory_order_seq_cst);
        else
            std::atomic_thread_fence(std::memory_order_seq_cst);
        if (!other_.load(std::memory_order_acquire)) [[likely]]
            return true;
#endif
        audio_.store(false, std::memory_order_release);
        return false;
    }
    // Tries for at most Limit, then gives up: the audio side keeps its pace.
    bool TryAudioFor(std::chrono::microseconds Limit)
    {
        if (TryAudio()) return true;
        const auto until = std::chrono::steady_clock::now() + Limit;
        do {
            if (TryAudio()) return true;
            std::this_thread::yield();
        } while (std::chrono::steady_clock::now() < until);
        return false;
    }
    void LeaveAudio() { audio_.store(false, std::memory_order_release); }
    // Whether the audio side holds it: on the audio thread, that this thread does.
    bool AudioHeld() const { return audio_.load(std::memory_order_relaxed); }

    // Any other thread, re-entrant: waits for the other holders and for the audio call in
    // progress.
    void Enter();
    // The same, for at most Limit on the holders of the other side.
    bool TryEnterFor(std::chrono::microseconds Limit);
    void Leave();
    void lock() { Enter(); }
    void unlock() { Leave(); }

private:
    void ShutOutAudio();

    std::atomic<bool> audio_{false};
    std::atomic<bool> other_{false};
    // Fixed when the claim is made, before any audio call can read it.
    const bool asymmetric_;
    std::recursive_timed_mutex others_;
    // Takes of others_ by its owner; only the owner touches it.
    int depth_ = 0;
};

} // namespace vst
