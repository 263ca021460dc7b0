#include "lock_scope.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>
#include <pthread.h>
#include <time.h>

#include <atomic>
#include <cstdlib>

#include "foundation/global_section.h"

namespace {

thread_local tlv_test::LockScope* tScope = nullptr;
thread_local bool tWatchWaits = false;
std::atomic<std::size_t> gLongWaits{0};

// The C library's own functions, found once; a lookup may come before static set-up.
template <class F> F Real(std::atomic<F>& slot, const char* name)
{
    F f = slot.load(std::memory_order_acquire);
    if (!f) {
        f = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
        if (!f) std::abort();
        slot.store(f, std::memory_order_release);
    }
    return f;
}

using LockFn = int (*)(pthread_mutex_t*);
using TimedFn = int (*)(pthread_mutex_t*, const timespec*);
using ClockFn = int (*)(pthread_mutex_t*, clockid_t, const timespec*);
std::atomic<LockFn> gLock{nullptr}, gTryLock{nullptr};
std::atomic<TimedFn> gTimedLock{nullptr};
std::atomic<ClockFn> gClockLock{nullptr};

inline void Note(const pthread_mutex_t* m)
{
    if (tScope) tScope->Note(m);
}

// Resolved before any test runs, so no render scope sees the lookup.
[[maybe_unused]] const bool gResolved = [] {
    // The studio's own sections take no pthread mutex: they report their takes themselves.
    TCriticalSection::Observer = [](const void* Section) {
        if (tScope) tScope->Note(Section);
    };
    Real(gLock, "pthread_mutex_lock");
    Real(gTryLock, "pthread_mutex_trylock");
    Real(gTimedLock, "pthread_mutex_timedlock");
    Real(gClockLock, "pthread_mutex_clocklock");
    return true;
}();

long long Now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}

// A take by Lock; on a thread that watches, one that cannot have the mutex at once is timed.
template <class Lock> int Take(pthread_mutex_t* m, Lock lock)
{
    Note(m);
    if (!tWatchWaits) return lock();
    if (Real(gTryLock, "pthread_mutex_trylock")(m) == 0) return 0;
    const long long start = Now();
    const int rc = lock();
    tlv_test::NoteLockWait(Now() - start);
    return rc;
}

} // namespace

extern "C" {
int pthread_mutex_lock(pthread_mutex_t* m)
{
    return Take(m, [m] { return Real(gLock, "pthread_mutex_lock")(m); });
}
int pthread_mutex_trylock(pthread_mutex_t* m)
{
    Note(m);
    return Real(gTryLock, "pthread_mutex_trylock")(m);
}
// A timed take waits too, whether it has the mutex at its end or not.
int pthread_mutex_timedlock(pthread_mutex_t* m, const timespec* t)
{
    return Take(m, [m, t] { return Real(gTimedLock, "pthread_mutex_timedlock")(m, t); });
}
int pthread_mutex_clocklock(pthread_mutex_t* m, clockid_t c, const timespec* t)
{
    return Take(m, [m, c, t] { return Real(gClockLock, "pthread_mutex_clocklock")(m, c, t); });
}
}

namespace tlv_test {

void WatchLockWaits(bool On) { tWatchWaits = On; }
std::size_t LongLockWaits() { return gLongWaits.load(std::memory_order_relaxed); }
void NoteLockWait(long long Nanoseconds)
{
    if (!tWatchWaits || Nanoseconds <= kLongLockWaitNs) return;
    gLongWaits.fetch_add(1, std::memory_order_relaxed);
    static const bool trace = std::getenv("TLV_LOCK_TRACE") != nullptr;
    if (trace) {
        void* frames[32];
        backtrace_symbols_fd(frames, backtrace(frames, 32), STDERR_FILENO);
    }
}

LockScope::LockScope(std::initializer_list<const void*> Allowed) : outer_(tScope)
{
    for (const void* a : Allowed)
        if (allowedCount_ < kMaxAllowed) allowed_[allowedCount_++] = a;
    tScope = this;
}

LockScope::~LockScope() { tScope = outer_; }

std::size_t LockScope::Count(const void* Lock) const
{
    for (std::size_t i = 0; i < allowedCount_; ++i)
        if (allowed_[i] == Lock) return counts_[i];
    return 0;
}

void LockScope::Note(const void* Lock)
{
    for (std::size_t i = 0; i < allowedCount_; ++i)
        if (allowed_[i] == Lock) {
            ++counts_[i];
            return;
        }
    ++others_;
    // TLV_LOCK_TRACE=1 prints where each lock that was not allowed is taken.
    static const bool trace = std::getenv("TLV_LOCK_TRACE") != nullptr;
    if (trace) {
        void* frames[32];
        backtrace_symbols_fd(frames, backtrace(frames, 32), STDERR_FILENO);
    }
}

} // namespace tlv_test
