#include <gtest/gtest.h>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

#include "widgets/kit_look.h"
#include "widgets/ui/kit_form.h"
#include "widgets/ui/speed_button.h"
#include "widgets/ui/xp_speed_button.h"

namespace {

QColor At(QWidget& w, int x, int y) { return w.grab().toImage().pixelColor(x, y); }

TEST(XPSpeedButton, FaceColourFollowsHoverAndPress)
{
    TXPSpeedButton b;
    b.SetColor(RGB(200, 200, 200));
    EXPECT_EQ(b.FaceColor(), RGB(200, 200, 200));
    b.MouseEnter();
    EXPECT_EQ(b.FaceColor(), RGB(240, 240, 240));
    QTest::mousePress(&b, Qt::LeftButton);
    EXPECT_EQ(b.FaceColor(), RGB(160, 160, 160));
    QTest::mouseRelease(&b, Qt::LeftButton);
    b.SetFadeColorProp(false);
    EXPECT_EQ(b.FaceColor(), RGB(245, 245, 245));
    b.MouseLeave();
    EXPECT_EQ(b.FaceColor(), RGB(235, 235, 235));

    // Painted face, and the dark border gives way to the face colour while pressed.
    PlainDrawing = true;
    b.SetFadeColorProp(true);
    b.SetBorderDark(clBlack);
    EXPECT_EQ(At(b, 12, 12), QColor(200, 200, 200));
    EXPECT_EQ(At(b, 24, 12), QColor(0, 0, 0));
    EXPECT_EQ(At(b, 24, 0), QColor(200, 200, 200)); // the corner is left out unless BorderSolid
    QTest::mousePress(&b, Qt::LeftButton);
    EXPECT_EQ(At(b, 24, 12), QColor(160, 160, 160));
    QTest::mouseRelease(&b, Qt::LeftButton);
    PlainDrawing = false;
}

TEST(XPSpeedButton, ShowsThePictureStripFrameOfItsState)
{
    const TColor frames[3] = {clRed, clLime, clBlue};
    struct Case {
        bool vertical;
        int images;
    };
    for (const Case c : {Case{true, 3}, Case{false, 3}, Case{true, 2}}) {
        SCOPED_TRACE(testing::Message() << "vertical " << c.vertical << " images " << c.images);
        TBitmap strip(c.vertical ? 16 : 16 * c.images, c.vertical ? 16 * c.images : 16);
        for (int i = 0; i < c.images; ++i)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    strip.SetPixel(c.vertical ? x : x + 16 * i, c.vertical ? y + 16 * i : y, frames[i]);
        TXPSpeedButton b;
        b.resize(30, 30);
        b.SetNumImages(c.images);
        b.SetImagesVert(c.vertical);
        b.SetPictureTransparent(false);
        b.SetPicture(strip);
        const auto expect = [&](int index) {
            const TColor f = frames[c.images == 3 ? index : 0];
            EXPECT_EQ(At(b, 15, 15), QColor(GetRValue(f), GetGValue(f), GetBValue(f))) << index;
        };
        expect(0);
        b.MouseEnter();
        expect(1);
        QTest::mousePress(&b, Qt::LeftButton);
        expect(2);
        QTest::mouseRelease(&b, Qt::LeftButton);
    }
    // Disabled: the image at 60 percent.
    TBitmap grey(16, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 16; ++x)
            grey.SetPixel(x, y, RGB(200, 100, 50));
    TXPSpeedButton b;
    b.resize(30, 30);
    b.SetPictureTransparent(false);
    b.SetPicture(grey);
    b.setEnabled(false);
    EXPECT_EQ(At(b, 15, 15), QColor(120, 60, 30));
}

TEST(XPSpeedButton, EnterAndEscapeClickDefaultAndCancelButtonsWithoutModifiers)
{
    KitForm form;
    auto* ok = new TXPSpeedButton(&form);
    auto* cancel = new TXPSpeedButton(&form);
    auto* other = new QLineEdit(&form);
    ok->SetDefault(true);
    cancel->SetCancel(true);
    cancel->move(30, 0);
    other->move(0, 30);
    int okClicks = 0, cancelClicks = 0;
    ok->OnClick = [&](TXPSpeedButton&) { ++okClicks; };
    cancel->OnClick = [&](TXPSpeedButton&) { ++cancelClicks; };
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    other->setFocus();
    for (Qt::KeyboardModifier m : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier}) {
        QTest::keyClick(other, Qt::Key_Return, m);
        QTest::keyClick(other, Qt::Key_Escape, m);
    }
    EXPECT_EQ(okClicks, 0);
    EXPECT_EQ(cancelClicks, 0);
    QTest::keyClick(other, Qt::Key_Return);
    EXPECT_EQ(okClicks, 1);
    QTest::keyClick(other, Qt::Key_Escape);
    EXPECT_EQ(cancelClicks, 1);
    // A focused button takes Enter itself.
    cancel->setFocus();
    QTest::keyClick(cancel, Qt::Key_Return);
    EXPECT_EQ(cancelClicks, 2);
    EXPECT_EQ(okClicks, 1);
    // A click hands the modal result to the form.
    ok->SetModalResult(mrOk);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(form.ModalResult(), mrOk);
    EXPECT_FALSE(form.isVisible());
}

// The flat button's parent paints a mid-grey or white surface.
class Surface : public QWidget {
public:
    explicit Surface(QColor c) : colour(c) {}
    QColor colour;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour); }
};

TEST(SpeedButton, HoveredFlatButtonBrightensWhatItsParentDraws)
{
    for (const auto& [under, lit] : {std::pair{100, 202}, std::pair{255, 255}}) {
        SCOPED_TRACE(under);
        Surface parent(QColor(under, under, under));
        parent.resize(60, 40);
        auto* b = new TSpeedButton(&parent);
        b->setGeometry(10, 5, 30, 30);
        b->SetFlat(true);
        b->SetTransparent(true);
        parent.show();
        EXPECT_EQ(At(parent, 25, 20), QColor(under, under, under));
        b->MouseEnter();
        EXPECT_EQ(At(parent, 25, 20), QColor(lit, lit, lit));
        b->MouseLeave();
        EXPECT_EQ(At(parent, 25, 20), QColor(under, under, under));
    }
}

TEST(SpeedButton, GroupedButtonsStayDownOneAtATime)
{
    QWidget parent;
    auto* a = new TSpeedButton(&parent);
    auto* b = new TSpeedButton(&parent);
    b->move(30, 0);
    a->SetGroupIndex(1);
    b->SetGroupIndex(1);
    parent.show();
    QTest::mouseClick(a, Qt::LeftButton);
    EXPECT_TRUE(a->Down());
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_TRUE(b->Down());
    EXPECT_FALSE(a->Down());
    QTest::mouseClick(b, Qt::LeftButton); // no AllowAllUp: stays down
    EXPECT_TRUE(b->Down());
    b->SetAllowAllUp(true);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_FALSE(b->Down());
}

} // namespace
