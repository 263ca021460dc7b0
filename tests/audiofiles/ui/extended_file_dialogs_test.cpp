/*
 * Drives the extended open, save and media dialogs and the history menus against real files in
 * temporary folders, then reads back what they left on disk. The FileDialogs fixture points the
 * global DataFolder at a folder of its own, so the recent and favourite lists a dialog writes are
 * found again through the files:: path functions. Dialogs a test builds itself are steered by
 * direct calls, while those the program opens modally need an answer queued beforehand.
 * MediaDialog instead sets up an engine and a config file, as the preview plays through the engine
 * and keeps its auto play choice in that config.
 */
#include "audiofiles/ui/extended_file_dialogs.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <sndfile.h>

#include "../soundengine/support/engine_fixture.h"
#include "../soundengine/support/wait_for.h"
#include "audiofiles/audio_files_history.h"
#include "audiofiles/file_dialog_folders.h"
#include "audiofiles/media_preview.h"
#include "audiofiles/ui/history_menus.h"
#include "foundation/folders.h"
#include "foundation/settings.h"
#include "scripted_user_interface.h"
#include "soundengine/null_output_device.h"
#include "test_files.h"
#include "modal_answerer.h"
#include "widgets/kit_hooks.h"
#include "widgets/ui/kit_user_interface.h"
#include "widgets/ui/quick_buttons.h"
#include "widgets/ui/quick_controls.h"

using namespace tlv_test;

namespace {

// A data folder of its own, with a folder of takes holding one file.
struct FileDialogs : ::testing::Test {
    TempDir dir;
    // Taken by the member initialiser, so before the constructor body repoints DataFolder; the
    // destructor puts it back for the tests that follow.
    std::string savedData = DataFolder;
    // The trailing slash matters, as the tests compare this text exactly with the lines of the
    // folder lists.
    std::string takes = dir.File("Takes/");
    std::string take = takes + "Take1.wav";
    FileDialogs()
    {
        DataFolder = dir.Path();
        std::filesystem::create_directories(takes);
        WriteTone(take);
    }
    ~FileDialogs() override { DataFolder = savedData; }

