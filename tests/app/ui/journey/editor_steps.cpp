/*
 * Drives the clip editors, the tempo window and the event list by mouse and keyboard, and checks
 * the song data they leave behind. The steps are built around one piano song written by a Python
 * script, whose ticks per quarter also set the scroll distances. Callers speak in ticks, keys,
 * values and tempos; the point functions turn these into widget pixels through the lanes' own
 * mapping, and the clicks and drags build on them. A point holds only for the scroll position it
 * was taken at, so scrolling has to come before measuring.
 */
#include "ui/journey/editor_steps.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>

#include "app/project.h"
#include "app/ui/main_window.h"
#include "foundation/streams.h"
#include "seqtools/ui/sequencer_windows.h"
#include "song/pattern.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/tempo_list.h"
#include "song/track_clip.h"
#include "song/track_master.h"
#include "test_files.h"
#include "ui/journey/journey_rig.h"
#include "ui/journey/song_steps.h"
#include "views/arrangement.h"
#include "views/arrangement_layout.h"
#include "views/controller_window.h"
#include "views/notation_toolbar.h"
#include "views/notation_window.h"
#include "views/tempo_window.h"
#include "views/track_editor.h"
#include "views/ui/event_grid_widget.h"
#include "views/ui/sequencer_window.h"
#include "views/ui/track_editor_window.h"
#include "views/ui/view_widgets.h"

