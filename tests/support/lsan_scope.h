#pragma once

// Allocations made on this thread while it lives are not reported as leaks by the sanitizer
// build: for the few places where a test loads a plug-in library that the host later unloads,
// so that what the library keeps can no longer be traced to its code.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace tlv_test {

struct UnloadedLibraryAllocations {
#if defined(__SANITIZE_ADDRESS__)
    UnloadedLibraryAllocations() { __lsan_disable(); }
    ~UnloadedLibraryAllocations() { __lsan_enable(); }
#else
    UnloadedLibraryAllocations() = default;
#endif
    UnloadedLibraryAllocations(const UnloadedLibraryAllocations&) = delete;
    UnloadedLibraryAllocations& operator=(const UnloadedLibraryAllocations&) = delete;
};

} // namespace tlv_test
