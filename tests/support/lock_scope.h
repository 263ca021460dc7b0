#pragma once

#include <cstddef>
#include <initializer_list>

namespace tlv_test {

// Counts the mutexes taken on its thread while it is alive (lock, trylock and the timed
// forms of pthread mutexes, which every std mutex uses, and every take of a TCriticalSection).
// Render code may take only the locks it is allowed; a std mutex, a class whose only member is
// one, or a TCriticalSection is named by its address. Check Others() and Count() explicitly.
class LockScope {
public:
    explicit LockScope(std::initializer_list<const void*> Allowed = {});
    ~LockScope();
    LockScope(const LockScope&) = delete;
    LockScope& operator=(const LockScope&) = delete;

    // Takes of mutexes that were not allowed.
    std::size_t Others() const { return others_; }
    // Takes of one allowed mutex.
    std::size_t Count(const void* Lock) const;
    // Called by the interposed mutex functions.
    void Note(const void* Lock);

private:
    static constexpr std::size_t kMaxAllowed = 8;
    const void* allowed_[kMaxAllowed] = {};
    std::size_t counts_[kMaxAllowed] = {};
    std::size_t allowedCount_ = 0;
    std::size_t others_ = 0;
    LockScope* outer_ = nullptr;
};

// Waits for a pthread mutex over kLongLockWaitNs on the threads that watch them: a render thread
// may take an uncontended lock, never wait on one. Counted since the program started.
constexpr long long kLongLockWaitNs = 100'000;
void WatchLockWaits(bool On);
std::size_t LongLockWaits();
// A wait of another kind of lock (the studio's sections) told on the waiting thread.
void NoteLockWait(long long Nanoseconds);

} // namespace tlv_test
