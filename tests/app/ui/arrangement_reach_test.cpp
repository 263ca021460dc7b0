// The arrangement and its clip editors reached from the studio's window as a user does: a
// right click on the clip's rectangle and an item chosen by its caption, a double click.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>

#include <filesystem>

#include <QtWidgets/QComboBox>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>

#include "seqtools/ui/launcher_entries.h"
#include "seqtools/ui/sequencer_windows.h"
#include "seqtools/ui/track_dialogs.h"
#include "seqtools/ui/compose_clip_window.h"
#include "song/dialog_launcher.h"
#include "views/ui/event_grid_widget.h"

#include "../../views/support/menu_path.h"
#include "main_window_fixture.h"
#include "modal_answerer.h"
#include "rack/audio_card.h"
#include "rack/synth.h"
#include "seqtools/ui/edit_dialogs.h"
#include "song/edit_dialogs.h"
#include "song/event_record.h"
#include "song/meter_keys.h"
#include "song/midi_song_file.h"
#include "song/pattern.h"
#include "song/sequencer_track.h"
#include "song/song_hooks.h"
#include "song/track_clip.h"
#include "views/arrangement.h"
#include "views/arrangement_layout.h"
#include "views/notation_legend.h"
#include "views/ui/sequencer_window.h"
#include "views/ui/track_editor_window.h"
#include "views/ui/view_widgets.h"

namespace {

// Triggers the main window's actions and sends real mouse events, then looks at the song or at the
// window that opened. StudioArrangement prepares a track 0 with one blank clip, and its helpers
// find that clip, a point on it, its context menu and the resulting windows. Dialogs run modally
// inside the call that opens them, so an answer has to be queued with ModalAnswerer or ui before
// the action is triggered. Launchers and hooks are shared by the process, so the fixture saves
// them and puts them back.
struct StudioArrangement : MainWindow {
    StudioArrangement() : savedMidi(song::MidiHooks()), savedSong(song::Hooks())
    {
        // The dialogs the studio's start-up installs.
        tools::InstallDialogLauncher();
        tools::InstallEditDialogs();
        // The track is put in before the clip so that the clip has a track to go on; Clip() relies
        // on both being at index 0.
        main->Action("Put_RX451")->trigger();
        main->Action("PutBlankMIDIClip1")->trigger();
        main->Action("Sequencer1")->trigger();
        // ClipPoint reads the layout, so it is brought up to date and pending events are handled
        // before a test clicks.
        arrangement()->Arrangement()->Refresh(true);
        QCoreApplication::processEvents();
    }
    ~StudioArrangement() override
    {
        // This runs before the MainWindow base is torn down, so the base ends with the launchers
        // and hooks it had when its own constructor finished.
        song::Launcher() = savedLauncher;
        song::EditDialogs() = savedEdit;
        song::MidiHooks() = savedMidi;
        song::Hooks() = savedSong;
    }
    // Looks the clip up afresh on each call and keeps no pointer, so it follows changes to the
    // song. There must be a track 0 with a clip 0.
    TTrackClip* Clip() { return seq().Tracks().GetTrack(0)->Clips.GetClip(0); }
    // The middle of the clip's rectangle in its track's lane. A clip from x 100 to 300 in a lane
    // from y 20 to 60 gives (200, 40), well away from the edges. The layout must hold a row for
    // track 0.
    QPoint ClipPoint()
    {
        const song::ArrangementLayout& layout = arrangement()->Arrangement()->Layout();
        const song::RowLayout* row = layout.RowOf(seq().Tracks().GetTrack(0));
        return {(layout.TickToX(Clip()->Start) + layout.TickToX(Clip()->End)) / 2,
                (row->LaneRect.Top + row->LaneRect.Bottom) / 2};
    }
    // Null both when no subwindow is active and when the active one holds another kind of window,
    // so a test's ASSERT_NE covers both.
    TAForm_TrackEditor* ActiveEditor()
    {
        QMdiSubWindow* sub = main->MdiArea()->activeSubWindow();
        return sub ? dynamic_cast<TAForm_TrackEditor*>(sub->widget()) : nullptr;
    }
    // Only finds the item and does not trigger it. The menu stays open, so a test that
    // right-clicks again closes it first.
    QAction* ContextItem(const QString& path)
    {
        QTest::mouseMove(arrangement(), ClipPoint());
        QTest::mouseClick(arrangement(), Qt::RightButton, {}, ClipPoint());
        return views_test::MenuItem(arrangement()->PopupMenu(), path);
    }
    // The first visible top-level window of type W, or null. Hidden windows are passed over, as a
    // form that exists but was not shown must not count.
    template <typename W> static W* Shown()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* form = dynamic_cast<W*>(w); form && form->isVisible()) return form;
        return nullptr;
    }
    // Counts one kind of event only, so a test can tell which kind was inserted whatever else the
    // pattern holds.
    int32_t Count(int32_t kind)
    {
        int32_t n = 0;
        for (int32_t i = 0; i < Clip()->Pattern()->Count(); ++i)
            n += Clip()->Pattern()->Event(i)->Kind == kind ? 1 : 0;
        return n;
    }

    // These copies are taken once the MainWindow base is built and before the constructor body
    // installs its dialogs, so they hold the state to return to.
    song::DialogLauncher savedLauncher = song::Launcher();
    song::EditDialogLauncher savedEdit = song::EditDialogs();
    song::MidiFileHooks savedMidi;
    song::SongHooks savedSong;
};

