// The clip editors driven as a musician drives them: a song of notes, controllers and tempo
// changes opened, its clip opened in the piano roll by a double click and from its right-click
// menu in the arrangement, and every command of the editors' right-click menus, buttons and
// windows and of the studio's menus for them chosen in turn (prompts cancelled); each leaves the clip's events in order
// and inside the clip and the editor up. Every command that leaves an undo step is taken back whole by the song's Undo
// and made again by Redo. Notes dragged, a controller value and a tempo drawn and a value typed into the event list are
// in the song, and still there after saving and reopening.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <QtGui/QWheelEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>

#include "app/project.h"
#include "app/ui/main_window.h"
#include "foundation/streams.h"
#include "modal_answerer.h"
#include "require_tools.h"
#include "seqtools/ui/sequencer_windows.h"
#include "song/pattern.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"
#include "song/tempo_list.h"
#include "song/track_clip.h"
#include "song/track_master.h"
#include "test_files.h"
#include "ui/journey/editor_steps.h"
#include "ui/journey/journey_rig.h"
#include "ui/journey/menu_sweep.h"
#include "ui/journey/song_steps.h"
#include "views/arrangement.h"
#include "views/arrangement_layout.h"
#include "views/ui/sequencer_window.h"
#include "views/notation_toolbar.h"
#include "views/notation_window.h"
#include "views/tempo_window.h"
#include "views/track_editor.h"
#include "views/ui/event_grid_widget.h"
#include "views/ui/track_editor_window.h"
#include "views/ui/view_widgets.h"

namespace {

// The piano part's track and clip: the song's first track with a clip.
TSequencerTrack* PianoTrack(TSequencer& song)
{
    for (int32_t i = 0; i < song.Tracks().Count(); ++i)
        if (TSequencerTrack* t = song.Tracks().GetTrack(i); t && t->Clips.Count() > 0) return t;
    return nullptr;
}

TTrackClip* EditedClip(TAForm_TrackEditor* editor)
{
    return editor ? editor->Editor()->ClipToolbar().GetClip() : nullptr;
}

// The editor of the piano clip, opened again from the clip's right-click menu when a command
// closed it or took its clip away (a clip put back when a command took the last one away).
TAForm_TrackEditor* Editor(TAForm_Main* main)
{
    if (TAForm_TrackEditor* shown = journey::ShownEditor()) {
        if (EditedClip(shown)) return shown;
        shown->close();
        journey::Pump(20);
    }
    TSequencer& song = *main->Project().Sequencer();
    TSequencerTrack* track = PianoTrack(song);
    if (!track) {
        track = song.Tracks().Count() > 0 ? song.Tracks().GetTrack(0) : nullptr;
        if (!track || !journey::PutBlankClip(main, *track)) return nullptr;
    }
    EXPECT_TRUE(journey::ChooseMenu(main, "View/Sequencer"));
    return journey::EditClip(*track, *track->Clips.GetClip(0));
}

// Where the commands of a group are found; each opens its menu afresh or clicks its button.
enum class Where {
    RollMenu,    // a right click in the piano roll where no note is
    LaneMenu,    // a right click in the controller lane
    ClipButton,  // the "Clip..." button's clip menu
    KeyRecord,   // the key-record button's menu
    SnapButton,  // the Snap button's menu
    ClipChooser, // the Clip button's list of clips
    Buttons,     // every other button of the editor's toolbar, the note's and the legend's clicks
    Tempos,      // the tempo window's tool buttons and a click in its lane with each
    EventList,   // the event list's right-click menu
    StudioMenus, // the studio's menu items of the editors: tempos, theme, key-record keys
    ThemeDialog, // the colour-theme dialog's buttons
};

struct Group {
    const char* Name;
    std::vector<Where> Sweeps;
    // Commands that must be among those that ran.
    std::vector<const char*> Central;
};
void PrintTo(const Group& group, std::ostream* out) { *out << group.Name; }

// The buttons of the editor's command row and tool bar, by a name of their own.
std::vector<QStringList> ButtonItems()
{
    std::vector<QStringList> items;
    for (const char* name : {"btnPrecision", "btnControllerMap", "btnPluginEditor", "btnLocateSelStart",
                             "btnLocateFirst", "btnLocatePosition", "btnLocateLast", "btnLocateSelEnd"})
        items.push_back({QString::fromLatin1(name)});
    for (const char* name :
         {"tool:3", "tool:1", "tool:0", "note:right", "legend:left", "timebar:left", "timebar:right"})
        items.push_back({QString::fromLatin1(name)});
    return items;
}

class Sweeper {
public:
    Sweeper(TAForm_Main* main, journey::CancelEverything& ui) : main_(main), ui_(ui) {}

