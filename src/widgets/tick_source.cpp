/*
 * Gives millisecond ticks from one process-wide replaceable source, or from the steady clock while
 * none is installed.
 */
#include "widgets/tick_source.h"

#include <atomic>
#include <chrono>

namespace kit {

namespace {
std::atomic<TickSource*> gSource{nullptr};
} // namespace

uint32_t TickCount()
{
    if (const TickSource* s = gSource.load(std::memory_order_acquire)) return s->Now();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
    return uint32_t(ms.count());
}

TickSource* InstallTickSource(TickSource* source) { return gSource.exchange(source, std::memory_order_acq_rel); }

ManualTickSource::ManualTickSource(uint32_t start) : now_(start), previous_(InstallTickSource(this)) {}

// Puts back the source replaced at construction, so nested manual sources must be destroyed in
// reverse order.
ManualTickSource::~ManualTickSource() { InstallTickSource(previous_); }

} // namespace kit
