// The sampler window's dialogs answer the keyboard as the program's others do: Return presses
// OK wherever the focus is, Esc presses Cancel.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include <QtCore/QPointer>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

#include "app/ui/main_window.h"
#include "modal_answerer.h"
#include "require_tools.h"
#include "sampler/sampler.h"
#include "sampler/sampler_bank.h"
#include "sampler/ui/sampler_form.h"
#include "ui/journey/journey_rig.h"
#include "ui/journey/sampler_steps.h"

namespace {

// Each case runs in a studio of its own, opens one dialog of the sampler window, sends it a single
// key and notes which of its two buttons was clicked. The test hands a callback to the modal
// answerer first and then calls the case's Open function, so the dialog is met while the command
// that raised it is still in progress. Title, button and bank counts leave the studio through
// locals captured by reference. They are compared after RunStudio returns, which keeps the checks
// apart from the dialog's own event loop.
struct SamplerDialogCase {
    const char* Name;
    const char* Title;
    // Opens the dialog as a user does, from the window with the small bank open.
    std::function<bool(TAForm_Sampler& window, journey::SamplerAnswers& ui, const std::string& bank)> Open;
    // Object names, not captions. They are looked up inside the dialog, since the sampler window
    // has a QuickButton1 of its own, the one BankDetails clicks.
    const char *Ok, *Cancel;
    Qt::Key Key;
    // True when Key must press Ok, false when it must press Cancel. For the Midi bank dialog it
    // also decides whether one more bank must be loaded.
    bool OkExpected;
};
// GoogleTest finds this through argument-dependent lookup and prints the case's name instead of
// the bytes of the struct.
void PrintTo(const SamplerDialogCase& c, std::ostream* out) { *out << c.Name; }

class JourneySamplerDialogKeys : public ::testing::TestWithParam<SamplerDialogCase> {};

bool BankDetails(TAForm_Sampler& window, journey::SamplerAnswers&, const std::string&)
{
    if (!journey::ShowPage(window, QStringLiteral("Bank"))) return false;
    auto* details = window.findChild<QPushButton*>(QStringLiteral("QuickButton1"));
    // The comma expression records the failure and then yields false, so the caller's ASSERT_TRUE
    // stops the test too.
    if (!details || !details->isVisible()) return ADD_FAILURE() << "no Edit Soundfont Details button", false;
    QTest::mouseClick(details, Qt::LeftButton);
    return true;
}

bool CreateInstruments(TAForm_Sampler& window, journey::SamplerAnswers&, const std::string&)
{
    // The steps are joined with && because each needs the one before: the command is looked for
    // only once the page and level 0, the instruments, are shown.
    return journey::ShowPage(window, QStringLiteral("Instruments And Presets")) && journey::ChooseLevel(window, 0) &&
           journey::DropMenuAndChoose(window.findChild<QAbstractButton*>(QStringLiteral("btnCommand")),
                                      {"Other", "Create Instruments For Samples..."});
}

bool OpenAnotherBank(TAForm_Sampler& window, journey::SamplerAnswers& ui, const std::string& bank)
{
    // Set before the menu is used, as the file chooser asks for its answer while the command is
    // running.
    ui.OpenFiles = {bank};
    return journey::DropMenuAndChoose(window.findChild<QAbstractButton*>(QStringLiteral("SpeedButton3")),
                                      {"Open Sampler Bank"});
}

TEST_P(JourneySamplerDialogKeys, TheKeyPressesItsButton)
{
    const SamplerDialogCase& c = GetParam();
    TLV_NEED_TOOLS("sox");
    journey::Home home;
    home.AsAfterFirstStart();
    const std::string file = journey::SmallSoundFont(home);
    ASSERT_FALSE(file.empty());
    // The bank a second open takes: another file, as one bank opens once.
    const std::string second = home.File("Second.sf2");
    std::filesystem::copy_file(file, second);
    journey::SamplerAnswers ui;
    // pressed stays empty when neither button is clicked, so it then matches neither Ok nor Cancel
    // in the check at the end.
    std::string title, pressed;
    int32_t banksBefore = 0, banksAfter = 0;
    const int rc = journey::RunStudio(ui, [&] {
        journey::SamplerOpened opened;
        ASSERT_NO_FATAL_FAILURE(journey::AwaitSamplerWithBank(ui, file, opened));
        tlv_test::ModalAnswerer modals;
        // Must be queued before Open is called: a modal dialog can hold that call until something
        // closes it.
        modals.Then([&](QWidget* dialog) {
            title = dialog->windowTitle().toStdString();
            // Connected before the key is sent. name is captured by value because the loop
            // variable changes, while pressed is shared with the test body.
            for (const char* name : {c.Ok, c.Cancel})
                if (auto* b = dialog->findChild<QAbstractButton*>(QString::fromLatin1(name)))
                    QObject::connect(b, &QAbstractButton::clicked, [&pressed, name] { pressed = name; });
            // The samples dialog's OK takes only a chosen entry.
            if (auto* list = dialog->findChild<QListWidget*>(); list && list->count() > 0) {
                list->setFocus();
                list->setCurrentRow(0);
            }
            // The key goes to the widget that has the focus, as typing does, and to the dialog
            // itself when nothing in it has the focus.
            QWidget* focus = dialog->focusWidget() ? dialog->focusWidget() : dialog;
            // Closing may delete the dialog. The QPointer then turns null, so it is tested before
            // isVisible is called.
            QPointer<QWidget> alive(dialog);
            QTest::keyClick(focus, c.Key);
            journey::PumpUntil([&] { return !alive || !alive->isVisible(); }, 2000);
            if (alive && alive->isVisible()) {
                ADD_FAILURE() << "the key left the dialog open";
                pressed.clear();
                // Drops the connections to the dialog's signals first, so that the forced reject
                // below ends the dialog without running handlers that would count as an answer.
                QObject::disconnect(dialog, nullptr, nullptr, nullptr);
                if (auto* dlg = qobject_cast<QDialog*>(dialog)) dlg->reject();
            }
        });
        banksBefore = opened.Window->Sampler().Banks.Count();
        ASSERT_TRUE(c.Open(*opened.Window, ui, second));
        journey::PumpUntil([&] { return modals.Answered() > 0; });
        journey::Pump(50);
        // A file name the command did not take must not answer a later chooser.
        ui.OpenFiles.clear();
        banksAfter = opened.Window->Sampler().Banks.Count();
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(title, c.Title);
    EXPECT_EQ(pressed, c.OkExpected ? c.Ok : c.Cancel) << "the key pressed no button of " << c.Title;
    // The other dialogs add no bank. Here Return must take the count from 1 to 2, a difference of
    // 1, and Esc must leave it at 1, a difference of 0.
    if (std::string(c.Title) == "Select Midi Bank Number")
        EXPECT_EQ(banksAfter - banksBefore, c.OkExpected ? 1 : 0) << "the bank was opened after Cancel or not after OK";
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, JourneySamplerDialogKeys,
    ::testing::Values(SamplerDialogCase{"SoundfontInfoReturn", "Soundfont Info", BankDetails, "QuickButton1",
                                        "QuickButton2", Qt::Key_Return, true},
                      SamplerDialogCase{"SoundfontInfoEsc", "Soundfont Info", BankDetails, "QuickButton1",
                                        "QuickButton2", Qt::Key_Escape, false},
                      SamplerDialogCase{"SelectSamplesReturn", "Create Instruments For Sample/s", CreateInstruments,
                                        "OkBtn", "CancelBtn", Qt::Key_Return, true},
                      SamplerDialogCase{"SelectSamplesEsc", "Create Instruments For Sample/s", CreateInstruments,
                                        "OkBtn", "CancelBtn", Qt::Key_Escape, false},
                      SamplerDialogCase{"MidiBankReturn", "Select Midi Bank Number", OpenAnotherBank, "QuickButton1",
                                        "QuickButton2", Qt::Key_Return, true},
                      SamplerDialogCase{"MidiBankEsc", "Select Midi Bank Number", OpenAnotherBank, "QuickButton1",
                                        "QuickButton2", Qt::Key_Escape, false}),
    [](const ::testing::TestParamInfo<SamplerDialogCase>& info) { return std::string(info.param.Name); });

} // namespace
