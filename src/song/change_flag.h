#pragma once

// A song's "changed" flag that also counts how often it was set: the autosave that follows a
// risky card writes after each change, and a flag already set does not tell a new one.

#include <atomic>
#include <cstdint>

namespace song {

class ChangeFlag {
public:
    ChangeFlag() = default;
    ChangeFlag(const ChangeFlag& Other) : set_(Other.set_) {}
    ChangeFlag& operator=(const ChangeFlag& Other) { return *this = bool(Other); }
    ChangeFlag& operator=(bool Set)
    {
        // The recorder marks the song on the audio thread too: a lock-free count.
        if (Set) changes_.fetch_add(1, std::memory_order_relaxed);
        set_ = Set;
        return *this;
    }
    operator bool() const { return set_; }
    uint32_t Changes() const { return changes_.load(std::memory_order_relaxed); }

private:
    bool set_ = false;
    std::atomic<uint32_t> changes_{0};
};

} // namespace song
