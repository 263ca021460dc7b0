// Preloaded by scripts/tsan. Debian's ThreadSanitizer (GCC 12) intercepts
// pthread_mutex_timedlock but not pthread_mutex_clocklock, which the standard library's
// timed mutexes call for try_lock_for: the sanitizer would see such a lock released but never
// taken, and miss the order it gives. This tells it of the lock. In programs without the
// sanitizer (servers and tools the tests start) the annotations are absent and it only
// forwards.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <time.h>

void __tsan_mutex_pre_lock(void* addr, unsigned flags) __attribute__((weak));
void __tsan_mutex_post_lock(void* addr, unsigned flags, int recursion) __attribute__((weak));

// The flag values of the sanitizer's interface (sanitizer/tsan_interface.h).
enum { kTryLock = 1 << 4, kTryLockFailed = 1 << 5 };

typedef int (*ClockLock)(pthread_mutex_t*, clockid_t, const struct timespec*);

int pthread_mutex_clocklock(pthread_mutex_t* mutex, clockid_t clock, const struct timespec* until)
{
    static ClockLock real;
    if (!real) real = (ClockLock)dlsym(RTLD_NEXT, "pthread_mutex_clocklock");
    if (!__tsan_mutex_pre_lock) return real(mutex, clock, until);
    // A timed lock is a try-lock that may fail, as the sanitizer treats pthread_mutex_timedlock.
    __tsan_mutex_pre_lock(mutex, kTryLock);
    const int result = real(mutex, clock, until);
    __tsan_mutex_post_lock(mutex, kTryLock | (result == 0 ? 0 : kTryLockFailed), 0);
    return result;
}