TEST_F(StudioArrangement, RightClickEditClipOpensThePianoRollOfTheClip)
{
    QAction* edit = ContextItem("Edit Clip...");
    ASSERT_NE(edit, nullptr);
    edit->trigger();
    TAForm_TrackEditor* editor = ActiveEditor();
    ASSERT_NE(editor, nullptr);
    // The ids are compared because an editor opened for some other clip would pass the null check
    // too.
    EXPECT_EQ(editor->ClipId(), Clip()->Id);
}

TEST_F(StudioArrangement, ADoubleClickOnTheClipOpensItsEditor)
{
    QTest::mouseDClick(arrangement(), Qt::LeftButton, {}, ClipPoint());
    TAForm_TrackEditor* editor = ActiveEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->ClipId(), Clip()->Id);
}

TEST_F(StudioArrangement, TheContextMenusDeleteClipIsUndoneByTheEditMenu)
{
    QAction* remove = ContextItem("Delete Clip");
    ASSERT_NE(remove, nullptr);
    remove->trigger();
    // Counted through the track, not through Clip(), which has no clip to return between the
    // delete and the undo.
    EXPECT_EQ(seq().Tracks().GetTrack(0)->Clips.Count(), 0);
    main->Action("Undo1")->trigger();
    EXPECT_EQ(seq().Tracks().GetTrack(0)->Clips.Count(), 1);
}

TEST_F(StudioArrangement, ARightClickOnANoteInTheRollOpensTheNoteDialogWhoseOkChangesIt)
{
    QTest::mouseDClick(arrangement(), Qt::LeftButton, {}, ClipPoint());
    TAForm_TrackEditor* editor = ActiveEditor();
    ASSERT_NE(editor, nullptr);
    QWidget& roll = editor->RollLaneWidget();
    const QPoint at(40, 15);
    // A left click on the blank roll creates the note. The right click below uses the same point
    // so that it hits this note.
    QTest::mouseClick(&roll, Qt::LeftButton, {}, at);
    TPattern& notes = *Clip()->Pattern();
    ASSERT_EQ(notes.Count() > 0, true);
    TEventRecord* note = notes.Event(0);
    const int32_t pitch = note->Data1;
    tlv_test::ModalAnswerer answers;
    // Runs while the dialog is open, inside the right click below. A failed ASSERT in here leaves
    // only the lambda, and the test goes on to the checks after the click.
    answers.Then([&](QWidget* dialog) {
        auto* spin = dialog->findChild<QSpinBox*>("edtPitch");
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->value(), pitch);
        // The new pitch is relative to the one the click gave, so the test does not depend on
        // which row lies at y 15: a note at 72 would become 67.
        spin->setValue(pitch - 5);
        tlv_test::ClickChild(dialog, "btnOk");
    });
    QTest::mouseMove(&roll, at);
    QTest::mouseClick(&roll, Qt::RightButton, {}, at);
    EXPECT_EQ(answers.Answered(), 1);
    EXPECT_EQ(notes.Event(0)->Data1, pitch - 5);
}

