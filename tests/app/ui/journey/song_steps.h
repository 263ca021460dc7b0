#pragma once

// Steps of making a song that several journeys take, each as a user takes it in the studio's
// windows. Each fails the test, naming the step, when the window does nothing.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <QtCore/QString>

#include "ui/journey/menu_sweep.h"

class QMenu;
class TDSPPLuginX;
class TAForm_Main;
class TAForm_Sequencer;
class TAForm_Synth;
class TAForm_TrackEditor;
class TSequencer;
class TSequencerTrack;
class TTrackClip;
class TTrackMaster;
struct TRizudUdivRecord;

namespace song {
struct RowLayout;
}

namespace journey {

class Home;

// A MIDI file of three parts (tests/app/ui/gm_song.py) in the home, handed to the running studio
// as a file manager hands one over, and opened with its tracks left on the MIDI device: the main
// window's title names it. Needs Debian's python3-mido. False, with a failure, when the song did
// not open.
bool OpenThreePartSong(TAForm_Main* main, const Home& home);
// A MIDI file handed to the running studio, its tracks left on the MIDI device in the conversion
// offered; false, with a failure, when the main window's title did not come to begin with title.
bool HandOverMidiFile(TAForm_Main* main, const std::string& midi, const QString& title);

// The rack window, shown by View > Synth when it is not shown; null, with a failure, when none.
TAForm_Synth* ShowRack(TAForm_Main* main);
// The rack window's own menu, by a right-click on its empty space; null when none opened.
QMenu* OpenRackMenu(TAForm_Main* main);
// The card's menu, by a right-click on its box; null when none opened.
QMenu* OpenCardMenu(TAForm_Main* main, TRizudUdivRecord& card);
// View > Synth, a right-click on the rack's empty space and the path of its menu ("New Plugin",
// "Native/Synths/Sampler/Sampler1"); the added card, or null. An instrument's track offer that
// comes with it is declined (the journeys take the track from the card's menu).
TRizudUdivRecord* AddFromRackMenu(TAForm_Main* main, const QString& path);
// A right-click on the card's box and that item of its menu.
bool ChooseCardMenu(TAForm_Main* main, TRizudUdivRecord& card, const QString& path);
// "Create Track" from the card's menu, its dialog confirmed: the new track, or null.
TSequencerTrack* CreateTrackForCard(TAForm_Main* main, TRizudUdivRecord& card);
// Track > Put Blank MIDI Clip in the arrangement with the track selected: the new clip, or null.
TTrackClip* PutBlankClip(TAForm_Main* main, TSequencerTrack& track);
// A track with a blank clip for the rack's card, and Transport > Play until the song's clock
// runs; false, with a failure, when any step fails.
bool PlayCardOnATrack(TAForm_Main* main, TDSPPLuginX& card);
// The track's menu, by a right-click on its name in the arrangement; null, with a failure, when
// none.
QMenu* OpenTrackMenu(TSequencerTrack& track);
// The track's row in the shown arrangement (the window, which `arrangement` gets), laid out
// first when the window has not painted yet; null, with a failure, when there is none.
const song::RowLayout* ArrangementRow(TAForm_Sequencer*& arrangement, TSequencerTrack& track);
// Presses "R" in the track's header of the arrangement (shown by View > Sequencer) unless it is
// lit; fails when it stays dark.
void ArmTrack(TAForm_Main* main, TSequencerTrack& track);
// The clip's menu, by a right-click on it in the arrangement; null, with a failure, when none.
QMenu* OpenClipMenu(TSequencerTrack& track, TTrackClip& clip);
// A right-click on the clip in the arrangement and "Edit Clip...": the clip editor, or null.
TAForm_TrackEditor* EditClip(TSequencerTrack& track, TTrackClip& clip);
// Left clicks in the piano roll, one note each at (tick, key).
void DrawNotes(TAForm_TrackEditor& editor, const std::vector<std::pair<int32_t, int32_t>>& notes);
// The song as its file holds it.
std::vector<uint8_t> SongBytes(TTrackMaster& master);
// The song's undo round trip (see UndoRound) on its bytes, with Undo and Redo chosen from the
// studio's Edit menu by the captions they show then ("Undo Drag Clip/s").
UndoRound<std::vector<uint8_t>> EditMenuUndo(TAForm_Main* main);

// The song's commands one group of a sweep takes: the menu bar's menus it names (with none named,
// every menu but File and the ones other groups take), or the first track's or its first clip's
// right-click menu in the arrangement.
struct SongCommands {
    enum Place { MenuBar, TrackMenu, ClipMenu };
    Place Where = MenuBar;
    std::vector<QString> Menus;
    // With no menu named: the menus the other groups take.
    std::vector<QString> Taken;
    // Every command there as a user finds it, but the undo list's own.
    std::vector<QStringList> List(TAForm_Main* main) const;
    // Chooses one as a user does.
    bool Choose(TAForm_Main* main, const QStringList& steps) const;
    // The right-click menu, opened; null when it did not open.
    QMenu* OpenPopup(TAForm_Main* main) const;
};

// The notes of the song's clips by start tick and key, in order.
std::vector<std::pair<int32_t, int32_t>> SongNotes(TSequencer& song);

} // namespace journey
