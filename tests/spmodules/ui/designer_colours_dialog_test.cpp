/*
 * Drives the designer colours dialog through its real widgets and checks what reaches the
 * application's settings and the main window. The fixture installs its own application with a
 * known scheme and records window messages in a vector. Those messages arrive through the
 * dispatcher, so the tests count them with Sent, which pumps it first. Modal dialogs are answered
 * by callbacks queued before the click or call that opens them.
 */
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFontDialog>
#include <QtWidgets/QGroupBox>

#include "foundation/application.h"
#include "modal_answerer.h"
#include "platform/dispatcher.h"
#include "restore_hooks.h"
#include "spmodules/module_hooks.h"
#include "spmodules/ui/designer_colours_dialog.h"
#include "widgets/ui/colour_combos.h"
#include "widgets/ui/quick_controls.h"

namespace {

using tlv_test::ClickChild;
using tlv_test::ModalAnswerer;

// Each test gets a fresh application whose colours are 1 to 11, so the entry at index i holds i +
// 1 and a mixed-up index shows as a wrong number.
class DesignerColoursDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = TheApplication;
        TheApplication = &app;
        // Recorded instead of delivered. The lambda captures the fixture, so it must not run after
        // the fixture is gone.
        spm::Hooks().MainWindowMessage = [this](int32_t M, int32_t W, int32_t L) { messages.emplace_back(M, W, L); };
        // A scheme far from every preset.
        spm::StoreDesignerColours(app.Settings, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
        spm::SetDesignerFont(app.Settings, FontSpec{"DejaVu Serif", 11, fsBold | fsItalic, 0x123456});
        app.Settings.SCDUseWindowsColors = false;
    }
    void TearDown() override
    {
        // Runs what is still queued while the application and the message vector exist, and only
        // then puts the old application pointer back.
        plat::Dispatcher::Instance().Pump();
        TheApplication = saved;
    }
    // The messages the dialog sent, once the dispatcher has run them.
    size_t Sent()
    {
        plat::Dispatcher::Instance().Pump();
        return messages.size();
    }
    // The user picks another entry of a picker's list.
    static void PickOther(TQVColorCombo& Picker)
    {
        QComboBox& list = Picker.List();
        // Picks entry 3, or 4 when 3 is already current, so the choice is a real change whatever
        // the picker showed.
        const int index = list.currentIndex() == 3 ? 4 : 3;
        list.setCurrentIndex(index);
        // Qt emits activated only for a user's choice and not for setCurrentIndex, so the test has
        // to emit it itself.
        emit list.activated(index);
    }

    // Built from the hooks as they stand before SetUp replaces MainWindowMessage.
    tlv_test::RestoreHooks<spm::ModuleHooks> hooks{spm::Hooks()};
    TMirelApplication app;
    TCustomMirelApplication* saved = nullptr;
    std::vector<std::tuple<int32_t, int32_t, int32_t>> messages;
};

// Changes a colour, applies a preset and toggles the system colours, each of which reaches the
// settings at once. Cancel therefore has to write the old scheme back, and the snapshot taken
// before the dialog was built is what the result is compared with.
TEST_F(DesignerColoursDialog, EditsAndDefaultsAreUndoneByCancel)
{
    const spm::DesignerScheme before = spm::DesignerScheme::Of(app.Settings);
    TfrmSCDColors form(app);
    form.Prepare();
    form.show();
    EXPECT_EQ(Sent(), 0u) << "preparing applies nothing";
    // Index 2 of the stored scheme holds 3.
    EXPECT_EQ(form.Picker(2).GetColor(), 3u);
    EXPECT_EQ(form.edtFont->text(), QStringLiteral("DejaVu Serif"));

    PickOther(form.Picker(2));
    EXPECT_NE(app.Settings.SCDWire, 3u) << "a picked colour goes to the application at once";
    ASSERT_EQ(Sent(), 1u);
    EXPECT_EQ(messages[0], std::make_tuple(1576, 1, -1));
    ClickChild(&form, "btnDefaults2");
    // 8421504 is 0x808080, a mid grey, so the preset has replaced both the original 3 and the
    // colour picked above.
    EXPECT_EQ(spm::StoredDesignerColours(app.Settings)[2], 8421504u);
    EXPECT_EQ(app.Settings.SCDFontName, "Arial");
    EXPECT_EQ(form.Picker(0).GetColor(), 0u);
    EXPECT_EQ(Sent(), 2u) << "the preset's refill applies nothing of its own";
    ClickChild(&form, "cbxSCDUseWindowsColors");
    ASSERT_TRUE(app.Settings.SCDUseWindowsColors);
    // Counted after the check box click, so the last check isolates what Cancel itself sends.
    const size_t sent = Sent();
    ClickChild(&form, "btnCancel");
    EXPECT_EQ(form.ModalResult(), mrCancel);
    const spm::DesignerScheme after = spm::DesignerScheme::Of(app.Settings);
    EXPECT_EQ(after.Colours, before.Colours);
    EXPECT_EQ(after.Font, before.Font);
    EXPECT_EQ(after.UseSystemColours, before.UseSystemColours);
    EXPECT_EQ(Sent(), sent) << "Cancel sends nothing";
}