namespace journey {

namespace {

// The pointer is moved to the place before the button goes down. `what` serves only to name the
// place in the failure text.
QMenu* RightClickMenu(QWidget* widget, QPoint at, const char* what)
{
    QTest::mouseMove(widget, at);
    Click(widget, at, Qt::RightButton);
    QMenu* menu = OpenPopup();
    if (!menu) ADD_FAILURE() << "the right-click in the " << what << " opened no menu";
    return menu;
}

QPoint Centre(const KRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }

// A place in the piano roll's view that no note of the clip covers.
int32_t EmptyTick(TAForm_TrackEditor& editor, int32_t& key)
{
    // The tick is fixed at 240 ticks, half a quarter, in from the left edge; only the key is
    // searched for.
    TNotationWindow& roll = *editor.Editor()->Roll().NoteWindow();
    const int32_t tick = roll.FirstTick + kEditorSongTpqn / 2;
    TTrackClip* clip = editor.Editor()->ClipToolbar().GetClip();
    const TPattern* pattern = clip ? clip->Pattern() : nullptr;
    const int32_t rows = std::max(1, int32_t(editor.RollLaneWidget().height() / roll.KeyHeight));
    // With TopKey 72 and 10 rows the search runs from 71 down to 63. `key` is the caller's
    // variable, so it holds the free key on return. Without a clip or pattern nothing is covered
    // and the first key is taken.
    for (key = roll.TopKey - 1; key > roll.TopKey - rows; --key) {
        bool covered = false;
        for (int32_t i = 0; pattern && i < pattern->Count() && !covered; ++i) {
            const TEventRecord* e = pattern->Event(i);
            // Event times count from the clip's start, hence the added position. The 40 ticks on
            // either side keep the click off a note's edges: a note at 0 with length 360 blocks
            // -40 to 400 on its key, so tick 240 is covered there.
            const int32_t start = clip->Position() + e->Time;
            covered = e->Kind == fnd::kKindNoteOn && e->Data1 == key && tick >= start - 40 &&
                      tick <= start + e->Duration + 40;
        }
        if (!covered) return tick;
    }
    ADD_FAILURE() << "no empty place in the piano roll's view";
    return tick;
}

} // namespace

// The script collects events at absolute ticks, sorts them and stores the differences, since a
// MIDI file holds delta times. Python's sort is stable, so the pan and volume at tick 0 stay ahead
// of the first note. Each note sounds for 360 of its 480 ticks, which leaves a gap of 120 before
// the next. Notes, tempos and tick rate must agree with the kEditorSong constants in the header.
bool OpenEditorSong(TAForm_Main* main, const Home& home)
{
    JOURNEY_STEP("open the piano song");
    const std::string midi = home.File("piano part.mid");
    // Bar 1 at 120, bar 2 at 90, bar 3 at 140; eight quarter notes rising by a tone, the volume
    // rising a step each eighth, the pan at the start and a bend in bar 2.
    const std::string script =
        "import sys, mido\n"
        "q = 480; bar = 4 * q\n"
        "f = mido.MidiFile(ticks_per_beat=q)\n"
        "c = mido.MidiTrack(); f.tracks.append(c)\n"
        "c.append(mido.MetaMessage('time_signature', numerator=4, denominator=4, time=0))\n"
        "c.append(mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(120), time=0))\n"
        "c.append(mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(90), time=bar))\n"
        "c.append(mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(140), time=bar))\n"
        "c.append(mido.MetaMessage('end_of_track', time=2 * bar))\n"
        "events = [(0, mido.Message('control_change', channel=0, control=10, value=40))]\n"
        "for i in range(16):\n"
        "    events.append((i * q // 2, mido.Message('control_change', channel=0, control=7, value=40 + 5 * i)))\n"
        "for i in range(8):\n"
        "    events.append((i * q, mido.Message('note_on', channel=0, note=60 + 2 * i, velocity=100)))\n"
        "    events.append((i * q + q * 3 // 4, mido.Message('note_off', channel=0, note=60 + 2 * i, velocity=0)))\n"
        "events.append((bar + q, mido.Message('pitchwheel', channel=0, pitch=2000)))\n"
        "events.append((bar + 2 * q, mido.Message('pitchwheel', channel=0, pitch=0)))\n"
        "events.sort(key=lambda e: e[0])\n"
        "t = mido.MidiTrack(); f.tracks.append(t)\n"
        "t.append(mido.MetaMessage('track_name', name='Piano', time=0))\n"
        "t.append(mido.Message('program_change', channel=0, program=0, time=0))\n"
        "now = 0\n"
        "for at, m in events:\n"
        "    t.append(m.copy(time=at - now)); now = at\n"
        "t.append(mido.MetaMessage('end_of_track', time=4 * bar - now))\n"
        "f.save(sys.argv[1])\n";
    // With -c, the path after the script arrives as sys.argv[1]. A failed run is recorded but does
    // not return, so the hand-over is still tried.
    EXPECT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", script, midi}), 0);
    return HandOverMidiFile(main, midi, QStringLiteral("piano part"));
}

TAForm_TrackEditor* ShownEditor() { return Shown<TAForm_TrackEditor>(); }

TAForm_TrackEditor* EditClipByDoubleClick(TSequencerTrack& track, TTrackClip& clip)
{
    JOURNEY_STEP("a double click on the clip in the arrangement");
    TAForm_Sequencer* arrangement = nullptr;
    const song::RowLayout* row = ArrangementRow(arrangement, track);
    if (!row) return nullptr;
    const song::ArrangementLayout& layout = arrangement->Arrangement()->Layout();
    // The click goes midway between the clip's two ends in pixels, which keeps it as far as
    // possible from both edges.
    const QPoint at((layout.TickToX(clip.Start) + layout.TickToX(clip.End)) / 2,
                    (row->LaneRect.Top + row->LaneRect.Bottom) / 2);
    QTest::mouseMove(arrangement, at);
    DoubleClick(arrangement, at);
    TAForm_TrackEditor* editor = nullptr;
    // The condition also stores what it finds, so `editor` is set when the wait succeeds and stays
    // null when it runs out.
    if (!PumpUntil([&] { return (editor = ShownEditor()) != nullptr; }))
        ADD_FAILURE() << "the double click opened no clip editor";
    return editor;
}

TAForm_TrackEditor* EditEventsFromClipMenu(TSequencerTrack& track, TTrackClip& clip)
{
    JOURNEY_STEP("Clip > Edit Events... from the clip's right-click menu");
    // The test stops at the first null, so nothing is chosen from a menu that did not open.
    if (!OpenClipMenu(track, clip) || !ChoosePopup("Clip/Edit Events...")) return nullptr;
    TAForm_TrackEditor* editor = nullptr;
    if (!PumpUntil([&] { return (editor = ShownEditor()) != nullptr; }))
        ADD_FAILURE() << "Edit Events... opened no clip editor";
    return editor;
}

QPoint RollPoint(TAForm_TrackEditor& editor, int32_t tick, int32_t key)
{
    TNotationWindow& roll = *editor.Editor()->Roll().NoteWindow();
    const QWidget& lane = editor.RollLaneWidget();
    const int32_t rows = std::max(1, int32_t(lane.height() / roll.KeyHeight));
    // Keys from TopKey - rows + 1 to TopKey - 1 count as in view. For any other the view is moved
    // to start about half its rows above the key, clamped so that a key near the top of the range
    // gives position 0 and not a negative one.
    if (key > roll.TopKey - 1 || key < roll.TopKey - rows + 1) {
        roll.SetVertPos(std::clamp(views::kTopKey - key - rows / 2, 0, views::kTopKey));
        Pump(20);
    }
    const int32_t width = lane.width();
    // The right limit lies 4 pixels short of the lane's edge. A scroll puts the tick one quarter
    // in from the left: tick 1920 gives a first tick of 1440, and a tick below 480 gives 0.
    if (roll.XOfTick(tick) < 0 || roll.XOfTick(tick) >= width - 4) {
        roll.SetFirstTick(std::max(0, tick - kEditorSongTpqn));
        Pump(20);
    }
    // XOfTick is asked again because the view may have moved. The height is the middle of the
    // key's row: with TopKey 72 and rows 10 pixels high, key 60 lies at 12 * 10 + 5 = 125.
    return {roll.XOfTick(tick), int((roll.TopKey - key) * roll.KeyHeight + roll.KeyHeight / 2)};
}

// Unlike RollPoint this does not scroll, so the tick must already be in view.
QPoint LanePoint(TAForm_TrackEditor& editor, int32_t tick, double value)
{
    TControllerWindow& lane = *editor.Editor()->Controllers().ControllerLane();
    return {lane.XOfTick(tick), int(std::lround(lane.YOfValue(value)))};
}

void ChooseTool(TAForm_TrackEditor& editor, uint8_t mode)
{
    TNotationToolBar& bar = editor.Editor()->ClipToolbar();
    for (const TBarViewToolbar::Button& b : bar.Buttons)
        if (b.Mode == mode) {
            // The buttons are rectangles within one toolbar widget, so the click goes to the
            // widget at the rectangle's centre.
            Click(&editor.ToolbarWidget(), Centre(b.Rect));
            EXPECT_EQ(bar.Mode(), mode) << "the tool button did not choose its tool";
            return;
        }
    ADD_FAILURE() << "no tool button of mode " << int(mode);
}

QMenu* OpenRollMenu(TAForm_TrackEditor& editor)
{
    int32_t key = 0;
    const int32_t tick = EmptyTick(editor, key);
    TNotationWindow& roll = *editor.Editor()->Roll().NoteWindow();
    // EmptyTick picks a place within the current view, so the point is worked out directly,
    // without the scrolling of RollPoint.
    const QPoint at(roll.XOfTick(tick), int((roll.TopKey - key) * roll.KeyHeight + roll.KeyHeight / 2));
    return RightClickMenu(&editor.RollLaneWidget(), at, "piano roll");
}

QMenu* OpenControllerLaneMenu(TAForm_TrackEditor& editor)
{
    QWidget& lane = editor.ControllerLaneWidget();
    return RightClickMenu(&lane, {lane.width() / 3, lane.height() / 2}, "controller lane");
}

QMenu* OpenKeyRecordMenu(TAForm_TrackEditor& editor)
{
    TNotationToolBar& bar = editor.Editor()->ClipToolbar();
    // This button is found by its place, fourth in the list, and not by a mode as in ChooseTool;
    // reordering the buttons would change which one is clicked.
    Click(&editor.ToolbarWidget(), Centre(bar.Buttons[3].Rect));
    QMenu* menu = OpenPopup();
    if (!menu) ADD_FAILURE() << "the key-record button opened no menu";
    return menu;
}

QMenu* OpenCommandButtonMenu(TAForm_TrackEditor& editor, const char* button)
{
    auto* b = Child<QToolButton>(&editor, button);
    if (!b) return nullptr;
    QTest::mouseClick(b, Qt::LeftButton);
    QMenu* menu = OpenPopup();
    if (!menu) ADD_FAILURE() << "the button " << button << " opened no menu";
    return menu;
}

// The ASSERT macros return from the function without a value, so it has to stay void; after a
// failed one the remaining steps do not run.
void ShowController(TAForm_TrackEditor& editor, const QString& type, const QString& controller)
{
    JOURNEY_STEP("the controller lane shows " + type.toStdString() + " " + controller.toStdString());
    auto* types = Child<QComboBox>(&editor, "cbControllerType");
    auto* list = Child<QComboBox>(&editor, "cbControllers");
    ASSERT_TRUE(types && list);
    const int index = types->findText(type);
    ASSERT_GE(index, 0) << "no controller type " << type.toStdString();
    types->setCurrentIndex(index);
    // QComboBox sends activated for a user's choice but not for setCurrentIndex, so it is emitted
    // by hand for the code that listens to it.
    emit types->activated(index);
    Pump(20);
    // An empty controller name asks for the type alone.
    if (controller.isEmpty()) return;
    QLineEdit* edit = list->lineEdit();
    ASSERT_TRUE(edit);
    edit->setFocus();
    // With the old text selected, the typed name replaces it instead of being added to it.
    edit->selectAll();
    QTest::keyClicks(edit, controller);
    QTest::keyClick(edit, Qt::Key_Return);
    Pump(20);
}

TAform_tempos* ShowTempos(TAForm_Main* main)
{
    JOURNEY_STEP("View > Tempos");
    if (!ChooseMenu(main, "View/Tempos")) return nullptr;
    auto* tempos = Shown<TAform_tempos>();
    if (!tempos) ADD_FAILURE() << "View > Tempos showed no tempo window; windows:" << ShownWindows();
    return tempos;
}

// The lane is asked in hundredths of a beat a minute, so a tempo of 120 is looked up as 12000. The
// view is not scrolled here; DragInTempos does that before it takes its points.
QPoint TempoPoint(TAform_tempos& tempos, int32_t tick, double bpm)
{
    TTempoWindow& lane = *tempos.View().TempoLane();
    return {lane.XOfTick(tick), int(std::lround(lane.YOfValue(bpm * 100)))};
}

void ChooseTempoTool(TAform_tempos& tempos, uint8_t mode)
{
    TBarViewToolbar& bar = *tempos.View().Toolbar();
    views::ControlWidget* toolbar = nullptr;
    // A click needs a widget, so the one whose control is this very toolbar object is found by
    // comparing addresses.
    for (auto* w : tempos.findChildren<views::ControlWidget*>())
        if (&w->Control() == &bar) toolbar = w;
    ASSERT_TRUE(toolbar) << "no tool bar in the tempo window";
    for (const TBarViewToolbar::Button& b : bar.Buttons)
        if (b.Mode == mode) {
            Click(toolbar, Centre(b.Rect));
            EXPECT_EQ(bar.Mode(), mode) << "the tempo tool button did not choose its tool";
            return;
        }
    ADD_FAILURE() << "no tempo tool button of mode " << int(mode);
}

namespace {
// Press, moves and release of the left button, the mouse moved to the start first.
void MouseDrag(QWidget* widget, QPoint from, QPoint to)
{
    QTest::mouseMove(widget, from);
    // The hover carries no button and is sent straight to the widget, so the widget has handled
    // the pointer's arrival at the start before the press comes.
    QMouseEvent hover(QEvent::MouseMove, from, widget->mapToGlobal(from), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &hover);
    // Equal ends give a plain click with no movement between press and release.
    if (from == to) {
        Click(widget, from);
        return;
    }
    Drag(widget, from, to);
}
} // namespace

void DragInTempos(TAform_tempos& tempos, int32_t fromTick, double fromBpm, int32_t toTick, double toBpm)
{
    TTempoWindow& lane = *tempos.View().TempoLane();
    // A drag may run leftwards, so the ends are put in order first. From 1920 to 960, the view
    // must hold 960 at its left and 1920 at its right; if either lies outside, it is scrolled to
    // start at 480, one quarter before the earlier end.
    const int32_t first = std::min(fromTick, toTick), last = std::max(fromTick, toTick);
    if (lane.XOfTick(first) < 0 || lane.XOfTick(last) >= tempos.Lane()->width() - 4) {
        lane.SetFirstTick(std::max(0, first - kEditorSongTpqn));
        Pump(20);
    }
    MouseDrag(tempos.Lane(), TempoPoint(tempos, fromTick, fromBpm), TempoPoint(tempos, toTick, toBpm));
}

void DragInRoll(TAForm_TrackEditor& editor, int32_t fromTick, int32_t fromKey, int32_t toTick, int32_t toKey)
{
    // Both ends in view before either is taken: the earlier end a little in from the left, so
    // that taking the later one scrolls nothing under the first.
    RollPoint(editor, std::min(fromTick, toTick), std::max(fromKey, toKey));
    TNotationWindow& roll = *editor.Editor()->Roll().NoteWindow();
    // This leaves 120 ticks before the earlier end: for a drag between 960 and 1440 the view
    // starts at 840.
    roll.SetFirstTick(std::max(0, std::min(fromTick, toTick) - kEditorSongTpqn / 4));
    Pump(20);
    // The two declarations are evaluated left to right, so if taking `to` moves the view, `from`
    // is measured after that move.
    const QPoint to = RollPoint(editor, toTick, toKey), from = RollPoint(editor, fromTick, fromKey);
    MouseDrag(&editor.RollLaneWidget(), from, to);
}

void ClickInLane(TAForm_TrackEditor& editor, int32_t tick, double value)
{
    // The same point is passed as both ends, which makes MouseDrag hover there and then click.
    const QPoint at = LanePoint(editor, tick, value);
    MouseDrag(&editor.ControllerLaneWidget(), at, at);
}

TAForm_EventTable* OpenEventList(TAForm_TrackEditor& editor)
{
    JOURNEY_STEP("Events list from the piano roll's clip menu");
    if (!OpenRollMenu(editor) || !ChoosePopup("Events list")) return nullptr;
    TAForm_EventTable* table = nullptr;
    if (!PumpUntil([&] { return (table = Shown<TAForm_EventTable>()) != nullptr; }))
        ADD_FAILURE() << "Events list opened no event list; windows:" << ShownWindows();
    return table;
}

QMenu* OpenEventListMenu(TAForm_EventTable& table, int32_t row)
{
    // Rows are counted from the top of the grid, with row 0 above the first event: at a height of
    // 20, row 1 is clicked at y = 30. The left click goes first, so the row has already been
    // clicked when the menu is asked for.
    const QPoint at(40, views::kEventGridRowHeight * row + views::kEventGridRowHeight / 2);
    Click(table.Grid, at);
    Click(table.Grid, at, Qt::RightButton);
    // What the window system sends after a right click.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, table.Grid->mapToGlobal(at));
    QApplication::sendEvent(table.Grid, &menuEvent);
    QMenu* menu = OpenPopup();
    if (!menu) ADD_FAILURE() << "the right-click in the event list opened no menu";
    return menu;
}

// Events are checked in order and the first fault ends the search. Equal times count as ordered:
// 960 after 960 passes, 955 after 960 does not. A pattern with no events is sound, while a missing
// pattern is a fault.
std::string ClipFault(const TTrackClip& clip)
{
    // Pattern() is called on a non-const clip, so the const is cast away; the pattern itself is
    // only read.
    const TPattern* pattern = const_cast<TTrackClip&>(clip).Pattern();
    if (!pattern) return "the clip has no events";
    for (int32_t i = 0; i < pattern->Count(); ++i) {
        const TEventRecord* e = pattern->Event(i);
        const std::string at = "event " + std::to_string(i) + " (kind " + std::to_string(e->Kind) + ", time " +
                               std::to_string(e->Time) + ")";
        if (e->Time < 0) return at + " lies before the clip's start";
        if (i > 0 && e->Time < pattern->Event(i - 1)->Time) return at + " is out of time order";
        if (e->Kind == fnd::kKindNoteOn && e->Duration <= 0) return at + " is a note without length";
        if (e->Kind == fnd::kKindNoteOn && (e->Data1 < -255 || e->Data1 > 255))
            return at + " is a note outside the keys";
    }
    return {};
}

// An empty list is ruled out first because the next check reads event 0. The loop starts at 1 so
// that each tempo compared has one before it; two tempos at the same tick pass.
std::string TempoFault(TSequencer& song)
{
    TTempoList& tempos = song.TempoList();
    if (tempos.Count() == 0) return "the song has no tempo";
    if (tempos.Event(0)->Time != 0) return "the first tempo is at tick " + std::to_string(tempos.Event(0)->Time);
    for (int32_t i = 1; i < tempos.Count(); ++i)
        if (tempos.Event(i)->Time < tempos.Event(i - 1)->Time) return "tempo " + std::to_string(i) + " out of order";
    return {};
}

} // namespace journey
