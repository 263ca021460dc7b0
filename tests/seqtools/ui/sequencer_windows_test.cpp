/*
 * Opens the sequencer's tool windows and dialogs on real songs, works their controls and checks
 * what reaches the song. Modeless windows are found again through the song or by their returned
 * pointer, while modal dialogs are answered by a queued ModalAnswerer. Closing a window only
 * schedules its deletion, so tests call DeleteClosedWindows while their song still exists. The
 * install functions set process-wide hooks, which are cleared again after use.
 */
#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpinBox>
#include <gtest/gtest.h>

#include "../song/support/project_song.h"
#include "../song/support/tool_song.h"
#include "foundation/settings.h"
#include "modal_answerer.h"
#include "seqtools/ui/option_windows.h"
#include "seqtools/ui/sequencer_windows.h"
#include "seqtools/ui/song_info_dialogs.h"
#include "song/edit_dialogs.h"
#include "song/song_hooks.h"
#include "song/track_master.h"
#include "views/arrangement_commands.h"
#include "views/ui/event_grid_widget.h"
#include "views/ui/view_widgets.h"

using song_test::ProjectSong;
using tlv_test::ClickChild;
using tlv_test::ModalAnswerer;

namespace {

// Delivers the pending deleteLater requests at once. No event loop runs between the test's steps,
// so without this a closed window would stay allocated and could outlive the song it points to.
void DeleteClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

struct SequencerWindows : ::testing::Test {
    song_test::DataFolderScope folders;
    void SetUp() override
    {
        // The folder has to exist before a test writes into it, as the project information test
        // does with the author file.
        std::filesystem::create_directories(ConfigFolder);
        OpenGlobalConfig(folders.home.File("settings.ini"));
    }
    void TearDown() override
    {
        // Songs are locals of the test bodies and are already gone here, so this catches only
        // leftovers; a window that refers to a song must be deleted inside its test.
        DeleteClosedWindows();
        song::EditDialogs().ProgramChange = nullptr;
        CloseGlobalConfig();
    }
};

TEST_F(SequencerWindows, BeatCalculatorFollowsTheSongsResolutionAndClosesCleanly)
{
    ProjectSong song;
    song.seq.SetTicksPerQuarter(96);
    tools::ui::InstallSequencerWindows(song.seq);
    song.seq.ShowBeatCalculator();
    auto* calc = dynamic_cast<TAForm_BeatCalculator*>(song.seq.Window(song::SongWindowKind::BeatCalculator));
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(calc->windowTitle(), "Beat Calculator");
    EXPECT_EQ(calc->edtTpqn->value(), 96);
    EXPECT_FALSE(calc->edtTpqn->isEnabled());
    // At 125 beats a minute a quarter lasts 60000 / 125 = 480 ms. That gives 480 / 96 = 5 ms a
    // tick, 480 / 4 = 120 ms a sixteenth and 4 * 480 = 1920 ms for a bar of four quarters.
    calc->edtTempo->setValue(125);
    EXPECT_DOUBLE_EQ(calc->edtTickLength->value(), 5);
    EXPECT_DOUBLE_EQ(calc->edtSixteenth->value(), 120);
    EXPECT_DOUBLE_EQ(calc->edtBarLength->value(), 1920);
    calc->cbBeatValue->setCurrentText("8");
    // Six eighths make twelve sixteenths, the unit the model counts a bar in.
    calc->edtBeatsPerMeasure->setValue(6);
    EXPECT_EQ(calc->Model.N16(), 12);
    // The calculation also runs backwards: 2880 ms / 12 = 240 ms a sixteenth, so 960 ms a quarter
    // and 60000 / 960 = 62.5 beats a minute. The tolerance allows for rounding in the spin boxes.
    calc->edtBarLength->setValue(2880);
    EXPECT_NEAR(calc->edtTempo->value(), 62.5, 1e-3);
    ClickChild(calc, "btnOk");
    DeleteClosedWindows();
    // The song must forget the window once it is destroyed, or the next ShowBeatCalculator would
    // work with a dead pointer.
    EXPECT_EQ(song.seq.Window(song::SongWindowKind::BeatCalculator), nullptr);
}

TEST_F(SequencerWindows, GlobalsShowTheSongAndTransposingDuringPlayStopsNotes)
{
    ProjectSong song;
    song_test::CaptureCard card(1, "Synth");
    TSequencerTrack* t = song.AddTrack("Lead", ttSynth, 0, {{0, 60}});
    // The track only borrows the card, which is a local declared after the song and so destroyed
    // before it. The pointer is therefore set back to null at the end of the test.
    t->Plugin = &card;
    song.seq.SetVelocityPercent(80);
    tools::ui::InstallSequencerWindows(song.seq);
    song.seq.ShowGlobalsWindow();
    auto* globals = dynamic_cast<TAForm_SeqGlobals*>(song.seq.Window(song::SongWindowKind::Globals));
    ASSERT_NE(globals, nullptr);
    EXPECT_EQ(globals->tbVelocity->value(), 80);
    EXPECT_EQ(globals->lblVelocity->text(), "80%");
    EXPECT_TRUE(globals->chkExcludeDrums->isChecked());
    // Notes already sounding would never get a note-off at their old pitch once the transpose
    // changes, so a change during play has to silence the card. The single notesOff entry below
    // shows that it did.
    song.seq.Playing = true;
    globals->tbTranspose->setValue(7);
    EXPECT_EQ(song.seq.GlobalTranspose.load(), 7);
    EXPECT_EQ(globals->lblTranspose->text(), "7 semi-tones");
    EXPECT_EQ(card.notesOff.size(), 1u);
    song.seq.Playing = false;
    globals->tbTimeAdjust->setValue(-20);
    EXPECT_FLOAT_EQ(song.seq.MidiTimeAdjust, -20);
    globals->chkExcludeDrums->click();
    EXPECT_FALSE(song.seq.ExcludeDrums);
    globals->close();
    DeleteClosedWindows();
    EXPECT_EQ(song.seq.Window(song::SongWindowKind::Globals), nullptr);
    t->Plugin = nullptr;
}

TEST_F(SequencerWindows, TemposWindowDrawsIntoTheSongsTempoMap)
{
    ProjectSong song;
    song.AddTrack("Lead", ttMidi, 0, {{0, 60}});
    TAform_tempos* tempos = tools::ShowTemposWindow(song.seq);
    ASSERT_NE(tempos, nullptr);
    // A second call hands back the open window instead of making another one.
    EXPECT_EQ(tools::ShowTemposWindow(song.seq), tempos);
    EXPECT_EQ(tempos->windowTitle(), "Tempos");
    const int before = song.seq.TempoList().Count();
    QWidget* lane = tempos->Lane();
    // The press is aimed at the middle of the lane, so a lane without a width would make the
    // clicks below meaningless.
    ASSERT_GT(lane->width(), 0);
    QTest::mousePress(lane, Qt::LeftButton, {}, QPoint(lane->width() / 2, lane->height() / 2));
    QTest::mouseRelease(lane, Qt::LeftButton, {}, QPoint(lane->width() / 2, lane->height() / 2));
    EXPECT_GT(song.seq.TempoList().Count(), before);
    tempos->close();
    DeleteClosedWindows(); // windows go before their song
}

TEST_F(SequencerWindows, OneEventWindowPerClip)
{
    ProjectSong song;
    TSequencerTrack* t = song.AddTrack("Lead", ttMidi, 0, {{0, 60}, {120, 62}});
    // The clip is the key to its window: showing it twice gives the same window, and
    // CloseEventTable needs only the clip to find it.
    TTrackClip& clip = *t->Clips.GetClip(0);
    TAForm_EventTable* first = tools::ShowEventTable(song.seq, clip);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(tools::ShowEventTable(song.seq, clip), first);
    EXPECT_EQ(first->windowTitle(), "Events");
    EXPECT_GT(first->Grid->Grid().RowCount(), 1);
    // The popup is prepared with a current row set, so its items have an event to refer to.
    first->Grid->Grid().CurrentRow = 0;
    first->PreparePopup();
    tools::CloseEventTable(clip);
    DeleteClosedWindows();
    TAForm_EventTable* second = tools::ShowEventTable(song.seq, clip);
    EXPECT_NE(second, nullptr);
    second->close();
    DeleteClosedWindows();
}

// A clip opens its events window through the song's hooks once they are installed; the
// arrangement's "Events List..." reaches it too when no other event-list window is made.
TEST_F(SequencerWindows, AClipsEventListOpensItsEventWindowOnce)
{
    ProjectSong song;
    TSequencerTrack* t = song.AddTrack("Lead", ttMidi, 0, {{0, 60}, {120, 62}});
    TTrackClip& clip = *t->Clips.GetClip(0);
    // Counts the visible event windows among all top-level widgets, since ShowEventList returns a
    // bool and not the window. A window that is closed but not yet deleted is hidden and is not
    // counted.
    const auto open = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += qobject_cast<TAForm_EventTable*>(w) && w->isVisible() ? 1 : 0;
        return n;
    };
    tools::ui::InstallOptionWindows();
    EXPECT_TRUE(clip.ShowEventList());
    EXPECT_TRUE(clip.ShowEventList());
    EXPECT_EQ(open(), 1);
    clip.CloseEventWindow();
    DeleteClosedWindows();
    EXPECT_EQ(open(), 0);
    auto& master = *dynamic_cast<TTrackMaster*>(song.seq.Master());
    song::ArrangementCommands commands(master);
    // The command takes its clip from TargetClip, so this must be set before ExecuteCommand.
    master.TargetClip = &clip;
    commands.ExecuteCommand(song::kCmdEventList);
    EXPECT_EQ(open(), 1);
    clip.CloseEventWindow();
    DeleteClosedWindows();
    // InstallOptionWindows filled these shared hooks; TearDown resets only ProgramChange, so the
    // two clip hooks are cleared here.
    song::Hooks().ShowClipEventList = nullptr;
    song::Hooks().CloseClipEventList = nullptr;
}

