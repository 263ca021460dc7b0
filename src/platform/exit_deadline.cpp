/*
 * A detached thread polls one shared start time and ends the process once that time lies further
 * back than the bound; the other calls set or clear it.
 */
#include "platform/exit_deadline.h"

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

namespace plat {

namespace {

// When the end began (monotonic ns), 0 while it has not.
std::atomic<int64_t> gEndBegan{0};
static_assert(std::atomic<int64_t>::is_always_lock_free, "stored from a signal handler");

int64_t MonotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

constexpr std::chrono::milliseconds kLook{100};

} // namespace

void WatchEnd(std::chrono::milliseconds Bound)
{
    // Only the first call's Bound counts; later ones are ignored.
    static std::once_flag started;
    std::call_once(started, [Bound] {
        std::thread([Bound] {
            const int64_t bound = std::chrono::duration_cast<std::chrono::nanoseconds>(Bound).count();
            for (;;) {
                std::this_thread::sleep_for(kLook);
                // Read once: an EndDone between test and subtraction would otherwise leave 0 as
                // the start, and the elapsed time would look huge.
                const int64_t began = gEndBegan.load();
                if (began != 0 && MonotonicNs() - began > bound)
                    EndNow("The program did not end in time (a plug-in may not answer); it ends now, and its "
                           "recovery copy is kept.");
            }
        }).detach();
    });
}

void BeginEnd()
{
    int64_t none = 0;
    gEndBegan.compare_exchange_strong(none, MonotonicNs());
}

void EndDone() { gEndBegan.store(0); }

void EndNow(const char* Why)
{
    (void)!write(STDERR_FILENO, Why, std::strlen(Why));
    (void)!write(STDERR_FILENO, "\n", 1);
    // Skips atexit handlers and static destructors, which could wait on the same stuck thread.
    _exit(1);
}

} // namespace plat
