#include "widgets/ui/quick_buttons.h"

#include <gtest/gtest.h>
#include <QtTest/QTest>

#include "widgets/kit_look.h"
#include "widgets/ui/kit_form.h"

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
    EXPECT_GT(b.grab().toImage().pixelColor(30, 13).red(), 100);
    b.setEnabled(false);
    EXPECT_FALSE(b.Lit());
    b.MouseEnter();
    EXPECT_FALSE(b.Lit());
}

TEST(QuickButton, OverrideMode1TakesOnlyColours)
{
    const TKitLook saved = KitLook();
    TQuickButton b;
    FontSpec f = b.Font();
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
    EXPECT_TRUE(cancel->DialogKey(27, Qt::NoModifier));
    EXPECT_EQ(form.ModalResult(), mrCancel);
    EXPECT_FALSE(cancel->DialogKey(27, Qt::ShiftModifier));
}

} // namespace
