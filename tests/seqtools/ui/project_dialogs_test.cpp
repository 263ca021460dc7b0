/*
 * Tests the project settings and new project dialogs through the sequencer calls and hooks that
 * open them. Queued closures work the controls while the call waits, and the tests then look at
 * the song's settings record, its markers and the files written. Markers serve as fingerprints:
 * each template gets one with its own name, so the song that comes out shows which file was
 * loaded. A last test checks that the installer fills the song's dialog hooks.
 */
#include <filesystem>
#include <string>

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QSpinBox>
#include <gtest/gtest.h>

#include "../song/support/project_song.h"
#include "foundation/file_utils.h"
#include "modal_answerer.h"
#include "scripted_user_interface.h"
#include "seqtools/ui/project_dialogs.h"
#include "seqtools/ui/song_dialog_hooks.h"
#include "song/markers.h"
#include "test_files.h"

using tlv_test::ClickChild;
using tlv_test::ModalAnswerer;

namespace {

// A missing child is reported by name without ending the test, and the null pointer is still
// returned.
template <typename W> W* Child(QWidget* modal, const char* name)
{
    auto* w = modal->findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

struct ProjectDialogs : ::testing::Test {
    song_test::DataFolderScope folders;
    song_test::ProjectSong song;
    // The dialogs are installed on this fixture's own sequencer, so the hooks go away with the
    // song and no TearDown is needed.
    void SetUp() override { tools::InstallProjectDialogs(song.seq); }
};

} // namespace

TEST_F(ProjectDialogs, OkStoresTheControlsAndCancelLeavesTheRecord)
{
    // This is a copy, not a reference, so it keeps the values from before the dialog.
    const TProjectSettings before = song.seq.ProjectSettings;
    ModalAnswerer answers;
    answers.Then([](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), "Project Settings");
        Child<QComboBox>(modal, "cmbThruMode")->setCurrentIndex(1);
        Child<QCheckBox>(modal, "chkSendSync")->setChecked(true);
        ClickChild(modal, "btnCancel");
    });
    EXPECT_FALSE(song.seq.EditProjectSettings());
    EXPECT_EQ(song.seq.ProjectSettings, before);

    // The dialog opens afresh from the unchanged record, so the controls set before Cancel have to
    // be set again.
    answers.Then([](QWidget* modal) {
        EXPECT_FALSE(Child<QCheckBox>(modal, "chkBroadcastMmc")->isEnabled());
        EXPECT_TRUE(Child<QComboBox>(modal, "cmbSmpteFormat")->isHidden());
        EXPECT_EQ(Child<QComboBox>(modal, "cmbInputMode")->currentText(), "AUTO");
        Child<QComboBox>(modal, "cmbThruMode")->setCurrentIndex(1);
        Child<QCheckBox>(modal, "chkSendSync")->setChecked(true);
        Child<QSpinBox>(modal, "edtThruTranspose")->setValue(-12);
        Child<QSpinBox>(modal, "edtSppOffset")->setValue(-240);
        ClickChild(modal, "btnOk");
    });
    EXPECT_TRUE(song.seq.EditProjectSettings());
    EXPECT_EQ(answers.Answered(), 2);
    const TProjectSettings& p = song.seq.ProjectSettings;
    // The record is checked at its raw positions, which ties each control to its place in the
    // stored layout.
    EXPECT_EQ(p.Byte(40), 1);
    EXPECT_EQ(p.Byte(1), 1);
    // The transposition takes one byte: -12 is held as 256 - 12 = 244, and the cast to int8_t
    // turns it back. The offset of -240 doesn't fit in a byte and is read as 16 bits.
    EXPECT_EQ(int8_t(p.Byte(42)), -12);
    EXPECT_EQ(p.Int16(36), -240);
}

TEST_F(ProjectDialogs, SetAsDefaultThenCancelWritesOnlyTheDefaultFileAndLoadDefaultShowsIt)
{
    const std::string file = TSequencer::ProjectSettingsFile();
    const TProjectSettings before = song.seq.ProjectSettings;
    ModalAnswerer answers;
    answers.Then([](QWidget* modal) {
        Child<QComboBox>(modal, "cmbClockSource")->setCurrentIndex(1);
        ClickChild(modal, "btnSetDefault");
        ClickChild(modal, "btnCancel");
    });
    EXPECT_FALSE(song.seq.EditProjectSettings());
    // btnSetDefault writes the default file at once, so Cancel doesn't undo it, but the song's own
    // record must not have changed.
    EXPECT_EQ(song.seq.ProjectSettings, before);
    ASSERT_TRUE(std::filesystem::exists(file));
    TProjectSettings saved;
    TSequencer::LoadDefaultProjectSettings(saved, file);
    EXPECT_EQ(saved.Byte(30), 1);

    answers.Then([](QWidget* modal) {
        auto* clock = Child<QComboBox>(modal, "cmbClockSource");
        // The dialog starts from the song's record, which still has 0, and not from the default
        // file, which now has 1.
        EXPECT_EQ(clock->currentIndex(), 0);
        ClickChild(modal, "btnLoadDefault");
        EXPECT_EQ(clock->currentIndex(), 1);
        // btnOriginal returns to the values the dialog was opened with, so the index goes 0, 1, 0
        // and finally 1 again before Ok.
        ClickChild(modal, "btnOriginal");
        EXPECT_EQ(clock->currentIndex(), 0);
        ClickChild(modal, "btnLoadDefault");
        ClickChild(modal, "btnOk");
    });
    EXPECT_TRUE(song.seq.EditProjectSettings());
    EXPECT_EQ(song.seq.ProjectSettings.Byte(30), 1);
}

