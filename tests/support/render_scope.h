#pragma once

#include <cstddef>

namespace tlv_test {

// While one is alive, every heap allocation on its thread fails the test: render code
// must not allocate. For a render that runs on another thread, open the scope inside the
// callback with BeginRenderScope/EndRenderScope and check AllocationsInRenderScopes.
class RenderScope {
public:
    RenderScope();
    ~RenderScope();
    RenderScope(const RenderScope&) = delete;
    RenderScope& operator=(const RenderScope&) = delete;
    std::size_t Allocations() const;

private:
    std::size_t before_;
};

void BeginRenderScope();
void EndRenderScope();
// Allocations made inside any render scope on any thread since the program started.
std::size_t AllocationsInRenderScopes();

// Test seam: while one is alive, heap allocations on its thread start zeroed, so a record
// compared byte for byte, its padding too, reads the same whatever the heap held before (as in
// a fresh process).
class ZeroedAllocations {
public:
    ZeroedAllocations();
    ~ZeroedAllocations();
    ZeroedAllocations(const ZeroedAllocations&) = delete;
    ZeroedAllocations& operator=(const ZeroedAllocations&) = delete;
};

} // namespace tlv_test
