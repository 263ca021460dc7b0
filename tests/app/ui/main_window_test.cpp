// The studio's main window driven offscreen as a user does: start-up with the arrangement,
// the rack window by its key, tracks and clips from the menus with undo, the status tick's
// autosave, the close query, the file hand-over and the edit commands a clip editor answers.
#include "app/ui/main_window.h"
#include "widgets/ui/edit_messages.h"

#include <gtest/gtest.h>

#include "rack/rack_window_commands.h"

#include "rack/synth.h"
#include "sampler/mirage_base.h"
#include "sampler/sampler.h"
#include "sampler/sampler_hooks.h"
#include "sampler/ui/sampler_form.h"
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/project_list.h"
#include "app/ui/key_record_keys_dialog.h"
#include "app/ui/keyboard_window.h"
#include "app/ui/studio_wiring.h"
#include "foundation/application.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/settings.h"
#include "main_window_fixture.h"
#include "modal_answerer.h"
#include "platform/dispatcher.h"
#include "hung_card.h"
#include "playback/play_clock.h"
#include "program_process.h"
#include "rack/gui_rack_lock.h"
#include "rack/synth.h"
#include "rack/ui/synth_form.h"
#include "require_tools.h"
#include "scripted_user_interface.h"
#include "song/dialog_launcher.h"
#include "playback/midi_output.h"
#include "song/pattern.h"
#include "song/seq_waves.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/tempo_list.h"
#include "song/track_clip.h"
#include "song/track_master.h"
#include "soundengine/sound_engine_types.h"
#include "test_files.h"
#include "views/arrangement.h"
#include "views/ui/sequencer_window.h"
#include "views/ui/track_editor_window.h"
#include "views/ui/view_widgets.h"
#include "widgets/pc_key_map.h"
#include "widgets/tick_source.h"