    void Run(Where where)
    {
        journey::Sweep sweep;
        sweep.Before = [this] { ASSERT_TRUE(Editor(main_)) << "the clip editor could not be opened again"; };
        sweep.After = [this](const QStringList& steps) {
            SCOPED_TRACE("after " + steps.join(QLatin1Char('/')).toStdString());
            Check();
        };
        sweep.LeaveOut = [](const QStringList&) { return false; };
        const QString prefix = Prefix(where);
        if (where == Where::Buttons) {
            sweep.List = [] { return ButtonItems(); };
            sweep.Choose = [this](const QStringList& steps) { return Press(steps.front()); };
        } else if (where == Where::Tempos) {
            sweep.List = [] { return std::vector<QStringList>{{"0"}, {"3"}, {"1"}}; };
            sweep.Choose = [this](const QStringList& steps) { return TempoTool(uint8_t(steps.front().toInt())); };
        } else if (where == Where::StudioMenus) {
            sweep.List = [] {
                return std::vector<QStringList>{
                    {"View", "Tempos"}, {"Options", "Edit Theme"}, {"Tools", "Key Record MIDI Control Keys"}};
            };
            sweep.Choose = [this](const QStringList& steps) {
                return journey::ChooseAndClose([&] { return journey::ChooseMenu(main_, steps); }, Nothing, 150);
            };
        } else if (where == Where::ThemeDialog) {
            sweep.List = [] {
                std::vector<QStringList> items;
                for (const char* name :
                     {"btnDefaults", "btnSaveAs", "btnDelete", "btnBrightnessAdd", "btnBrightnessMultiply"})
                    items.push_back({QString::fromLatin1(name)});
                return items;
            };
            sweep.Choose = [this](const QStringList& steps) { return ThemeButton(steps.front()); };
        } else {
            sweep.List = [this, where] { return journey::PopupItems([this, where] { return Open(where); }); };
            sweep.Choose = [this, where](const QStringList& steps) {
                return journey::ChooseAndClose([&] { return Open(where) && journey::ChoosePopup(steps); }, Nothing,
                                               100);
            };
        }
        for (const QStringList& steps : journey::SweepItems(sweep))
            Ran.push_back(prefix + steps.join(QLatin1Char('/')));
    }

    // What every command must leave: the piano clip's events in order and inside the clip, the
    // tempo list sound, and the editor up while its clip is there.
    void Check()
    {
        TSequencer& song = *main_->Project().Sequencer();
        for (int32_t t = 0; t < song.Tracks().Count(); ++t)
            for (int32_t c = 0; c < song.Tracks().GetTrack(t)->Clips.Count(); ++c)
                EXPECT_EQ(journey::ClipFault(*song.Tracks().GetTrack(t)->Clips.GetClip(c)), "");
        EXPECT_EQ(journey::TempoFault(song), "");
        if (clipId_ >= 0 && song.Root().GetClipById(clipId_)) {
            EXPECT_TRUE(journey::ShownEditor()) << "the clip editor went while its clip is there";
            EXPECT_TRUE(EditedClip(journey::ShownEditor())) << "the clip editor lost its clip while it is there";
        }
        if (TTrackClip* clip = EditedClip(journey::ShownEditor())) clipId_ = clip->Id;
    }

    QMenu* Open(Where where)
    {
        TAForm_TrackEditor* editor = Editor(main_);
        if (!editor) return nullptr;
        switch (where) {
        case Where::RollMenu:
            return journey::OpenRollMenu(*editor);
        case Where::LaneMenu:
            return journey::OpenControllerLaneMenu(*editor);
        case Where::ClipButton:
            return journey::OpenCommandButtonMenu(*editor, "btnClipMenu");
        case Where::KeyRecord:
            return journey::OpenKeyRecordMenu(*editor);
        case Where::SnapButton:
            return journey::OpenCommandButtonMenu(*editor, "btnSnap");
        case Where::ClipChooser:
            return journey::OpenCommandButtonMenu(*editor, "btnClip");
        case Where::EventList: {
            TAForm_EventTable* table = EventList(*editor);
            return table ? journey::OpenEventListMenu(*table, 2) : nullptr;
        }
        default:
            return nullptr;
        }
    }

    // The event list of the edited clip, opened when it is not.
    TAForm_EventTable* EventList(TAForm_TrackEditor& editor)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* table = dynamic_cast<TAForm_EventTable*>(w); table && table->isVisible()) return table;
        return journey::OpenEventList(editor);
    }

    bool Press(const QString& what)
    {
        TAForm_TrackEditor* editor = Editor(main_);
        if (!editor) return false;
        return journey::ChooseAndClose(
            [&] {
                if (what.startsWith(QStringLiteral("btn"))) {
                    auto* button = journey::Child<QToolButton>(editor, what.toLatin1().constData());
                    if (!button || !button->isEnabled()) return false;
                    QTest::mouseClick(button, Qt::LeftButton);
                } else if (what.startsWith(QStringLiteral("tool:"))) {
                    journey::ChooseTool(*editor, uint8_t(what.mid(5).toInt()));
                } else if (what == QStringLiteral("note:right")) {
                    // A right click on the first note opens its values.
                    const QPoint at = journey::RollPoint(*editor, kNoteTick, journey::kEditorSongFirstKey);
                    journey::Click(&editor->RollLaneWidget(), at, Qt::RightButton);
                } else if (what == QStringLiteral("legend:left")) {
                    QWidget* legend = editor->findChild<QWidget*>(QStringLiteral("NoteLegend"));
                    if (!legend) return false;
                    journey::Click(legend, {legend->width() / 2, legend->height() / 2});
                } else {
                    QWidget& bar = editor->TimeBarWidget();
                    journey::Click(&bar, {bar.width() / 3, bar.height() - 6},
                                   what.endsWith(QStringLiteral("right")) ? Qt::RightButton : Qt::LeftButton);
                }
                return true;
            },
            Nothing, 100);
    }

    // A tool of the tempo window chosen, then a click in its lane (draw or erase a tempo at the
    // first beat of bar 4, or the start of a line there).
    bool TempoTool(uint8_t mode)
    {
        TAform_tempos* tempos = journey::ShowTempos(main_);
        if (!tempos) return false;
        journey::ChooseTempoTool(*tempos, mode);
        const int32_t bar4 = 3 * 4 * journey::kEditorSongTpqn;
        journey::DragInTempos(*tempos, bar4, 100, bar4 + (mode == 3 ? journey::kEditorSongTpqn : 0), 110);
        return true;
    }

    // A button of the colour-theme dialog, the dialog opened from Options > Edit Theme first; it
    // stays up for the next button.
    bool ThemeButton(const QString& name)
    {
        const auto isTheme = [](QWidget* w) { return w->objectName() == QStringLiteral("frmSeqColors"); };
        QWidget* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (isTheme(w) && w->isVisible()) dialog = w;
        if (!dialog) {
            if (!journey::ChooseMenu(main_, "Options/Edit Theme")) return false;
            dialog = journey::AwaitWindow(QStringLiteral("frmSeqColors"));
        }
        if (!dialog) return false;
        return journey::ChooseAndClose(
            [&] {
                tlv_test::ClickChild(dialog, name.toLatin1().constData());
                return true;
            },
            Nothing, 100, isTheme);
    }

    std::vector<QString> Ran;