// Tells two sets of colours apart: the stored scheme, which stays 1 to 11 throughout the toggling,
// and the effective one from GetSCDColors, which follows the system while the box is ticked.
// Unticking brings the stored values back without re-entering them.
TEST_F(DesignerColoursDialog, WindowsColoursDisableTheGroupAndKeepTheStoredOnes)
{
    TfrmSCDColors form(app);
    form.Prepare();
    form.show();
    EXPECT_TRUE(form.gb1->isEnabled());
    ClickChild(&form, "cbxSCDUseWindowsColors");
    EXPECT_FALSE(form.gb1->isEnabled());
    EXPECT_TRUE(app.Settings.SCDUseWindowsColors);
    TSCDColors effective{};
    app.GetSCDColors(effective);
    EXPECT_EQ(effective[0], clBtnFace);
    // In a TColor the low byte is red, so 255 is pure red.
    EXPECT_EQ(effective[3], 255u);
    EXPECT_EQ(spm::StoredDesignerColours(app.Settings), (TSCDColors{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    ClickChild(&form, "cbxSCDUseWindowsColors");
    EXPECT_TRUE(form.gb1->isEnabled());
    app.GetSCDColors(effective);
    EXPECT_EQ(effective, (TSCDColors{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    // One message for each of the two toggles.
    EXPECT_EQ(Sent(), 2u);

    // A preset turns the system colours off, in the application and on the check box.
    app.Settings.SCDUseWindowsColors = true;
    // A second dialog, because Prepare has to pick up the setting that was just changed behind the
    // first one's back.
    TfrmSCDColors again(app);
    again.Prepare();
    EXPECT_FALSE(again.gb1->isEnabled());
    ClickChild(&again, "btnDefaults1");
    EXPECT_FALSE(app.Settings.SCDUseWindowsColors);
    EXPECT_FALSE(again.cbxSCDUseWindowsColors->isChecked());
    EXPECT_TRUE(again.gb1->isEnabled());
    EXPECT_EQ(spm::StoredDesignerColours(app.Settings)[0], 9739873u);
}

TEST_F(DesignerColoursDialog, OkAlwaysNotifiesAndTheHookOpensTheDialog)
{
    // The fixture covers only the spm hooks, so the foundation hooks that the install call changes
    // are saved and put back by hand.
    fnd::ApplicationHooks kept = fnd::Hooks();
    spm::ui::InstallDesignerColoursDialog();
    ModalAnswerer answers;
    // Queued before the dialog opens, since the call that shows it does not return until the
    // dialog is closed. Help is clicked first to show that it neither closes the dialog nor adds a
    // message.
    answers.Then([](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("Modulith Colors"));
        ClickChild(modal, "btnHelp");
        ClickChild(modal, "btnOk");
    });
    app.ShowSCDColorsDialog();
    fnd::Hooks() = kept;
    EXPECT_EQ(answers.Answered(), 1);
    EXPECT_EQ(Sent(), 1u) << "Ok with nothing changed still tells the main window";
    EXPECT_EQ(spm::StoredDesignerColours(app.Settings), (TSCDColors{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

// Offers the same new font twice, first rejected and then accepted, so the way the font dialog is
// closed is the only difference between the two outcomes.
TEST_F(DesignerColoursDialog, TheFontDialogChangesTheFontOnlyWhenConfirmed)
{
    TfrmSCDColors form(app);
    form.Prepare();
    form.show();
    ModalAnswerer answers;
    answers.Then([](QWidget* modal) {
        auto* dialog = qobject_cast<QFontDialog*>(modal);
        ASSERT_TRUE(dialog);
        dialog->setCurrentFont(QFont(QStringLiteral("DejaVu Sans"), 14));
        dialog->reject();
    });
    ClickChild(&form, "btnFont");
    EXPECT_EQ(app.Settings.SCDFontName, "DejaVu Serif");
    EXPECT_EQ(app.Settings.SCDFontSize, 11);
    answers.Then([](QWidget* modal) {
        auto* dialog = qobject_cast<QFontDialog*>(modal);
        ASSERT_TRUE(dialog);
        dialog->setCurrentFont(QFont(QStringLiteral("DejaVu Sans"), 14));
        dialog->accept();
    });
    ClickChild(&form, "btnFont");
    EXPECT_EQ(answers.Answered(), 2);
    EXPECT_EQ(app.Settings.SCDFontName, "DejaVu Sans");
    EXPECT_EQ(app.Settings.SCDFontSize, 14);
    // The callback sets only family and size; the colour is the one stored in SetUp.
    EXPECT_EQ(app.Settings.SCDFontColor, 0x123456u) << "the colour stays";
    EXPECT_EQ(form.edtFont->text(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(Sent(), 0u) << "a font change sends no message";
}

} // namespace
