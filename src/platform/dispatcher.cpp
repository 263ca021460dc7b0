#include "platform/dispatcher.h"

#include <algorithm>
#include <bit>
#include <new>
#include <thread>

#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

namespace plat {

// A bounded multi-producer ring consumed by the pumping thread. A slot's sequence tells its
// state for queue position p, counted from the start L of p's lap (p rounded down to the
// capacity): L free, L + 1 published, (L + 1) | kCancelled cancelled; the pump frees it by
// setting L + capacity. So a ring of zero bytes is free throughout, and it is taken from the
// system untouched: a page of slots costs memory once a post first reaches it. Pump and cancel
// race on one compare-exchange, so a call either runs or is dropped, never both.
struct Dispatcher::Slot {
    std::atomic<uint64_t> seq{0};
    std::atomic<const void*> owner{nullptr};
    std::atomic<uintptr_t> key1{0};
    std::atomic<uintptr_t> key2{0};
    PlainCode run = nullptr;
    PlainCode drop = nullptr;
    alignas(std::max_align_t) unsigned char payload[kPayloadSize];
};

namespace {

constexpr uint64_t kCancelled = uint64_t(1) << 63;

// This thread's identity, cheap and without a lock.
const void* ThisThread()
{
    static thread_local char tag;
    return &tag;
}

void RunHeapCall(const void* payload)
{
    Dispatcher::Call* raw;
    std::memcpy(&raw, payload, sizeof raw);
    const std::unique_ptr<Dispatcher::Call> call(raw);
    if (*call) (*call)();
}

void DropHeapCall(const void* payload)
{
    Dispatcher::Call* raw;
    std::memcpy(&raw, payload, sizeof raw);
    delete raw;
}

// Puts the running depth back when a call returns, or throws.
struct RunningLevel {
    std::atomic<std::size_t>& depth;
    std::size_t level;
    ~RunningLevel() { depth.store(level); }
};

} // namespace

Dispatcher::Dispatcher(std::size_t capacity) : mask_(std::bit_ceil(std::max<std::size_t>(capacity, 2)) - 1)
{
    // Zero-filled pages, each slot's fields all zero: an empty ring.
    void* ring = mmap(nullptr, RingBytes(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (ring == MAP_FAILED) throw std::bad_alloc();
    slots_ = static_cast<Slot*>(ring);
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

Dispatcher::~Dispatcher()
{
    // Free what never ran (heap calls); plain calls own nothing.
    const uint64_t end = enqueue_.load();
    for (uint64_t pos = dequeue_.load(); pos < end; ++pos) {
        Slot& slot = slots_[pos & mask_];
        if ((slot.seq.load() & ~kCancelled) == (pos & ~mask_) + 1 && slot.drop) slot.drop(slot.payload);
    }
    if (wakeFd_ >= 0) close(wakeFd_);
    munmap(slots_, RingBytes());
}

std::size_t Dispatcher::RingBytes() const { return (mask_ + 1) * sizeof(Slot); }

Dispatcher& Dispatcher::Instance()
{
    static Dispatcher instance;
    return instance;
}

void Dispatcher::Post(const void* owner, Call call)
{
    auto heap = std::make_unique<Call>(std::move(call));
    Call* raw = heap.get();
    if (PostPlain(Tag{owner}, &RunHeapCall, &DropHeapCall, &raw, sizeof raw)) heap.release();
}

bool Dispatcher::PostPlain(const Tag& tag, PlainCode run, PlainCode drop, const void* payload, std::size_t size)
{
    uint64_t pos = enqueue_.load(std::memory_order_relaxed);
    Slot* slot;
    for (;;) {
        slot = &slots_[pos & mask_];
        // A cancelled call still holds its slot until the pump passes it.
        const int64_t diff = int64_t((slot->seq.load(std::memory_order_acquire) & ~kCancelled) - (pos & ~mask_));
        if (diff == 0) {
            if (enqueue_.compare_exchange_weak(pos, pos + 1)) break;
        } else if (diff < 0) {
            // Full: the pump is behind by a whole ring. Never wait for it.
            dropped_.fetch_add(1, std::memory_order_relaxed);
            return false;
        } else {
            pos = enqueue_.load(std::memory_order_relaxed);
        }
    }
    slot->owner.store(tag.owner, std::memory_order_relaxed);
    slot->key1.store(tag.key1, std::memory_order_relaxed);
    slot->key2.store(tag.key2, std::memory_order_relaxed);
    slot->run = run;
    slot->drop = drop;
    std::memcpy(slot->payload, payload, size);
    slot->seq.store((pos & ~mask_) + 1, std::memory_order_release);
    Wake();
    return true;
}

void Dispatcher::Wake()
{
    // One wake per pump due: the pump clears the flag before it looks at the queue.
    if (wakePending_.exchange(true)) return;
    const uint64_t one = 1;
    if (wakeFd_ >= 0) [[maybe_unused]]
        auto written = write(wakeFd_, &one, sizeof one);
}

bool Dispatcher::TakeWake()
{
    uint64_t count = 0;
    return wakeFd_ >= 0 && read(wakeFd_, &count, sizeof count) == sizeof count;
}

template <typename Match> void Dispatcher::Cancel(Match match)
{
    const uint64_t end = enqueue_.load();
    for (uint64_t pos = dequeue_.load(); pos < end; ++pos) {
        Slot& slot = slots_[pos & mask_];
        uint64_t published = (pos & ~mask_) + 1;
        if (slot.seq.load() != published) continue;
        if (!match(slot.owner.load(std::memory_order_relaxed), slot.key1.load(std::memory_order_relaxed),
                   slot.key2.load(std::memory_order_relaxed)))
            continue;
        // Fails when the pump took it meanwhile (then it shows as running below) or reused it.
        slot.seq.compare_exchange_strong(published, published | kCancelled);
    }
    // A call running on this very thread is the caller's own business (a call cancelling).
    if (pumpThread_.load() == ThisThread()) return;
    const auto runningMatch = [&] {
        const std::size_t depth = std::min(depth_.load(), kMaxNesting);
        for (std::size_t i = 0; i < depth; ++i)
            if (match(running_[i].owner.load(), running_[i].key1.load(), running_[i].key2.load())) return true;
        return false;
    };
    while (runningMatch())
        std::this_thread::yield();
}

void Dispatcher::CancelOwner(const void* owner)
{
    Cancel([owner](const void* o, uintptr_t, uintptr_t) { return o == owner; });
}

void Dispatcher::CancelMatching(const Tag& tag)
{
    Cancel([&tag](const void* o, uintptr_t k1, uintptr_t k2) {
        return o == tag.owner && k1 == tag.key1 && k2 == tag.key2;
    });
}

void Dispatcher::Clear()
{
    Cancel([](const void*, uintptr_t, uintptr_t) { return true; });
}

std::size_t Dispatcher::Pump()
{
    pumpThread_.store(ThisThread());
    TakeWake();
    // An exchange, not a store: it acquires every post whose wake it clears.
    wakePending_.exchange(false);
    const uint64_t end = enqueue_.load();
    std::size_t ran = 0;
    const std::size_t level = depth_.load();
    alignas(std::max_align_t) unsigned char payload[kPayloadSize];
    for (uint64_t pos = dequeue_.load(std::memory_order_relaxed); pos < end; pos = dequeue_.load()) {
        Slot& slot = slots_[pos & mask_];
        const uint64_t lap = pos & ~mask_;
        uint64_t seq = slot.seq.load(std::memory_order_acquire);
        // Not published yet: its poster wakes us again once it is.
        if ((seq & ~kCancelled) != lap + 1) break;
        const PlainCode run = slot.run;
        const PlainCode drop = slot.drop;
        std::memcpy(payload, slot.payload, kPayloadSize);
        // Shown as running before it is taken, so a canceller that misses it in the queue waits.
        if (level < kMaxNesting) {
            running_[level].owner.store(slot.owner.load(std::memory_order_relaxed));
            running_[level].key1.store(slot.key1.load(std::memory_order_relaxed));
            running_[level].key2.store(slot.key2.load(std::memory_order_relaxed));
        }
        depth_.store(level + 1);
        const RunningLevel restore{depth_, level};
        const bool taken = seq == lap + 1 && slot.seq.compare_exchange_strong(seq, lap + mask_ + 1);
        if (!taken) slot.seq.store(lap + mask_ + 1, std::memory_order_release);
        // Freed and passed before the call runs: a call may post, cancel or pump again.
        dequeue_.store(pos + 1);
        if (taken) {
            run(payload);
            ++ran;
        } else if (drop) {
            drop(payload);
        }
    }
    return ran;
}

std::size_t Dispatcher::PendingCount() const
{
    std::size_t pending = 0;
    const uint64_t end = enqueue_.load();
    for (uint64_t pos = dequeue_.load(); pos < end; ++pos)
        if ((slots_[pos & mask_].seq.load() & kCancelled) == 0) ++pending;
    return pending;
}

} // namespace plat