namespace {

using tlv_test::ModalAnswerer;

// CountDeleteDialog is installed through a plain function pointer, which can carry no state of its
// own, so the count lives here. It keeps its value between tests, which is why the test that uses
// it sets it to 0 first.
int gDeleteDialogs = 0;

// Stands in for the MIDI output port and keeps what the song sends, in order of arrival. A short
// message is packed with the status in the low byte, then the first and the second data byte:
// 0x643C90 is a note-on for key 60 (0x3C) with velocity 100 (0x64).
struct NoteSink : song::MidiOutput {
    void SendShort(int32_t, uint32_t message) override
    {
        // The low status nibble is the channel and is masked off, so notes on every channel count.
        // A note-on with velocity 0 is a note-off in MIDI and is left out; without that condition
        // each released key could be counted as a second note.
        if ((message & 0xF0) == 0x90 && (message >> 16 & 0x7F) > 0) Notes.push_back(int(message >> 8 & 0x7F));
        // Only the controller's number is kept, not its value or channel, so the tests can compare
        // the list with plain numbers such as 120.
        if ((message & 0xF0) == 0xB0) Controllers.push_back(int(message >> 8 & 0x7F));
    }
    std::vector<int> Notes, Controllers;
};
// The comma expression counts the call first and then returns false, leaving the choice untouched.
// No dialog is shown, so nothing modal can block the test.
bool CountDeleteDialog(TSequencer&, song::RangeDialogChoice&) { return ++gDeleteDialogs, false; }

// A window that carries out the Edit commands itself, and the messages it was sent.
class AnsweringChild : public QWidget {
public:
    // Kept in order of arrival, because the test compares the whole list and not just its
    // contents.
    std::vector<uint32_t> Messages;

protected:
    // Setting Answer to 1 is how a window tells the sender that it has dealt with the command
    // itself. Other events go on to QWidget, which still has to show, paint and focus the widget.
    bool event(QEvent* e) override
    {
        // The casts below are static, so this comparison of the event type is what makes them
        // valid.
        if (e->type() == kit::EditMessageEvent::Type()) {
            Messages.push_back(static_cast<kit::EditMessageEvent*>(e)->Message);
            static_cast<kit::EditMessageEvent*>(e)->Answer = 1;
            return true;
        }
        return QWidget::event(e);
    }
};

// The arrangement is a plain widget inside a QMdiSubWindow, so the frame is reached through its
// parent. The close request goes to that frame, as a click on its close box would.
TEST_F(MainWindow, StartsWithTheUntitledSongInAMaximisedArrangementThatCannotBeClosed)
{
    EXPECT_TRUE(main->windowTitle().startsWith("Untitled")) << main->windowTitle().toStdString();
    ASSERT_NE(arrangement(), nullptr);
    auto* sub = qobject_cast<QMdiSubWindow*>(arrangement()->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->isMaximized());
    EXPECT_EQ(sub->mdiArea(), main->MdiArea());
    sub->close();
    EXPECT_TRUE(arrangement()->isVisible()) << "the close box keeps it open";
    EXPECT_EQ(main->findChild<QLabel*>("PosPanel")->text(), "001:01:000");
    EXPECT_EQ(main->Action("Undo1")->text(), "Nothing to undo");
}

// The click is aimed by the arrangement's own layout and not by fixed window coordinates, so it
// follows the lanes if the toolbar or the track headers change size.
TEST_F(MainWindow, AClickInTheArrangementsLanesLocatesTheSong)
{
    main->Action("Put_RX451")->trigger();
    TAForm_Sequencer* window = arrangement();
    // The track has just been put, so the layout is brought up to date before its lane rectangle
    // is read. An old rectangle could send the click somewhere else.
    window->Arrangement()->RefreshNow();
    const KRect lanes = window->Arrangement()->Layout().Lanes;
    // Guards the point chosen next, which lies 150 pixels in from the left edge of the lanes. In a
    // narrower area the click would miss, and the checks would fail for the wrong reason.
    ASSERT_GT(lanes.Width(), 200);
    const QPoint at(lanes.Left + 150, lanes.Top + lanes.Height() / 2);
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
    EXPECT_GT(seq().PlayTick, 0);
    // The position is held twice, in the song and in the project's play clock. A locate that moved
    // only one of them would show one place and play from another.
    EXPECT_EQ(seq().PlayTick, project().Clock()->PlayPosition.Tick) << "the clock moved too";
    EXPECT_NE(main->findChild<QLabel*>("PosPanel")->text(), "001:01:000");
}

// Going back to the arrangement with Ctrl+1 shows that the keys switch the active window both
// ways, not just that the rack window can be opened.
TEST_F(MainWindow, CtrlThreeShowsTheRackWindowInTheArea)
{
    Key(Qt::Key_3, Qt::ControlModifier);
    ASSERT_NE(main->RackWindow(), nullptr);
    EXPECT_TRUE(main->RackWindow()->isVisible());
    EXPECT_EQ(main->MdiArea()->activeSubWindow()->widget(), main->RackWindow());
    Key(Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(main->MdiArea()->activeSubWindow()->widget(), arrangement());
}

TEST_F(MainWindow, CtrlTwoShowsTheSamplerWindowInTheArea)
{
    TSampler& sampler = *project().Sampler();
    Key(Qt::Key_2, Qt::ControlModifier);
    TAForm_Sampler* window = smpui::SamplerWindowOf(sampler);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    ASSERT_NE(main->MdiArea()->activeSubWindow(), nullptr);
    EXPECT_EQ(main->MdiArea()->activeSubWindow()->widget(), window);
    // The second press comes while the window is already open. The pointer must stay the same, as
    // a new window would leave two views on one sampler.
    Key(Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(smpui::SamplerWindowOf(sampler), window) << "one window per sampler";
    TSynth& rack = *project().Synth();
    // The rack may have no sampler record. The expected card is then null, and the comparison
    // below asks the sampler's hook to report null as well.
    TDSPPLuginX* hidden = rack.SamplerRecord ? rack.SamplerRecord->Card() : nullptr;
    EXPECT_EQ(static_cast<TDSPPLuginX*>(smp::Hooks().AuditionCard(sampler)), hidden)
        << "the window auditions through the rack's hidden card";
}

TEST_F(MainWindow, ToolsAndHelpOpenTheKeyboardWindowsOnce)
{
    Key(Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
    auto* keyboard = main->findChild<TAForm_Keyboard*>();
    ASSERT_NE(keyboard, nullptr);
    EXPECT_TRUE(keyboard->isVisible());
    // Hidden and not closed, so the object still exists when the menu item is triggered. The item
    // then has to find and show this one; a count of 2 below would mean it built another.
    keyboard->hide();
    main->Action("VirtualMIDIKeyboard1")->trigger();
    EXPECT_EQ(main->findChildren<TAForm_Keyboard*>().size(), 1);
    EXPECT_TRUE(keyboard->isVisible());
    EXPECT_TRUE(main->Action("PCKeyboardMap1")->isEnabled());
}

// The items are looked up by action name. Each row names the item in the trace, so a failure in
// the loop tells which one it was.
TEST_F(MainWindow, InstrumentItemsWithoutACardAreHidden)
{
    struct Case {
        const char* item;
        bool visible;
    };
    const Case cases[] = {{"Put_RX451", true}, {"Put_Timbrel", true}, {"Put_Universal", true}, {"Put_Solano6", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        ASSERT_NE(main->Action(c.item), nullptr);
        EXPECT_EQ(main->Action(c.item)->isVisible(), c.visible);
    }
    // The same check the items make: every native card is built now, a name without one is not.
    EXPECT_TRUE(rack::NativeCardAvailable("Clarinet"));
    // The refused name proves that the check can say no; without it a function that returned true
    // for everything would pass.
    EXPECT_FALSE(rack::NativeCardAvailable("No Such Card"));
    EXPECT_TRUE(rack::NativeCardAvailable("Universal"));
}

TEST_F(MainWindow, TrackMenuMakesATrackOnACardAndCtrlQPutsAClipUndoneByCtrlZ)
{
    // While the song plays the item is refused and puts nothing.
    const int32_t cards = project().Synth()->Cards.Count();
    // Setting the flag is enough to have the command refused; nothing has to be rendered. It is
    // cleared before the second attempt, which must go through.
    seq().Playing = true;
    // The answer is queued before the command runs, because the message is asked from inside
    // trigger(). AllAnswered() afterwards shows that the question really came.
    ui.ExpectMessage("That command is not available during playback, sync or recording ...", mrOk);
    main->Action("Put_RX451")->trigger();
    seq().Playing = false;
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_EQ(seq().Tracks().Count(), 0);

    main->Action("Put_RX451")->trigger();
    ASSERT_EQ(seq().Tracks().Count(), 1);
    // The count was taken before the refused attempt, so exactly one more card also proves that
    // the refused command left no card behind in the rack.
    EXPECT_EQ(project().Synth()->Cards.Count(), cards + 1);
    TSequencerTrack* track = seq().Tracks().GetTrack(0);
    ASSERT_NE(track->Plugin, nullptr);
    EXPECT_EQ(track->Plugin->LibraryName(), "SPRX451_VER1XYZ.DLL");
    EXPECT_EQ(track->MIDIChannel, 0);
    EXPECT_EQ(track->TrackType, ttSynth);
    EXPECT_EQ(main->Action("Undo1")->text(), "Undo Put Plugins/Tracks");

    // In this window Ctrl+A is redo, not select all: the clip count goes 1 after Ctrl+Q, 0 after
    // Ctrl+Z and 1 again after Ctrl+A.
    Key(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(track->Clips.Count(), 1);
    Key(Qt::Key_Z, Qt::ControlModifier);
    // From here the track is looked up again in the list. The pointer taken before the undo is not
    // used, so the check does not depend on undo keeping the same track object.
    EXPECT_EQ(seq().Tracks().GetTrack(0)->Clips.Count(), 0);
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(seq().Tracks().GetTrack(0)->Clips.Count(), 1);
}

// With no editor open the menu still has one item, a line of advice. The size alone therefore
// cannot tell the two states apart, and the text and the item's data are checked as well.
TEST_F(MainWindow, TheClipsButtonListsTheOpenClipEditors)
{
    auto* clips = main->findChild<QToolButton*>("btnEditTrack");
    QTest::mouseClick(clips, Qt::LeftButton);
    ASSERT_NE(main->ClipEditorMenu(), nullptr);
    ASSERT_EQ(main->ClipEditorMenu()->actions().size(), 1);
    EXPECT_EQ(main->ClipEditorMenu()->actions()[0]->text(),
              "No Clip Editors - Right Click Sequencer And Clips For Commands");
    main->ClipEditorMenu()->close();

    main->Action("Put_RX451")->trigger();
    main->Action("PutBlankMIDIClip1")->trigger();
    TTrackClip* clip = seq().Tracks().GetTrack(0)->Clips.GetClip(0);
    seq().Tracks().OpenClipEditor(clip->Id);
    QMdiSubWindow* editor = main->MdiArea()->activeSubWindow();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->widget()->windowTitle().startsWith("Clip Editor: "))
        << editor->widget()->windowTitle().toStdString();
    QTest::mouseClick(clips, Qt::LeftButton);
    ASSERT_EQ(main->ClipEditorMenu()->actions().size(), 1);
    QAction* item = main->ClipEditorMenu()->actions()[0];
    // The item carries the clip's id as its data, which ties it to a clip and not to a position in
    // the menu.
    EXPECT_EQ(item->data().toInt(), clip->Id);
    main->ClipEditorMenu()->close();
    // The arrangement is brought to the front first; with the editor still active, the item would
    // have nothing to change and the last check would pass by itself. The item is used after its
    // menu has closed, so closing must not destroy it.
    main->Action("Sequencer1")->trigger();
    item->trigger();
    EXPECT_EQ(main->MdiArea()->activeSubWindow(), editor);
}

TEST_F(MainWindow, ClicksInThePianoRollEnterNotesThatCtrlZAndCtrlATakeBackAndRedo)
{
    main->Action("Put_RX451")->trigger();
    main->Action("PutBlankMIDIClip1")->trigger();
    TTrackClip* clip = seq().Tracks().GetTrack(0)->Clips.GetClip(0);
    seq().Tracks().OpenClipEditor(clip->Id);
    auto* editor = dynamic_cast<TAForm_TrackEditor*>(main->MdiArea()->activeSubWindow()->widget());
    ASSERT_NE(editor, nullptr);
    QWidget& roll = editor->RollLaneWidget();
    // The clicks go in at x = 30 and y = 15, 45, 75 and 105. The width check catches a roll that
    // has not been laid out.
    ASSERT_GT(roll.width(), 200);
    // Four keys, one above the other, so that no click lands on a note already there.
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(&roll, Qt::LeftButton, {}, QPoint(30, 15 + i * 30));
    // Counts note-on events only, as a pattern can hold other kinds. The clip is looked up from
    // the song on each call, so the count is right even if undo has put another clip object in its
    // place.
    const auto notes = [&] {
        const TPattern& p = *seq().Tracks().GetTrack(0)->Clips.GetClip(0)->Pattern();
        int n = 0;
        for (int32_t i = 0; i < p.Count(); ++i)
            n += p.Event(i)->Kind == fnd::kKindNoteOn ? 1 : 0;
        return n;
    };
    EXPECT_EQ(notes(), 4);
    const int32_t entered = notes();
    Key(Qt::Key_Z, Qt::ControlModifier);
    // Only "fewer" is asked for, so the test does not fix how many notes one undo step takes back.
    // The redo must then restore the full count.
    EXPECT_LT(notes(), entered);
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(notes(), entered);
}

TEST_F(MainWindow, AutosaveAfterTheSetTimeComesWhileTheSongPlays)
{
    // Time moves only when the test advances it, so a wait of over a minute takes no real time.
    kit::ManualTickSource ticks;
    application.Settings.Autosave = true;
    application.Settings.AutoSaveTime = 1;
    application.Settings.AutoSavePrompt = false;
    // The window was built before this tick source existed, so its count is started afresh from
    // the manual time. Otherwise the elapsed time would mix two clocks.
    main->Autosave().Reset(ticks.Now());
    seq().Modified = true;
    // The song's own autosave slot.
    const auto autosaved = [] {
        // With an error code the iterator does not throw when the folder is missing but equals the
        // end iterator. The loop then does not run and the answer is false, which is right before
        // the first autosave.
        std::error_code e;
        for (const auto& entry : std::filesystem::directory_iterator(DataFolder + "Autosave", e))
            if (entry.path().extension() == ".cmc") return true;
        return false;
    };
    // With the autosave time at 1, 500 ticks are too few. The next advance brings the total to
    // 61500, past one minute in milliseconds.
    ticks.Advance(500);
    main->StatusTick();
    EXPECT_FALSE(autosaved()) << "before the set time";
    ticks.Advance(61000);
    seq().Playing = true;
    main->StatusTick();
    seq().Playing = false;
    EXPECT_TRUE(autosaved()) << "an hour of playing is covered too";

    application.Settings.AutoSavePrompt = true;
    // The file from the first autosave is removed, so one found after the next tick could only
    // have been written despite the answer No.
    std::filesystem::remove_all(DataFolder + "Autosave");
    ticks.Advance(61000);
    ui.ExpectMessage("Autosave timeout . Proceed ?", mrNo);
    main->StatusTick();
    EXPECT_FALSE(autosaved());
    // If No left the count running, the time would still be over and the very next status tick
    // would ask again.
    EXPECT_EQ(main->Autosave().Elapsed(), 0u) << "No restarts the count";
}

TEST_F(MainWindow, CloseIsRefusedWhileTheAudioInputIsOn)
{
    // The refusal lasts as long as the input is on, so the input is switched off again at the end
    // and the window can be closed later.
    project().Synth()->SetAudioInputEnabled(true);
    ui.ExpectMessage("Please stop the audio input. Press the Audio in button.", mrOk);
    EXPECT_FALSE(main->close());
    EXPECT_TRUE(main->isVisible());
    project().Synth()->SetAudioInputEnabled(false);
}

TEST_F(MainWindow, ExitAsksToSaveAChangedSongAndCancelKeepsTheWindow)
{
    main->Action("Put_RX451")->trigger();
    // The flag is set by hand, so the question does not depend on whether putting a track marks
    // the song as modified.
    seq().Modified = true;
    ui.ExpectMessage("Save changes to project", mrCancel);
    main->Action("Exit1")->trigger();
    EXPECT_TRUE(main->isVisible());
    // Cancel must leave the song modified as well as the window open, or this second Exit would
    // not ask again.
    ui.ExpectMessage("Save changes to project", mrNo);
    main->Action("Exit1")->trigger();
    EXPECT_FALSE(main->isVisible());
}

// Closing the window (its close box) asks once for a song whose rack changed too: No lets it go
// without the question coming again for the rack the answer left changed.
TEST_F(MainWindow, TheCloseBoxAsksOnceToSaveAChangedSong)
{
    ASSERT_TRUE(seq().OnAskSaveChanges) << "the window gave the song no way to ask";
    main->Action("Put_RX451")->trigger();
    seq().Modified = true;
    // The song and the rack each have their own modified flag. Both are set here, while only one
    // answer is queued for each attempt to close, so one question has to cover both.
    project().Synth()->SetRackModified(true);
    ui.ExpectMessage("Save changes to project", mrCancel);
    EXPECT_FALSE(main->close());
    EXPECT_TRUE(main->isVisible());
    ui.ExpectMessage("Save changes to project", mrNo);
    EXPECT_TRUE(main->close());
    EXPECT_FALSE(main->isVisible());
}

TEST_F(MainWindow, FilesOfOtherKindsAreIgnoredAndADamagedSongKeepsTheCurrentOne)
{
    main->Action("Put_RX451")->trigger();
    // The command has the DDE form [open("path")], with the path in quotes so that it may contain
    // spaces. No message is queued for this file, since a file of another kind is passed over
    // silently.
    main->DdeExecute("[open(\"" + home.File("notes.txt") + "\")]");
    const std::string damaged = home.File("damaged.cmc");
    std::ofstream(damaged) << "not a song";
    ui.ExpectMessage("", mrOk);
    main->OpenFileByExt(damaged);
    // The one track put at the start must survive both files. A loader that cleared the song
    // before it found the file damaged would leave 0 here.
    EXPECT_EQ(seq().Tracks().Count(), 1);
    EXPECT_TRUE(main->windowTitle().startsWith("Untitled"));
}

TEST_F(MainWindow, AnAudioFileHandedOverJoinsThePoolAndOpensInTheWaveEditor)
{
    TLV_NEED_TOOLS("sox");
    const std::string wav = home.File("tone.wav");
    // sox makes the tone without an input file (-n): a 440 Hz sine of 0.1 seconds at 44100 Hz and
    // 16 bits. A result other than 0 ends the test before a missing file can confuse the checks
    // below.
    ASSERT_EQ(tlv_test::RunProgram({"sox", "-n", "-r", "44100", "-b", "16", wav, "synth", "0.1", "sine", "440"}), 0);
    main->OpenFileByExt(wav);
    ASSERT_EQ(seq().AudioPool()->Count(), 1);
    EXPECT_TRUE(seq().Modified);
    QWidget* editor = nullptr;
    // The wave editor is looked for among the application's top-level widgets, not in the MDI
    // area, where the arrangement and the clip editors live. It must also be visible, as an editor
    // that was only built does not count.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "frmWaveEditor" && w->isVisible()) editor = w;
    EXPECT_NE(editor, nullptr);
    seq().AudioPool()->Clear();
}

TEST_F(MainWindow, AMidiFileHandedOverWhilePlayingIsRefused)
{
    // The same refusal as for the menu items has to hold for a file that arrives from outside, so
    // the import cannot change the tracks under a running song.
    seq().Playing = true;
    ui.ExpectMessage("That command is not available during playback, sync or recording ...", mrOk);
    main->DdeExecute("[open(\"" + home.File("x.mid") + "\")]");
    seq().Playing = false;
    EXPECT_EQ(seq().Tracks().Count(), 0);
}

TEST_F(MainWindow, EditCommandsAnsweredByTheActiveWindowSkipTheSongsOwn)
{
    main->Action("Put_RX451")->trigger();
    main->Action("PutBlankMIDIClip1")->trigger();
    // The launcher's pointer is shared by the whole process, so the old one is kept and put back
    // at the end. Otherwise later tests would get the counting function in place of the real
    // dialog.
    auto* previous = song::Launcher().ExecuteSeqDeleteDialog;
    song::Launcher().ExecuteSeqDeleteDialog = &CountDeleteDialog;
    gDeleteDialogs = 0;
    main->Action("Delete1")->trigger();
    EXPECT_EQ(gDeleteDialogs, 1);

    auto* child = new AnsweringChild;
    QMdiSubWindow* sub = main->MdiArea()->addSubWindow(child);
    sub->show();
    main->MdiArea()->setActiveSubWindow(sub);
    main->Action("Delete1")->trigger();
    // Still 1: the active child answered the message, so the main window did not go on to the
    // song's own delete dialog.
    EXPECT_EQ(gDeleteDialogs, 1);
    // Cut, Copy and Paste ask it first too, each with its own message.
    for (const char* name : {"Cut1", "Copy1", "Paste1"})
        main->Action(name)->trigger();
    // Delete comes first because it was triggered before the loop. The exact list also shows that
    // no command was sent twice.
    EXPECT_EQ(child->Messages,
              (std::vector<uint32_t>{kit::kDeleteMessage, kit::kCutMessage, kit::kCopyMessage, kit::kPasteMessage}));
    song::Launcher().ExecuteSeqDeleteDialog = previous;
    // Deletes the child along with its frame, so its messages have to be read before this line.
    delete sub;
}

TEST_F(MainWindow, ModeAndClockItemsAreCheckedWhenTheProjectMenuOpens)
{
    seq().ProjectSettings.SetByte(kPsMidiInMode, app::kMidiToSelectedCard);
    QMenu* menu = main->findChild<QMenu*>("Project3");
    ASSERT_NE(menu, nullptr);
    // The check marks are brought up to date when the menu is about to open. The menu is not
    // popped up here, so the signal is emitted by hand; without it the marks would not yet show
    // the mode set above.
    emit menu->aboutToShow();
    EXPECT_TRUE(main->Action("Toselectedplugininsynth1")->isChecked());
    EXPECT_FALSE(main->Action("Auto1")->isChecked());
    EXPECT_TRUE(main->Action("SystemClock1")->isChecked());
    main->Action("MIDISync1")->trigger();
    EXPECT_EQ(seq().ProjectSettings.Byte(kPsClockSource), app::kMidiSyncClock);
    // While recording, the input mode may not change: the item is triggered, the refusal is
    // answered, and the stored mode must still be the one set at the start.
    seq().Recording = true;
    ui.ExpectMessage("That command is not available during sync or recording ...", mrOk);
    main->Action("Totracks1")->trigger();
    seq().Recording = false;
    EXPECT_EQ(seq().ProjectSettings.Byte(kPsMidiInMode), app::kMidiToSelectedCard);
}

// The menu is filled from the theme folder: one entry for the subfolder Dark plus 30 theme files
// make 31. The folder Empty and notes.txt add none, and both .sqt and .SQT are taken.
TEST_F(MainWindow, ThirtyThemesFillTwoColumnsAndFoldersWithoutThemesAreLeftOut)
{
    const std::string folder = DataFolder + "SeqPresets/SeqTheme/";
    std::filesystem::create_directories(folder + "Empty");
    std::filesystem::create_directories(folder + "Dark");
    std::ofstream(folder + "Dark/Night.sqt") << "x";
    std::ofstream(folder + "notes.txt") << "x";
    // Numbers from 100 to 129 all have three digits, so sorting by text gives the same order as
    // sorting by number and Theme100 comes right after the subfolder.
    for (int i = 0; i < 30; ++i)
        std::ofstream(folder + "Theme" + std::to_string(100 + i) + ".SQT") << "x";
    QMenu* options = main->findChild<QMenu*>("Options1");
    emit options->aboutToShow();
    QMenu* themes = main->findChild<QMenu*>("Theme1");
    const QList<QAction*> items = themes->actions();
    ASSERT_EQ(items.size(), 31);
    EXPECT_EQ(items[0]->text(), "Dark");
    ASSERT_NE(items[0]->menu(), nullptr);
    EXPECT_EQ(items[0]->menu()->actions()[0]->text(), "Night");
    EXPECT_EQ(items[1]->text(), "Theme100");
    EXPECT_EQ(items[1]->toolTip().toStdString(), folder + "Theme100.SQT");
    // A column holds 24 entries: indexes 0 to 23 fill the first, and 24 to 30 go to the second.
    // Only the entry at index 24 may carry the mark; a mark on another one would break the menu
    // into more columns.
    for (int i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i]->property("StartsColumn").toBool(), i == 24) << i;
}

TEST_F(MainWindow, TheMidiLampLightsOnInputAndGoesOutAtTheNextTick)
{
    auto* lamp = main->findChild<QLabel*>("imgMidiIn");
    // A tick before any input puts the lamp in its dark state, so the change below is due to the
    // message alone.
    main->StatusTick();
    EXPECT_TRUE(lamp->styleSheet().isEmpty());
    // The bytes are packed as 0x6407B0: a control change for controller 7 with value 100. The lamp
    // must light for any input, not just for notes.
    main->MidiReceived(0xB0 | 7 << 8 | 100 << 16, 0);
    EXPECT_FALSE(lamp->styleSheet().isEmpty());
    main->StatusTick();
    EXPECT_TRUE(lamp->styleSheet().isEmpty());
    EXPECT_EQ(main->findChild<QLabel*>("pnlCPU")->text(), "0.0%");
}

TEST_F(MainWindow, TheLoopButtonTellsWhatItWillDo)
{
    // The play position is before the loop's start when the loop goes on. The tooltip names what
    // the next click will do, so it reads OFF once the loop is on.
    seq().LoopStart = 480;
    seq().PlayTick = 0;
    main->ToggleLoop();
    EXPECT_TRUE(seq().LoopEnabled);
    EXPECT_EQ(main->findChild<QWidget*>("btnLoopOn")->toolTip(), "TURN LOOP OFF");
}

TEST_F(MainWindow, SaveAsNewAndReopenBringTheTrackCardAndClipBack)
{
    main->Action("Put_RX451")->trigger();
    main->Action("PutBlankMIDIClip1")->trigger();
    {
        TPattern& p = *seq().Tracks().GetTrack(0)->Clips.GetClip(0)->Pattern();
        // The change is made inside a ListUpdate, and the braces end it before the first render,
        // so the song is not played with an update still open.
        song::ListUpdate update(p);
        TEventRecord* note = NewEventRecord();
        // Key 64 with velocity 100, from the clip's start and 120 ticks long. The comparison at
        // the end relies on this length.
        note->Kind = fnd::kKindNoteOn, note->Time = 0, note->Data1 = 64, note->Data2 = 100, note->Duration = 120;
        p.Add(note);
        p.NotesChanged();
    }
    // The song played from its start, one second of the master output.
    const auto render = [&] {
        // Both renders start from the song's beginning. Without the rewind the second would go on
        // from where the transport stood, and the samples could not match.
        main->Action("RewindToStart1")->trigger();
        main->Action("Play1")->trigger();
        // A block of 88 floats is 44 stereo frames, so 1000 blocks give 88000 floats or 44000
        // frames, 0.998 seconds at 44.1 kHz.
        std::vector<float> out(88 * 1000);
        for (size_t b = 0; b < 1000; ++b)
            project().Synth()->RenderBlock(out.data() + b * 88, 88);
        main->Action("Stop1")->trigger();
        return out;
    };
    const std::vector<float> before = render();
    const std::string file = home.File("my song.cmc");
    ui.ExpectSaveFile(true, file);
    main->Action("SaveAs1")->trigger();
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_TRUE(main->windowTitle().contains("my song")) << main->windowTitle().toStdString();

    // New1 opens a modal dialog that does not return until it is answered, so the click on its OK
    // button is arranged before the command is triggered.
    ModalAnswerer answer;
    answer.Then([](QWidget* modal) { tlv_test::ClickChild(modal, "btnOk"); });
    main->Action("New1")->trigger();
    EXPECT_EQ(seq().Tracks().Count(), 0);
    EXPECT_TRUE(main->windowTitle().startsWith("Untitled"));

    QMenu* file1 = main->findChild<QMenu*>("miFile1");
    // The Reopen list is read only after the File menu has announced that it is opening, since
    // that is when its items are brought up to date.
    emit file1->aboutToShow();
    QMenu* reopen = main->findChild<QMenu*>("Reopen1");
    ASSERT_EQ(reopen->actions().size(), 1);
    EXPECT_EQ(reopen->actions()[0]->toolTip(), "Re-open this project");
    reopen->actions()[0]->trigger();
    ASSERT_EQ(seq().Tracks().Count(), 1);
    TSequencerTrack* track = seq().Tracks().GetTrack(0);
    ASSERT_NE(track->Plugin, nullptr);
    EXPECT_EQ(track->Plugin->LibraryName(), "SPRX451_VER1XYZ.DLL");
    EXPECT_EQ(track->Clips.Count(), 1);
    EXPECT_TRUE(main->windowTitle().contains("my song"));
    const std::vector<float> after = render();
    // Rules out the empty success in which both renders are silent and therefore equal.
    EXPECT_GT(*std::max_element(before.begin(), before.end()), 0.01f) << "the note sounds";
    // Up to the note's end (120 ticks at 100 BPM: 600 ms) the reopened song sounds the same, sample for
    // sample.
    constexpr size_t kNoteFloats = 600 * 88;
    // std::equal below is given no end for the second range, so a shorter second render would be
    // read past its end. The sizes are settled first.
    ASSERT_EQ(after.size(), before.size());
    // Compares 600 blocks, 26400 frames. The note lasts 0.6 seconds or 26460 frames, so the
    // comparison stops just before the note ends and leaves its release out.
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + kNoteFloats, after.begin()));
}

TEST_F(MainWindow, LiveMidiInModeZeroPlaysTheTracksCardInTheRender)
{
    main->Action("Put_RX451")->trigger();
    seq().ProjectSettings.SetByte(kPsMidiInMode, app::kMidiToTracks);
    constexpr int kPsThruMode = 40, kThruTracks = 2;
    seq().ProjectSettings.SetByte(kPsThruMode, kThruTracks);
    TSynth& rack = *project().Synth();
    constexpr int32_t kFloats = 88; // one 1 ms stereo block at 44.1 kHz
    std::vector<float> block(kFloats);
    // Sums the squares of 200 blocks, about 0.2 seconds of sound. Each call moves the rack on by
    // that time, so two calls never measure the same stretch.
    const auto energy = [&] {
        double sum = 0;
        for (int b = 0; b < 200; ++b) {
            rack.RenderBlock(block.data(), kFloats);
            for (float v : block)
                sum += double(v) * v;
        }
        return sum;
    };
    EXPECT_EQ(energy(), 0.0);
    // A note-on for key 60 with velocity 100, packed as 0x643C90. The track is not armed, so its
    // card must stay at exactly zero.
    main->MidiReceived(0x90 | 60 << 8 | 100 << 16, 3);
    EXPECT_EQ(energy(), 0.0) << "a track takes the input only while armed";
    ASSERT_EQ(seq().Tracks().Count(), 1);
    seq().Tracks().GetTrack(0)->RecordArm = true;
    // Another key than before, so the sound measured next comes from a note sent after arming.
    main->MidiReceived(0x90 | 62 << 8 | 100 << 16, 3);
    EXPECT_GT(energy(), 1e-3);
}

TEST_F(MainWindow, PlayMovesThePositionLabelAsTheRackRendersAndStopStops)
{
    main->Action("Put_RX451")->trigger();
    auto* position = main->findChild<QLabel*>("PosPanel");
    const QString start = position->text();
    main->Action("Play1")->trigger();
    ASSERT_TRUE(seq().Playing);
    EXPECT_TRUE(main->findChild<QToolButton*>("btnPlay")->isChecked());
    std::vector<float> block(88);
    // 2000 blocks of 44 frames are about two seconds of song. The position moves because blocks
    // are rendered, not because real time passes.
    for (int b = 0; b < 2000; ++b)
        project().Synth()->RenderBlock(block.data(), int32_t(block.size()));
    // No event loop runs inside the test body, so what the render left waiting is delivered by
    // hand: first the platform dispatcher's work, then Qt's events. Only after that is the label
    // read.
    plat::Dispatcher::Instance().Pump();
    QCoreApplication::processEvents();
    EXPECT_NE(position->text(), start);
    EXPECT_GT(seq().PlayTick, 0);
    main->Action("Stop1")->trigger();
    EXPECT_FALSE(seq().Playing);
    EXPECT_FALSE(main->findChild<QToolButton*>("btnPlay")->isChecked());
}

TEST_F(MainWindow, LiveMidiToTheSelectedCardAndByChannelSoundsWithoutATrack)
{
    main->Action("Put_RX451")->trigger();
    TSynth& rack = *project().Synth();
    const int32_t id = seq().Tracks().GetTrack(0)->Plugin->RackNumber();
    // The first mode sends notes to the rack's selected card, so the new card is selected
    // explicitly. No track is armed in this test, unlike in the mode that plays through tracks.
    rack.SelectActiveCard(id);
    std::vector<float> block(88);
    const auto energy = [&] {
        double sum = 0;
        for (int b = 0; b < 200; ++b) {
            rack.RenderBlock(block.data(), int32_t(block.size()));
            for (float v : block)
                sum += double(v) * v;
        }
        return sum;
    };
    for (uint8_t mode : {app::kMidiToSelectedCard, app::kMidiToChannelCards}) {
        SCOPED_TRACE(int(mode));
        seq().ProjectSettings.SetByte(kPsMidiInMode, mode);
        // A small limit and not exactly zero, because the second pass follows a note whose tail
        // may not have died away completely.
        EXPECT_LT(energy(), 1e-6) << "silent before the note";
        main->MidiReceived(0x90 | 60 << 8 | 100 << 16, 0);
        EXPECT_GT(energy(), 1e-3);
        // The note is released, every note is switched off, and about two seconds are rendered to
        // let the sound fade. Without this the second mode would begin with the first one's tail,
        // and its note could not be told apart.
        main->MidiReceived(0x80 | 60 << 8, 0);
        rack.AllNotesOff();
        for (int b = 0; b < 2000; ++b)
            rack.RenderBlock(block.data(), int32_t(block.size()));
    }
}

// The computer keyboard plays the current MIDI track, echoed to its port.
struct MainWindowKeys : MainWindow {
    // Runs after the MainWindow fixture has made the window and the song. It sets the default key
    // map, puts the sink in place of the MIDI output and adds one MIDI track, which the tests
    // below reach as GetTrack(0).
    MainWindowKeys()
    {
        SetDefaultKeyMap(PCKeyMap());
        song::SetMidiOutput(&sink);
        seq().ProjectSettings.SetByte(kPsThruMode, kThruTracks);
        auto* t = new TSequencerTrack(&seq().Tracks(), &seq());
        t->SetParent(&seq().Root());
        t->TrackType = ttMidi;
        t->Port = 11;
        // The arrangement is brought to the front and the main window made active. Offscreen, no
        // window system does this, and focus and typed keys depend on the active window.
        main->Action("Sequencer1")->trigger();
        main->activateWindow();
        QApplication::setActiveWindow(main);
    }
    // The body of a destructor runs before the members are destroyed, so the output is taken away
    // while the sink still exists. Otherwise the song would hold a pointer to a dead object while
    // the base fixture is taken down.
    ~MainWindowKeys() override { song::SetMidiOutput(nullptr); }
    static constexpr int kPsThruMode = 40;
    static constexpr uint8_t kThruTracks = 2;
    NoteSink sink;
};

TEST_F(MainWindowKeys, ShiftedLettersInTheArrangementPlayNothing)
{
    QTest::keyClick(arrangement(), Qt::Key_Z, Qt::ShiftModifier);
    EXPECT_TRUE(sink.Notes.empty());
    // The same key without Shift does play, which proves that the silence before came from Shift
    // and not from an unmapped key or a missing track.
    QTest::keyClick(arrangement(), Qt::Key_Z);
    EXPECT_EQ(sink.Notes.size(), 1u);
}

TEST_F(MainWindowKeys, DigitsStayWithTheTempoEditAndALetterLeavesItAndPlays)
{
    auto* tempo = main->findChild<QWidget*>("aeTempo");
    ASSERT_NE(tempo, nullptr);
    tempo->setFocus();
    // Without the focus the digit would not reach the edit, and the empty note list below would
    // prove nothing.
    ASSERT_TRUE(tempo->hasFocus());
    QTest::keyClick(tempo, Qt::Key_2);
    EXPECT_TRUE(sink.Notes.empty()) << "the digit went to the edit";
    EXPECT_TRUE(tempo->hasFocus());
    // A letter cannot be part of a tempo, so it is passed on: one key press both takes the focus
    // from the edit and plays its note. The user need not leave the field first.
    QTest::keyClick(tempo, Qt::Key_Z);
    EXPECT_EQ(sink.Notes.size(), 1u);
    EXPECT_FALSE(tempo->hasFocus());
}

TEST_F(MainWindowKeys, TabAndBackspaceMoveStepRecordingInTheTrackEditor)
{
    main->Action("PutBlankMIDIClip1")->trigger();
    seq().Tracks().OpenClipEditor(seq().Tracks().GetTrack(0)->Clips.GetClip(0)->Id);
    QWidget* editor = main->MdiArea()->activeSubWindow()->widget();
    ASSERT_NE(dynamic_cast<TAForm_TrackEditor*>(editor), nullptr);
    // Sets the size of a step. Tab and Return each go forward by 30, from 0 to 60, and Backspace
    // goes back to 30.
    seq().SnapTicks = 30;
    // The setting is changed between key presses while the editor stays open, so the editor must
    // follow the stored value at each key and not one it read when it was opened.
    IniWriteBool("SEQ", "KEYRECORDENABLED", false);
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(seq().PlayTick, 0) << "step recording off";
    IniWriteBool("SEQ", "KEYRECORDENABLED", true);
    QTest::keyClick(editor, Qt::Key_Tab);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(seq().PlayTick, 60);
    QTest::keyClick(editor, Qt::Key_Backspace);
    EXPECT_EQ(seq().PlayTick, 30);
    EXPECT_TRUE(sink.Notes.empty());
}

TEST_F(MainWindowKeys, KeyRecordSwitchedOnInTheClipEditorPutsTypedNotesIntoItsClipStepByStep)
{
    // The stored settings are loaded first and only four fields replaced, so the others keep their
    // values when the whole record is saved.
    song::StepRecordSettings settings = song::LoadStepRecordSettings();
    settings.Enabled = false;
    settings.AutoStep = true;
    settings.UseDrawLength = false;
    settings.AdjustLength = 100;
    song::SaveStepRecordSettings(settings);
    main->Action("PutBlankMIDIClip1")->trigger();
    TTrackClip* clip = seq().Tracks().GetTrack(0)->Clips.GetClip(0);
    seq().Tracks().OpenClipEditor(clip->Id);
    auto* editor = dynamic_cast<TAForm_TrackEditor*>(main->MdiArea()->activeSubWindow()->widget());
    ASSERT_NE(editor, nullptr);
    seq().SnapTicks = 30;
    QTest::keyClick(editor, Qt::Key_Z);
    EXPECT_EQ(clip->Pattern()->Count(), 0) << "key record off";

    // The button's rectangle comes from the editor's own toolbar layout, and the click goes to its
    // centre. Its popup menu is then searched by caption, so the order of the items does not
    // matter.
    const KRect button = editor->Editor()->ClipToolbar().Buttons[3].Rect;
    QTest::mouseClick(&editor->ToolbarWidget(), Qt::LeftButton, {},
                      QPoint((button.Left + button.Right) / 2, (button.Top + button.Bottom) / 2));
    ASSERT_NE(editor->PopupMenu(), nullptr);
    QAction* enable = nullptr;
    for (QAction* a : editor->PopupMenu()->actions())
        if (a->text() == "Key Record Enabled") enable = a;
    ASSERT_NE(enable, nullptr);
    enable->trigger();
    editor->PopupMenu()->close();
    // The toolbar click and the popup may have moved the focus, so the editor takes it back before
    // the notes are typed.
    editor->setFocus();

    QTest::keyClick(editor, Qt::Key_Z);
    QTest::keyClick(editor, Qt::Key_X);
    std::vector<std::pair<int32_t, int32_t>> notes; // time, length
    std::vector<int32_t> keys;
    for (int32_t i = 0; i < clip->Pattern()->Count(); ++i)
        if (const TEventRecord* e = clip->Pattern()->Event(i); e->Kind == fnd::kKindNoteOn) {
            notes.push_back({e->Time, e->Duration});
            keys.push_back(e->Data1);
        }
    // With a step of 30 and the length at 100 percent, a note is stored 29 ticks long. The first
    // covers 0 to 29 and the second starts at 30, so the two do not touch.
    EXPECT_EQ(notes, (std::vector<std::pair<int32_t, int32_t>>{{0, 29}, {30, 29}}));
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1] - keys[0], 2) << "Z and X are a whole tone apart";
    EXPECT_EQ(seq().PlayTick, 60);
    EXPECT_EQ(main->Action("Undo1")->text(), "Undo Key Record");
    main->Action("Undo1")->trigger();
    // The pattern is looked up again after the undo; the clip pointer from before it is not used
    // any more.
    const TPattern& after = *seq().Tracks().GetTrack(0)->Clips.GetClip(0)->Pattern();
    int32_t left = 0;
    for (int32_t i = 0; i < after.Count(); ++i)
        left += after.Event(i)->Kind == fnd::kKindNoteOn ? 1 : 0;
    EXPECT_EQ(left, 1) << "one note per undo step";
}

