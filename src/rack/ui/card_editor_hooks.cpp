/*
 * Connects card editors to the rack through hook tables. Each editor command finds the rack from
 * the card it is given; without one, the command returns false, falls back to the card's own lock
 * or does nothing.
 */
#include "rack/ui/card_editor_hooks.h"

#include "plugins/card_hooks.h"
#include "plugins/ui/dsp_editor_window.h"
#include "platform/user_interface.h"
#include "rack/card_editor_commands.h"
#include "rack/gui_rack_lock.h"
#include "rack/rack_hooks.h"
#include "rack/synth.h"
#include "rack/ui/write_track_dialog.h"

namespace rack::ui {

namespace {
// Null when the card has no rack or its rack is not a TSynth, so callers test the result before
// using it.
TSynth* RackOf(TDSPPLuginX& Card) { return dynamic_cast<TSynth*>(Card.Rack); }
} // namespace

void InstallCardEditorCommands()
{
    cards::Hooks().ChangePluginPort = [](TDSPPLuginX& Card) {
        TSynth* rack = RackOf(Card);
        return rack && ChangeCardPort(*rack, Card);
    };
    cards::Hooks().WriteControllersToTrack = [](TDSPPLuginX& Card) {
        TSynth* rack = RackOf(Card);
        if (!rack || !rack->Sequencer) return false;
        TSequencer& song = *rack->Sequencer;
        WriteTrackDialogs dialogs;
        dialogs.ChooseTrack = ChooseTrackToWrite;
        // Captures the song by reference, so this callback must not outlive the sequencer.
        dialogs.AskTime = [&song](int32_t& Tick) { return AskTimeAsBarBeat(song, Tick); };
        return WriteControllersToTrack(*rack, Card, dialogs);
    };
    // A card that hangs in its render holds the cards' lock: the editor's commands wait a bounded
    // time for it, then name the card and do nothing.
    cards::Hooks().HoldForCommand = [](TDSPPLuginX& Card, cards::Refusal Tell) -> std::shared_ptr<void> {
        TSynth* rack = RackOf(Card);
        if (!rack) {
            Card.Lock();
            // The pointer doesn't own the card: its deleter unlocks instead of deleting. The lock
            // lasts until the last copy is gone, and the card must live that long.
            return std::shared_ptr<TDSPPLuginX>(&Card, [](TDSPPLuginX* C) { C->Unlock(); });
        }
        return HoldForCommand(*rack, Tell == cards::Refusal::TellEach);
    };
    Hooks().CloseCardEditors = cards::CloseEditorWindows;
    cards::EditorHooks().Activated = [](TDSPPLuginX& Card) {
        // Selection goes by port number, not by card, so membership is checked first.
        if (TSynth* rack = RackOf(Card); rack && rack->ContainsCard(&Card)) rack->SelectActiveCard(Card.PortNumber);
    };
}

} // namespace rack::ui
