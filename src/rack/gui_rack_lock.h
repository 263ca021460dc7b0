#pragma once

// The GUI's hold of the rack lock. The audio thread holds the lock while the cards render, so a
// plug-in that never returns would freeze every window that waits for it: the GUI waits a
// bounded time instead, and a wait that runs out names the card whose plug-in does not answer.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TSynth;
struct TMenuItemModel;

namespace rack {

// How long the GUI waits for the lock before it gives up. Test seam: tests wait less.
extern std::atomic<int32_t> GuiLockWaitMs;

class GuiRackLock {
public:
    // Waits for the lock; while the rack does not answer, a second try does not wait again.
    // Tell: a wait that runs out is told to OnRackNotResponding; a command tells its own text.
    explicit GuiRackLock(TSynth& Rack, bool Tell = true);
    ~GuiRackLock();
    GuiRackLock(const GuiRackLock&) = delete;
    GuiRackLock& operator=(const GuiRackLock&) = delete;
    explicit operator bool() const { return owned_; }
    // True when this wait was the one that found the rack not answering.
    bool BeganOutage() const { return began_; }

private:
    bool owned_ = false;
    bool began_ = false;
};

// Takes the rack lock within Wait, whether or not the rack answered lately; the caller leaves
// it. False when the wait ran out.
bool EnterRackLockWithin(std::chrono::milliseconds Wait);

// Told once each time the rack stops answering, with the text that names the card; the rack
// window's hooks show it in a box.
extern std::function<void(const std::string& Text)> OnRackNotResponding;
// "... is not responding": the card whose plug-in another thread is running now.
std::string NotRespondingText(TSynth& Rack);
// "plug-in card Caption (library)" that another thread is running now; "" when unknown.
std::string CardNotAnswering(TSynth& Rack);

// "The ... is not responding. The command was not done; nothing was changed."
std::string CommandRefusedText(TSynth& Rack);
// For a GUI command that reads or changes the cards: true when the rack answers within the
// wait. Otherwise the user is told which card does not answer, and the command is not done.
bool RackAnswersCommand(TSynth& Rack);
// The hold for one GUI command within the wait; null when the rack does not answer. Then the
// refusal is told each time (TellEach), or only when this wait found the rack not answering, so
// that the steps of a control being turned tell it once.
std::shared_ptr<GuiRackLock> HoldForCommand(TSynth& Rack, bool TellEach);
// Every click of Menu's items (and their sub-items) asks RackAnswersCommand first.
void GuardMenuClicks(TMenuItemModel& Menu, TSynth& Rack);

} // namespace rack