TEST_F(MainWindowKeys, LoopSwitchedOnBeforeItsStartSilencesTheTracksFirst)
{
    constexpr int kAllSoundOff = 120;
    seq().LoopStart = 480;
    // 960 lies after the loop's start at 480, so switching the loop on sends no controller.
    seq().PlayTick = 960;
    main->Action("LoopOn1")->trigger();
    EXPECT_TRUE(seq().LoopEnabled);
    EXPECT_TRUE(sink.Controllers.empty()) << "after the loop's start nothing is silenced";
    // The same action switches the loop off again. The position then goes to 0, before the start,
    // for the second case.
    main->Action("LoopOn1")->trigger();
    seq().PlayTick = 0;
    main->Action("LoopOn1")->trigger();
    // Exactly one message: there is one track, and neither the first switching on nor the
    // switching off added another.
    EXPECT_EQ(sink.Controllers, std::vector<int>{kAllSoundOff});
}

TEST_F(MainWindowKeys, AnEngineRestartResetsOnlyWhenNoStopCameBetweenItAndTheLoad)
{
    // Each message is zeroed first, so only its code differs from one notice to the next.
    const auto notice = [&](int32_t code) {
        TSoundEngineMessage m{};
        m.Code = code;
        main->HandleEngineMessage(m);
    };
    seq().OnLoaded(&seq());
    // The load itself may send controllers. They are dropped here, so the list holds only what the
    // engine's notices cause.
    sink.Controllers.clear();
    // 1551 is the stop and 1552 the restart. The stop uses up the reset that the load had made
    // ready, so the restart after it sends nothing.
    notice(1551);
    notice(1552);
    EXPECT_TRUE(sink.Controllers.empty()) << "stop, then restart";
    seq().OnLoaded(&seq());
    sink.Controllers.clear();
    notice(1552);
    // In MIDI, controller 120 is all sound off and 121 resets all controllers. The order matters
    // to the comparison: the sound is cut before the controllers go back to their defaults.
    EXPECT_EQ(sink.Controllers, (std::vector<int>{120, 121})) << "a restart alone after a load";
}

