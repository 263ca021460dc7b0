/*
 * Checks the window that picks which file types the program is associated with, and the two
 * windows that TVardisWaveOptions shows modally. The fixture gives each test its own home folder
 * and settings file. OK only stores the ticks, while Update also writes the desktop entries and
 * leaves the window open.
 */
#include "audiofiles/ui/wave_options_dialogs.h"

#include <gtest/gtest.h>

#include "audiofiles/file_hooks.h"
#include "audiofiles/wave_options.h"
#include "foundation/file_associations.h"
#include "foundation/settings.h"
#include "modal_answerer.h"
#include "platform/path_lookup.h"
#include "restore_hooks.h"
#include "scripted_user_interface.h"
#include "test_files.h"
#include "widgets/ui/quick_buttons.h"
#include "widgets/ui/quick_controls.h"

using namespace tlv_test;

namespace {

// A private home with its own global settings file.
struct OptionsDialog : ::testing::Test {
    FakeHome home;
    OptionsDialog() { OpenGlobalConfig(home.File("settings.ini")); }
    // Closes the settings before home, a member, is destroyed.
    ~OptionsDialog() override { CloseGlobalConfig(); }
};

TEST_F(OptionsDialog, OkStoresTheBoxesWithoutTouchingTheAssociations)
{
    IniWriteBool("FERROLYNFILES", "WAV", true);
    IniWriteBool("FERROLYNFILES", "OGG", true);
    TfrmSylphOptions form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Options"));
    form.LoadChecks();
    // Index 0 is WAV, 2 is OGG and 4 is AU. Types without a stored key load unticked.
    const bool loaded[] = {true, false, true, false, false, false};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(form.cbAssociate[i]->isChecked(), loaded[i]) << i;
    EXPECT_EQ(form.cbAssociate[5]->text(), QStringLiteral("Associate Other Formats(xi, voc,snd etc...)"));

    form.cbAssociate[0]->setChecked(false);
    form.cbAssociate[4]->setChecked(true);
    form.open();
    form.btnOk->Click();
    EXPECT_EQ(form.ModalResult(), mrOk);
    EXPECT_FALSE(IniReadBool("FERROLYNFILES", "WAV", true));
    EXPECT_TRUE(IniReadBool("FERROLYNFILES", "AU", false));
    EXPECT_TRUE(IniReadBool("FERROLYNFILES", "OGG", false));
    // AU was newly ticked and stored, yet OK must not create its desktop entry.
    EXPECT_FALSE(plat::FileExists(fnd::DesktopEntryFile("ferrolyn_au")));
}

TEST_F(OptionsDialog, UpdateStoresAndAssociatesAndSaysSo)
{
    TfrmSylphOptions form;
    form.LoadChecks();
    form.cbAssociate[0]->setChecked(true);
    ScriptedUserInterface ui;
    ui.ExpectMessage("Specified file types have been associated with Ferrolyn on the desktop.", mrOk);
    form.btnUpdate->Click();
    EXPECT_TRUE(IniReadBool("FERROLYNFILES", "WAV", false));
    EXPECT_TRUE(plat::FileExists(fnd::DesktopEntryFile("ferrolyn_wav")));
    // Still mrNone, so Update has not ended the dialog.
    EXPECT_EQ(form.ModalResult(), mrNone);
}

TEST_F(OptionsDialog, TheOptionsShowBothWindowsModally)
{
    const tlv_test::RestoreHooks restore{files::Hooks()};
    files::InstallWaveOptionsDialogs();
    TVardisWaveOptions options;
    ModalAnswerer answers;
    // Queued first, because ShowOptions returns only after its window is closed: false for Cancel,
    // true for OK.
    answers.Then([](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("Options"));
        ClickChild(modal, "btnCancel");
    });
    EXPECT_FALSE(options.ShowOptions());
    answers.Then([](QWidget* modal) { ClickChild(modal, "btnOk"); });
    EXPECT_TRUE(options.ShowOptions());
    answers.Then([](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("About Ferrolyn..."));
        ClickChild(modal, "btnOk");
    });
    options.ShowAbout();
    // The count runs over the whole test: the options window twice and the About window once.
    EXPECT_EQ(answers.Answered(), 3);
}

} // namespace
