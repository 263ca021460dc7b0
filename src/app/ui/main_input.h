#pragma once

// The main window's live input: the MIDI router's view of the windows (which window is active,
// where step entry goes), and the PC keyboard's notes, which go where the active window sends them.

#include "app/midi_routing.h"

class QKeyEvent;
class TAForm_Main;

namespace app {

// Whether the PC keyboard plays notes while a window of the kind is active; a card's panel plays
// them when its own switch says so.
bool PCKeyboardPlays(ActiveWindowKind Kind, bool PanelPlaysNotes);

class MainInput {
public:
    explicit MainInput(TAForm_Main& Window) : W(Window) {}
    // The router asks the window for the active window, step entry and the displays.
    void WireRouter();
    // Live MIDI from the engine: to the window, and to the cards on the MIDI input thread.
    void StartMidiRecorders();
    ActiveWindowKind ActiveKind() const;
    // A key pressed or released anywhere in the program; true when it played or moved a note.
    bool HandlePCKey(QKeyEvent& Event, bool Down);

private:
    bool PCKeyboardPlays(ActiveWindowKind Kind) const;

    TAForm_Main& W;
};

} // namespace app