TEST_F(ProjectDialogs, NewProjectOffersTheBlankProjectAndRefusesNoSelection)
{
    song.seq.Markers().Clear();
    AddMarker(10, "kept until a new song", song.seq.Markers());
    ModalAnswerer answers;
    answers.Then([](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), "New Project");
        auto* list = Child<QListWidget>(modal, "lstTemplates");
        ASSERT_EQ(list->count(), 1);
        EXPECT_EQ(list->item(0)->text(), "Default - Blank Project");
        // Row -1 clears the current row, which makes Ok ask for a selection and stay open.
        list->setCurrentRow(-1);
        {
            // The scripted interface lives only for this one click, so the message is expected
            // here and nowhere else.
            tlv_test::ScriptedUserInterface ui;
            ui.ExpectMessage("Nothing selected!", mrOk);
            ClickChild(modal, "btnOk");
        }
        EXPECT_TRUE(modal->isVisible());
        list->setCurrentRow(0);
        ClickChild(modal, "btnOk");
    });
    std::string name;
    // The hook is called directly, so only the returned name is tested and no new song is made
    // yet.
    ASSERT_TRUE(song.seq.OnNewProjectDialog(song.seq, name));
    EXPECT_EQ(name, "fUntitled");
    answers.Then([](QWidget* modal) { ClickChild(modal, "btnCancel"); });
    EXPECT_FALSE(song.seq.NewSong(true));
    // The marker added at the start is the evidence: a song that had been cleared would have lost
    // it.
    EXPECT_EQ(song.seq.Markers().Count(), 1) << "a cancelled new project keeps the song";
}

TEST_F(ProjectDialogs, ASongFromATemplateWithEditedSettingsReopensTheSame)
{
    const std::string templates = DataFolder + "Templates/";
    ASSERT_TRUE(fnd::ForceFolders(templates));
    {
        // The template is written by a separate song that ends with this block, so nothing of it
        // can reach the fixture's song except through the file.
        song_test::ProjectSong band;
        AddMarker(960, "Verse", band.seq.Markers());
        ASSERT_TRUE(band.seq.WriteProjectFile(templates + "Band.cmc", false));
    }
    // The second file has the same base name but another extension, and it isn't hidden by the
    // first: with the blank project the list has three rows.
    tlv_test::WriteFileText(templates + "Band.cmw", "a song template of the same name");

    ModalAnswerer answers;
    answers.Then([](QWidget* modal) {
        auto* list = Child<QListWidget>(modal, "lstTemplates");
        ASSERT_EQ(list->count(), 3);
        EXPECT_EQ(list->item(1)->text(), "Band");
        EXPECT_EQ(list->item(2)->text(), "Band");
        // Row 1 must be Band.cmc, since the Verse marker expected below exists only in that file.
        list->setCurrentRow(1);
        ClickChild(modal, "btnOk");
    });
    ASSERT_TRUE(song.seq.NewSong(true));
    ASSERT_EQ(song.seq.Markers().Count(), 1);
    EXPECT_EQ(song.seq.Markers().Marker(0)->Name, "Verse");

    // The same answerer takes a second closure, this time for the settings dialog of the song made
    // from the template.
    answers.Then([](QWidget* modal) {
        Child<QComboBox>(modal, "cmbInputMode")->setCurrentIndex(1);
        Child<QSpinBox>(modal, "edtThruChannel")->setValue(9);
        Child<QCheckBox>(modal, "chkChaseSynth")->setChecked(false);
        ClickChild(modal, "btnOk");
    });
    ASSERT_TRUE(song.seq.EditProjectSettings());
    const std::string saved = folders.home.File("edited.cmc");
    ASSERT_TRUE(song.seq.WriteProjectFile(saved, true));

    song_test::ProjectSong reopened;
    ASSERT_TRUE(reopened.seq.LoadProject(saved));
    // The whole record is compared first. The single bytes after it show that the edits are really
    // there, since two records that had both lost them would be equal too.
    EXPECT_EQ(reopened.seq.ProjectSettings, song.seq.ProjectSettings);
    EXPECT_EQ(reopened.seq.ProjectSettings.Byte(0), 1);
    EXPECT_EQ(reopened.seq.ProjectSettings.Byte(41), 9);
    EXPECT_EQ(reopened.seq.ProjectSettings.Byte(13), 0);
    ASSERT_EQ(reopened.seq.Markers().Count(), 1);
    EXPECT_EQ(reopened.seq.Markers().Marker(0)->Name, "Verse");
}

