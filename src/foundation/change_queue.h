#pragma once

// A fixed ring of indexes one thread posts and another drains: no lock, no allocation on
// either side. A post that finds the ring full, or another poster at work, says so, and the
// caller marks everything changed instead, so nothing is lost.

#include <array>
#include <atomic>
#include <cstdint>

template <std::size_t Capacity> class TChangeQueue {
    static_assert(Capacity > 0 && (Capacity & (Capacity - 1)) == 0, "a power of two");

public:
    // False when the index could not be queued.
    bool Post(int32_t Index)
    {
        // Posters are meant to be one thread; a second at the same time does not wait.
        if (posting_.exchange(true, std::memory_order_acquire)) return false;
        const uint32_t tail = tail_.load(std::memory_order_relaxed);
        const bool room = tail - head_.load(std::memory_order_acquire) < Capacity;
        if (room) {
            slots_[tail & (Capacity - 1)] = Index;
            tail_.store(tail + 1, std::memory_order_release);
        }
        posting_.store(false, std::memory_order_release);
        return room;
    }
    bool Pending() const { return head_.load(std::memory_order_relaxed) != tail_.load(std::memory_order_acquire); }
    // Hands every queued index to Take, oldest first; only the draining thread calls it.
    template <class F> void Drain(F&& Take)
    {
        const uint32_t tail = tail_.load(std::memory_order_acquire);
        uint32_t head = head_.load(std::memory_order_relaxed);
        while (head != tail) {
            const int32_t index = slots_[head & (Capacity - 1)];
            head_.store(++head, std::memory_order_release);
            Take(index);
        }
    }

private:
    std::array<int32_t, Capacity> slots_{};
    std::atomic<uint32_t> head_{0}, tail_{0};
    std::atomic<bool> posting_{false};
};
