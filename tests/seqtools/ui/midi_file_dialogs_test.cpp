/*
 * Tests the dialogs for converting and exporting MIDI files, and the export progress window. The
 * first two are reached through song::MidiHooks, as the song code would reach them: a queued
 * closure works the controls, the hook returns whether Ok was accepted, and the options record
 * carries the choices out. Accepted choices are also written to the settings file, which later
 * openings in the same test read again. Some expectations depend on whether the machine has a
 * General MIDI SoundFont, so the tests ask rack::ConversionSoundFont instead of assuming it.
 */
#include <filesystem>
#include <string>

#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QRadioButton>
#include <gtest/gtest.h>

#include "foundation/folders.h"
#include "foundation/settings.h"
#include "modal_answerer.h"
#include "rack/midi_conversion.h"
#include "require_tools.h"
#include "scripted_user_interface.h"
#include "seqtools/ui/midi_file_dialogs.h"
#include "song/midi_song_file.h"
#include "test_files.h"

using tlv_test::ClickChild;
using tlv_test::ModalAnswerer;

namespace {

// The expectation isn't fatal: a missing child is reported by name, but the null pointer still
// goes back to the caller, which uses it at once.
template <typename T> T* Child(QWidget* modal, const char* name)
{
    T* w = modal->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// A settings file of its own, and the dialogs in the song's hooks.
class MidiDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        OpenGlobalConfig(dir_.File("settings.ini"));
        // The hooks must be saved before the installation replaces them, otherwise TearDown would
        // put these dialogs back instead of the earlier hooks.
        saved_ = song::MidiHooks();
        tools::InstallMidiFileDialogs();
    }
    void TearDown() override
    {
        song::MidiHooks() = saved_;
        CloseGlobalConfig();
    }
    // Opens the convert dialog once, lets the answer work it and returns what the hook returned.
    // The answer must close the dialog, since the hook waits for that. The count catches a hook
    // that returns without showing a dialog.
    static bool Convert(const std::function<void(QWidget*)>& answer, song::MidiConvertOptions& options)
    {
        ModalAnswerer answers;
        answers.Then(answer);
        const bool ok = song::MidiHooks().ConvertOptions(options);
        EXPECT_EQ(answers.Answered(), 1);
        return ok;
    }

    tlv_test::TempDir dir_;
    song::MidiFileHooks saved_;
};

