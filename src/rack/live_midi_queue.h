#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "dsp/card_midi_event.h"

namespace rack {

// Each lane has one producer: the MIDI input thread, or the thread that reads MIDI in the audio's
// own cycle.
enum class LiveMidiLane : uint8_t { InputThread, Cycle };
inline constexpr std::size_t kLiveMidiLanes = 2;
// The id live MIDI gives the rack's hidden sampler card, which the sampler window auditions on.
inline constexpr int32_t kAuditionCardId = -2;

// Live MIDI on its way from a MIDI thread to the rack's cards: one producer (that thread), one
// consumer (the rack's render, at the start of a card block). Neither side waits
// or allocates; a full queue refuses the event.
class LiveMidiQueue {
public:
    struct Item {
        int32_t Card = 0; // the card's id
        TCardMidiEvent Event{};
        int64_t Sent = 0; // server frame it was sent at, or engine::kNoFrame
    };
    static constexpr std::size_t kCapacity = 2048;

    bool Push(const Item& Entry)
    {
        const uint64_t tail = tail_.load(std::memory_order_relaxed);
        if (tail - head_.load(std::memory_order_acquire) >= kCapacity) {
            dropped_.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        items_[tail % kCapacity] = Entry;
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }
    // The oldest event, left in place until Pop.
    const Item* Front() const
    {
        const uint64_t head = head_.load(std::memory_order_relaxed);
        return head == tail_.load(std::memory_order_acquire) ? nullptr : &items_[head % kCapacity];
    }
    void Pop() { head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }
    uint64_t Dropped() const { return dropped_.load(std::memory_order_relaxed); }

private:
    std::array<Item, kCapacity> items_{};
    std::atomic<uint64_t> head_{0};
    std::atomic<uint64_t> tail_{0};
    std::atomic<uint64_t> dropped_{0};
};

} // namespace rack