    // Static, so the media tests can call it without this fixture. The ASSERT inside leaves just
    // this function, and it is allowed here because the function returns void, which a constructor
    // body would not permit.
    static void WriteTone(const std::string& path)
    {
        SF_INFO info{};
        info.samplerate = 8000;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_TRUE(f);
        // Half a second of mono at 8000 Hz. Every sample is 4000, well above the threshold of 1000
        // that the preview test listens for.
        std::vector<short> tone(4000, 4000);
        sf_write_short(f, tone.data(), sf_count_t(tone.size()));
        sf_close(f);
    }
    std::vector<std::string> Recent() const
    {
        // A fresh history loaded from the file, so the tests see what was really saved and not
        // what a dialog holds in memory.
        TAudioFilesHistory h(true);
        h.LoadFromFile(files::RecentFoldersFile());
        return h.xFiles;
    }
};

TEST_F(FileDialogs, TheFolderIsRememberedEvenOnCancel)
{
    TOpenXDialog d;
    EXPECT_EQ(d.RecentFolderBtn->Caption(), "Choose Recent Folder...");
    EXPECT_EQ(d.FavFolderBtn->Caption(), "Choose Favourite Folder...");
    EXPECT_TRUE(d.testOption(QFileDialog::DontUseNativeDialog));
    d.setDirectory(QString::fromStdString(takes));
    d.selectFile(QString::fromStdString(take));
    d.open();
    // Rejecting still records the folder, because the selected file exists; the save dialog below
    // rejects with a name that does not.
    d.reject();
    EXPECT_EQ(d.LastFileName(), take);
    EXPECT_EQ(Recent(), std::vector<std::string>{takes});
    EXPECT_EQ(files::RecentFoldersFile(), dir.File("LyrevaRecentFolders.txt"));

    // A file name that does not exist leaves the list alone.
    TSaveXDialog save;
    save.setDirectory(QString::fromStdString(dir.Path()));
    save.selectFile(QString::fromStdString(dir.File("new.wav")));
    save.open();
    save.reject();
    EXPECT_EQ(Recent(), std::vector<std::string>{takes});
}

// The program's open and save questions come up in these dialogs: the media ones where sounds
// are chosen, the plain ones elsewhere; the chosen folder joins the recent ones.
TEST_F(FileDialogs, TheProgramsFileQuestionsUseTheseDialogs)
{
    files::InstallExtendedFileDialogs();
    kit::KitUserInterface ui;
    struct Case {
        const char* filter;
        bool save, media;
    };
    const Case cases[] = {
        {"Wave Files(*.wav)|*.wav", false, true},
        {"Wave Files(*.wav)|*.wav", true, true},
        {"MPEnv Files(*.mnv)|*.mnv", false, false},
        {"Sampler Configs(*.wtf)|*.wtf", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + (c.save ? " save" : " open"));
        plat::FileDialogOptions options;
        options.title = "Pick";
        options.filter = c.filter;
        options.initialDir = takes;
        options.mustExist = !c.save;
        ModalAnswerer answers;
        // These start values stay when no dialog is answered; extended being false then makes the
        // check below fail.
        bool extended = false, media = true, saving = false;
        // Queued before the question is asked, since the Choose call returns only after its dialog
        // has closed.
        answers.Then([&](QWidget* modal) {
            // Save dialogs must pass this cast too: extended is expected in all four cases.
            auto* dialog = qobject_cast<TOpenXDialog*>(modal);
            extended = dialog && dialog->findChild<QWidget*>("RecentFolderBtn");
            media = qobject_cast<TOpenMediaDialog*>(modal) != nullptr;
            saving = dialog && dialog->acceptMode() == QFileDialog::AcceptSave;
            EXPECT_EQ(modal->windowTitle(), QStringLiteral("Pick"));
            // Another kind of window is closed, so the Choose call can return and the test fails
            // instead of hanging.
            if (!dialog) {
                modal->close();
                return;
            }
            // Typed in full, as the name box takes it at once while the folder may still load.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(name);
            name->setText(QString::fromStdString(take));
            // QFileDialog makes accept() protected, while it is public in QDialog. The call is
            // virtual, so the file dialog's own handling still runs.
            static_cast<QDialog*>(dialog)->accept();
        });
        // Removed for every case, so the entry found afterwards was written by this one and not by
        // an earlier pass.
        std::filesystem::remove(files::RecentFoldersFile());
        std::string chosen;
        const bool ok = c.save ? ui.ChooseSaveFile(options, chosen) : ui.ChooseOpenFile(options, chosen);
        EXPECT_EQ(answers.Answered(), 1);
        EXPECT_TRUE(extended) << "the dialog with the recent and favourite folders";
        EXPECT_EQ(media, c.media);
        EXPECT_EQ(saving, c.save);
        EXPECT_TRUE(ok);
        EXPECT_EQ(chosen, take);
        EXPECT_EQ(Recent(), std::vector<std::string>{takes});
    }
    // The hook is shared by the whole process and would otherwise stay in place for later tests.
    kit::Hooks().ChooseFile = nullptr;
}

TEST_F(FileDialogs, ChoosingARecentFolderShowsIt)
{
    TOpenXDialog d;
    d.setDirectory(QString::fromStdString(dir.Path()));
    {
        ScriptedUserInterface ui;
        // With no list file yet, a message comes up in place of the popup.
        ui.ExpectMessage("You have'nt opened any folders or files for this list yet.", mrOk);
        d.ShowRecentFolders();
    }
    AddFolderToHistory(takes, files::RecentFoldersFile());
    // This folder is not created, so the file holds two entries while the popup offers one.
    AddFolderToHistory(dir.File("gone/"), files::RecentFoldersFile());
    d.ShowRecentFolders();
    const auto actions = d.Popup->actions();
    ASSERT_EQ(actions.size(), 1) << "folders that are gone are left out";
    EXPECT_EQ(actions[0]->text().toStdString(), takes);
    actions[0]->trigger();
    d.Popup->hide();
    // absolutePath() ends without a slash, so one is added before comparing with takes.
    EXPECT_EQ(d.directory().absolutePath().toStdString() + "/", takes);
}

TEST_F(FileDialogs, FavouritesAreAddedOnceAndCleared)
{
    TOpenXDialog d;
    d.setDirectory(QString::fromStdString(takes));
    d.ShowFavouriteFolders();
    ASSERT_EQ(d.Popup->actions().size(), 2) << "only the two commands while there is no list";
    d.Popup->actions()[0]->trigger();
    // The same folder a second time, after the menu command has already added it: the file must
    // still hold one line.
    d.FavouriteCommand(0);
    EXPECT_EQ(ReadFileText(files::FavouriteFoldersFile()), takes + "\n");

    // Differs from "Takes/" in case alone. Both lines are expected in the file, so the duplicate
    // check must not ignore case.
    const std::string other = dir.File("takes/");
    std::filesystem::create_directories(other);
    d.setDirectory(QString::fromStdString(other));
    d.FavouriteCommand(0);
    EXPECT_EQ(ReadFileText(files::FavouriteFoldersFile()), takes + "\n" + other + "\n");
    // A folder that does not exist and a blank name are both refused.
    EXPECT_FALSE(files::AddFavouriteFolder(dir.File("missing")));
    EXPECT_FALSE(files::AddFavouriteFolder("  "));

    d.ShowFavouriteFolders();
    const auto actions = d.Popup->actions();
    // Two folders at 0 and 1, the separator at 2, then the add and clear commands at 3 and 4.
    ASSERT_EQ(actions.size(), 5);
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(actions[3]->text(), QStringLiteral("Add Current Folder To Favourite Folders"));
    actions[0]->trigger();
    d.Popup->hide();
    EXPECT_EQ(d.directory().absolutePath().toStdString() + "/", takes);

    ScriptedUserInterface ui;
    ui.ExpectMessage("Clear Favourite Folders list?", mrNo);
    d.FavouriteCommand(1);
    EXPECT_TRUE(std::filesystem::exists(files::FavouriteFoldersFile()));
    ui.ExpectMessage("Clear Favourite Folders list?", mrYes);
    d.FavouriteCommand(1);
    // Yes deletes the list file itself rather than leaving it empty.
    EXPECT_FALSE(std::filesystem::exists(files::FavouriteFoldersFile()));
}

TEST_F(FileDialogs, HistoryMenusListWhatExists)
{
    QMenu menu;
    TAudioFilesHistory history;
    history.AddItem(take);
    history.AddItem(dir.File("gone.wav"));
    int clicked = -1;
    files::BuildHistoryMenu(&menu, history, [&](const files::HistoryMenuItem& item) { clicked = item.Tag; });
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions()[0]->text().toStdString(), take);
    EXPECT_EQ(menu.actions()[0]->toolTip(), QStringLiteral("Re-open Take1.wav"));
    EXPECT_TRUE(menu.menuAction()->isVisible());
    menu.actions()[0]->trigger();
    EXPECT_EQ(clicked, 1);
    history.xFiles.erase(history.xFiles.begin() + 1);
    std::filesystem::remove(take);
    // Building into the same menu replaces its old entries. With no existing file left it becomes
    // empty and hidden, so the empty callback has nothing to call it.
    files::BuildHistoryMenu(&menu, history, {});
    EXPECT_TRUE(menu.isEmpty());
    EXPECT_FALSE(menu.menuAction()->isVisible());
}