TEST_F(MidiDialogs, ConvertNeedsAnExistingBankOnlyForTheCardModes)
{
    // A few plain letters are enough here, as the dialog accepts the bank because the file exists.
    tlv_test::WriteFileText(dir_.File("gm.sf2"), "bank");
    struct Case {
        int mode;
        std::string bank;
        bool refused;
    };
    // Mode 2 passes without a bank. Modes 0 and 1 are refused for a blank name and for a path with
    // no file behind it, and mode 0 passes once gm.sf2 is named.
    const Case cases[] = {
        {2, "", false}, {0, "", true}, {1, dir_.File("none.sf2"), true}, {0, dir_.File("gm.sf2"), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        tlv_test::ScriptedUserInterface ui;
        // The message is expected only for refused cases. AllAnswered below then proves that it
        // really appeared.
        if (c.refused) ui.ExpectMessage("The specified SoundFont does not exist!", mrOk);
        song::MidiConvertOptions options;
        const bool ok = Convert(
            [&](QWidget* m) {
                // All four cases share one settings file, so mode and bank are set anew each time
                // instead of relying on what the dialog starts with.
                Child<QRadioButton>(m, ("rbMode" + std::to_string(c.mode)).c_str())->setChecked(true);
                // isVisibleTo asks whether the group would show inside the dialog, whatever the
                // state of the window itself.
                EXPECT_EQ(Child<QGroupBox>(m, "gbOptions")->isVisibleTo(m), c.mode != 2);
                Child<QLineEdit>(m, "edtSoundFont")->setText(QString::fromStdString(c.bank));
                QApplication::processEvents(); // the shown options move the buttons
                ClickChild(m, "btnOk");
                if (c.refused) {
                    EXPECT_TRUE(m->isVisible()) << "stays open";
                    // A refused Ok leaves the dialog running, so it has to be cancelled or the
                    // hook would never return.
                    ClickChild(m, "btnCancel");
                }
            },
            options);
        EXPECT_EQ(ok, !c.refused);
        EXPECT_TRUE(ui.AllAnswered());
        if (ok) {
            EXPECT_EQ(int(options.Mode), c.mode);
            EXPECT_EQ(options.BankFile, c.bank);
            // The fallback of -1 matches no mode, so a value that was never written fails the
            // check.
            EXPECT_EQ(IniReadInt("IMPORTMIDI", "HOW", -1), c.mode);
        }
    }
}

TEST_F(MidiDialogs, ConvertReadsItsStoredChoicesAndDefaults)
{
    song::MidiConvertOptions options;
    // Nothing stored: the external device, channel 10, connect and clear on.
    Convert([](QWidget* m) { ClickChild(m, "btnOk"); }, options);
    EXPECT_EQ(options.Mode, song::MidiConvertMode::ExternalDevice);
    EXPECT_EQ(options.PercussionChannel, 10);
    EXPECT_TRUE(options.ConnectToMaster);
    EXPECT_TRUE(options.ClearRack);
    EXPECT_FALSE(options.ReuseMultiChannelCard);
    // "Defaults" chooses the multi-channel card and reuse, which then need a bank.
    tlv_test::WriteFileText(dir_.File("gm.sf2"), "bank");
    Convert(
        [&](QWidget* m) {
            ClickChild(m, "btnDefaults");
            // The bank is typed after the click on btnDefaults because that button also sets the
            // SoundFont field and would overwrite it.
            Child<QLineEdit>(m, "edtSoundFont")->setText(QString::fromStdString(dir_.File("gm.sf2")));
            ClickChild(m, "btnOk");
        },
        options);
    EXPECT_EQ(options.Mode, song::MidiConvertMode::MultiChannelCard);
    EXPECT_TRUE(options.ReuseMultiChannelCard);
    // The fallback is false, so the check passes only if Ok has stored the choice.
    EXPECT_TRUE(IniReadBool("IMPORTMIDI", "SearchPatches", false));
}

TEST_F(MidiDialogs, RecentBanksComeFromTheSamplersHistoryAndChosenBanksJoinIt)
{
    // DataFolder is a global, so this local guard puts the old value back even when an ASSERT ends
    // the test early.
    struct DataFolderScope {
        std::string saved = DataFolder;
        explicit DataFolderScope(const std::string& folder) { DataFolder = folder; }
        ~DataFolderScope() { DataFolder = saved; }
    } data(dir_.Path() + "/");
    std::filesystem::create_directories(dir_.File("SamplerConfig"));
    const std::string first = dir_.File("first.sf2"), second = dir_.File("second.sf2");
    tlv_test::WriteFileText(first, "bank");
    tlv_test::WriteFileText(second, "bank");
    // The machine's General MIDI SoundFont is offered after the used ones, used or not.
    const std::string installed = rack::ConversionSoundFont();
    song::MidiConvertOptions options;
    {
        tlv_test::ScriptedUserInterface ui;
        // With nothing used and nothing installed there is no menu to show, only this message.
        // With an installed SoundFont the menu opens with that single entry.
        if (installed.empty()) ui.ExpectMessage("No soundfonts used yet!", mrOk);
        // The answers are used in order: the first click on btnBrowse gets first.sf2, the second
        // gets second.sf2.
        ui.ExpectOpenFile(true, first);
        ui.ExpectOpenFile(true, second);
        Convert(
            [&](QWidget* m) {
                Child<QRadioButton>(m, "rbMode1")->setChecked(true);
                ClickChild(m, "btnRecent"); // nothing used yet
                if (QMenu* only = m->findChild<QMenu*>("pmRecentBanks")) {
                    ASSERT_EQ(only->actions().size(), 1);
                    EXPECT_EQ(only->actions()[0]->text().toStdString(), installed);
                    only->close();
                    // Pending deletions are carried out now, so that the search for pmRecentBanks
                    // further down can't find this old menu under the same name.
                    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                } else {
                    EXPECT_TRUE(installed.empty());
                }
                ClickChild(m, "btnBrowse");
                ClickChild(m, "btnBrowse");
                ClickChild(m, "btnRecent");
                QMenu* menu = m->findChild<QMenu*>("pmRecentBanks");
                ASSERT_NE(menu, nullptr);
                EXPECT_TRUE(menu->isVisible());
                // The two chosen banks make two entries, and an installed SoundFont adds a third
                // at the end.
                ASSERT_EQ(menu->actions().size(), installed.empty() ? 2 : 3);
                EXPECT_EQ(menu->actions()[0]->text().toStdString(), second) << "newest first";
                if (!installed.empty()) EXPECT_EQ(menu->actions()[2]->text().toStdString(), installed);
                // The order is second, first, then the installed one, so entry 1 is the older
                // choice. Triggering an action from code doesn't close the menu, hence the
                // explicit close.
                menu->actions()[1]->trigger();
                menu->close();
                EXPECT_EQ(Child<QLineEdit>(m, "edtSoundFont")->text().toStdString(), first);
                ClickChild(m, "btnOk");
            },
            options);
        EXPECT_TRUE(ui.AllAnswered());
    }
    // The last file browsed was second.sf2, so getting first.sf2 here shows that the menu entry
    // replaced it.
    EXPECT_EQ(options.BankFile, first);
}

TEST_F(MidiDialogs, TheInstalledGeneralMidiSoundFontIsTheBankUntilAnotherIsStored)
{
    const std::string installed = rack::ConversionSoundFont();
    TLV_NEED(!installed.empty(), "a General MIDI SoundFont (timgm6mb-soundfont)");
    // rfind with start position 0 can match only at the beginning, so this tests for the folder as
    // a prefix.
    EXPECT_EQ(installed.rfind("/usr/share/sounds/sf2/", 0), 0u) << installed;
    song::MidiConvertOptions options;
    Convert(
        [&](QWidget* m) {
            EXPECT_EQ(Child<QLineEdit>(m, "edtSoundFont")->text().toStdString(), installed);
            EXPECT_FALSE(Child<QLabel>(m, "lblNoSoundFont")->isVisibleTo(m));
            Child<QRadioButton>(m, "rbMode1")->setChecked(true);
            ClickChild(m, "btnOk");
        },
        options);
    EXPECT_EQ(options.BankFile, installed);
    // A stored bank wins; "Defaults" brings the installed one back.
    tlv_test::WriteFileText(dir_.File("mine.sf2"), "bank");
    // The bank is written straight to the settings before the dialog opens, which is when its
    // field is filled.
    IniWriteStr("IMPORTMIDI", "SoundFont", dir_.File("mine.sf2"));
    Convert(
        [&](QWidget* m) {
            EXPECT_EQ(Child<QLineEdit>(m, "edtSoundFont")->text().toStdString(), dir_.File("mine.sf2"));
            ClickChild(m, "btnDefaults");
            EXPECT_EQ(Child<QLineEdit>(m, "edtSoundFont")->text().toStdString(), installed);
            ClickChild(m, "btnCancel");
        },
        options);
}

TEST_F(MidiDialogs, WithoutAnInstalledSoundFontTheDialogSaysSo)
{
    // Whether the machine has one or not, the line shows exactly when none was found.
    const bool none = rack::ConversionSoundFont().empty();
    song::MidiConvertOptions options;
    Convert(
        [&](QWidget* m) {
            auto* line = Child<QLabel>(m, "lblNoSoundFont");
            EXPECT_EQ(line->isVisibleTo(m), none);
            // The wording is checked in both cases, as the label exists even while it is hidden.
            EXPECT_NE(line->text().indexOf("No General MIDI SoundFont was found"), -1);
            ClickChild(m, "btnCancel");
        },
        options);
}

TEST_F(MidiDialogs, ExportChoiceIsStored)
{
    // The order of the pairs matters: rbType1 comes last, so it is the stored choice that the
    // third dialog below must show.
    for (const auto& [button, mode] : {std::pair{"rbType0", song::MidiExportMode::PerChannel},
                                       std::pair{"rbType1", song::MidiExportMode::AsTheyAre}}) {
        ModalAnswerer answers;
        answers.Then([button](QWidget* m) {
            Child<QRadioButton>(m, button)->setChecked(true);
            ClickChild(m, "btnOk");
        });
        song::MidiExportOptions options;
        ASSERT_TRUE(song::MidiHooks().ExportOptions(options));
        EXPECT_EQ(options.Mode, mode);
        EXPECT_EQ(IniReadInt("MIDIEXPORT", "EXPORT_TRACKS_TYPE", -1), int(mode));
    }
    ModalAnswerer answers;
    answers.Then([](QWidget* m) {
        EXPECT_TRUE(Child<QRadioButton>(m, "rbType1")->isChecked()) << "the stored choice";
        ClickChild(m, "btnCancel");
    });
    song::MidiExportOptions options;
    EXPECT_FALSE(song::MidiHooks().ExportOptions(options));
}

TEST_F(MidiDialogs, ProgressWindowClosesOnlyAfterStop)
{
    // This window is shown without a modal loop, so the test works it directly and needs no
    // answerer.
    TAForm_ExportProgress form;
    form.show();
    form.BytesDone = 1234567;
    form.TimeDone = 61500;
    form.Fraction = 0.5f;
    form.UpdateProgress();
    // The bar counts in thousandths, so a fraction of 0.5 gives 500.
    EXPECT_EQ(Child<QProgressBar>(&form, "pbProgress")->value(), 500);
    EXPECT_EQ(form.BytesDoneLabel->text().toStdString(), ": 1,234,567");
    form.BytesDone = 5'000'000'000; // a long export at 96 kHz passes 2^31 bytes
    form.UpdateProgress();
    EXPECT_EQ(form.BytesDoneLabel->text().toStdString(), ": 5,000,000,000");
    form.close();
    // The close request is refused while no stop has been asked for. Events are processed first so
    // that a delayed close would show up as well.
    QApplication::processEvents();
    EXPECT_TRUE(form.isVisible());
    ClickChild(&form, "btnStop");
    EXPECT_TRUE(form.StopRequested);
    // The same call now succeeds, because the click on btnStop has set StopRequested.
    form.close();
    QApplication::processEvents();
    EXPECT_FALSE(form.isVisible());
}

} // namespace
