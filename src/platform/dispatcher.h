#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>

namespace plat {

// Runs calls posted from any thread on the GUI thread, in posting order. Posting is lock-free
// and, for plain calls (PostValue), allocation-free: the audio thread may post. The queue has
// a fixed capacity; a post that finds it full is dropped and counted, never waited for.
// In the programs the wake handle is watched by the Qt event loop, which then pumps; tests
// call Pump themselves.
class Dispatcher {
public:
    using Call = std::function<void()>;
    // A plain call: a function and a small copy of its argument, run or dropped as a whole.
    using PlainCode = void (*)(const void* payload);
    static constexpr std::size_t kPayloadSize = 48;
    static constexpr std::size_t kDefaultCapacity = 16384;

    // What a call is cancelled by: its owner, and for CancelMatching also its two keys.
    struct Tag {
        const void* owner = nullptr;
        uintptr_t key1 = 0;
        uintptr_t key2 = 0;
    };

    // The capacity is rounded up to a power of two.
    explicit Dispatcher(std::size_t capacity = kDefaultCapacity);
    ~Dispatcher();
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

    static Dispatcher& Instance();

    // Any thread but render paths: the call is moved to the heap. The owner tags the call for
    // CancelOwner (nullptr: no owner).
    void Post(const void* owner, Call call);
    // Any thread, render paths too: no allocation, no lock. Function(const T&) runs on the GUI
    // thread with a copy of value. False when the queue was full and the call dropped.
    template <auto Function, typename T> bool PostValue(const Tag& tag, const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T> && std::is_default_constructible_v<T>);
        static_assert(sizeof(T) <= kPayloadSize && alignof(T) <= alignof(std::max_align_t));
        return PostPlain(tag, &RunValue<Function, T>, nullptr, &value, sizeof(T));
    }

    // Removes every pending call of the owner (or of the tag: owner and both keys). None of
    // them runs once this returns: called from another thread while such a call runs on the
    // GUI thread, it waits for that call to finish, so it must not hold a lock the call takes.
    void CancelOwner(const void* owner);
    void CancelMatching(const Tag& tag);
    // Drops every pending call without running it.
    void Clear();
    // Runs the calls pending when it starts (calls posted meanwhile wait for the next pump).
    // Returns how many ran. GUI thread only; a call may pump again.
    std::size_t Pump();
    // Test seam: how many calls wait, for the dispatcher tests.
    std::size_t PendingCount() const;
    // Posts dropped because the queue was full, since the dispatcher was made.
    std::size_t DroppedCount() const { return dropped_.load(std::memory_order_relaxed); }
    std::size_t Capacity() const { return mask_ + 1; }

    // Becomes readable when work arrives and no pump is due yet; one wake per pump due.
    // TakeWake resets it (Pump does too) and tells whether it was set.
    int WakeHandle() const { return wakeFd_; }
    bool TakeWake();

private:
    struct Slot;
    static constexpr std::size_t kMaxNesting = 16;

    template <auto Function, typename T> static void RunValue(const void* payload)
    {
        T value;
        std::memcpy(&value, payload, sizeof(T));
        Function(value);
    }

    bool PostPlain(const Tag& tag, PlainCode run, PlainCode drop, const void* payload, std::size_t size);
    template <typename Match> void Cancel(Match match);
    void Wake();

    std::size_t RingBytes() const;

    Slot* slots_ = nullptr;
    std::size_t mask_;
    std::atomic<uint64_t> enqueue_{0};
    // Advanced by the pumping thread only; read by cancellers.
    std::atomic<uint64_t> dequeue_{0};
    std::atomic<std::size_t> dropped_{0};
    std::atomic<bool> wakePending_{false};
    int wakeFd_ = -1;

    // The calls running on the pumping thread, innermost last, for cancellers on other threads.
    struct Running {
        std::atomic<const void*> owner{nullptr};
        std::atomic<uintptr_t> key1{0};
        std::atomic<uintptr_t> key2{0};
    };
    Running running_[kMaxNesting];
    std::atomic<std::size_t> depth_{0};
    std::atomic<const void*> pumpThread_{nullptr};
};

} // namespace plat
