#pragma once

// The GUI's hold of the rack lock. The audio thread holds the lock while the cards render, so a
// plug-in that never returns would freeze every window that waits for it: the GUI waits a
// bounded time instead, and a wait that runs out names the card whose plug-in does not answer.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

class TSynth;

namespace rack {

// How long the GUI waits for the lock before it gives up. Test seam: tests wait less.
extern std::atomic<int32_t> GuiLockWaitMs;

class GuiRackLock {
public:
    // Waits for the lock; while the rack does not answer, a second try does not wait again.
    explicit GuiRackLock(TSynth& Rack);
    ~GuiRackLock();
    GuiRackLock(const GuiRackLock&) = delete;
    GuiRackLock& operator=(const GuiRackLock&) = delete;
    explicit operator bool() const { return owned_; }

private:
    bool owned_ = false;
};

// Told once each time the rack stops answering, with the text that names the card; the rack
// window's hooks show it in a box.
extern std::function<void(const std::string& Text)> OnRackNotResponding;
// "... is not responding": the card whose plug-in another thread is running now.
std::string NotRespondingText(TSynth& Rack);

} // namespace rack
