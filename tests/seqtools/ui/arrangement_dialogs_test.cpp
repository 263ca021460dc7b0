/*
 * Drives the arrangement and edit dialogs and reads back the choice, the song and the settings.
 * Each test gives Answered a callback that runs while the modal dialog is open, finds controls by
 * object name, sets them and presses a button; the checks after the call see the results. The
 * fixture installs the dialogs into global hook tables and opens a temporary settings file, so
 * what one dialog stores is there for the next one in the same test.
 */
#include <functional>
#include <string>

#include <QtGui/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSpinBox>
#include <gtest/gtest.h>

#include "foundation/settings.h"
#include "hung_card.h"
#include "modal_answerer.h"
#include "scripted_user_interface.h"
#include "seqtools/ui/arrangement_dialogs.h"
#include "seqtools/ui/launcher_entries.h"
#include "song/arrangement_choices.h"
#include "song/clip_operations.h"
#include "song/dialog_launcher.h"
#include "song/edit_dialogs.h"
#include "support/dialog_answers.h"
#include "support/edit_song.h"
#include "test_files.h"

using namespace song_test;
using tlv_test::ClickChild;
using tlv_test::ModalAnswerer;
using namespace seqtools_test;

namespace {

// The dialogs installed, the settings file in a temporary folder.
class ArrangementDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hook tables are globals shared by the whole process, so copies are taken before the
        // install changes them, and TearDown puts them back.
        saved_ = song::Launcher();
        savedEdit_ = song::EditDialogs();
        savedClip_ = song::ClipOperations();
        OpenGlobalConfig(dir_.File("settings.ini"));
        tools::InstallArrangementDialogs();
    }
    void TearDown() override
    {
        // The settings file is closed while its folder still exists; dir_ is destroyed after
        // TearDown.
        CloseGlobalConfig();
        song::Launcher() = saved_;
        song::EditDialogs() = savedEdit_;
        song::ClipOperations() = savedClip_;
    }
    tlv_test::TempDir dir_;
    song::DialogLauncher saved_;
    song::EditDialogLauncher savedEdit_;
    song::ClipOperationHooks savedClip_;
};

// Triggers a menu entry by its exact text without opening the menu. An unknown text triggers
// nothing, so callers check the length afterwards.
void TriggerBeat(QWidget* m, const char* entry)
{
    for (QAction* a : Child<QMenu>(m, "BeatMenu")->actions())
        if (a->text() == entry) a->trigger();
}

TEST_F(ArrangementDialogs, MidiDelayLengthsLevelsAndDefaults)
{
    song::MidiDelayChoice choice;
    ASSERT_TRUE(Answered({[](QWidget* m) {
                             EXPECT_EQ(m->windowTitle(), "MIDI Delay Effect");
                             EXPECT_EQ(Child<QSpinBox>(m, "edtLength")->value(), 90);
                             // The entries count sixteenths, which are 30 ticks at 120 ticks to
                             // the quarter: 16 * 30 = 480 and 3 * 30 = 90.
                             TriggerBeat(m, "16");
                             EXPECT_EQ(Child<QSpinBox>(m, "edtLength")->value(), 480);
                             TriggerBeat(m, "3");
                             EXPECT_EQ(Child<QSpinBox>(m, "edtLength")->value(), 90);
                             TriggerBeat(m, "16");
                             // Text that is not a number must end up as 0, both in the choice and
                             // in the settings.
                             Child<QLineEdit>(m, "edtStartLevel")->setText("abc");
                             Child<QComboBox>(m, "cbOctaveMode")->setCurrentIndex(2);
                             Ok(m);
                         }},
                         [&] { return song::EditDialogs().MidiDelay(120, choice); }));
    EXPECT_EQ(choice.StartLevel, 0);
    EXPECT_EQ(choice.Length, 480);
    EXPECT_EQ(choice.OctaveMode, 2);
    // The default of -1 tells a stored 0 from a missing entry.
    EXPECT_EQ(IniReadInt("MIDIDelayCmd", "STARTLEVEL", -1), 0);

    // Defaults fill the controls; cancel writes nothing.
    song::MidiDelayChoice untouched;
    EXPECT_FALSE(Answered({[](QWidget* m) {
                              // The choice passed in is a fresh one, so this 480 comes from the
                              // settings that the first dialog wrote.
                              EXPECT_EQ(Child<QSpinBox>(m, "edtLength")->value(), 480);
                              ClickChild(m, "btnDefaults");
                              EXPECT_EQ(Child<QSpinBox>(m, "edtLength")->value(), 90);
                              EXPECT_EQ(Child<QLineEdit>(m, "edtStartLevel")->text(), "100");
                              Cancel(m);
                          }},
                          [&] { return song::EditDialogs().MidiDelay(120, untouched); }));
    // The 90 that was shown before Cancel was not written, so the 480 of the first dialog remains.
    EXPECT_EQ(IniReadInt("MIDIDelayCmd", "LENGTH", -1), 480);
}

