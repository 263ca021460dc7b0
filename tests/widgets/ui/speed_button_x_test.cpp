#include <gtest/gtest.h>
#include <QtTest/QTest>

#include "widgets/ui/speed_button_x.h"

namespace {

TEST(SpeedButtonX, ClicksToggleOnlyWithHoldOn)
{
    struct Case {
        bool togglesOn, holdOn;
        bool afterFirst, afterSecond;
    };
    const Case cases[] = {
        {true, false, false, false},
        {true, true, true, false},
        {false, true, false, false},
        {false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "toggles " << c.togglesOn << " hold " << c.holdOn);
        TSpeedButtonX b;
        b.ClickTogglesOn = c.togglesOn;
        b.HoldOn = c.holdOn;
        int clicks = 0;
        b.OnClick = [&](TSpeedButtonX&) { ++clicks; };
        QTest::mouseClick(&b, Qt::LeftButton);
        EXPECT_EQ(b.ButtonOn(), c.afterFirst);
        QTest::mouseClick(&b, Qt::LeftButton);
        EXPECT_EQ(b.ButtonOn(), c.afterSecond);
        EXPECT_EQ(clicks, 2);
    }
    TSpeedButtonX fromCode;
    fromCode.SetButtonOn(true);
    EXPECT_FALSE(fromCode.ButtonOn());
    fromCode.HoldOn = true;
    fromCode.SetButtonOn(true);
    EXPECT_TRUE(fromCode.ButtonOn());
}

TEST(SpeedButtonX, BordersAtRestAndHovered)
{
    TSpeedButtonX b;
    b.SetTransparent(false);
    b.SetColor(RGB(200, 200, 200));
    b.resize(30, 20);
    struct Case {
        bool hover;
        TColor topLeft, bottomRight;
    };
    for (const Case& c :
         {Case{false, RGB(180, 180, 180), RGB(140, 140, 140)}, Case{true, RGB(120, 120, 120), RGB(255, 255, 255)}}) {
        SCOPED_TRACE(c.hover);
        c.hover ? b.MouseEnter() : b.MouseLeave();
        TColor tl, br;
        b.BorderColours(tl, br);
        EXPECT_EQ(tl, c.topLeft);
        EXPECT_EQ(br, c.bottomRight);
        const QImage shot = b.grab().toImage();
        EXPECT_EQ(shot.pixelColor(0, 5), QColor(GetRValue(c.topLeft), GetGValue(c.topLeft), GetBValue(c.topLeft)));
        EXPECT_EQ(shot.pixelColor(29, 5),
                  QColor(GetRValue(c.bottomRight), GetGValue(c.bottomRight), GetBValue(c.bottomRight)));
    }
    b.SetFadedBorder(false);
    b.MouseLeave();
    TColor tl, br;
    b.BorderColours(tl, br);
    EXPECT_EQ(tl, clNone);
}

TEST(SpeedButtonX, ShowsThePictureOfItsStateCentred)
{
    TBitmap on(4, 4), off(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            on.SetPixel(x, y, y == 3 && x == 0 ? clWhite : clRed);
            off.SetPixel(x, y, y == 3 && x == 0 ? clWhite : clBlue);
        }
    TSpeedButtonX b;
    b.HoldOn = true;
    b.SetTransparent(false);
    b.SetGradientStyle(fdNone);
    b.SetColor(clLime);
    b.SetPictureOn(on);
    b.SetPictureOff(off);
    b.resize(20, 20);
    EXPECT_EQ(b.grab().toImage().pixelColor(9, 9), QColor(0, 0, 255));
    b.SetButtonOn(true);
    const QImage shot = b.grab().toImage();
    EXPECT_EQ(shot.pixelColor(9, 9), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(8, 11), QColor(0, 255, 0)); // the see-through corner
    b.SetSpeed(9999);
    b.SetFramesPerSecond(0);
    b.SetLoop(-3);
    EXPECT_EQ(b.Speed(), 512);
    EXPECT_EQ(b.FramesPerSecond(), 1);
    EXPECT_EQ(b.Loop(), 0);
}

} // namespace
