#pragma once

#include <utility>

namespace tlv_test {

// Puts a subsystem's hooks back as they were when this was made: hooks are process-wide, and
// a test's stand-ins must not reach the next test.
template <class Hooks> class RestoreHooks {
public:
    explicit RestoreHooks(Hooks& hooks) : hooks_(hooks), saved_(hooks) {}
    ~RestoreHooks() { hooks_ = std::move(saved_); }
    RestoreHooks(const RestoreHooks&) = delete;
    RestoreHooks& operator=(const RestoreHooks&) = delete;

private:
    Hooks& hooks_;
    Hooks saved_;
};

} // namespace tlv_test
