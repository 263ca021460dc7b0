#pragma once

#include <cstdint>

namespace kit {

// Millisecond ticks that wrap at 2^32: callers take differences as unsigned numbers.
class TickSource {
public:
    virtual ~TickSource() = default;
    virtual uint32_t Now() const = 0;
};

// The installed source's tick; the monotonic clock when none is installed.
uint32_t TickCount();
// Installs a source (not owned) and returns the one it replaces; nullptr restores the clock.
TickSource* InstallTickSource(TickSource* source);

// A tick the caller moves by hand, installed for its lifetime (timing tests without sleeps).
class ManualTickSource : public TickSource {
public:
    explicit ManualTickSource(uint32_t start = 100000);
    ~ManualTickSource() override;
    ManualTickSource(const ManualTickSource&) = delete;
    ManualTickSource& operator=(const ManualTickSource&) = delete;

    uint32_t Now() const override { return now_; }
    void Advance(uint32_t ms) { now_ += ms; }

private:
    uint32_t now_;
    TickSource* previous_;
};

} // namespace kit