private:
    static constexpr int32_t kNoteTick = journey::kEditorSongTpqn / 4;
    static void Nothing(QWidget*) {}
    static QString Prefix(Where where)
    {
        static const char* const kPrefixes[] = {"Roll/",   "Lane/",       "Clip.../", "KeyRecord/", "Snap/", "Clip/",
                                                "Button/", "Tempo tool/", "Events/",  "Studio/",    "Theme/"};
        return QString::fromLatin1(kPrefixes[int(where)]);
    }

    TAForm_Main* main_;
    journey::CancelEverything& ui_;
    int32_t clipId_ = -1;
};

class JourneyEditorMenus : public ::testing::TestWithParam<Group> {};

bool HaveMido() { return tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import mido"}) == 0; }

// The studio started in the home with the piano song open, its clip in the piano roll by a
// double click on it in the arrangement.
void WithPianoSong(const journey::Home& home, journey::Answers& ui,
                   const std::function<void(TAForm_Main*, TSequencer&, TAForm_TrackEditor&)>& then)
{
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        ASSERT_TRUE(main);
        ASSERT_TRUE(journey::OpenEditorSong(main, home));
        TSequencer& song = *main->Project().Sequencer();
        TSequencerTrack* track = PianoTrack(song);
        ASSERT_TRUE(track);
        ASSERT_TRUE(journey::ChooseMenu(main, "View/Sequencer"));
        TAForm_TrackEditor* editor = journey::EditClipByDoubleClick(*track, *track->Clips.GetClip(0));
        ASSERT_TRUE(editor);
        then(main, song, *editor);
    });
    EXPECT_EQ(rc, 0);
}
// The same in a home of its own.
void WithPianoSong(journey::Answers& ui,
                   const std::function<void(TAForm_Main*, TSequencer&, TAForm_TrackEditor&)>& then)
{
    journey::Home home;
    home.AsAfterFirstStart();
    WithPianoSong(home, ui, then);
}

TEST_P(JourneyEditorMenus, EveryCommandRunsAndLeavesTheClipSound)
{
    const Group& group = GetParam();
    TLV_NEED(HaveMido(), "python3-mido");
    journey::CancelEverything ui;
    std::vector<QString> ran;
    WithPianoSong(ui, [&](TAForm_Main* main, TSequencer&, TAForm_TrackEditor&) {
        Sweeper sweeper(main, ui);
        sweeper.Check();
        for (Where where : group.Sweeps)
            sweeper.Run(where);
        ran = sweeper.Ran;
    });
    for (const char* command : group.Central)
        EXPECT_NE(std::find(ran.begin(), ran.end(), QString::fromLatin1(command)), ran.end())
            << command << " was not among the commands that ran";
}

INSTANTIATE_TEST_SUITE_P(
    Groups, JourneyEditorMenus,
    ::testing::Values(Group{"RollMenu", {Where::RollMenu}, {"Roll/Events list", "Roll/Track Settings"}},
                      Group{"LaneAndClipButton",
                            {Where::LaneMenu, Where::ClipButton},
                            {"Lane/Select In Composer", "Clip.../Solo no tracks"}},
                      Group{"ToolbarMenus",
                            {Where::KeyRecord, Where::SnapButton, Where::ClipChooser},
                            {"KeyRecord/Key Record Enabled", "KeyRecord/Key Record MIDI Control Keys..."}},
                      Group{"ButtonsAndClicks", {Where::Buttons}, {"Button/btnPrecision", "Button/note:right"}},
                      Group{"TemposEventsStudio",
                            {Where::Tempos, Where::EventList, Where::StudioMenus, Where::ThemeDialog},
                            {"Tempo tool/0", "Events/Edit Event", "Studio/Options/Edit Theme", "Theme/btnSaveAs"}}),
    [](const ::testing::TestParamInfo<Group>& info) { return std::string(info.param.Name); });

