/*
 * Builds the kit's message and text-entry dialogs and checks their buttons, keys, layout and
 * results. Tests of a single form open it without blocking and read the result from its finished
 * signal. Tests of the asking routines queue answers first, because those routines return after
 * the dialog closes. The last test goes through the installed user interface, the path taken by
 * code that does not know Qt. Child widgets are found by object name, so these names are part of
 * what is checked.
 */
#include <gtest/gtest.h>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include "modal_answerer.h"
#include "platform/user_interface.h"
#include "restore_hooks.h"
#include "widgets/kit_hooks.h"
#include "widgets/ui/kit_user_interface.h"
#include "widgets/ui/message_dialog.h"
#include "widgets/ui/quick_controls.h"
#include "widgets/ui/xp_speed_button.h"
#include "widgets/ui_texts.h"

namespace {

const std::string kLongText =
    "The song could not be saved because the folder it was opened from is no longer there. Choose another folder "
    "for it with Save As, or plug the drive back in and try again; nothing of the song has been lost so far.";

TXPSpeedButton* Button(QWidget& form, const char* name)
{
    return form.findChild<TXPSpeedButton*>(QString::fromUtf8(name));
}

// Kit buttons are not QAbstractButtons: click them with the mouse.
void ClickKitButton(QWidget* root, const char* name)
{
    TXPSpeedButton* b = Button(*root, name);
    ASSERT_NE(b, nullptr) << name;
    QTest::mouseClick(b, Qt::LeftButton);
}

// Shows the form without blocking and returns the result it finishes with (-1: still open).
int FinishWith(TMessageForm& form, const std::function<void()>& act)
{
    // The spy is connected before the form opens, so a result produced during the action is not
    // missed. Without a finished signal the form is still open and -1 is returned.
    QSignalSpy finished(&form, &QDialog::finished);
    form.open();
    act();
    return finished.isEmpty() ? -1 : finished.first().first().toInt();
}

TEST(MessageDialog, EachButtonSetHasItsDefaultCancelEscapeAndCloseBox)
{
    struct Case {
        TMsgDlgButtons set;
        const char* defaultButton; // nullptr: none
        int escape;                // -1: Escape closes nothing
    };
    // Escape takes the Cancel button if there is one, otherwise No, and a lone OK answers for
    // itself. Abort, Retry and Ignore offer no harmless way out, so Escape leaves that dialog
    // open.
    const Case cases[] = {
        {mbOK, "OK", mrOk},
        {mbOKCancel, "OK", mrCancel},
        {mbYesNo, "Yes", mrNo},
        {mbYesNoCancel, "Yes", mrCancel},
        {mbAbortRetryIgnore, "Retry", -1},
        {mbYes | mbNo | mbYesToAll | mbNoToAll, "Yes", mrNo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        auto form = BuildMessageDialog("Question?", mtConfirmation, c.set);
        int defaults = 0;
        // Exactly one button may be the default, or Enter would be ambiguous.
        for (TXPSpeedButton* b : form->findChildren<TXPSpeedButton*>())
            if (b->Default()) {
                ++defaults;
                EXPECT_EQ(b->objectName().toStdString(), c.defaultButton);
            }
        EXPECT_EQ(defaults, 1);
        EXPECT_EQ(FinishWith(*form, [&] { QTest::keyClick(form.get(), Qt::Key_Escape); }), c.escape);
        if (c.escape < 0) {
            EXPECT_TRUE(form->isVisible());
        }

        auto closed = BuildMessageDialog("Question?", mtConfirmation, c.set);
        // The close box gives mrCancel even for sets without a Cancel button, so callers must
        // expect that value. A new dialog is built because the one before may have finished
        // already.
        EXPECT_EQ(FinishWith(*closed, [&] { closed->close(); }), mrCancel);

        auto entered = BuildMessageDialog("Question?", mtConfirmation, c.set);
        // The expected result is read from the default button itself, so Enter must do the same as
        // clicking it.
        const int expected = Button(*entered, c.defaultButton)->ModalResult();
        EXPECT_EQ(FinishWith(*entered, [&] { QTest::keyClick(entered.get(), Qt::Key_Return); }), expected);
    }
}

TEST(MessageDialog, ButtonsInTableOrderWithCaptionsResultsAndOneRow)
{
    auto form = BuildMessageDialog("x", mtWarning, mbYes | mbNo | mbOK | mbCancel | mbAll | mbHelp);
    const char* order[] = {"Yes", "No", "OK", "Cancel", "All", "Help"};
    int previousRight = 0, top = -1;
    for (const char* name : order) {
        SCOPED_TRACE(name);
        TXPSpeedButton* b = Button(*form, name);
        ASSERT_NE(b, nullptr);
        // The new left edge may touch the previous right edge but not overlap it: x must be at
        // least previousRight.
        EXPECT_GT(b->x(), previousRight - 1);
        previousRight = b->x() + b->width();
        if (top >= 0) {
            EXPECT_EQ(b->y(), top);
        }
        top = b->y();
        EXPECT_TRUE(b->Font().Style & fsBold);
    }
    EXPECT_EQ(Button(*form, "No")->Caption(), "&No");
    EXPECT_EQ(Button(*form, "All")->ModalResult(), mrAll);
    const int rowLeft = Button(*form, "Yes")->x();
    // After the loop previousRight is the right edge of Help, so this compares the free space on
    // both sides. An odd remainder can make them differ by 1.
    EXPECT_NEAR(rowLeft, form->width() - previousRight, 1); // centred
    EXPECT_EQ(form->windowTitle(), "Warning");
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST(MessageDialog, HelpShowsTheTopicAndLeavesTheDialogOpen)
{
    const tlv_test::RestoreHooks restore{kit::Hooks()};
    int shown = -1;
    // Set before the dialog is built, because without a viewer the Help button is disabled, as the
    // next test shows, and a click on it would do nothing.
    kit::Hooks().MessageDialogHelp = [&](int32_t context) { shown = context; };
    auto form = BuildMessageDialog("x", mtInformation, mbOK | mbHelp);
    form->HelpContext = 77;
    EXPECT_EQ(FinishWith(*form, [&] { QTest::mouseClick(Button(*form, "Help"), Qt::LeftButton); }), -1);
    EXPECT_EQ(shown, 77);
    EXPECT_TRUE(form->isVisible());
}

TEST(MessageDialog, WithoutATopicViewerTheHelpButtonIsOff)
{
    const tlv_test::RestoreHooks restore{kit::Hooks()};
    kit::Hooks().MessageDialogHelp = nullptr;
    auto form = BuildMessageDialog("x", mtInformation, mbOK | mbHelp);
    EXPECT_FALSE(Button(*form, "Help")->isEnabled());
    EXPECT_TRUE(Button(*form, "OK")->isEnabled());
}

TEST(MessageDialog, KindsTakeTheirCaptionAndIconTheCustomKindNone)
{
    struct Case {
        TMsgDlgType kind;
        QString caption;
        bool icon;
    };
    const Case cases[] = {{mtWarning, "Warning", true},
                          {mtError, "Error", true},
                          {mtInformation, "Information", true},
                          {mtConfirmation, "Confirm", true},
                          {mtCustom, QGuiApplication::applicationDisplayName(), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto form = BuildMessageDialog("Hello", c.kind, mbOK);
        EXPECT_EQ(form->windowTitle(), c.caption);
        auto* image = form->findChild<QLabel*>("Image");
        // A missing icon means no Image child at all, not an empty one, and the text then moves
        // left to the margin.
        EXPECT_EQ(image != nullptr, c.icon);
        auto* message = form->findChild<TQuickLabel*>("Message");
        ASSERT_NE(message, nullptr);
        // Beside the icon, or at the margin without one.
        if (image)
            EXPECT_GT(message->x(), image->x() + image->width());
        else
            EXPECT_LT(message->x(), 32);
    }
}

TEST(MessageDialog, TableTextsChangedShowInTheNextDialog)
{
    // The table is global and shared, so the old text is kept and put back. Changing entry 4
    // before building is enough for the Yes button to show it.
    const std::string saved = UserInterfaceTexts()[4];
    UserInterfaceTexts()[4] = "&Ja";
    auto form = BuildMessageDialog("x", mtConfirmation, mbYesNo);
    EXPECT_EQ(Button(*form, "Yes")->Caption(), "&Ja");
    UserInterfaceTexts()[4] = saved;
}

TEST(MessageDialog, LongTextWrapsAtHalfTheScreenWidth)
{
    const int half = QGuiApplication::primaryScreen()->geometry().width() / 2;
    auto form = BuildMessageDialog(kLongText, mtError, mbOK);
    auto* message = form->findChild<TQuickLabel*>("Message");
    ASSERT_NE(message, nullptr);
    // The upper bound shows that the text wraps, the lower one that it uses most of the half
    // screen before it does. At least three lines of the form's font must then fit in its height.
    EXPECT_LE(message->width(), half);
    EXPECT_GT(message->width(), half * 3 / 4);
    EXPECT_GE(message->height(), 3 * QFontMetrics(form->font()).height());
    // No wider than icon, text and margins; growing downwards.
    EXPECT_LT(form->width(), message->x() + message->width() + message->x());
    EXPECT_GT(form->height(), message->y() + message->height());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // QRect's centre rounds down: a screen 800 wide has its centre at 399, while a form 400 wide
    // at x = 200 gives 400. The tolerance of 1 covers this.
    EXPECT_NEAR(form->x() + form->width() / 2, screen.center().x(), 1);

    // A text without spaces offers no place to break between words; the caption must still hold
    // all 255 characters.
    const std::string longError(255, 'e');
    auto error = BuildMessageDialog(longError, mtError, mbOK);
    EXPECT_EQ(error->findChild<TQuickLabel*>("Message")->Caption(), longError);
}

TEST(MessageDialog, AskTextCancelKeepsTheValueOkStoresTheEdit)
{
    auto form = BuildAskTextDialog("Rename", "New name:", "Lead");
    auto* edit = form->findChild<QLineEdit*>("Edit");
    ASSERT_NE(edit, nullptr);
    // The old value starts selected, so the first typed character replaces it.
    EXPECT_EQ(edit->selectedText(), "Lead");
    EXPECT_EQ(form->windowTitle(), "Rename");
    EXPECT_TRUE(Button(*form, "OK")->Default());
    EXPECT_TRUE(Button(*form, "Cancel")->Cancel());

    std::string value = "Lead";
    {
        tlv_test::ModalAnswerer answerer;
        answerer.Then([](QWidget* modal) {
            // The edit is changed before Escape, to show that cancelling drops the typed text
            // instead of storing it.
            modal->findChild<QLineEdit*>("Edit")->setText("Typed");
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        EXPECT_FALSE(ExecuteAskText("Rename", "New name:", value));
    }
    EXPECT_EQ(value, "Lead");
    {
        tlv_test::ModalAnswerer answerer;
        answerer.Then([](QWidget* modal) {
            // An empty text accepted with OK is a valid answer and is stored; it is not treated
            // like a cancel.
            modal->findChild<QLineEdit*>("Edit")->clear();
            ClickKitButton(modal, "OK");
        });
        EXPECT_TRUE(ExecuteAskText("Rename", "New name:", value));
    }
    EXPECT_EQ(value, "");

    // A value longer than the typing limit comes back whole.
    std::string longValue(300, 'v');
    {
        tlv_test::ModalAnswerer answerer;
        // Enter goes to the edit, which has to pass it on to the default button. The text is not
        // touched, so nothing may be cut off.
        answerer.Then([](QWidget* modal) { QTest::keyClick(modal->findChild<QLineEdit*>("Edit"), Qt::Key_Return); });
        EXPECT_TRUE(ExecuteAskText("Rename", "New name:", longValue));
    }
    EXPECT_EQ(longValue, std::string(300, 'v'));
}

// Qt-free callers ask through the routines; with the kit installed they get its dialog.
TEST(KitUserInterface, CoreQuestionsShowTheKitsDialog)
{
    kit::KitUserInterface kit;
    // The installed object lives on this test's stack, so the previous one must be put back before
    // the test ends.
    plat::UserInterface* previous = plat::InstallUserInterface(&kit);
    QString seenText;
    bool kitForm = false;
    {
        tlv_test::ModalAnswerer answerer;
        // The answers are used in order, one for each question below: Yes gives true, Escape on a
        // Yes/No question means No and gives false, and Cancel leaves the name alone. What the
        // first dialog showed is stored and checked after the previous interface is back.
        answerer
            .Then([&](QWidget* modal) {
                kitForm = dynamic_cast<TMessageForm*>(modal) != nullptr;
                if (auto* m = modal->findChild<TQuickLabel*>("Message"))
                    seenText = QString::fromStdString(m->Caption());
                ClickKitButton(modal, "Yes");
            })
            .Then([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); })
            .Then([](QWidget* modal) { ClickKitButton(modal, "Cancel"); });
        EXPECT_TRUE(ConfirmYesNo("Replace the sample ?"));
        EXPECT_FALSE(ConfirmYesNo("Replace the sample ?"));
        std::string name = "Pad";
        EXPECT_FALSE(AskText("Rename", "Name:", name));
        EXPECT_EQ(name, "Pad");
    }
    plat::InstallUserInterface(previous);
    EXPECT_TRUE(kitForm);
    EXPECT_EQ(seenText, "Replace the sample ?");
}

} // namespace
