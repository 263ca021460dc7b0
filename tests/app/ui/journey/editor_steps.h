#pragma once

// Steps in the clip editors as a musician takes them: the clip opened in the piano roll, its
// menus and buttons, notes and controller values drawn with the mouse, the song's tempo lane and
// a clip's event list. Each fails the test, naming the step, when the window does nothing.
#include <cstdint>
#include <string>
#include <vector>

#include <QtCore/QPoint>
#include <QtCore/QString>

#include "ui/journey/menu_sweep.h"

class QMenu;
class TAForm_EventTable;
class TAForm_Main;
class TAForm_TrackEditor;
class TAform_tempos;
class TSequencer;
class TSequencerTrack;
class TTrackClip;

namespace journey {

class Home;

// A MIDI file of one piano part in the home (notes, a volume and a pan run, a pitch bend, and
// tempo changes in its conductor track), handed to the running studio as a file manager hands
// one over, and opened. Needs Debian's python3-mido. False, with a failure, when it did not open.
bool OpenEditorSong(TAForm_Main* main, const Home& home);
// The song's ticks a quarter, and the piano part's notes: eight quarter notes from tick 0, keys
// 60, 62 .. 74.
inline constexpr int32_t kEditorSongTpqn = 480, kEditorSongNotes = 8, kEditorSongFirstKey = 60;
// The tempos the song's conductor sets (in beats a minute) at the starts of bars 1, 2 and 3.
inline constexpr double kEditorSongTempos[3] = {120.0, 90.0, 140.0};

// The clip editor shown now, or null.
TAForm_TrackEditor* ShownEditor();
// A double click on the clip in the arrangement: the clip editor, or null with a failure.
TAForm_TrackEditor* EditClipByDoubleClick(TSequencerTrack& track, TTrackClip& clip);

// The clip's right-click menu in the arrangement and its "Clip/Edit Events...": the clip editor,
// or null with a failure.
TAForm_TrackEditor* EditEventsFromClipMenu(TSequencerTrack& track, TTrackClip& clip);

// The point in the piano roll's notes of the song tick and key, the view scrolled there first
// when they lie outside it.
QPoint RollPoint(TAForm_TrackEditor& editor, int32_t tick, int32_t key);
// The point in the controller lane of the song tick and the value.
QPoint LanePoint(TAForm_TrackEditor& editor, int32_t tick, double value);
// The tool of the piano roll's toolbar (0 draw, 1 delete, 3 line) chosen with its button.
void ChooseTool(TAForm_TrackEditor& editor, uint8_t mode);
// The clip menu by a right click in the piano roll where no note is; null, with a failure, when
// none opened.
QMenu* OpenRollMenu(TAForm_TrackEditor& editor);
// The clip menu by a right click in the controller lane.
QMenu* OpenControllerLaneMenu(TAForm_TrackEditor& editor);
// The key-record menu by a click on the toolbar's key-record button.
QMenu* OpenKeyRecordMenu(TAForm_TrackEditor& editor);
// The menu a click on the command row's button of that object name opens (btnSnap, btnClipMenu,
// btnClip).
QMenu* OpenCommandButtonMenu(TAForm_TrackEditor& editor, const char* button);
// The controller lane shows that controller: its type chosen in the type box (its caption) and
// the controller typed into the list's box.
void ShowController(TAForm_TrackEditor& editor, const QString& type, const QString& controller);

// View > Tempos: the tempo window, or null with a failure.
TAform_tempos* ShowTempos(TAForm_Main* main);
// The point in the tempo lane of the song tick and the tempo in beats a minute.
QPoint TempoPoint(TAform_tempos& tempos, int32_t tick, double bpm);
// The tempo window's tool (0 draw, 1 delete, 3 line) chosen with its button.
void ChooseTempoTool(TAform_tempos& tempos, uint8_t mode);
// A left-button drag in the tempo lane between two (tick, tempo) points; a click when they meet.
void DragInTempos(TAform_tempos& tempos, int32_t fromTick, double fromBpm, int32_t toTick, double toBpm);

// A left-button drag in the piano roll from (tick, key) to (tick, key), the mouse first moved to
// its start as a user's is (the place on a note picks what the drag changes).
void DragInRoll(TAForm_TrackEditor& editor, int32_t fromTick, int32_t fromKey, int32_t toTick, int32_t toKey);
// A left click in the controller lane at the song tick and value.
void ClickInLane(TAForm_TrackEditor& editor, int32_t tick, double value);

// The clip menu's "Events list" in the piano roll: the clip's event list window, or null.
TAForm_EventTable* OpenEventList(TAForm_TrackEditor& editor);
// The event list's menu, by a right click on the row (1 is the first event).
QMenu* OpenEventListMenu(TAForm_EventTable& table, int32_t row);

// What is wrong with the clip's events: an event before the clip's start or out of time order,
// a note without length or one whose key lies outside the keys a clip holds. Empty when sound.
std::string ClipFault(const TTrackClip& clip);
// The same for the song's tempo list, which must also begin at tick 0.
std::string TempoFault(TSequencer& song);

} // namespace journey
