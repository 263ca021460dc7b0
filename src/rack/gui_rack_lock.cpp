#include "rack/gui_rack_lock.h"

#include <chrono>
#include <thread>

#include "foundation/global_section.h"
#include "platform/crash_marker.h"
#include "rack/synth.h"

namespace rack {

std::atomic<int32_t> GuiLockWaitMs{2000};
std::function<void(const std::string& Text)> OnRackNotResponding;

namespace {
// Set when a wait ran out, until the lock is had again.
std::atomic<bool> gHung{false};

// The lock is re-entrant but not timed: tried again and again until the wait is over, often
// enough to find it free between two of the audio thread's blocks.
bool EnterWithin(std::chrono::milliseconds Wait)
{
    const auto until = std::chrono::steady_clock::now() + Wait;
    for (;;) {
        if (GlobalSection.TryEnter()) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}
} // namespace

GuiRackLock::GuiRackLock(TSynth& Rack)
{
    const bool hung = gHung.load();
    owned_ = hung ? GlobalSection.TryEnter() : EnterWithin(std::chrono::milliseconds(GuiLockWaitMs.load()));
    if (owned_) {
        gHung.store(false);
        return;
    }
    if (hung) return;
    gHung.store(true);
    if (OnRackNotResponding) OnRackNotResponding(NotRespondingText(Rack));
}

GuiRackLock::~GuiRackLock()
{
    if (owned_) GlobalSection.Leave();
}

std::string NotRespondingText(TSynth& Rack)
{
    const std::string plugin = plat::PluginRunningElsewhere();
    std::string card;
    // The list only changes on this thread, so it is read without the lock.
    for (int32_t i = 0; !plugin.empty() && i < Rack.Cards.Count(); ++i) {
        const TRizudUdivRecord* r = Rack.Cards.RecordAt(i);
        if (r->LibraryName == plugin) card = r->Caption.empty() ? plugin : r->Caption + " (" + plugin + ")";
    }
    if (card.empty()) card = plugin;
    if (card.empty()) return "The rack is not responding: a card is still busy. Save your work and restart the studio.";
    return "The plug-in card " + card +
           " is not responding: the rack waits for it. Save your work and restart the studio.";
}

} // namespace rack