// Templates shipped with the program are listed beside the user's and marked read-only; the
// user's file wins on an equal name; a new project from a shipped one is that song, untitled,
// and the shipped file stays as it was.
TEST_F(ProjectDialogs, ShippedTemplatesAreListedReadOnlyBesideTheUsersAndMakeTheirSong)
{
    tlv_test::TempDir share;
    // XDG_DATA_DIRS lists the system-wide data folders. Pointing it at the temporary folder keeps
    // templates installed on the machine out of the list.
    const tlv_test::ScopedEnv dataDirs("XDG_DATA_DIRS", share.Path());
    const std::string shipped = share.Path() + "/tolvane/Templates/";
    const std::string mine = DataFolder + "Templates/";
    ASSERT_TRUE(fnd::ForceFolders(shipped));
    ASSERT_TRUE(fnd::ForceFolders(mine));
    // Each file gets one marker at tick 480 with its own text. An ASSERT inside this lambda ends
    // only the lambda, not the test.
    const auto write = [](const std::string& file, const char* marker) {
        song_test::ProjectSong t;
        AddMarker(480, marker, t.seq.Markers());
        ASSERT_TRUE(t.seq.WriteProjectFile(file, false));
    };
    // Three files give only two names. With the blank project that makes three rows, because both
    // Band files share one.
    write(shipped + "Band.cmc", "Shipped Band");
    write(shipped + "Starter.cmc", "Start");
    write(mine + "Band.cmc", "My Band");
    for (const char* name : {"Band.cmc", "Starter.cmc"})
        std::filesystem::permissions(shipped + name, std::filesystem::perms::owner_read);
    // The bytes are taken before any song is made from the template, for the comparison at the
    // end.
    const std::vector<uint8_t> starter = tlv_test::ReadFileBytes(shipped + "Starter.cmc");

    struct Case {
        int Row;
        const char* Marker;
    } cases[] = {{1, "My Band"}, {2, "Start"}};
    // Both cases use the same song. A count of one marker on the second pass shows that the new
    // project replaced the first instead of adding to it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Marker);
        ModalAnswerer answers;
        answers.Then([&c](QWidget* modal) {
            auto* list = Child<QListWidget>(modal, "lstTemplates");
            ASSERT_EQ(list->count(), 3);
            EXPECT_EQ(list->item(1)->text(), "Band");
            // Only a shipped template has a tooltip, so its absence tells that row 1 is the user's
            // file, as the marker My Band confirms afterwards.
            EXPECT_EQ(list->item(1)->toolTip(), "") << "the user's own template";
            EXPECT_EQ(list->item(2)->text(), "Starter");
            EXPECT_EQ(list->item(2)->toolTip(), "Shipped with the program: read-only");
            list->setCurrentRow(c.Row);
            ClickChild(modal, "btnOk");
        });
        ASSERT_TRUE(song.seq.NewSong(true));
        ASSERT_EQ(song.seq.Markers().Count(), 1);
        EXPECT_EQ(song.seq.Markers().Marker(0)->Name, c.Marker);
        EXPECT_EQ(song.seq.Markers().Marker(0)->Time, 480);
        // The song must not take over the template's file name, so it counts as untitled although
        // it was loaded from a file.
        EXPECT_TRUE(song.seq.Untitled);
        EXPECT_EQ(song.seq.FileName, "Untitled");
    }
    EXPECT_EQ(tlv_test::ReadFileBytes(shipped + "Starter.cmc"), starter);
}

// This test builds its own folders and song, because the ProjectDialogs fixture would already have
// installed its dialogs on the sequencer.
TEST(SongDialogHooks, EverySongHookIsFilled)
{
    song_test::DataFolderScope folders;
    song_test::ProjectSong song;
    tools::InstallSongDialogs(song.seq, song.master);
    // The hooks are only tested for being set. None of them is called, so no dialog opens and no
    // answerer is needed.
    EXPECT_TRUE(song.seq.OnProjectSettingsDialog);
    EXPECT_TRUE(song.seq.OnNewProjectDialog);
    EXPECT_TRUE(song.master.OnRecordOptions);
    EXPECT_TRUE(song.seq.SoundFonts().OnCreateWindow);
}