// The mouse gestures of the editors, by name, each on the song as it opened (every undo round
// gives it back).
struct Gesture {
    const char* Name;
    std::function<void(TAForm_Main*, TAForm_TrackEditor&)> Run;
};

constexpr int32_t kQ = journey::kEditorSongTpqn;
// The piano part's note n: its start and key.
constexpr int32_t NoteTick(int n) { return n * kQ; }
constexpr int32_t NoteKey(int n) { return journey::kEditorSongFirstKey + 2 * n; }
// A note lasts three quarters of a quarter: its thirds pick the drag (time, pitch, length).
constexpr int32_t kNoteLength = kQ * 3 / 4;

std::vector<Gesture> Gestures()
{
    const auto tempos = [](TAForm_Main* main, uint8_t mode, int32_t from, double fromBpm, int32_t to, double toBpm) {
        TAform_tempos* window = journey::ShowTempos(main);
        ASSERT_TRUE(window);
        journey::ChooseTempoTool(*window, mode);
        journey::DragInTempos(*window, from, fromBpm, to, toBpm);
        journey::ChooseTempoTool(*window, 0);
    };
    return {
        {"draw a note",
         [](TAForm_Main*, TAForm_TrackEditor& e) {
             journey::DragInRoll(e, NoteTick(6) + kQ / 2, 61, NoteTick(6) + kQ / 2, 61);
         }},
        {"drag a note in time",
         [](TAForm_Main*, TAForm_TrackEditor& e) {
             journey::DragInRoll(e, NoteTick(2) + 8, NoteKey(2), NoteTick(5) + 8, NoteKey(2));
         }},
        {"drag a note's pitch",
         [](TAForm_Main*, TAForm_TrackEditor& e) {
             journey::DragInRoll(e, NoteTick(3) + kNoteLength / 2, NoteKey(3), NoteTick(3) + kNoteLength / 2,
                                 NoteKey(3) + 1);
         }},
        {"drag a note's length",
         [](TAForm_Main*, TAForm_TrackEditor& e) {
             journey::DragInRoll(e, NoteTick(4) + kNoteLength - 20, NoteKey(4), NoteTick(4) + kNoteLength + kQ / 2,
                                 NoteKey(4));
         }},
        {"erase a note",
         [](TAForm_Main*, TAForm_TrackEditor& e) {
             journey::ChooseTool(e, 1);
             journey::DragInRoll(e, NoteTick(1) + kQ / 4, NoteKey(1), NoteTick(1) + kQ / 4, NoteKey(1));
             journey::ChooseTool(e, 0);
         }},
        {"a note's values",
         [](TAForm_Main*, TAForm_TrackEditor& e) {
             const QPoint at = journey::RollPoint(e, NoteTick(0) + kQ / 4, NoteKey(0));
             journey::Click(&e.RollLaneWidget(), at, Qt::RightButton);
         }},
        {"draw a volume value",
         [](TAForm_Main*, TAForm_TrackEditor& e) {
             journey::ShowController(e, QStringLiteral("Controller"), QStringLiteral("7"));
             journey::ClickInLane(e, NoteTick(3) + kQ / 4, 100);
         }},
        {"draw a line of volume",
         [](TAForm_Main*, TAForm_TrackEditor& e) {
             journey::ShowController(e, QStringLiteral("Controller"), QStringLiteral("7"));
             journey::ChooseTool(e, 3);
             const QPoint from = journey::LanePoint(e, NoteTick(1), 20), to = journey::LanePoint(e, NoteTick(3), 110);
             journey::Drag(&e.ControllerLaneWidget(), from, to);
             journey::ChooseTool(e, 0);
         }},
        {"erase volume",
         [](TAForm_Main*, TAForm_TrackEditor& e) {
             journey::ShowController(e, QStringLiteral("Controller"), QStringLiteral("7"));
             journey::ChooseTool(e, 1);
             const QPoint from = journey::LanePoint(e, NoteTick(1), 60), to = journey::LanePoint(e, NoteTick(2), 60);
             journey::Drag(&e.ControllerLaneWidget(), from, to);
             journey::ChooseTool(e, 0);
         }},
        {"draw tempos", [tempos](TAForm_Main* m, TAForm_TrackEditor&) { tempos(m, 0, 8 * kQ, 100, 10 * kQ, 100); }},
        {"erase tempos", [tempos](TAForm_Main* m, TAForm_TrackEditor&) { tempos(m, 1, 7 * kQ, 100, 9 * kQ, 100); }},
        {"draw a line of tempos",
         [tempos](TAForm_Main* m, TAForm_TrackEditor&) { tempos(m, 3, 9 * kQ, 80, 13 * kQ, 160); }},
    };
}

struct UndoGroup {
    const char* Name;
    std::vector<Where> Menus;
    bool Gestures = false;
    // Commands that must have left a step to take back.
    std::vector<const char*> Undone;
};
void PrintTo(const UndoGroup& group, std::ostream* out) { *out << group.Name; }

class JourneyEditorUndo : public ::testing::TestWithParam<UndoGroup> {};

