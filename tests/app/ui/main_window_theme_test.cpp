// The main window's theme items, the audio work folder item and its size under an external
// clock, driven offscreen: "Edit Theme" opens the colour-theme dialog, a theme chosen from the
// menu reaches the open dialog, and the work folder moves to the folder the user picks.
#include <gtest/gtest.h>

#include <filesystem>

#include <QtCore/QCoreApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMenu>

#include "foundation/audio_folder.h"
#include "main_window_fixture.h"
#include "platform/path_lookup.h"
#include "platform/registry_store.h"
#include "views/arrangement.h"
#include "views/theme_edit_model.h"
#include "views/ui/seq_colours_dialog.h"
#include "widgets/ui/colour_combos.h"
#include "widgets/ui/quick_controls.h"

namespace {

// Drives the main window's own actions offscreen and checks the shared state they change: the
// arrangement's theme, the audio folder globals and the window size. The helper announces the
// options menu as about to show before it searches the theme menu, so entries added on that
// signal, such as a theme file saved moments earlier, can be found; it returns null if no caption
// matches. Answers to message and folder dialogs are queued before the action that raises them.
QAction* ThemeItem(TAForm_Main& main, const QString& caption)
{
    emit main.findChild<QMenu*>("Options1")->aboutToShow();
    for (QAction* a : main.findChild<QMenu*>("Theme1")->actions())
        if (a->text() == caption) return a;
    return nullptr;
}

TEST_F(MainWindow, EditThemeOpensTheDialogAndAThemeFromTheMenuReachesItsControls)
{
    song::TSeqTheme& theme = arrangement()->Arrangement()->Theme();
    const std::string folder = DataFolder + "SeqPresets/SeqTheme/";
    const song::ThemeFields before = theme.Fields();
    song::ThemeFields night = before;
    night.TimelineBackground = RGB(10, 20, 30);
    // Stored in hundredths: the -25 set here is what the dialog's note border box later shows as
    // "-0.25".
    night.AppValues[size_t(song::AppSlot(199))] = -25;
    theme.Assign(night);
    ASSERT_TRUE(theme.SaveToFile(folder + "Night.sqt"));
    // Puts the old colours back once the file is written. Otherwise the theme would already equal
    // the saved one, and choosing it from the menu would prove nothing.
    theme.Assign(before);

    main->Action("EditTheme1")->trigger();
    TfrmSeqColors* dialog = arrangement()->Colours();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "Sequencer Colors");
    auto* timeline = dynamic_cast<TQVColorCombo*>(dialog->Control("cmbxTimelineBG"));
    auto* noteBorder = dynamic_cast<QComboBox*>(dialog->Control("cmQCLNoteBorderOpt"));
    EXPECT_EQ(timeline->GetColor(), before.TimelineBackground);
    // Index 0 means the first entry; findText gives -1 for a name that is not listed.
    EXPECT_EQ(dialog->cmbxPreset->findText("Night"), 0) << "the dialog lists the theme folder";

    QAction* item = ThemeItem(*main, "Night");
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_EQ(theme.Fields(), night);
    EXPECT_EQ(timeline->GetColor(), RGB(10, 20, 30));
    EXPECT_EQ(noteBorder->currentText(), "-0.25");

    // A damaged theme file is refused with a message; the dialog keeps showing the theme.
    tlv_test::WriteFileText(folder + "Broken.sqt", std::string("SqTm\x06\x00\x01", 7));
    ui.ExpectMessage("The theme could not be loaded", mrOk);
    ThemeItem(*main, "Broken")->trigger();
    EXPECT_EQ(theme.Fields(), night);
    EXPECT_EQ(timeline->GetColor(), RGB(10, 20, 30));

    // A second "Edit Theme" shows the same dialog again.
    dialog->close();
    main->Action("EditTheme1")->trigger();
    EXPECT_EQ(arrangement()->Colours(), dialog);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(MainWindow, ChangeAudioWorkFolderMovesTheWorkFoldersToTheChosenOne)
{
    // These four globals outlive the test, so their values are kept for the last line to restore.
    const std::string saved[] = {AudioFolder, AudioTempFolder, OfflineFolder, ClipboardAudioFile};
    const std::string chosen = home.Path() + "/BigDisk";
    std::filesystem::create_directories(chosen);
    QAction* item = main->Action("ChangeAudioWorkFolder1");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isVisible());

    ui.ExpectMessage("Your Audio Folder should be on a drive with a lot of free space", mrOk).ExpectFolder(false);
    item->trigger();
    EXPECT_EQ(AudioFolder, saved[0]) << "cancelled";

    ui.ExpectMessage("Please choose the Audio Folder", mrOk).ExpectFolder(true, chosen);
    item->trigger();
    // The global ends in a slash, while the registry value checked below is the bare path.
    EXPECT_EQ(AudioFolder, chosen + "/");
    EXPECT_TRUE(plat::FolderExists(AudioTempFolder));
    EXPECT_TRUE(plat::FolderExists(OfflineFolder));
    // Searching backwards from position 0 can match only at the start, so 0 means the temp
    // folder's path begins with the chosen one.
    EXPECT_EQ(AudioTempFolder.rfind(chosen, 0), 0u);
    EXPECT_EQ(plat::RegistryStore::ReadString(plat::kQuillmarkKey, "AudioPath"), chosen);

    // Reached even when an expectation fails. The one assertion that can return early stands
    // before the first trigger.
    AudioFolder = saved[0], AudioTempFolder = saved[1], OfflineFolder = saved[2], ClipboardAudioFile = saved[3];
}

TEST_F(MainWindow, UnderAnExternalClockTheWindowKeepsItsSize)
{
    main->resize(700, 500);
    QCoreApplication::processEvents();
    ASSERT_EQ(main->size(), QSize(700, 500));
    seq().SyncRunning = true;
    main->resize(640, 420);
    QCoreApplication::processEvents();
    EXPECT_EQ(main->size(), QSize(700, 500));
    // Repeats the refused size with the clock off, which shows that the flag held the window and
    // not the size asked for.
    seq().SyncRunning = false;
    main->resize(640, 420);
    QCoreApplication::processEvents();
    EXPECT_EQ(main->size(), QSize(640, 420));
}

} // namespace