TEST_F(MainWindow, ATypedTempoIsStoredInHundredths)
{
    auto* tempo = main->findChild<QDoubleSpinBox*>("aeTempo");
    ASSERT_NE(tempo, nullptr);
    tempo->setValue(120.5);
    // setValue() changes the number but does not emit editingFinished, which comes when the user
    // leaves the field or presses Enter, so it is emitted here. 120.5 BPM is stored as 12050 in
    // the first tempo event.
    emit tempo->editingFinished();
    EXPECT_EQ(seq().TempoList().Event(0)->Data1, 12050);
}

TEST_F(MainWindow, KeyRecordKeysAreLearnedOnlyWhileTheButtonIsHeld)
{
    // The learned keys live in a state shared by the process and also in the settings file. Both
    // start at 48 for the forward key, so the checks can tell which of the two has changed.
    app::KeyRecordState() = {48, 47, false, false};
    IniWriteInt("SEQ", "KEYRECORDSTEPKEY", 48);
    // The values start at -1, which is no key, so a dialog that never came up shows as a failed
    // comparison.
    int learned = -1, unheld = -1;
    ModalAnswerer answer;
    answer.Then([&](QWidget* modal) {
        auto* dialog = dynamic_cast<TfrmKeyRecordMIDIKeys*>(modal);
        ASSERT_NE(dialog, nullptr);
        // Key 70 arrives while no button is held, so the field has to keep 48.
        main->MidiReceived(0x90 | 70 << 8 | 100 << 16, 0);
        unheld = dialog->aeForwardKey->value();
        // Press and release are sent separately, so that the note for key 72 arrives while the
        // button is down.
        QTest::mousePress(dialog->QuickButton3, Qt::LeftButton);
        main->MidiReceived(0x90 | 72 << 8 | 100 << 16, 0);
        QTest::mouseRelease(dialog->QuickButton3, Qt::LeftButton);
        learned = dialog->aeForwardKey->value();
        tlv_test::ClickChild(dialog, "QuickButton2");
    });
    main->Action("KeyRecordKeys1")->trigger();
    EXPECT_EQ(unheld, 48);
    EXPECT_EQ(learned, 72);
    EXPECT_EQ(app::KeyRecordState().Forward, 72) << "kept in the process after Cancel";
    // Cancel leaves the settings file alone, yet the process already uses the learned key. The
    // file gets it only when a later dialog is confirmed.
    EXPECT_EQ(IniReadInt("SEQ", "KEYRECORDSTEPKEY", 0), 48) << "the file keeps the old key";

    answer.Then([](QWidget* modal) {
        auto* dialog = static_cast<TfrmKeyRecordMIDIKeys*>(modal);
        dialog->aeBackwardKey->setValue(36);
        tlv_test::ClickChild(dialog, "QuickButton1");
    });
    main->Action("KeyRecordKeys1")->trigger();
    EXPECT_EQ(IniReadInt("SEQ", "KEYRECORDPREVKEY", 0), 36);
    // Only the backward key was edited this time. That 72 is written as well shows that the dialog
    // was filled from the process's state, not from the file, which still held 48.
    EXPECT_EQ(IniReadInt("SEQ", "KEYRECORDSTEPKEY", 0), 72);
}

} // namespace

