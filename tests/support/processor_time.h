#pragma once

// Processor time, for benchmarks that set this program beside another one in turns: a busy
// machine taking the core away counts for neither side.

#include <sys/resource.h>
#include <time.h>

namespace tlv_test {

// The calling thread's processor seconds so far.
inline double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// Processor seconds of the children waited for so far.
inline double ChildSeconds()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + 1e-6 * double(t.tv_usec); };
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}

} // namespace tlv_test