TEST_P(JourneyEditorUndo, EveryEditorCommandThatLeavesAStepIsTakenBackAndMadeAgainWhole)
{
    const UndoGroup& group = GetParam();
    TLV_NEED(HaveMido(), "python3-mido");
    journey::CancelEverything ui;
    // A command's question is answered Yes and its dialog OK: what it does is what is taken back.
    ui.Confirm = true;
    std::vector<QString> undone;
    WithPianoSong(ui, [&](TAForm_Main* main, TSequencer&, TAForm_TrackEditor&) {
        const journey::UndoRound<std::vector<uint8_t>> round = journey::EditMenuUndo(main);
        Sweeper sweeper(main, ui);
        for (Where where : group.Menus) {
            const std::vector<QStringList> items = journey::PopupItems([&] { return sweeper.Open(where); });
            ASSERT_FALSE(items.empty()) << "no command to choose";
            for (const QStringList& steps : items) {
                const QString item = steps.join(QLatin1Char('/'));
                SCOPED_TRACE(item.toStdString());
                ASSERT_TRUE(Editor(main));
                ASSERT_TRUE(journey::ChooseMenu(main, "Edit/Select All"));
                if (round.Run([&] { return sweeper.Open(where) && journey::ChoosePopup(steps); }))
                    undone.push_back(item);
                sweeper.Check();
            }
        }
        if (group.Gestures)
            for (const Gesture& g : Gestures()) {
                SCOPED_TRACE(g.Name);
                TAForm_TrackEditor* editor = Editor(main);
                ASSERT_TRUE(editor);
                if (round.Run([&] {
                        g.Run(main, *editor);
                        return true;
                    }))
                    undone.push_back(QString::fromLatin1(g.Name));
                sweeper.Check();
            }
    });
    if (std::getenv("TLV_SWEEP_TRACE"))
        for (const QString& u : undone)
            std::fprintf(stderr, "undone: %s\n", qPrintable(u));
    for (const char* command : group.Undone)
        EXPECT_NE(std::find(undone.begin(), undone.end(), QString::fromLatin1(command)), undone.end())
            << command << " left no step to take back";
}

INSTANTIATE_TEST_SUITE_P(
    Groups, JourneyEditorUndo,
    ::testing::Values(
        UndoGroup{
            "RollMenu", {Where::RollMenu}, false, {"Edit/Quantize", "Edit/Shift Right/Quarter", "Snap Clip To/Whole"}},
        UndoGroup{"EventListAndGestures",
                  {Where::EventList},
                  true,
                  {"Insert New Event", "Delete Event", "draw a note", "drag a note in time", "drag a note's pitch",
                   "drag a note's length", "erase a note", "a note's values", "draw a volume value",
                   "draw a line of volume", "erase volume", "draw tempos", "erase tempos", "draw a line of tempos"}}),
    [](const ::testing::TestParamInfo<UndoGroup>& info) { return std::string(info.param.Name); });

// The piano clip's events of that kind (and controller number, for controllers) by song tick.
std::vector<const TEventRecord*> EventsOf(TSequencer& song, uint8_t kind, int32_t number = -1)
{
    std::vector<const TEventRecord*> out;
    TSequencerTrack* track = PianoTrack(song);
    const TPattern* pattern = track ? track->Clips.GetClip(0)->Pattern() : nullptr;
    for (int32_t i = 0; pattern && i < pattern->Count(); ++i)
        if (const TEventRecord* e = pattern->Event(i); e->Kind == kind && (number < 0 || e->Data1 == number))
            out.push_back(e);
    return out;
}

const TEventRecord* NoteAt(TSequencer& song, int32_t tick, int32_t key)
{
    for (const TEventRecord* e : EventsOf(song, fnd::kKindNoteOn))
        if (e->Time == tick && e->Data1 == key) return e;
    return nullptr;
}

// The tempo in beats a minute that holds at the tick.
double TempoAt(TSequencer& song, int32_t tick)
{
    double bpm = 0;
    TTempoList& tempos = song.TempoList();
    for (int32_t i = 0; i < tempos.Count() && tempos.Event(i)->Time <= tick; ++i)
        bpm = tempos.Event(i)->Data1 / 100.0;
    return bpm;
}

