#pragma once

// Ferrolyn's steps of a journey: the main window with a file open, the editor window of a
// document, a selection made with the mouse.

#include <string>

#include <QtCore/QStringList>

#include <gtest/gtest.h>

class TAForm_WaveEditor;
class TWaveFile;
class TfrmWaveEditor;

namespace journey {

class Home;

// A short stereo sound of two tones in the home, made by sox (1.5 s at 44.1 kHz, 16 bits): its
// path, or empty, with a failure, when sox could not make it.
std::string TwoToneSound(const Home& home);

// The main window with the file of the command line open in it.
struct FerrolynOpened {
    TAForm_WaveEditor* Main = nullptr;
    TWaveFile* Doc = nullptr;
    TfrmWaveEditor* Editor = nullptr;
};
// Waits for the main window and its document; fails (fatally) when either does not come.
void AwaitFerrolynOpened(FerrolynOpened& opened);

// The editor window of a document; null when it has none.
TfrmWaveEditor* EditorOf(const TWaveFile& document);

// Drags across the document's main panel from one fraction of its width to another, as a user
// selects; false when the document has no editor window to drag in.
bool DragSelection(const TWaveFile& document, double from, double to);

// Whether the document is still open: its window is among the main window's.
bool IsOpen(TAForm_WaveEditor& main, const TWaveFile* document);

// Before each command of a sweep its own sound is up and has a selection, as a user has it:
// brought up from the Wave menu when a command brought another sound up (Copy Extract opens the
// selection as a new one, New a new one) or minimised its window, selected again with the mouse
// when a command left no selection. Once it is closed, the sweep goes on with the sound that is
// up.
void ReadyToEdit(TAForm_WaveEditor& main, const TWaveFile* own);

// "Rec" in a document's window, answered as a user does: record from the first source of the
// "Wave Recording" dialog. The sources the dialog offered.
QStringList RecordFromTheFirstSource(TfrmWaveEditor& editor);

} // namespace journey