namespace {

// An item of the File menu, found by its caption as a user reads it.
void ChooseFileItem(TAForm_Main& main, const QString& Caption)
{
    QMenu* file = main.findChild<QMenu*>("miFile1");
    ASSERT_NE(file, nullptr);
    // Emitted because the menu is not really opened; its items are then in the state a user would
    // see.
    emit file->aboutToShow();
    // The caption has to match exactly, so "Save" does not pick an item whose text merely begins
    // with it. The first match is triggered and ends the function, so the failure below is reached
    // only when none was found.
    for (QAction* a : file->actions())
        if (a->text() == Caption) return a->trigger();
    ADD_FAILURE() << "no " << Caption.toStdString() << " in the File menu";
}
void ChooseFileSave(TAForm_Main& main) { ChooseFileItem(main, QStringLiteral("Save")); }

TEST_F(MainWindow, FileSaveRefusesAReadOnlySongAndOffersSaveAs)
{
    const std::string locked = home.File("locked.cmc"), copy = home.File("copy.cmc");
    // The song has no file name yet, so the first Save asks for one. The later Save then has a
    // name to go to and meets the read-only file.
    ui.ExpectSaveFile(true, locked);
    seq().Modified = true;
    ChooseFileSave(*main);
    ASSERT_TRUE(std::filesystem::exists(locked));
    // The bytes are kept so that the locked file can be compared in full afterwards; its mere
    // existence would not show an overwrite.
    const std::vector<uint8_t> saved = tlv_test::ReadFileBytes(locked);
    ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
    seq().Modified = true;
    // Two answers are queued in the order they are needed: Yes to the warning, then the name for
    // the copy. The title must follow the copy, so the song has moved to its new file.
    ui.ExpectMessage(locked + " is read-only", mrYes, mtWarning).ExpectSaveFile(true, copy);
    ChooseFileSave(*main);
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_EQ(tlv_test::ReadFileBytes(locked), saved);
    EXPECT_TRUE(std::filesystem::exists(copy));
    EXPECT_TRUE(main->windowTitle().contains("copy")) << main->windowTitle().toStdString();
}

// A card that holds the rack lock and does not return, as a hung render would: File > Save
// says which card does not answer, writes nothing and keeps the song modified; once the card
// answers, the save goes through.
TEST_F(MainWindow, FileSaveWhileACardHoldsTheRackSaysSoAndKeepsTheSongModified)
{
    const std::string file = home.File("song.cmc");
    // The wait is a setting of the whole process. It is cut to 50 ms so that the save gives up
    // quickly, and it is put back at the end for the tests that follow.
    const int32_t savedWait = rack::GuiLockWaitMs;
    rack::GuiLockWaitMs = 50;
    // Held by a pointer so that the hang can be ended in the middle of the test with reset(),
    // while the song and the window stay as they are.
    auto hung = std::make_unique<tlv_test::HungCard>("SPCHORUS1LIB.DLL");
    seq().Modified = true;
    ui.ExpectSaveFile(true, file)
        .ExpectMessage("The project was not saved to " + file + ": the plug-in card SPCHORUS1LIB.DLL is not responding",
                       mrOk);
    ChooseFileSave(*main);
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_FALSE(std::filesystem::exists(file));
    // The flag must survive the failed save; if it were cleared, the window would later close
    // without asking and the changes would be lost.
    EXPECT_TRUE(seq().Modified);
    hung.reset();
    ui.ExpectSaveFile(true, file);
    ChooseFileSave(*main);
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(seq().Modified);
    rack::GuiLockWaitMs = savedWait;
}

// A card whose plug-in does not answer costs a save only that card's current state: File > Save
// offers to save without it, and the song then holds the card as last stored and every other
// card as it is now.
TEST_F(MainWindow, FileSaveWhileACardDoesNotAnswerCanSaveWithoutItsCurrentState)
{
    const std::string file = home.File("song.cmc");
    const int32_t savedWait = rack::GuiLockWaitMs;
    rack::GuiLockWaitMs = 50;
    TSynth& rack = *project().Synth();
    const int32_t chorusId = rack.NextFreeCardId();
    ASSERT_TRUE(rack.CreateCard("SPCHORUS1LIB.DLL", 0, true, chorusId, 0));
    // Asked for only after the first card exists, so the two cards get different ids.
    const int32_t delayId = rack.NextFreeCardId();
    ASSERT_TRUE(rack.CreateCard("SPDELAY2LIB.DLL", 0, true, delayId, 0));
    TDSPPLuginX& chorus = *rack.GetCardRecordById(chorusId)->Card();
    TDSPPLuginX& delay = *rack.GetCardRecordById(delayId)->Card();
    // Picks a value at least 0.25 away from the stored one: 0.3 gives 0.75, and 0.8 gives 0.25.
    // The old and the new state therefore cannot be confused after loading.
    const float stored = chorus.GetParameter(0), changed = stored > 0.5f ? 0.25f : 0.75f;
    const float delayed = delay.GetParameter(0) > 0.5f ? 0.25f : 0.75f;
    // This first save runs while both cards answer. It stores the state that the chorus card falls
    // back to later.
    ui.ExpectSaveFile(true, file);
    ChooseFileSave(*main);
    ASSERT_TRUE(ui.AllAnswered());
    chorus.SetParameter(0, changed);
    delay.SetParameter(0, delayed);
    seq().Modified = true;
    {
        // The hang lasts until the end of this block, so both saves meet it and the loading
        // further down does not.
        const tlv_test::HungCard hung("SPCHORUS1LIB.DLL");
        ui.ExpectMessage("Save without the current state of " + rack.GetCardRecordById(chorusId)->Caption + "?", mrNo);
        ChooseFileSave(*main);
        EXPECT_TRUE(ui.AllAnswered());
        EXPECT_TRUE(seq().Modified) << "No saves nothing";
        ui.ExpectMessage("Save without the current state of ", mrYes);
        ChooseFileSave(*main);
        EXPECT_TRUE(ui.AllAnswered());
        EXPECT_FALSE(seq().Modified);
    }
    rack::GuiLockWaitMs = savedWait;
    // Loading replaces the rack's cards, so the references taken above are not used again; each
    // card is looked up anew by its id.
    ASSERT_TRUE(seq().LoadProject(file));
    ASSERT_NE(rack.GetCardRecordById(chorusId), nullptr);
    ASSERT_NE(rack.GetCardRecordById(delayId), nullptr);
    // The two values together show that only the card that did not answer falls back. The delay
    // has its new value, so the save did more than keep the old file.
    EXPECT_FLOAT_EQ(rack.GetCardRecordById(chorusId)->Card()->GetParameter(0), stored) << "as last stored";
    EXPECT_FLOAT_EQ(rack.GetCardRecordById(delayId)->Card()->GetParameter(0), delayed) << "as it was";
}

// Opening or making a song holds the engine off, which waits for the block a hung card never
// ends: each is refused first with the card's name, asks nothing and leaves the song as it was.
TEST_F(MainWindow, OpeningASongWhileACardHoldsTheRackIsRefusedAndTheSongStays)
{
    const int32_t savedWait = rack::GuiLockWaitMs;
    rack::GuiLockWaitMs = 50;
    seq().Modified = true;
    // Name and track count are noted before the hang, so that a command which was only partly
    // refused would show up.
    const std::string name = seq().FileName;
    const int32_t tracks = seq().Tracks().Count();
    {
        const tlv_test::HungCard hung("SPCHORUS1LIB.DLL");
        // One message is queued for each command and no file dialog, since the refusal has to come
        // before any question to the user.
        for (const char* item : {"Open", "New", "Import MIDI..."}) {
            SCOPED_TRACE(item);
            ui.ExpectMessage("The plug-in card SPCHORUS1LIB.DLL is not responding. The command was not done; "
                             "nothing was changed.",
                             mrOk);
            ChooseFileItem(*main, QString::fromLatin1(item));
            EXPECT_TRUE(ui.AllAnswered());
        }
        EXPECT_TRUE(seq().Modified);
        EXPECT_EQ(seq().FileName, name);
        EXPECT_EQ(seq().Tracks().Count(), tracks);
    }
    // Answering again, File > Open asks for the file.
    ui.ExpectOpenFile(false);
    ChooseFileItem(*main, QStringLiteral("Open"));
    EXPECT_TRUE(ui.AllAnswered());
    rack::GuiLockWaitMs = savedWait;
}

} // namespace
