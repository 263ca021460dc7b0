/*
 * Bounds how long the GUI waits for the global section and turns a wait that ran out into text for
 * the user. The GuiRackLock constructor tries for the lock and records the outcome in a
 * process-wide flag; while that flag is set, later holds make a single try, so a stuck card costs
 * the full wait once. The command helpers build on such a hold and show a refusal of their own in
 * place of the hook's text.
 */
#include "rack/gui_rack_lock.h"

#include <chrono>
#include <thread>

#include "foundation/application.h"
#include "foundation/global_section.h"
#include "platform/crash_marker.h"
#include "platform/user_interface.h"
#include "plugins/card_hooks.h"
#include "rack/synth.h"

namespace rack {

std::atomic<int32_t> GuiLockWaitMs{2000};
std::function<void(const std::string& Text)> OnRackNotResponding;

namespace {
// Set when a wait ran out, until the lock is had again.
std::atomic<bool> gHung{false};

} // namespace

// The lock is re-entrant but not timed: tried again and again until the wait is over, often
// enough to find it free between two of the audio thread's blocks.
bool EnterRackLockWithin(std::chrono::milliseconds Wait)
{
    const auto until = std::chrono::steady_clock::now() + Wait;
    for (;;) {
        if (GlobalSection.TryEnter()) return true;
        // Tested after the try, so a wait of zero still makes one attempt.
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

GuiRackLock::GuiRackLock(TSynth& Rack, bool Tell)
{
    const bool hung = gHung.load();
    owned_ = hung ? GlobalSection.TryEnter() : EnterRackLockWithin(std::chrono::milliseconds(GuiLockWaitMs.load()));
    if (owned_) {
        // Having the lock again ends the outage: the next failure waits in full and is told anew.
        gHung.store(false);
        return;
    }
    if (hung) return;
    gHung.store(true);
    began_ = true;
    if (Tell && OnRackNotResponding) OnRackNotResponding(NotRespondingText(Rack));
}

GuiRackLock::~GuiRackLock()
{
    if (owned_) GlobalSection.Leave();
}

std::string CardNotAnswering(TSynth& Rack)
{
    const std::string plugin = plat::PluginRunningElsewhere();
    if (plugin.empty()) return {};
    std::string card;
    // The list only changes on this thread, so it is read without the lock.
    for (int32_t i = 0; i < Rack.Cards.Count(); ++i) {
        const TRizudUdivRecord* r = Rack.Cards.RecordAt(i);
        // The marker gives only the library, so of several cards sharing it the last in the list
        // is named.
        if (r->LibraryName == plugin) card = r->Caption.empty() ? plugin : r->Caption + " (" + plugin + ")";
    }
    return "plug-in card " + (card.empty() ? plugin : card);
}

std::string NotRespondingText(TSynth& Rack)
{
    const std::string card = CardNotAnswering(Rack);
    if (card.empty()) return "The rack is not responding: a card is still busy. Save your work and restart the studio.";
    return "The " + card + " is not responding: the rack waits for it. Save your work and restart the studio.";
}

std::string CommandRefusedText(TSynth& Rack)
{
    const std::string card = CardNotAnswering(Rack);
    return (card.empty() ? std::string("The rack is not responding: a card is still busy")
                         : "The " + card + " is not responding") +
           ". The command was not done; nothing was changed.";
}

bool RackAnswersCommand(TSynth& Rack)
{
    // The hold ends with this statement: true means the rack answered just now, not that the lock
    // is still held.
    if (const GuiRackLock lock(Rack, false); lock) return true;
    ShowErrorMessage(CommandRefusedText(Rack));
    return false;
}

std::shared_ptr<GuiRackLock> HoldForCommand(TSynth& Rack, bool TellEach)
{
    auto hold = std::make_shared<GuiRackLock>(Rack, false);
    if (*hold) return hold;
    if (TellEach || hold->BeganOutage()) ShowErrorMessage(CommandRefusedText(Rack));
    return nullptr;
}

void GuardMenuClicks(TMenuItemModel& Menu, TSynth& Rack)
{
    // The guard keeps a reference to Rack, which has to outlive the menu.
    cards::GuardMenuItems(Menu, [&Rack] { return RackAnswersCommand(Rack); });
}

} // namespace rack