TEST_F(ArrangementDialogs, EventDialogRemembersTheKindAndHidesTheValueForAftertouch)
{
    ToolSong s;
    // Adding a note also gives the clip its note-off, which the end of this test needs.
    s.Add(s.clipA, {Note(0, 60)});
    ASSERT_TRUE(Answered({[](QWidget* m) {
                             EXPECT_EQ(Child<QComboBox>(m, "cbKind")->currentText(), "Controller");
                             Child<QComboBox>(m, "cbKind")->setCurrentIndex(5);
                             Child<QLineEdit>(m, "edtVelocity")->setText("77");
                             Ok(m);
                         }},
                         [&] { return s.tools.InsertEvent(-1, s.clipA); }));
    EXPECT_EQ(IniReadInt("XEVENTDLG", "KIND", -1), 5);
    // 208 is 0xD0, the MIDI status of channel aftertouch. Its amount is typed into the velocity
    // box and lands in Data2.
    const TEventRecord* e = FirstOfKind(*s.clipA, 208);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Data2, 77);
    Answered({[](QWidget* m) {
                 EXPECT_EQ(Child<QComboBox>(m, "cbKind")->currentText(), "Chan Aft");
                 EXPECT_TRUE(Child<QLineEdit>(m, "edtValue")->isHidden());
                 EXPECT_TRUE(Child<QLineEdit>(m, "edtDuration")->isHidden());
                 // Entry 7 makes a note, as the next test shows, so value and duration apply again
                 // and both boxes must reappear.
                 Child<QComboBox>(m, "cbKind")->setCurrentIndex(7);
                 EXPECT_FALSE(Child<QLineEdit>(m, "edtValue")->isHidden());
                 EXPECT_FALSE(Child<QLineEdit>(m, "edtDuration")->isHidden());
                 Cancel(m);
             }},
             [&] { return s.tools.InsertEvent(-1, s.clipA); });

    // A note-off is refused before any dialog opens.
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Cannot edit note off. Edit the note-on.", mrOk);
    TEventRecord* off = FirstOfKind(*s.clipA, fnd::kKindNoteOff);
    ASSERT_NE(off, nullptr);
    // The empty list expects that no dialog was answered; the message goes to the scripted
    // interface instead. Answered wants a bool, so the lambda returns true after the call.
    Answered({}, [&] {
        s.tools.EditEvent(off, s.clipA);
        return true;
    });
}

TEST_F(ArrangementDialogs, EventValuesOutsideTheKindAreClampedNotWrapped)
{
    ToolSong s;
    ASSERT_TRUE(Answered({[](QWidget* m) {
                             Child<QComboBox>(m, "cbKind")->setCurrentIndex(7);
                             // Cut down to a byte, 300 would wrap to 44 and -5 to 251. Clamping
                             // gives 127 for the first and keeps the second between 0 and 127.
                             Child<QLineEdit>(m, "edtValue")->setText("300");
                             Child<QLineEdit>(m, "edtVelocity")->setText("-5");
                             Child<QLineEdit>(m, "edtDuration")->setText("10");
                             Ok(m);
                         }},
                         [&] { return s.tools.InsertEvent(-1, s.clipA); }));
    const TEventRecord* e = FirstOfKind(*s.clipA, fnd::kKindNoteOn);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Data1, 127);
    // The test asks for a value in range and no exact one, so a lowest velocity of 0 or of 1 would
    // both pass.
    EXPECT_LE(e->Data2, 127);
    EXPECT_GE(e->Data2, 0);
}

