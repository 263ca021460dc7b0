/*
 * Replaces the global operator new and delete of the whole program so that heap allocations made
 * while a thread is in a render scope are counted. Each replaced new passes through
 * NoteAllocation, which adds to a per-thread count, read by RenderScope, and to a process-wide
 * total. Direct malloc calls are not seen.
 */
#include "render_scope.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include <execinfo.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Depths rather than flags, so scopes can nest; being per thread, a scope does not count what
// other threads allocate.
thread_local int tDepth = 0;
thread_local int tZeroed = 0;
thread_local std::size_t tCount = 0;
std::atomic<std::size_t> gTotal{0};

// TLV_ALLOC_TRACE=1 prints where the first allocations inside render scopes are made.
void TraceAllocation()
{
    static std::atomic<int> traced{0};
    static const bool trace = std::getenv("TLV_ALLOC_TRACE") != nullptr;
    // Without the variable the test stops at !trace and the counter stays put; with it, the first
    // 40 allocations across all threads are printed.
    if (!trace || traced.fetch_add(1) >= 40) return;
    void* frames[24];
    backtrace_symbols_fd(frames, backtrace(frames, 24), STDERR_FILENO);
    const char line[] = "----\n";
    [[maybe_unused]] const auto n = write(STDERR_FILENO, line, sizeof line - 1);
}

inline void NoteAllocation()
{
    if (tDepth > 0) {
        ++tCount;
        // Relaxed is enough: the total is only a number and orders no other data.
        gTotal.fetch_add(1, std::memory_order_relaxed);
        // Outside the scope while tracing, which may allocate itself.
        --tDepth;
        // At an unchanged depth, an allocation made by backtrace would come back here and recurse.
        TraceAllocation();
        ++tDepth;
    }
}

void* Allocate(std::size_t size)
{
    NoteAllocation();
    // malloc(0) may return null, which would look like a failure, while operator new owes a
    // distinct pointer even for size 0.
    if (size == 0) size = 1;
    if (void* p = tZeroed > 0 ? std::calloc(1, size) : std::malloc(size)) return p;
    throw std::bad_alloc();
}

void* AllocateNoThrow(std::size_t size)
{
    NoteAllocation();
    if (size == 0) size = 1;
    return tZeroed > 0 ? std::calloc(1, size) : std::malloc(size);
}

void* AllocateAligned(std::size_t size, std::align_val_t align)
{
    NoteAllocation();
    // posix_memalign refuses alignments below the size of a pointer, so a request for 4 becomes 8
    // on a 64-bit system.
    const std::size_t a = std::max<std::size_t>(static_cast<std::size_t>(align), sizeof(void*));
    void* p = nullptr;
    if (posix_memalign(&p, a, size ? size : 1) != 0) throw std::bad_alloc();
    if (tZeroed > 0) std::memset(p, 0, size);
    return p;
}

} // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateNoThrow(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateNoThrow(size); }
void* operator new(std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
// Memory from malloc, calloc and posix_memalign all goes back through free, so every form of
// delete can be the same.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace tlv_test {

RenderScope::RenderScope() : before_(tCount) { ++tDepth; }

RenderScope::~RenderScope()
{
    // Left before the failure is reported, since building the message allocates.
    --tDepth;
    // The thread's count never goes back, so a scope reports the difference: 5 on entry and 7 here
    // gives 2.
    const std::size_t n = tCount - before_;
    if (n != 0) ADD_FAILURE() << n << " heap allocation(s) inside a render scope";
}

std::size_t RenderScope::Allocations() const { return tCount - before_; }

// Unlike RenderScope, this pair reports no failure itself; its allocations show in the total. Both
// calls must come from the same thread, in balance.
void BeginRenderScope() { ++tDepth; }
void EndRenderScope() { --tDepth; }
std::size_t AllocationsInRenderScopes() { return gTotal.load(std::memory_order_relaxed); }

ZeroedAllocations::ZeroedAllocations() { ++tZeroed; }
ZeroedAllocations::~ZeroedAllocations() { --tZeroed; }

} // namespace tlv_test
