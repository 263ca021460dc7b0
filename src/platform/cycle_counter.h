#pragma once

#include <cstdint>
#include <ctime>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace plat {

// The processor's time-stamp counter: read without the ordering fence the steady clock takes,
// so a read does not wait for the work before it to finish. The cheapest read there is: the
// ordered forms (rdtscp, lfence then rdtsc) take about twice as long. A timing chain hands one
// read to both the card that ends and the one that starts, so a read taken early moves time
// between neighbours and never loses any. 0 where there is none.
inline int64_t CycleCounter()
{
#if defined(__x86_64__) || defined(__i386__)
    return int64_t(__builtin_ia32_rdtsc());
#else
    return 0;
#endif
}

// True when the counter runs at one rate in every power state (so it can stand for time once
// that rate is known).
inline bool CycleCounterInvariant()
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(0x80000007, &a, &b, &c, &d) && (d & (1u << 8)) != 0;
#else
    return false;
#endif
}

// The steady clock in nanoseconds as of the system's last timer tick: a few nanoseconds instead
// of the full read's twenty, never ahead of the steady clock read at the same moment, behind it
// by up to a tick (a few milliseconds).
inline int64_t CoarseSteadyNs()
{
    timespec t{};
#if defined(CLOCK_MONOTONIC_COARSE)
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
#else
    clock_gettime(CLOCK_MONOTONIC, &t);
#endif
    return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The same in whole milliseconds; the clock counts from boot, so its nanoseconds divide unsigned,
// in fewer steps.
inline uint32_t CoarseSteadyMilliseconds() { return uint32_t(uint64_t(CoarseSteadyNs()) / 1'000'000); }

} // namespace plat