TEST_F(ArrangementDialogs, NewClipAndClipProperties)
{
    ToolSong s;
    tlv_test::ScriptedUserInterface ui;
    // The fixture song has no audio files, so ticking the audio box brings this message.
    ui.ExpectMessage("Cannot make audio clip with no audio files.", mrOk);
    song::NewClipChoice choice;
    s.song.seq.PlayTick = 960;
    ASSERT_TRUE(Answered({[](QWidget* m) {
                             EXPECT_EQ(m->windowTitle(), "New Clip...");
                             auto* audio = Child<QCheckBox>(m, "chkAudio");
                             // The refusal happens inside the click, so the box is already clear
                             // again on the next line and the list of audio files stays hidden.
                             audio->click();
                             EXPECT_FALSE(audio->isChecked());
                             EXPECT_TRUE(Child<QComboBox>(m, "cbAudio")->isHidden());
                             Child<QLineEdit>(m, "edtName")->setText(" Hook ");
                             Ok(m);
                         }},
                         [&] { return ExecuteNewClipDialog(s.song.seq, choice); }));
    EXPECT_EQ(choice.AudioId, -1);
    // The new clip is placed at the play position, which was set to 960 before the dialog opened.
    EXPECT_EQ(choice.Time, 960);
    // The name is taken as typed, blanks included, whereas the caption in the properties dialog
    // below is trimmed.
    EXPECT_EQ(choice.Name, " Hook ");

    ASSERT_TRUE(Answered({[](QWidget* m) {
                             EXPECT_EQ(Child<QLineEdit>(m, "edtDuration")->text(), "4000");
                             Child<QLineEdit>(m, "edtDuration")->setText("long");
                             Child<QLineEdit>(m, "edtStartOffset")->setText("20");
                             Child<QLineEdit>(m, "edtCaption")->setText("  Verse  ");
                             Ok(m);
                         }},
                         [&] { return ExecuteClipPropertiesDialog(*s.clipA); }));
    // Text that is not a number gives a duration of 0; it does not keep the former 4000.
    EXPECT_EQ(s.clipA->Duration(), 0);
    EXPECT_EQ(s.clipA->StartOffset(), 20);
    EXPECT_EQ(s.clipA->Pattern()->Name, "Verse");
}

TEST_F(ArrangementDialogs, ClipPropertiesChangeGoesOnWhileTheSongPlaysAndACardHangs)
{
    ToolSong s;
    // These flags put the sequencer into the playing state for the length of the dialog. They are
    // set back further down, before the song is destroyed.
    s.song.seq.Playing = true;
    s.song.seq.Stopped = false;
    {
        // It lets go after a while, so that a change that waited for it ends and shows.
        const tlv_test::HungCard hung("hung.so", true, std::chrono::seconds(10));
        ASSERT_TRUE(Answered({[](QWidget* m) {
                                 Child<QLineEdit>(m, "edtStartOffset")->setText("30");
                                 Child<QLineEdit>(m, "edtCaption")->setText("Bridge");
                                 Ok(m);
                             }},
                             [&] { return ExecuteClipPropertiesDialog(*s.clipA); }));
        // The card holds for 10 seconds. A change that waited for it would return after that time,
        // and Holding would then be false.
        EXPECT_TRUE(hung.Holding()) << "the change waited for the hung card";
    }
    s.song.seq.Playing = false;
    s.song.seq.Stopped = true;
    EXPECT_EQ(s.clipA->StartOffset(), 30);
    EXPECT_EQ(s.clipA->Pattern()->Name, "Bridge");
}

TEST_F(ArrangementDialogs, LinkKeepsTheVisibleStart)
{
    ToolSong s;
    s.Add(s.clipA, {Note(0, 60), Note(100, 62)});
    {
        // The update object covers just this change and ends with the block, before the clip is
        // read again.
        song::ListUpdate u(*s.clipB);
        s.clipB->SetStartOffset(40);
    }
    // Clip A is the one to link to; clip B takes over its pattern.
    s.master.LinkToClipId = s.clipA->Id;
    {
        song::ListUpdate u(*s.clipA);
        s.clipA->SetStartOffset(10);
    }
    // B has offset 40 and takes over A's 10, so its position must move 30 ticks later to keep the
    // sum: p + 40 equals (p + 30) + 10.
    const int32_t visible = s.clipB->Position() + s.clipB->StartOffset();
    ASSERT_TRUE(Answered({[](QWidget* m) {
                             EXPECT_EQ(Child<QLabel>(m, "lblLinkTo")->text(), "Linking to clip:- Untitled Clip");
                             EXPECT_TRUE(Child<QCheckBox>(m, "chkOffsets")->isChecked());
                             Ok(m);
                         }},
                         [&] { return song::LinkClips(s.master); }));
    EXPECT_EQ(s.clipB->Pattern(), s.clipA->Pattern());
    EXPECT_EQ(s.clipB->StartOffset(), 10);
    EXPECT_EQ(s.clipB->Position() + s.clipB->StartOffset(), visible);
}

