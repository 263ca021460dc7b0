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

// Counts the mutex locks its thread takes while it is alive. Render paths take no lock but the
// ones their design names, so a test watches the calls it expects to take none.
class LockWatch {
public:
    LockWatch();
    ~LockWatch();
    LockWatch(const LockWatch&) = delete;
    LockWatch& operator=(const LockWatch&) = delete;
    std::size_t Locks() const;

private:
    std::size_t before_;
};

} // namespace tlv_test