TEST_F(StudioArrangement, ProjectTimebaseChangesTheTicksPerQuarterAndScalesTheClip)
{
    const int32_t old = seq().TicksPerQuarter();
    {
        // The update ends with this block, before the timebase dialog opens. The clip is blank, so
        // the added record is event 0.
        song::ListUpdate u(*Clip()->Pattern());
        Clip()->Pattern()->Add(NewEventRecord());
        TEventRecord& e = *Clip()->Pattern()->Event(0);
        e.Kind = fnd::kKindNoteOn, e.Data1 = 60, e.Data2 = 100, e.Time = 2 * old, e.Duration = old;
        Clip()->Pattern()->NotesChanged();
    }
    // Picks a value that differs from the present one, so the command has a real change to make:
    // 480 becomes 240, and anything else becomes 480.
    const int32_t chosen = old == 480 ? 240 : 480;
    tlv_test::ModalAnswerer answers;
    answers.Then([&](QWidget* dialog) {
        auto* box = dialog->findChild<QComboBox*>("cbTimebase");
        ASSERT_NE(box, nullptr);
        box->setCurrentText(QString::number(chosen));
        tlv_test::ClickChild(dialog, "btnOk");
    });
    main->Action("Timebase1")->trigger();
    EXPECT_EQ(answers.Answered(), 1);
    EXPECT_EQ(seq().TicksPerQuarter(), chosen);
    // Ticks scale with the timebase. Going from 480 to 240, the start moves from 960 to 480 and
    // the length from 480 to 240, which is the same beat and the same quarter note.
    const TEventRecord& note = *Clip()->Pattern()->Event(0);
    EXPECT_EQ(note.Time, 2 * chosen) << "the note stays on the third beat";
    EXPECT_EQ(note.Duration, chosen);
    EXPECT_EQ(main->Action("Undo1")->text(), "Undo Change TPQN");
}

TEST_F(StudioArrangement, EventsListOpensTheClipsEventTableWhosePopupInsertsAProgramChangeAndAsksForASysXBank)
{
    QAction* list = ContextItem("Events List...");
    ASSERT_NE(list, nullptr);
    list->trigger();
    auto* table = Shown<TAForm_EventTable>();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->ClipId(), Clip()->Id);

    tlv_test::ModalAnswerer answers;
    answers.Then([](QWidget* dialog) { tlv_test::ClickChild(dialog, "btnOk"); });
    table->PreparePopup();
    views_test::MenuItem(table->Popup, "Insert Program Change")->trigger();
    EXPECT_EQ(answers.Answered(), 1);
    EXPECT_EQ(Count(fnd::kKindProgram), 1);

    // With an event current the SysX item asks for the bank: the song has none.
    table->Grid->Grid().Refresh();
    // One row height plus 8 lands in the second band of the grid, below its top row: with rows of
    // 20 pixels, y is 28. The click makes an event current.
    QTest::mouseClick(table->Grid, Qt::LeftButton, {}, QPoint(300, views::kEventGridRowHeight + 8));
    // Prepared again because the current event has changed since the first call, and the item's
    // enabled state is checked next.
    table->PreparePopup();
    QAction* sysx = views_test::MenuItem(table->Popup, "Insert SysX Event");
    ASSERT_TRUE(sysx->isEnabled());
    answers.Then([](QWidget* dialog) { tlv_test::ClickChild(dialog, "btnOk"); });
    ui.ExpectMessage("That SYSX bank does not exist", mrOk);
    sysx->trigger();
    // The answerer counts over the whole test: one dialog for the program change and one for the
    // bank. The message box is answered by ui and is not part of this number.
    EXPECT_EQ(answers.Answered(), 2);
    EXPECT_EQ(Count(fnd::kKindSysEx), 0);
    table->close();
}