// What the gestures made, checked on the song as it is and as it reopened.
void ExpectEdits(TSequencer& song, int32_t typedPan, int32_t typedVolume)
{
    EXPECT_FALSE(NoteAt(song, NoteTick(2), NoteKey(2))) << "the note dragged in time is still where it was";
    EXPECT_TRUE(NoteAt(song, NoteTick(5), NoteKey(2))) << "the note dragged in time did not come to beat 6";
    EXPECT_TRUE(NoteAt(song, NoteTick(3), NoteKey(3) + 1)) << "the note dragged up did not sound a semitone higher";
    EXPECT_FALSE(NoteAt(song, NoteTick(3), NoteKey(3))) << "the note dragged up is still at its key";
    const TEventRecord* longer = NoteAt(song, NoteTick(4), NoteKey(4));
    ASSERT_TRUE(longer) << "the note whose length was dragged went";
    EXPECT_GE(longer->Duration, kNoteLength + kQ / 3) << "the note's length did not follow the drag";
    // The volume drawn at beat 4 and a half.
    bool drawn = false;
    for (const TEventRecord* e : EventsOf(song, fnd::kKindControl, 7))
        drawn = drawn || (std::abs(e->Time - (NoteTick(3) + kQ / 4)) <= kQ / 4 && std::abs(e->Data2 - 100) <= 2);
    EXPECT_TRUE(drawn) << "no volume of 100 where it was drawn";
    const auto pans = EventsOf(song, fnd::kKindControl, 10);
    ASSERT_EQ(pans.size(), 1u);
    EXPECT_EQ(pans[0]->Data2, typedPan) << "the pan typed into the event list";
    const auto volumes = EventsOf(song, fnd::kKindControl, 7);
    ASSERT_FALSE(volumes.empty());
    EXPECT_EQ(volumes.back()->Data2, typedVolume) << "the last volume typed into the event list";
    // The tempo of bar 3 dragged to bar 4, at 100 a minute.
    EXPECT_NEAR(TempoAt(song, 4 * 4 * kQ - 1), 90, 0.01) << "bar 3 keeps the tempo of bar 2";
    EXPECT_NEAR(TempoAt(song, 4 * 4 * kQ + kQ), 100, 2) << "the tempo drawn at bar 5";
    EXPECT_EQ(journey::TempoFault(song), "");
}

// A double click on the event list's row (1 the first event) and the value typed into the event's
// dialog, confirmed.
void TypeIntoRow(TAForm_EventTable& table, int32_t row, int32_t value)
{
    JOURNEY_STEP("a value typed into row " + std::to_string(row) + " of the event list");
    const int32_t shown = row - table.Grid->FirstRow + 1;
    ASSERT_GE(shown, 1);
    ASSERT_LE(shown, table.Grid->VisibleRows()) << "the row is not in view";
    tlv_test::ModalAnswerer event;
    event.Then([&](QWidget* dialog) {
        auto* edit = journey::Child<QLineEdit>(dialog, "edtVelocity");
        ASSERT_TRUE(edit);
        edit->selectAll();
        QTest::keyClicks(edit, QString::number(value));
        tlv_test::ClickChild(dialog, "btnOk");
    });
    journey::DoubleClick(table.Grid, {40, views::kEventGridRowHeight * shown + views::kEventGridRowHeight / 2});
    journey::Pump();
    EXPECT_EQ(event.Answered(), 1) << "a double click on the row opened no event";
}

TEST(JourneyEditorMouse, NotesDraggedValuesDrawnAndTypedAreInTheSongAndStayAfterSavingAndReopening)
{
    TLV_NEED(HaveMido(), "python3-mido");
    journey::Home home;
    home.AsAfterFirstStart();
    const std::string project = home.File("piano edits.cmc");
    constexpr int32_t kTypedPan = 90, kTypedVolume = 127;
    {
        journey::Answers ui;
        WithPianoSong(home, ui, [&](TAForm_Main* main, TSequencer& song, TAForm_TrackEditor& edited) {
            TAForm_TrackEditor* editor = &edited;
            TSequencerTrack* track = PianoTrack(song);
            ASSERT_EQ(EventsOf(song, fnd::kKindNoteOn).size(), size_t(journey::kEditorSongNotes));
            {
                JOURNEY_STEP("notes dragged in time, in pitch and in length");
                journey::DragInRoll(*editor, NoteTick(2) + 8, NoteKey(2), NoteTick(5) + 8, NoteKey(2));
                journey::DragInRoll(*editor, NoteTick(3) + kNoteLength / 2, NoteKey(3), NoteTick(3) + kNoteLength / 2,
                                    NoteKey(3) + 1);
                journey::DragInRoll(*editor, NoteTick(4) + kNoteLength - 20, NoteKey(4),
                                    NoteTick(4) + kNoteLength + kQ / 2, NoteKey(4));
            }
            {
                JOURNEY_STEP("a volume value drawn in the controller lane");
                journey::ShowController(*editor, QStringLiteral("Controller"), QStringLiteral("7"));
                ASSERT_EQ(editor->Editor()->Controllers().ControllerLane()->ControllerNumber, 7);
                journey::ClickInLane(*editor, NoteTick(3) + kQ / 4, 100);
            }
            {
                JOURNEY_STEP("the tempo of bar 3 dragged to bar 5 in the tempo lane");
                TAform_tempos* tempos = journey::ShowTempos(main);
                ASSERT_TRUE(tempos);
                journey::ChooseTempoTool(*tempos, 1);
                journey::DragInTempos(*tempos, 2 * 4 * kQ - kQ / 2, 140, 2 * 4 * kQ + kQ / 2, 140);
                journey::ChooseTempoTool(*tempos, 0);
                journey::DragInTempos(*tempos, 4 * 4 * kQ, 100, 4 * 4 * kQ, 100);
                tempos->close();
            }
            {
                JOURNEY_STEP("the pan typed into the event list");
                TAForm_EventTable* table = journey::OpenEventList(*editor);
                ASSERT_TRUE(table);
                TSequencerTrack* piano = PianoTrack(song);
                const TPattern* pattern = piano->Clips.GetClip(0)->Pattern();
                int32_t row = -1;
                for (int32_t i = 0; i < pattern->Count(); ++i)
                    if (pattern->Event(i)->Kind == fnd::kKindControl && pattern->Event(i)->Data1 == 10) row = i + 1;
                ASSERT_GE(row, 1);
                TypeIntoRow(*table, row, kTypedPan);
                // The clip's last volume lies below the rows the window shows: the wheel brings it up.
                for (int32_t i = 0; i < pattern->Count(); ++i)
                    if (pattern->Event(i)->Kind == fnd::kKindControl && pattern->Event(i)->Data1 == 7) row = i + 1;
                ASSERT_GT(row, table->Grid->VisibleRows()) << "the last volume is in view without scrolling";
                for (int notch = 0; notch < 20 && row >= table->Grid->FirstRow + table->Grid->VisibleRows(); ++notch) {
                    const QPointF at(200, 100);
                    QWheelEvent wheel(at, table->Grid->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton,
                                      Qt::NoModifier, Qt::NoScrollPhase, false);
                    QApplication::sendEvent(table->Grid, &wheel);
                }
                TypeIntoRow(*table, row, kTypedVolume);
                table->close();
            }
            ExpectEdits(song, kTypedPan, kTypedVolume);
            for (int32_t c = 0; c < track->Clips.Count(); ++c)
                EXPECT_EQ(journey::ClipFault(*track->Clips.GetClip(c)), "");
            JOURNEY_STEP("File > Save As");
            ui.ExpectSaveFile(true, project);
            ASSERT_TRUE(journey::ChooseMenu(main, "File/Save As ..."));
            EXPECT_TRUE(std::filesystem::exists(project));
        });
        EXPECT_TRUE(ui.AllAnswered());
    }
    journey::Answers ui;
    ui.ExpectOpenFile(true, project);
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        ASSERT_TRUE(main);
        JOURNEY_STEP("File > Open the saved song");
        ASSERT_TRUE(journey::ChooseMenu(main, "File/Open"));
        journey::Pump();
        ExpectEdits(*main->Project().Sequencer(), kTypedPan, kTypedVolume);
    });
    EXPECT_EQ(rc, 0);
}