TEST_F(SequencerWindows, ProgramChangeTextsAreLimitedAndInsertedAsOneStep)
{
    song_test::ToolSong song;
    tools::ui::InstallOptionWindows();
    ModalAnswerer answers;
    answers.Then([](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), "Insert Program Change");
        // The number before the equals sign is the bank. 20000 exceeds 16383, the largest 14-bit
        // value, and is cut to that, while a patch of "---" gives 0.
        modal->findChild<QComboBox*>("cbBank")->setEditText("20000=Name");
        modal->findChild<QComboBox*>("cbPatch")->setEditText("---");
        ClickChild(modal, "btnOk");
    });
    // The count is compared with its earlier value because building the song may already have left
    // undo steps.
    const int32_t steps = song.master.UndoManager().Count();
    EXPECT_TRUE(song.tools.InsertProgramChange(-1, song.clipA));
    EXPECT_EQ(answers.Answered(), 1);
    EXPECT_EQ(song.master.UndoManager().Count(), steps + 1);
    const TPattern& p = *song.clipA->Pattern();
    bool found = false;
    for (int32_t i = 0; i < p.Count(); ++i) {
        const TEventRecord* e = p.Event(i);
        // 192 is 0xC0, the MIDI status of a program change. The bank travels in Data1 and the
        // patch in Data2 of the same event, and the -1 passed as position comes out as time 0.
        if (e->Kind != 192) continue;
        found = true;
        EXPECT_EQ(e->Data1, 16383);
        EXPECT_EQ(e->Data2, 0);
        EXPECT_EQ(e->Time, 0);
    }
    EXPECT_TRUE(found);
}

