/*
 * Checks the label's link behaviour, automatic size and painting without opening a browser or
 * needing a visible window. Link requests go to a scripted user interface that expects certain
 * addresses. Size is compared with font metrics taken from the label's own font, and painting is
 * judged by counting exact colours in a grabbed image.
 */
#include "widgets/ui/label_3d.h"

#include <gtest/gtest.h>
#include <QtGui/QFontMetrics>
#include <QtTest/QTest>

#include "platform/qt/qt_canvas.h"
#include "scripted_user_interface.h"

namespace {

TEST(Label3DWidget, ClickOpensOnlyGoodLinksAndAlwaysFiresOnClick)
{
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectOpenUrl("mailto:someone", true).ExpectOpenUrl("http://www.example.org", true);
    int clicks = 0;
    TLabel3D label;
    label.OnClick = [&](TLabel3D&) { ++clicks; };
    const struct {
        TLabelStyle style;
        const char* address;
    } clicksToMake[] = {
        {lsEMailAddress, "someone"},          {lsEMailAddress, ""},           {lsWWWAddress, "www.example.org"},
        {lsWWWAddress, "file:///etc/passwd"}, {lsDefault, "www.example.org"},
    };
    for (const auto& c : clicksToMake) {
        label.SetLabelStyle(c.style);
        label.SetAddress(c.address);
        label.Click();
    }
    EXPECT_EQ(clicks, 5);
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_EQ(ui.Prompts().size(), 2u);
}

TEST(Label3DWidget, HoveredLinkUnderlinesAndRecolours)
{
    TLabel3D label;
    label.SetLabelStyle(lsWWWAddress);
    FontSpec f = label.Font();
    f.Color = clBlue;
    label.SetFont(f);
    label.MouseEnter();
    EXPECT_EQ(label.Font().Color, clRed);
    EXPECT_TRUE(label.Font().Style & fsUnderline);
    label.MouseLeave();
    EXPECT_EQ(label.Font().Color, clBlue);
    EXPECT_FALSE(label.Font().Style & fsUnderline);
}

TEST(Label3DWidget, RotatedAutoSizeSwapsWidthAndHeight)
{
    TLabel3D label;
    label.SetCaption("Tolvane label");
    const QFontMetrics fm(plat::qt::ToQFont(label.Font()));
    const int w = fm.horizontalAdvance(QStringLiteral("Tolvane label")), h = fm.height();
    EXPECT_EQ(label.size(), QSize(w, h));
    label.SetEscapement(90);
    EXPECT_EQ(label.size(), QSize(h, w));
    // Angles are kept within a full turn, so -30 becomes 360 - 30 = 330.
    label.SetEscapement(-30);
    EXPECT_EQ(label.Escapement(), 330);
}

TEST(Label3DWidget, ShadowCopyAndDisabledText)
{
    TLabel3D label;
    // With automatic size on, the caption and font changes below would resize the label.
    label.SetAutoSize(false);
    label.resize(60, 30);
    label.SetColor(clWhite);
    label.SetCaption("I");
    FontSpec f = label.Font();
    // Big bold strokes have solid insides. Thin ones could consist of blended edge pixels alone,
    // and the exact colour counts would then find nothing.
    f.Size = 20;
    f.Style = fsBold;
    f.Color = clBlack;
    label.SetFont(f);
    label.SetTextStyle(tsShadow);
    label.SetShift(3);
    const QColor shadow = plat::qt::ToQColor(ColorToRGB(clBtnShadow));
    const QColor grey = plat::qt::ToQColor(ColorToRGB(clGrayText));
    auto count = [](const QImage& img, const QColor& c) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += img.pixelColor(x, y) == c;
        return n;
    };
    const QImage enabled = label.grab().toImage();
    EXPECT_GT(count(enabled, shadow), 0);
    EXPECT_GT(count(enabled, QColor(Qt::black)), 0);
    label.setEnabled(false);
    const QImage disabled = label.grab().toImage();
    EXPECT_GT(count(disabled, shadow), 0);
    // No black may remain once the label is disabled: the text turns grey while the shadow copy
    // keeps its colour.
    EXPECT_EQ(count(disabled, QColor(Qt::black)), 0);
    EXPECT_GT(count(disabled, grey), 0);
}

} // namespace