// The clip dragged a bar later in the arrangement, as a user moves it; the editor then shows it.
TAForm_TrackEditor* ClipMovedABarLater(TAForm_Main* main, TSequencer& song, TAForm_TrackEditor& editor)
{
    JOURNEY_STEP("the clip dragged a bar later in the arrangement");
    editor.close();
    journey::Pump(20);
    TSequencerTrack* track = PianoTrack(song);
    TTrackClip* clip = track ? track->Clips.GetClip(0) : nullptr;
    EXPECT_TRUE(journey::ChooseMenu(main, "View/Sequencer"));
    auto* arrangement = [] {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* a = dynamic_cast<TAForm_Sequencer*>(w); a && a->isVisible()) return a;
        return static_cast<TAForm_Sequencer*>(nullptr);
    }();
    if (!clip || !arrangement) return nullptr;
    const song::ArrangementLayout& layout = arrangement->Arrangement()->Layout();
    const song::RowLayout* row = layout.RowOf(track);
    if (!row) return nullptr;
    const int32_t y = (row->LaneRect.Top + row->LaneRect.Bottom) / 2;
    const int32_t x = (layout.TickToX(clip->Start) + layout.TickToX(clip->End)) / 2;
    const int32_t bar = layout.TickToX(4 * kQ) - layout.TickToX(0);
    QTest::mouseMove(arrangement, {x, y});
    journey::Drag(arrangement, {x, y}, {x + bar, y});
    journey::Pump();
    EXPECT_EQ(clip->Position(), 4 * kQ) << "the clip did not move a bar";
    return journey::EditClipByDoubleClick(*track, *clip);
}

// A note dragged and a value drawn left of where the clip begins: the clip grows to them.
TEST(JourneyEditorMouse, NotesAndValuesPutBeforeTheClipsStartStayInsideTheClip)
{
    TLV_NEED(HaveMido(), "python3-mido");
    journey::CancelEverything ui;
    WithPianoSong(ui, [&](TAForm_Main* main, TSequencer& song, TAForm_TrackEditor& first) {
        TAForm_TrackEditor* editor = ClipMovedABarLater(main, song, first);
        ASSERT_TRUE(editor);
        TTrackClip& clip = *PianoTrack(song)->Clips.GetClip(0);
        {
            JOURNEY_STEP("the first note dragged half a bar before the clip's start");
            journey::DragInRoll(*editor, 4 * kQ + 8, NoteKey(0), 2 * kQ + 8, NoteKey(0));
            EXPECT_EQ(journey::ClipFault(clip), "");
            // The clip grows to the note: its start moves there and the note sounds where it was put.
            EXPECT_EQ(clip.Position(), 2 * kQ);
            EXPECT_EQ(journey::SongNotes(song).front(), std::make_pair(2 * kQ, NoteKey(0)));
        }
        {
            JOURNEY_STEP("a volume drawn half a bar before the clip's start");
            journey::ShowController(*editor, QStringLiteral("Controller"), QStringLiteral("7"));
            const int32_t before = clip.Position();
            journey::ClickInLane(*editor, before - kQ / 2, 50);
            EXPECT_EQ(journey::ClipFault(clip), "");
            EXPECT_EQ(clip.Position(), before - kQ / 2);
            const auto volumes = EventsOf(song, fnd::kKindControl, 7);
            ASSERT_FALSE(volumes.empty());
            EXPECT_EQ(volumes.front()->Time, 0);
            EXPECT_EQ(volumes.front()->Data2, 50);
        }
    });
}