TEST_F(ArrangementDialogs, PasteRefusesWhatCannotBeSpacedAndHidesTheSpacingForLogicalPastes)
{
    ToolSong s;
    song::PasteDialogChoice choice;
    choice.ClipStart = 0;
    choice.ClipEnd = 960;
    choice.ClipTrack = 2;
    tlv_test::ScriptedUserInterface ui;
    // The two refusals are scripted in the order in which the Ok presses below cause them.
    ui.ExpectMessage("Specify a valid paste snap. Must be 1 or greater.", mrOk)
        .ExpectMessage("Specify a valid number of repetitions", mrOk);
    EXPECT_FALSE(Answered({[](QWidget* m) {
                              EXPECT_EQ(Child<QLabel>(m, "lblOriginal")->text(), "Original: 960 ticks @ 120 TPQN");
                              EXPECT_EQ(Child<QComboBox>(m, "cbStartTrack")->currentIndex(), 0); // 2 is the last
                              auto* logical = Child<QCheckBox>(m, "chkLogical");
                              EXPECT_TRUE(logical->isChecked());
                              Child<QLineEdit>(m, "edtRepetitions")->setText("5");
                              // A logical paste hides the spacing even with 5 repetitions. A plain
                              // paste shows it and hides the option that belongs to logical
                              // pastes.
                              EXPECT_TRUE(Child<QGroupBox>(m, "gbSpacing")->isHidden());
                              logical->setChecked(false);
                              EXPECT_FALSE(Child<QGroupBox>(m, "gbSpacing")->isHidden());
                              EXPECT_TRUE(Child<QCheckBox>(m, "chkLogicalToNext")->isHidden());
                              Child<QLineEdit>(m, "edtRepetitions")->setText("2");
                              // Two repetitions need a distance between them, so a snap of 0 is
                              // refused.
                              Child<QSpinBox>(m, "edtSnap")->setValue(0);
                              Ok(m); // refused, stays open
                              // The snap is still 0, yet the message about repetitions is expected
                              // now, so the count must be judged before the snap.
                              Child<QLineEdit>(m, "edtRepetitions")->setText("abc");
                              Ok(m);
                              EXPECT_TRUE(m->isVisible());
                              Cancel(m);
                          }},
                          [&] { return ExecutePasteDialog(s.master, choice); }));
    ASSERT_TRUE(Answered({[](QWidget* m) {
                             Child<QCheckBox>(m, "chkLogical")->setChecked(true);
                             Child<QLineEdit>(m, "edtRepetitions")->setText("2");
                             Ok(m);
                         }},
                         [&] { return ExecutePasteDialog(s.master, choice); }));
    EXPECT_EQ(choice.Repetitions, 2);
    EXPECT_EQ(choice.Repeat, song::RepeatType::AlignToBar);
    // Track numbers start at 1 and list entries at 0, so the preselected entry 0 comes out as
    // track 1.
    EXPECT_EQ(choice.StartTrack, 1);
}

