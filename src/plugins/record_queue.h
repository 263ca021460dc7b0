#pragma once

// A bounded queue of small records that any thread, the audio thread included, pushes to and
// pops from without allocating or locking: each slot carries the turn it is ready for.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace cards {

template <class T, std::size_t N> class RecordQueue {
    static_assert(N > 1 && (N & (N - 1)) == 0, "a power of two");
    static_assert(std::is_trivially_copyable_v<T>);

public:
    RecordQueue()
    {
        for (std::size_t i = 0; i < N; ++i)
            slots_[i].turn.store(i, std::memory_order_relaxed);
    }
    RecordQueue(const RecordQueue&) = delete;
    RecordQueue& operator=(const RecordQueue&) = delete;

    // False when full: the record is dropped.
    bool Push(const T& Value)
    {
        std::size_t pos;
        Slot* slot = Claim(tail_, 0, pos);
        if (!slot) return false;
        slot->value = Value;
        slot->turn.store(pos + 1, std::memory_order_release);
        return true;
    }

    // False when empty.
    bool Pop(T& Value)
    {
        std::size_t pos;
        return PopBefore(Value, SIZE_MAX, pos);
    }
    // Pops the oldest record when it was pushed before position End (a Pushed() count); Position
    // is where it was pushed. False when empty or when the oldest came at or after End.
    bool PopBefore(T& Value, std::size_t End, std::size_t& Position)
    {
        Slot* slot = Claim(head_, 1, Position, End);
        if (!slot) return false;
        Value = slot->value;
        slot->turn.store(Position + N, std::memory_order_release);
        return true;
    }
    // The positions the next push and the next pop take: the records pushed and popped so far
    // (a push that has claimed its slot counts as pushed).
    std::size_t Pushed() const { return tail_.load(std::memory_order_acquire); }
    std::size_t Popped() const { return head_.load(std::memory_order_acquire); }

private:
    struct Slot {
        std::atomic<std::size_t> turn{0};
        T value{};
    };
    // Moves Index past the next slot whose turn is its position plus Ahead (0 to fill, 1 to
    // empty); null when that slot is not ready, that is when the queue is full or empty, or when
    // the position has reached End.
    Slot* Claim(std::atomic<std::size_t>& Index, std::size_t Ahead, std::size_t& Pos, std::size_t End = SIZE_MAX)
    {
        Pos = Index.load(std::memory_order_relaxed);
        for (;;) {
            if (Pos >= End) return nullptr;
            Slot* slot = &slots_[Pos & (N - 1)];
            const auto gap = intptr_t(slot->turn.load(std::memory_order_acquire)) - intptr_t(Pos + Ahead);
            if (gap == 0) {
                if (Index.compare_exchange_weak(Pos, Pos + 1, std::memory_order_relaxed)) return slot;
            } else if (gap < 0) {
                return nullptr;
            } else {
                Pos = Index.load(std::memory_order_relaxed);
            }
        }
    }

    std::array<Slot, N> slots_;
    alignas(64) std::atomic<std::size_t> tail_{0};
    alignas(64) std::atomic<std::size_t> head_{0};
};

} // namespace cards