TEST_F(StudioArrangement, TheClipAndTrackCommandsOpenTheirDialogs)
{
    // The fixture does not install this dialog; the last case in the table opens it.
    tools::InstallFreezeTracksDialog();
    struct Case {
        // Captions are listed one by one because "Bars/Beats" itself contains the slash that
        // separates the levels in single-string paths such as "Clip/Link...".
        QStringList path;
        // Only the beginning of the window title is compared, so "Harmon" accepts any title that
        // starts with it.
        const char* title;
    };
    const Case cases[] = {
        {{"New Clip..."}, "New Clip"},
        {{"Clip Properties..."}, "Clip Properties"},
        {{"Clip", "Auto Chop..."}, "Chop"},
        {{"Edit", "Harmonize"}, "Harmon"},
        {{"Edit", "Note Delay"}, "MIDI Delay Effect"},
        {{"Align Selection", "Bars/Beats"}, "Align Selection..."},
        {{"Select Clip", "Bars or Beats"}, "Align Selection..."},
        {{"Track", "Freeze Track/s..."}, "Freeze Tracks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.join(" > ").toStdString());
        QString title;
        // A new answerer for each case starts its count at zero, so exactly one dialog is required
        // per command.
        tlv_test::ModalAnswerer answers;
        answers.Then([&title](QWidget* dialog) {
            title = dialog->windowTitle();
            // Escape cancels the dialog, so the next case starts from the same clip and track.
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        QTest::mouseMove(arrangement(), ClipPoint());
        QTest::mouseClick(arrangement(), Qt::RightButton, {}, ClipPoint());
        QAction* item = views_test::MenuItem(arrangement()->PopupMenu(), c.path);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isEnabled());
        item->trigger();
        // Triggering may already have done away with the menu, hence the null check. A menu left
        // open could take the next case's right click.
        if (arrangement()->PopupMenu()) arrangement()->PopupMenu()->close();
        EXPECT_EQ(answers.Answered(), 1);
        EXPECT_TRUE(title.startsWith(QString::fromLatin1(c.title))) << title.toStdString();
    }
}

TEST_F(StudioArrangement, LinkFirstNamesTheClipAndThenOpensTheLinkDialog)
{
    ui.ExpectMessage("'LINK TO' clip", mrOk);
    ContextItem("Clip/Link...")->trigger();
    arrangement()->PopupMenu()->close();
    QString title;
    tlv_test::ModalAnswerer answers;
    answers.Then([&title](QWidget* dialog) {
        title = dialog->windowTitle();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    // The same item does something else the second time: the first choice only marked the clip and
    // showed the message, and this one opens the dialog.
    ContextItem("Clip/Link...")->trigger();
    EXPECT_EQ(answers.Answered(), 1);
    EXPECT_TRUE(title.startsWith("Link")) << title.toStdString();
}

TEST_F(StudioArrangement, SelectInComposerShowsTheComposeClipWindowForTheClip)
{
    ContextItem("Select In Composer")->trigger();
    auto* composer = Shown<TfrmComposeClip>();
    ASSERT_NE(composer, nullptr);
    // Its compose-again commands join the menu while it is shown.
    EXPECT_NE(ContextItem("Compose With New Groove"), nullptr);
    arrangement()->PopupMenu()->close();
    // Closed so that its commands leave the menu and Shown cannot find this window later.
    composer->close();
}

TEST_F(StudioArrangement, TrackSettingsOfTheClipEditorsMenuOpensTheTrackParameters)
{
    QTest::mouseDClick(arrangement(), Qt::LeftButton, {}, ClipPoint());
    TAForm_TrackEditor* editor = ActiveEditor();
    ASSERT_NE(editor, nullptr);
    QWidget& roll = editor->RollLaneWidget();
    // The clip has no notes, so this point near the right edge is empty and the right click brings
    // up the editor's menu; on a note it would open the note dialog.
    const QPoint empty(roll.width() - 20, roll.height() / 2);
    QTest::mouseMove(&roll, empty);
    QTest::mouseClick(&roll, Qt::RightButton, {}, empty);
    ASSERT_NE(editor->PopupMenu(), nullptr);
    QString title;
    tlv_test::ModalAnswerer answers;
    answers.Then([&title](QWidget* dialog) {
        title = dialog->windowTitle();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    views_test::MenuItem(editor->PopupMenu(), "Track Settings")->trigger();
    EXPECT_EQ(answers.Answered(), 1);
    EXPECT_FALSE(title.isEmpty());
}

TEST_F(StudioArrangement, TheEventTablesInsertNewEventOpensTheEventDialogWhoseOkAddsTheEvent)
{
    ContextItem("Events List...")->trigger();
    auto* table = Shown<TAForm_EventTable>();
    ASSERT_NE(table, nullptr);
    const int32_t before = Clip()->Pattern()->Count();
    QString title;
    tlv_test::ModalAnswerer answers;
    answers.Then([&title](QWidget* dialog) {
        title = dialog->windowTitle();
        tlv_test::ClickChild(dialog, "btnOk");
    });
    table->PreparePopup();
    views_test::MenuItem(table->Popup, "Insert New Event")->trigger();
    EXPECT_EQ(answers.Answered(), 1);
    EXPECT_EQ(title, "Event");
    // Measured against the count before the command, so the test holds whatever the pattern
    // contained.
    EXPECT_EQ(Clip()->Pattern()->Count(), before + 1);
    table->close();
}

// Built on the plain MainWindow fixture, so no track or clip has been put in before the import.
TEST_F(MainWindow, AnImportedMidiSongKeepsItsTrackNameAndItsFirstSaveAsksWhere)
{
    tlv_test::TempDir dir;
    // Format 1 at 480 ticks: an empty conductor and the track "Lead" with one quarter note.
    const std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0xE0,
                                       'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0,
                                       'M', 'T', 'r', 'k', 0, 0, 0, 21, 0, 0xFF, 3, 4, 'L', 'e', 'a', 'd',
                                       0, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0, 0, 0xFF, 0x2F, 0};
    const std::string midi = dir.File("song.mid"), saved = dir.File("kept.cmc");
    tlv_test::WriteFileBytes(midi, file);
    ui.ExpectOpenFile(true, midi);
    main->Action("ImportMIDI1")->trigger();
    ASSERT_EQ(seq().Tracks().Count(), 1);
    EXPECT_EQ(seq().Tracks().GetTrack(0)->Name, "Lead");
    EXPECT_EQ(seq().TicksPerQuarter(), 480);
    // Without a time signature the song counts in 4/4 of its own quarters.
    arrangement()->Arrangement()->Refresh(true);
    const song::ArrangementLayout& layout = arrangement()->Arrangement()->Layout();
    ASSERT_GE(layout.BarCount, 2);
    EXPECT_EQ(layout.Bars[1].Start - layout.Bars[0].Start, 4 * 480);
    // The layout's Bars start at index 0, while FindBar numbers bars from 1. With 4 * 480 = 1920
    // ticks to a bar, tick 1920 begins Bars[1] and is reported as bar 2.
    EXPECT_EQ(seq().MeterKeys()->FindBar(4 * 480).Bar, 2);
    ui.ExpectSaveFile(true, saved);
    main->Action("Save1")->trigger();
    EXPECT_TRUE(ui.AllAnswered()) << "the first save asks where";
    EXPECT_TRUE(std::filesystem::exists(saved));
    // A save that made up a name from the imported file instead of asking would leave song.cmc in
    // the working directory.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "song.cmc"));
    EXPECT_FALSE(seq().Untitled);
}

TEST_F(MainWindow, AnAudioTracksLegendShowsKeyNumbersWhileItsCardIgnoresThePitch)
{
    // A track on the audio file player, as the rack window's "Native/Synths/Audio/Audiocard" makes it.
    seq().Tracks().PutPluginTracks("Audiocard", 1, false, false);
    ASSERT_EQ(seq().Tracks().Count(), 1);
    TSequencerTrack* track = seq().Tracks().GetTrack(0);
    ASSERT_TRUE(track->IsAudioTrack());
    main->Action("PutBlankMIDIClip1")->trigger();
    seq().Tracks().OpenClipEditor(track->Clips.GetClip(0)->Id);
    // Finds the editor the way ActiveEditor does, which belongs to StudioArrangement and is not
    // available in this fixture.
    QMdiSubWindow* sub = main->MdiArea()->activeSubWindow();
    auto* editor = sub ? dynamic_cast<TAForm_TrackEditor*>(sub->widget()) : nullptr;
    ASSERT_NE(editor, nullptr);
    auto* legend = dynamic_cast<TNotationLegend*>(editor->Editor()->Roll().LegendPart());
    ASSERT_NE(legend, nullptr);
    // The track's Port is the id under which the synth finds the card that plays it.
    auto* card = dynamic_cast<TAudioCard*>(project().Synth()->GetCardById(track->Port));
    ASSERT_NE(card, nullptr);
    card->SetParameter(TAudioCard::kUseNotePitch, 0.0f);
    // Nothing is refreshed between setting the parameter and reading the mode, so the legend has
    // to follow the card's present value, here and when it is switched back.
    EXPECT_EQ(legend->ModeOfRows(), views::LegendMode::KeyNumbers);
    card->SetParameter(TAudioCard::kUseNotePitch, 1.0f);
    EXPECT_EQ(legend->ModeOfRows(), views::LegendMode::PianoKeys);
}

TEST_F(StudioArrangement, TheClipEditorsSnapMenuOffersTheSnapDialogAndTheArrangementsSequencerSnapMenuSetsItsSnap)
{
    QTest::mouseDClick(arrangement(), Qt::LeftButton, {}, ClipPoint());
    TAForm_TrackEditor* editor = ActiveEditor();
    ASSERT_NE(editor, nullptr);
    QTest::mouseClick(editor->findChild<QToolButton*>("btnSnap"), Qt::LeftButton);
    QMenu* snap = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMenu*>(w); m && m->objectName() == "ClipEditorSnapMenu" && m->isVisible()) snap = m;
    ASSERT_NE(snap, nullptr);
    QAction* custom = views_test::MenuItem(snap, "Custom...");
    ASSERT_NE(custom, nullptr);
    // Stays -1 if the dialog's list is not reached, which then fails the check for more than 3
    // rows. Row 3 is the fourth, so at least four are needed.
    int32_t shown = -1;
    tlv_test::ModalAnswerer answers;
    answers.Then([&shown](QWidget* dialog) {
        auto* list = dialog->findChild<QListWidget*>("ListBox1");
        ASSERT_NE(list, nullptr);
        shown = list->count();
        list->setCurrentRow(3);
        tlv_test::ClickChild(dialog, "btnOk");
    });
    const int32_t before = seq().SnapTicks;
    custom->trigger();
    snap->close();
    EXPECT_EQ(answers.Answered(), 1);
    EXPECT_GT(shown, 3);
    EXPECT_NE(seq().SnapTicks, before) << "the chosen row is the new snap";

    // The clip editor is in front after the double click, so the arrangement is brought back
    // before its menu is used.
    main->Action("Sequencer1")->trigger();
    QAction* quarter = ContextItem("Sequencer Snap/Quarter");
    ASSERT_NE(quarter, nullptr);
    quarter->trigger();
    // The arrangement keeps its snap in the view's SelectionSnap, apart from the song's SnapTicks
    // that the clip editor's dialog changed above. A quarter is TicksPerQuarter ticks, 480 at a
    // timebase of 480.
    EXPECT_EQ(project().TrackMaster()->View.SelectionSnap, seq().TicksPerQuarter());
}

} // namespace