TEST_F(ArrangementDialogs, DeleteBoxesFollowTheEmptySpaceRules)
{
    ToolSong s;
    song::RangeDialogChoice choice;
    choice.From = 480;
    choice.To = 960;
    ASSERT_TRUE(Answered({[](QWidget* m) {
                             EXPECT_EQ(m->windowTitle(), "Delete...");
                             auto* space = Child<QCheckBox>(m, "chkEmptySpace");
                             auto* limiter = Child<QCheckBox>(m, "chkLimited");
                             auto* other = Child<QCheckBox>(m, "chkOther");
                             EXPECT_TRUE(space->isChecked());
                             EXPECT_FALSE(other->isHidden());
                             // click also sends the clicked signal, which setChecked does not, so
                             // handlers tied to a user's click run here.
                             limiter->click(); // unchecks the empty space
                             EXPECT_FALSE(space->isChecked());
                             EXPECT_TRUE(other->isHidden());
                             Child<QCheckBox>(m, "chkEvents")->click(); // events off
                             // Ticking empty space again clears the limiter and the clip sections
                             // and turns events back on, although events were switched off just
                             // before.
                             space->click();
                             EXPECT_FALSE(limiter->isChecked());
                             EXPECT_FALSE(Child<QCheckBox>(m, "chkClipSections")->isChecked());
                             EXPECT_TRUE(Child<QCheckBox>(m, "chkEvents")->isChecked());
                             EXPECT_FALSE(other->isHidden());
                             Ok(m);
                         }},
                         [&] { return ExecuteSeqDeleteDialog(s.song.seq, choice); }));
    EXPECT_EQ(choice.Command, 0);
    EXPECT_EQ(choice.From, 480);
    EXPECT_EQ(choice.To, 960);
    EXPECT_TRUE(choice.DeleteSpace && choice.DeleteEvents && !choice.DeleteClipSections && !choice.Limited);
    // The setting is read with a default of true, so a false shows that it was written.
    EXPECT_FALSE(IniReadBool("SEQDELDLG", "DELETE_CLIP_SECTIONS", true));

    ASSERT_TRUE(Answered({[](QWidget* m) {
                             EXPECT_EQ(m->windowTitle(), "Cut/Copy...");
                             // This button accepts the dialog just as Ok does, but the choice then
                             // carries command 1 instead of 0.
                             ClickChild(m, "btnCommand1");
                         }},
                         [&] { return ExecuteCutCopyDialog(s.song.seq, choice); }));
    EXPECT_EQ(choice.Command, 1);
}

TEST_F(ArrangementDialogs, WaveSectionRemembersAdvancePosition)
{
    ToolSong s;
    // Track ids start at 1, so id 2 is list index 1, the entry labelled 1- sits at index 0, and
    // the choice comes back as 2.
    s.master.View.CurrentTrackId = 2;
    song::InsertAudioClipChoice choice;
    ASSERT_TRUE(Answered({[](QWidget* m) {
                             EXPECT_EQ(m->windowTitle(), "Insert Wave Section As Clip...");
                             EXPECT_EQ(Child<QComboBox>(m, "cbTrack")->currentIndex(), 1);
                             EXPECT_EQ(Child<QComboBox>(m, "cbTrack")->itemText(0).left(2), "1-");
                             EXPECT_FALSE(Child<QLineEdit>(m, "edtSnap")->isHidden());
                             // The snap belongs to advancing the position, so its box disappears
                             // when the tick is removed.
                             Child<QCheckBox>(m, "chkAdvance")->setChecked(false);
                             EXPECT_TRUE(Child<QLineEdit>(m, "edtSnap")->isHidden());
                             Ok(m);
                         }},
                         [&] { return ExecuteInsertAudioClipDialog(s.master, choice); }));
    EXPECT_FALSE(choice.Advance);
    EXPECT_EQ(choice.Track, 2);
    Answered({[](QWidget* m) {
                 EXPECT_FALSE(Child<QCheckBox>(m, "chkAdvance")->isChecked());
                 Cancel(m);
             }},
             [&] { return ExecuteInsertAudioClipDialog(s.master, choice); });
}

TEST_F(ArrangementDialogs, AlignSelectionRemembersItsBoxes)
{
    song::AlignChoice choice;
    ASSERT_TRUE(Answered({[](QWidget* m) {
                             EXPECT_TRUE(Child<QCheckBox>(m, "chkEnd")->isChecked());
                             // The end box starts ticked, so clearing it gives a value that
                             // differs from the default and can be recognised in the second
                             // dialog.
                             Child<QCheckBox>(m, "chkEnd")->setChecked(false);
                             Ok(m);
                         }},
                         [&] { return song::EditDialogs().AlignSelection(choice); }));
    EXPECT_FALSE(choice.EndToNearest);
    Answered({[](QWidget* m) {
                 EXPECT_FALSE(Child<QCheckBox>(m, "chkEnd")->isChecked());
                 // The start box was not touched and must still be ticked, which shows that the
                 // two boxes are kept apart.
                 EXPECT_TRUE(Child<QCheckBox>(m, "chkStart")->isChecked());
                 Cancel(m);
             }},
             [&] { return song::EditDialogs().AlignSelection(choice); });
}

} // namespace
