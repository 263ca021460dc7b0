#pragma once

class TSequencer;
class TTrackClip;

namespace tools::ui {

// Fills the song's program-change entry with this library's dialog; the program calls it
// once at start-up.
void InstallOptionWindows();

// What the main window gives each song it makes: the window factory of the Globals and Beat
// Calculator kinds (chained after its own) and the "Project Information" dialog.
void InstallSequencerWindows(TSequencer& sequencer);

} // namespace tools::ui