TEST_F(SequencerWindows, ProjectInformationKeepsNotesAndStoresTheShownTexts)
{
    ProjectSong song;
    song.Fill();
    // The file and the song get different authors, so the checks can tell which of the two a text
    // came from.
    song.seq.SongInfo.Strings[tools::kInfoAuthor] = "Default Author";
    ASSERT_TRUE(song.seq.SaveDefaultAuthor(TSequencer::AuthorFile()));
    song.seq.SongInfo.Strings[tools::kInfoAuthor] = "Song Author";
    tools::ui::InstallSequencerWindows(song.seq);
    ModalAnswerer answers;
    answers.Then([](QWidget* modal) {
        auto* form = static_cast<TAForm_ProjectInfo*>(modal);
        EXPECT_EQ(form->Edit(tools::kInfoTitle)->text(), "Night Drive");
        // Clearing the memo must not reach the song: its notes are checked to be unchanged after
        // OK, while the edited version text is stored.
        form->memNotes->clear();
        form->Edit(tools::kInfoVersion)->setText("2b");
        ClickChild(modal, "btnLoadDefault");
        EXPECT_EQ(form->Edit(tools::kInfoAuthor)->text(), "Song Author");
        ClickChild(modal, "btnOk");
    });
    // Filling the song may have set the flag, so it is cleared to make sure that the dialog is
    // what sets it.
    song.seq.Modified = false;
    EXPECT_TRUE(song.seq.EditProjectInfo());
    EXPECT_TRUE(song.seq.Modified);
    EXPECT_EQ(song.seq.SongInfo.Strings[tools::kInfoAuthor], "Song Author");
    EXPECT_EQ(song.seq.SongInfo.Strings[tools::kInfoVersion], "2b");
    EXPECT_EQ(std::string(song.seq.SongInfo.Notes.begin(), song.seq.SongInfo.Notes.end()), "first line,second line");
}

} // namespace
