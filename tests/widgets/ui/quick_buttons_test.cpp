/*
 * Checks the push buttons: how they take colours and fonts from the shared look, how a tool bar
 * button sizes itself, and what counts as a click. Look tests change the global KitLook, apply it
 * to a button and put it back. Click tests send keys or mouse events straight to the button and
 * count OnClick calls or read the form's modal result.
 */
#include "widgets/ui/quick_buttons.h"

#include <gtest/gtest.h>
#include <QtTest/QTest>

#include "widgets/kit_look.h"
#include "widgets/ui/kit_form.h"
#include "widgets/ui/speed_button_x.h"
#include "widgets/ui/xp_speed_button.h"

namespace {

TEST(QuickButton, FlatLooksLitUnlessDisabled)
{
    TQuickButton b;
    b.resize(60, 26);
    b.SetColor(RGB(10, 10, 10));
    b.SetColorHover(RGB(240, 240, 240));
    EXPECT_FALSE(b.Lit());
    b.SetFlat(true);
    EXPECT_TRUE(b.Lit());
    // The middle of the 60 by 26 face. The two colours have red 10 and 240, so a limit of 100
    // tells them apart even with some shading.
    EXPECT_GT(b.grab().toImage().pixelColor(30, 13).red(), 100);
    b.setEnabled(false);
    EXPECT_FALSE(b.Lit());
    // Hovering does not light a disabled button, flat or not.
    b.MouseEnter();
    EXPECT_FALSE(b.Lit());
}

TEST(QuickButton, OverrideMode1TakesOnlyColours)
{
    const TKitLook saved = KitLook();
    TQuickButton b;
    FontSpec f = b.Font();
    // A size of the button's own, set before the look is applied, so that a font copied whole
    // would show.
    f.Size = 19;
    b.SetFont(f);
    b.SetOverrideForce(ovMode1);
    KitLook().Button.Color = RGB(1, 2, 3);
    KitLook().Button.Font.Color = RGB(4, 5, 6);
    b.ApplyDefaults();
    EXPECT_EQ(b.Color(), RGB(1, 2, 3));
    EXPECT_EQ(b.Font().Color, RGB(4, 5, 6));
    EXPECT_EQ(b.Font().Size, 19);
    KitLook() = saved;
}

TEST(QuickButton, ToolBarButtonSizesToItsWiderFont)
{
    TQuickToolBarButton b;
    FontSpec hover = b.FontHover();
    hover.Size = b.Font().Size + 6;
    b.SetFontHover(hover);
    b.SetCaption("Ok");
    TBitmap work(500, 500);
    // The text is measured apart from the button in the larger hover font. A text 20 wide with a
    // border of 1 would give 20 + 8 + 2 = 30.
    work.Canvas().Font = hover;
    const int32_t textWidth = work.Canvas().TextWidth("Ok");
    EXPECT_EQ(b.width(), textWidth + 8 + 2 * b.BorderWidth());
}

TEST(QuickButtonX, ClickHandsModalResultToTheForm)
{
    KitForm form;
    auto* ok = new TQuickButtonX(&form);
    ok->SetCaption("&Ok");
    ok->SetModalResult(mrOk);
    auto* cancel = new TQuickButtonX(&form);
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    form.show();
    form.activateWindow();
    // Keyboard focus needs an active window, and the Enter checks below depend on which button has
    // it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    int clicked = 0;
    ok->OnClick = [&](kit::QuickButtonBase&) { ++clicked; };
    // Enter clicks only the focused button.
    cancel->setFocus();
    EXPECT_FALSE(ok->DialogKey(13, Qt::NoModifier));
    ok->setFocus();
    EXPECT_TRUE(ok->DialogKey(13, Qt::NoModifier));
    EXPECT_EQ(form.ModalResult(), mrOk);
    EXPECT_EQ(clicked, 1);
    form.show();
    // Focus was last given to ok, yet the cancel button takes Escape (27); with Shift held it does
    // not.
    EXPECT_TRUE(cancel->DialogKey(27, Qt::NoModifier));
    EXPECT_EQ(form.ModalResult(), mrCancel);
    EXPECT_FALSE(cancel->DialogKey(27, Qt::ShiftModifier));
}

// A push button clicks when the left button, pressed on it, comes up on it: a press that is
// dragged off, another button, or a release of a press made elsewhere do nothing.
template <typename Button> void ExpectClicksOnlyFromPressesOnIt()
{
    const QPoint inside(10, 10), outside(200, 10);
    const struct {
        const char* what;
        Qt::MouseButton button;
        bool pressed;
        QPoint release;
        int clicks;
    } cases[] = {
        {"left click", Qt::LeftButton, true, inside, 1},
        {"dragged off", Qt::LeftButton, true, outside, 0},
        {"right click", Qt::RightButton, true, inside, 0},
        {"release alone", Qt::LeftButton, false, inside, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Button b;
        b.resize(60, 24);
        int clicks = 0;
        // A generic lambda, because the sender's type may differ between the button classes.
        b.OnClick = [&](auto&) { ++clicks; };
        if (c.pressed) QTest::mousePress(&b, c.button, {}, inside);
        // The event goes directly to the button even at x = 200, so the button itself must compare
        // the point with its bounds.
        QTest::mouseRelease(&b, c.button, {}, c.release);
        EXPECT_EQ(clicks, c.clicks);
    }
}

TEST(PushButtons, ClickOnlyWhenTheLeftButtonPressedOnThemComesUpOnThem)
{
    ExpectClicksOnlyFromPressesOnIt<TQuickButton>();
    ExpectClicksOnlyFromPressesOnIt<TSpeedButtonX>();
    ExpectClicksOnlyFromPressesOnIt<TXPSpeedButton>();
}

} // namespace