// Key recording switched on from the piano roll's key-record button: the computer keyboard's
// keys enter notes at the record position, a chord while it stays, Tab steps it on; each key's
// note is one step the song's Undo takes back.
TEST(JourneyEditorMouse, KeysPressedWithKeyRecordOnEnterNotesAtTheRecordPosition)
{
    TLV_NEED(HaveMido(), "python3-mido");
    journey::CancelEverything ui;
    WithPianoSong(ui, [&](TAForm_Main* main, TSequencer& song, TAForm_TrackEditor& editor) {
        ASSERT_TRUE(journey::OpenKeyRecordMenu(editor));
        ASSERT_TRUE(journey::ChoosePopup("Key Record Enabled"));
        EXPECT_TRUE(editor.Editor()->ClipToolbar().Buttons[3].Flat) << "the key-record button does not show it on";
        editor.activateWindow();
        editor.setFocus();
        journey::Pump(20);
        const auto before = journey::SongNotes(song);
        const int32_t at = song.PlayTick;
        const journey::UndoRound<std::vector<uint8_t>> round = journey::EditMenuUndo(main);
        EXPECT_TRUE(round.Run([&] {
            journey::Key(Qt::Key_Z, Qt::NoModifier, &editor);
            return true;
        })) << "a key left no step to take back";
        journey::Key(Qt::Key_Z, Qt::NoModifier, &editor);
        journey::Key(Qt::Key_X, Qt::NoModifier, &editor);
        journey::Key(Qt::Key_Tab, Qt::NoModifier, &editor);
        EXPECT_GT(song.PlayTick, at) << "Tab did not step the record position on";
        const int32_t next = song.PlayTick;
        journey::Key(Qt::Key_C, Qt::NoModifier, &editor);
        auto notes = journey::SongNotes(song);
        for (const auto& n : before)
            notes.erase(std::find(notes.begin(), notes.end(), n));
        ASSERT_EQ(notes.size(), 3u) << "three keys, three notes";
        EXPECT_EQ(notes[0].first, at);
        EXPECT_EQ(notes[1].first, at) << "the second key of the chord";
        EXPECT_NE(notes[0].second, notes[1].second);
        EXPECT_EQ(notes[2].first, next) << "the key after Tab";
        for (int32_t c = 0; c < PianoTrack(song)->Clips.Count(); ++c)
            EXPECT_EQ(journey::ClipFault(*PianoTrack(song)->Clips.GetClip(c)), "");
        ASSERT_TRUE(journey::OpenKeyRecordMenu(editor));
        ASSERT_TRUE(journey::ChoosePopup("Key Record Enabled"));
    });
}

// Every kind of the controller lane drawn freehand and as lines, beyond the lane's top and bottom
// too: the values stay within the kind's range and the clip's events in order.
TEST(JourneyEditorMouse, EveryKindDrawnInTheControllerLaneStaysWithinItsRange)
{
    TLV_NEED(HaveMido(), "python3-mido");
    const struct {
        const char* Type;
        int32_t Low, High;
    } kinds[] = {{"Controller", 0, 127}, {"Pitchbend", -8192, 8192}, {"ChanAft", 0, 127},    {"KeyAft", 0, 127},
                 {"RPN", 0, 16383},      {"NRPN", 0, 16383},         {"ProgChange", 0, 127}, {"Velocity", 1, 127}};
    journey::CancelEverything ui;
    WithPianoSong(ui, [&](TAForm_Main*, TSequencer& song, TAForm_TrackEditor& first) {
        TTrackClip& clip = *PianoTrack(song)->Clips.GetClip(0);
        first.close();
        journey::Pump(20);
        TAForm_TrackEditor* reopened = journey::EditEventsFromClipMenu(*PianoTrack(song), clip);
        ASSERT_TRUE(reopened);
        TAForm_TrackEditor& editor = *reopened;
        QWidget& lane = editor.ControllerLaneWidget();
        const TControllerWindow& window = *editor.Editor()->Controllers().ControllerLane();
        for (const auto& k : kinds) {
            SCOPED_TRACE(k.Type);
            journey::ShowController(editor, QString::fromLatin1(k.Type), {});
            for (int y : {lane.height() / 2, -20, lane.height() + 30}) {
                const QPoint from(lane.width() / 4, lane.height() / 3);
                journey::Drag(&lane, from, {lane.width() / 2, y});
            }
            journey::ChooseTool(editor, 3);
            journey::Drag(&lane, {10, 0}, {lane.width() - 10, lane.height()});
            journey::ChooseTool(editor, 0);
            EXPECT_EQ(journey::ClipFault(clip), "");
            int32_t drawn = 0;
            for (const TEventRecord* e : EventsOf(song, uint8_t(window.ControllerKind))) {
                ++drawn;
                EXPECT_GE(e->Data2, k.Low) << "at " << e->Time;
                EXPECT_LE(e->Data2, k.High) << "at " << e->Time;
            }
            EXPECT_GT(drawn, 0);
        }
    });
}
} // namespace
