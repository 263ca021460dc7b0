/*
 * Checks the kit's form classes: how they take their look, how they block other windows while
 * busy, and how they end with a modal result. Look and drawing tests change global settings, grab
 * the form into an image and restore the settings. Blocking is counted, so calls nest and the last
 * matching call releases it. Modal tests queue their answer before ShowModal, which returns after
 * the form closes.
 */
#include <gtest/gtest.h>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtGui/QWindow>
#include <QtWidgets/QPushButton>

#include "modal_answerer.h"
#include "widgets/kit_look.h"
#include "widgets/ui/kit_form.h"
#include "widgets/ui/window_input_block.h"
#include "widgets/ui/xp_speed_button.h"

namespace {

// A form whose design sets its own colour in its constructor, after the base.
class DesignedForm : public TQuickForm {
public:
    DesignedForm() { SetColor(clRed); }
};

QImage Shot(QWidget& w) { return w.grab().toImage(); }

TEST(QuickForm, TakesTheKitLookOverItsDesign)
{
    const TKitLook saved = KitLook();
    KitLook().PanelColor = RGB(30, 60, 90);
    KitLook().PanelFont = FontSpec{"DejaVu Sans", 11, fsBold, RGB(1, 2, 3), 1};
    DesignedForm form;
    form.resize(60, 40);
    form.show();
    EXPECT_EQ(form.Color(), RGB(30, 60, 90));
    EXPECT_EQ(form.Font().Name, "DejaVu Sans");
    // An 11 point font at 96 dots per inch is 11 * 96 / 72 = 14.67 pixels, rounded to 15.
    EXPECT_EQ(form.font().pixelSize(), 15);
    EXPECT_TRUE(form.font().bold());
    EXPECT_TRUE(form.testAttribute(Qt::WA_OpaquePaintEvent));
    const QImage shot = Shot(form);
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(30, 60, 90));
    EXPECT_EQ(shot.pixelColor(59, 39), QColor(30, 60, 90));
    KitLook() = saved;
}

TEST(QuickForm, NestedBusyShowsOnceAndBlocksOtherWindowsUntilTheLast)
{
    QWidget other;
    auto* button = new QPushButton("Go", &other);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));

    TQuickForm busy;
    busy.ShowBusy();
    EXPECT_TRUE(busy.isVisible());
    // The count is now 2. The first HideBusy brings it to 1, so the form stays up and the click is
    // still swallowed; the second brings it to 0 and the click arrives.
    busy.ShowBusy();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(button->isEnabled() == false); // nothing is disabled: no grey look
    busy.HideBusy();
    EXPECT_TRUE(busy.isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 0);
    busy.HideBusy();
    EXPECT_FALSE(busy.isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);

    busy.HideBusy(); // unmatched: the count stays at zero
    EXPECT_EQ(busy.BusyCount(), 0);
    busy.ShowBusy();
    EXPECT_TRUE(busy.isVisible());
    busy.HideBusy();
}

TEST(QuickForm, BlockedWindowsKeepTheirCloseBoxShut)
{
    QWidget other;
    other.show();
    TQuickForm busy;
    busy.ShowBusy();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    // Closes through the native window, not the widget, so the request comes in as an event from
    // outside. The handle exists because the window was shown first.
    other.windowHandle()->close(); // as the window manager's close box does
    QApplication::processEvents();
    EXPECT_TRUE(other.isVisible());
    busy.HideBusy();
}

TEST(DisableAppWindows, NestedPairsBlockOnceAndRestoreTheActiveWindowAtTheEnd)
{
    QWidget first, second;
    first.show();
    second.show();
    first.activateWindow();
    QApplication::processEvents();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&first));
    // The first call blocks and notes that the first window is active; the second only deepens the
    // nesting. One release changes neither the block nor the active window, even though the second
    // window has become active meanwhile. The last release unblocks and brings the first window
    // back.
    DisableAppWindows(1, true);
    DisableAppWindows(1, true);
    EXPECT_TRUE(kit::IsInputBlocked(&first));
    EXPECT_TRUE(kit::IsInputBlocked(&second));
    second.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&second));
    DisableAppWindows(0, true);
    EXPECT_TRUE(kit::IsInputBlocked(&first));
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &second);
    DisableAppWindows(0, true);
    EXPECT_FALSE(kit::IsInputBlocked(&first));
    EXPECT_TRUE(QTest::qWaitForWindowActive(&first));

    DisableAppWindows(0, true); // unmatched: must not swallow the next disable
    DisableAppWindows(1, false);
    EXPECT_TRUE(kit::IsInputBlocked(&first));
    DisableAppWindows(0, false);
    // A mode other than 1 or 0 must not block anything, hence the check after this call.
    DisableAppWindows(7, false);
    EXPECT_FALSE(kit::IsInputBlocked(&first));
}

TEST(KitForm, CloseBoxAndCancelButtonGiveCancelAndEscapeAloneDoesNothing)
{
    {
        KitForm form;
        QSignalSpy finished(&form, &QDialog::finished);
        form.show();
        form.close();
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished.at(0).at(0).toInt(), mrCancel);
        EXPECT_EQ(form.ModalResult(), mrCancel);
    }
    {
        KitForm form;
        form.show();
        // A plain QDialog would be rejected by Escape. Here the key needs a button marked as
        // Cancel, which the next block adds; that button's modal result becomes the return value.
        QTest::keyClick(&form, Qt::Key_Escape);
        EXPECT_TRUE(form.isVisible());
    }
    {
        KitForm form;
        auto* cancel = new TXPSpeedButton(&form);
        cancel->SetCancel(true);
        cancel->SetModalResult(mrCancel);
        tlv_test::ModalAnswerer answerer;
        answerer.Then([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
        EXPECT_EQ(form.ShowModal(), mrCancel);
    }
    {
        KitForm form;
        tlv_test::ModalAnswerer answerer;
        // Setting the result from code while the form runs modally must end it, without a button
        // or key.
        answerer.Then([&](QWidget*) { form.SetModalResult(mrYes); });
        EXPECT_EQ(form.ShowModal(), mrYes);
    }
}

TEST(QVForm, NotifiesItsOwnerAndAnswersEngineMessagesWithOne)
{
    TQVForm form;
    EXPECT_EQ(form.HandleEngineMessage(nullptr), 1);
    form.NotifyOwner(); // no handler: nothing happens
    QObject* sender = nullptr;
    form.OnNotifyOwner = [&](QObject* s) { sender = s; };
    form.NotifyOwner();
    EXPECT_EQ(sender, &form);
}

TEST(XPForm, PaintsAGradientTowardWhiteUnlessPlainDrawing)
{
    TXPForm form;
    EXPECT_EQ(form.GradientStyle(), fdSENW);
    form.SetColor(RGB(0, 0, 128));
    form.resize(80, 60);
    // Plain drawing is a global switch, so it is set before the grab and put back at the end. With
    // fdSENW the form's own colour sits at the bottom right, where red is 0; at the top left the
    // blend toward white lifts red above 200.
    PlainDrawing = false;
    QImage shot = Shot(form);
    EXPECT_LE(shot.pixelColor(79, 59).red(), 2); // south-east corner: the form's colour
    EXPECT_NEAR(shot.pixelColor(79, 59).blue(), 128, 2);
    EXPECT_GT(shot.pixelColor(1, 1).red(), 200); // toward white in the north-west
    PlainDrawing = true;
    shot = Shot(form);
    EXPECT_EQ(shot.pixelColor(1, 1), QColor(0, 0, 128));
    PlainDrawing = false;
}

} // namespace
