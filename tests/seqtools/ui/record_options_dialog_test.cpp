/*
 * Drives the dialog behind OnRecordOptions through its widgets and checks what ends up in
 * RecordSettings and in the SEQRECORD section of the settings file. The fixture gives each test a
 * fresh settings file, default settings and a fixed list of record sources. A test queues its
 * answer on a ModalAnswerer before calling OnRecordOptions, because that call runs the dialog and
 * returns only once the answer has clicked a button.
 */
#include <filesystem>
#include <string>

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <gtest/gtest.h>

#include "../song/support/project_song.h"
#include "foundation/settings.h"
#include "modal_answerer.h"
#include "seqtools/ui/record_options_dialog.h"

using tlv_test::ClickChild;
using tlv_test::ModalAnswerer;
using namespace tools;

namespace {

// Supplies one engine input and one entry of kProviderSourceKind; the dialog offers its latency
// option for the second kind only. The combo box puts its "Don't Record Audio" line first, so
// these entries appear at indexes 1 and 2.
void TwoSources(TXRecordSources* list, void*)
{
    list->push_back({0, "Line In", 0, 1});
    list->push_back({3, "SoundIn 1", 0, kProviderSourceKind});
}

struct RecordOptionsDialog : ::testing::Test {
    song_test::DataFolderScope folders;
    song_test::ProjectSong song;
    void SetUp() override
    {
        OpenGlobalConfig(folders.home.File("settings.ini"));
        // RecordSettings and the provider list are shared by the whole process, so both are reset
        // before the test's own provider is added.
        RecordSettings() = AudioRecordSettings{};
        ClearRecordSourceProviders();
        AddRecordSourceProvider(TwoSources, nullptr);
        InstallRecordOptionsDialog(song.master);
    }
    void TearDown() override
    {
        ClearRecordSourceProviders();
        // Rebuilding after the clear keeps entries made by TwoSources from staying in the list for
        // later tests.
        RebuildRecordSources();
        CloseGlobalConfig();
    }
};

} // namespace

TEST_F(RecordOptionsDialog, ASoundInputSourceOffersLatencyAndRecordStoresTheSettings)
{
    const std::string folder = folders.home.File("takes/new");
    ModalAnswerer answers;
    answers.Then([&](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), "Record Audio To Sequencer Track Options...");
        auto* source = modal->findChild<QComboBox*>("cmbSource");
        ASSERT_EQ(source->count(), 3);
        EXPECT_EQ(source->itemText(0), "Don't Record Audio, Just Record MIDI Events");
        EXPECT_EQ(source->currentIndex(), 1);
        auto* latency = modal->findChild<QCheckBox*>("chkLatency");
        EXPECT_TRUE(latency->isHidden()) << "an engine input has no latency option";
        source->setCurrentIndex(2);
        EXPECT_FALSE(latency->isHidden());
        latency->setChecked(true);
        modal->findChild<QComboBox*>("cmbBits")->setCurrentIndex(4);
        // A prefix of blanks counts as empty and is stored as "Take"; the trailing blanks added to
        // the folder are trimmed before it is created.
        modal->findChild<QLineEdit*>("edtPrefix")->setText("   ");
        modal->findChild<QLineEdit*>("edtFolder")->setText(QString::fromStdString(folder + "  "));
        ClickChild(modal, "btnOk");
    });
    std::string recordFolder = "/old";
    ASSERT_TRUE(song.master.OnRecordOptions(recordFolder, true));
    EXPECT_EQ(recordFolder, folder);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    const AudioRecordSettings& s = RecordSettings();
    EXPECT_EQ(s.DefaultSourceIndex, 2);
    EXPECT_EQ(s.DefaultSource.Name, "SoundIn 1");
    EXPECT_EQ(s.DefaultSource.Index, 3);
    EXPECT_TRUE(s.AdjustPluginLatency);
    EXPECT_EQ(s.Prefix, "Take");
    EXPECT_EQ(IniReadStr("SEQRECORD", "FILENAMEPREFIX", ""), "Take");
    // BITS holds the index of the combo box entry, not a bit depth. The fallback of -1 differs
    // from any index, so a match proves the key was written.
    EXPECT_EQ(IniReadInt("SEQRECORD", "BITS", -1), 4);
    EXPECT_TRUE(IniReadBool("SEQRECORD", "ADJUSTPLUGINLATENCY", false));
    EXPECT_TRUE(IniReadBool("SEQRECORD", "NORMALIZE", false));

    // Wiping the settings in memory first means the values checked below can only have come from
    // the file.
    RecordSettings() = AudioRecordSettings{};
    LoadRecordOptions();
    EXPECT_EQ(RecordSettings().Bits, 4);
    EXPECT_TRUE(RecordSettings().AdjustPluginLatency);
}

TEST_F(RecordOptionsDialog, JustMidiClearsTheSourceAndWithoutSoundInputLatencyIsSavedFalse)
{
    // Index 7 lies outside a list of three entries, so the dialog opens on entry 0 instead.
    RecordSettings().DefaultSourceIndex = 7; // the list shrank since
    RecordSettings().AdjustPluginLatency = true;
    RecordSettings().DefaultSource = {3, "gone", 1, 2};
    ModalAnswerer answers;
    answers.Then([](QWidget* modal) {
        auto* source = modal->findChild<QComboBox*>("cmbSource");
        EXPECT_EQ(source->currentIndex(), 0);
        // Even the sound input shows no latency box here, because OnRecordOptions was called with
        // false; the true set above must then be saved as false.
        source->setCurrentIndex(2);
        EXPECT_TRUE(modal->findChild<QCheckBox*>("chkLatency")->isHidden());
        source->setCurrentIndex(0);
        ClickChild(modal, "btnOk");
    });
    std::string folder;
    ASSERT_TRUE(song.master.OnRecordOptions(folder, false));
    const AudioRecordSettings& s = RecordSettings();
    EXPECT_EQ(s.DefaultSourceIndex, 0);
    EXPECT_EQ(s.DefaultSource.Name, "");
    EXPECT_EQ(s.DefaultSource.Index, 0);
    EXPECT_EQ(s.DefaultSource.Kind, 0);
    EXPECT_FALSE(s.AdjustPluginLatency);
    EXPECT_FALSE(IniReadBool("SEQRECORD", "ADJUSTPLUGINLATENCY", true));

    answers.Then([](QWidget* modal) { ClickChild(modal, "btnCancel"); });
    folder = "/kept";
    EXPECT_FALSE(song.master.OnRecordOptions(folder, false));
    EXPECT_EQ(folder, "/kept");
}