// The preview on an attached engine with its null output device.
class MediaDialog : public EngineTest {
protected:
    TempDir data;
    std::string savedData = DataFolder;
    void SetUp() override
    {
        // The engine comes up first, and DataFolder is set before the config is opened. TearDown
        // runs the other way, closing the config while its temporary folder still exists.
        EngineTest::SetUp();
        Attach();
        DataFolder = data.Path() + "/";
        OpenGlobalConfig(data.File("KVSCONFIG.INI"));
    }
    void TearDown() override
    {
        CloseGlobalConfig();
        DataFolder = savedData;
        EngineTest::TearDown();
    }
};

TEST_F(MediaDialog, PreviewStartsAndStopsTheEnginePlayer)
{
    const std::string wav = data.File("tone.wav"), junk = data.File("junk.wav");
    FileDialogs::WriteTone(wav);
    WriteFileText(junk, "no audio here");
    TOpenMediaDialog d(nullptr, &client_);
    EXPECT_FALSE(d.PlayButton->isEnabled());
    EXPECT_FALSE(d.Autplay->isChecked());
    d.setDirectory(QString::fromStdString(data.Path()));
    d.currentChanged(QString::fromStdString(wav));
    ASSERT_TRUE(d.PlayButton->isEnabled());
    // Selecting a playable file enables the button but starts nothing while auto play is off.
    EXPECT_FALSE(d.Preview().Playing());
    struct Heard {
        // Atomic, because the sink adds to it while the test is polling it.
        std::atomic<int> tone{0};
    } heard;
    // Reads the output as little-endian 16-bit samples and counts those above 1000: 4000 arrives
    // as A0 0F and is joined back to 0x0FA0, while silence counts nothing. The bound i + 1 < n
    // keeps an odd last byte from being read as half a sample. The lambda captures nothing, so the
    // counter travels through the void pointer.
    engine::NullDeviceSink sink{[](void* h, const uint8_t* bytes, int32_t n) {
                                    for (int32_t i = 0; i + 1 < n; i += 2)
                                        if (int16_t(bytes[i] | bytes[i + 1] << 8) > 1000)
                                            ++static_cast<Heard*>(h)->tone;
                                },
                                &heard};
    engine::SetNullDeviceSink(&sink);
    d.PlayButton->Click();
    EXPECT_TRUE(d.Preview().Playing());
    EXPECT_EQ(SoundEngine->FAudioSources.Count(), 1);
    tlv_test::WaitFor([&] { return heard.tone > 0; });
    // The sink and its counter are locals, so the device must let go of them before this test
    // returns.
    engine::SetNullDeviceSink(nullptr);
    EXPECT_GT(heard.tone, 0) << "the file sounds on the engine's output";
    d.StopButton->Click();
    EXPECT_FALSE(d.Preview().Playing());
    EXPECT_EQ(SoundEngine->FAudioSources.Count(), 0);

    // Auto play starts at selection and is kept for the next dialog.
    d.Autplay->click();
    // The fallback passed is false, so true can only come from the stored setting.
    EXPECT_TRUE(IniReadBool("OPTIONS", "OPENMEDIA_AUTOPLAY", false));
    d.currentChanged(QString::fromStdString(junk));
    EXPECT_FALSE(d.PlayButton->isEnabled()) << "no message, just no preview";
    EXPECT_FALSE(d.Preview().Playing());
    d.currentChanged(QString::fromStdString(wav));
    EXPECT_TRUE(d.Preview().Playing());
    d.open();
    d.reject();
    EXPECT_FALSE(d.Preview().Playing()) << "closing stops the preview";
    EXPECT_EQ(SoundEngine->FAudioSources.Count(), 0);
    // The save dialog reads the same setting that the open dialog stored.
    TSaveMediaDialog next(nullptr, &client_);
    EXPECT_TRUE(next.Autplay->isChecked());
}

} // namespace
