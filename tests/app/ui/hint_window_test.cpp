// The styled hint window offscreen: layout, placement on the screen, each kind's body, border and
// shadow on the painted picture, and tooltips of the application shown through it.
#include "app/ui/hint_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <QtGui/QGuiApplication>
#include <QtGui/QHelpEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

#include "platform/qt/qt_canvas.h"

namespace {

// Sets a style on a KrHint, has its window lay out and paint a text, and then checks the window's
// geometry and single pixels of its picture. Style colours pass through Rgb so that they compare
// with what At reads. The fixture makes one window on the first Show and uses it again, so style
// changes take effect with the next Show, and At needs a Show before it. The tooltip test leaves
// that window out and uses the one the hint makes for itself.
QRgb Rgb(TColor c) { return plat::qt::ToQColor(c).rgb(); }

struct HintWindow : testing::Test {
    HintWindow() { hint = std::make_unique<KrHint>(); }
    KrHintWindow& Show(const std::string& text, QPoint cursor = {40, 40})
    {
        if (!window) window = new KrHintWindow(hint.get());
        window->ActivateHint(QRect(0, 0, 60, 20), text, cursor);
        return *window;
    }
    QRgb At(int x, int y) { return window->Picture().pixel(x, y); }
    std::unique_ptr<KrHint> hint;
    KrHintWindow* window = nullptr;
    // The window was given a pointer to the hint, so it is deleted here, before the hint member is
    // destroyed.
    ~HintWindow() override { delete window; }
};

TEST_F(HintWindow, AOneWordHintIsLaidOutInThreeHundredPixelsAndALongOneWraps)
{
    KrHintWindow& w = Show("Word");
    EXPECT_EQ(w.LayoutWidth(), 300);
    const QSize word = w.TextSize();
    EXPECT_LT(word.width(), 300);
    // The window adds 8 pixels to the width of the text and 4 to its height: a text of 30 by 14
    // gives 38 by 18.
    EXPECT_EQ(w.size(), QSize(word.width() + 8, word.height() + 4));
    std::string longText;
    for (int i = 0; i < 40; ++i)
        longText += "several words ";
    Show(longText);
    EXPECT_LE(w.TextSize().width(), 300);
    // More than twice the height of one word means that the text wrapped onto at least three
    // lines.
    EXPECT_GT(w.TextSize().height(), 2 * word.height());
}

TEST_F(HintWindow, AHintAtTheBottomRightCornerStaysOnTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    hint->Style.Kind = KrFlat;
    hint->Style.Shadow = shBottomRight;
    // The cursor is 2 pixels inside the corner, so a window placed below it would leave the screen
    // unless it is moved back on both axes.
    KrHintWindow& w = Show("A hint by the corner of the screen", screen.bottomRight() - QPoint(2, 2));
    EXPECT_TRUE(screen.contains(w.geometry())) << w.geometry().x() << "," << w.geometry().y();
    EXPECT_EQ(w.geometry().right(), screen.right());
    EXPECT_EQ(w.geometry().bottom(), screen.bottom());
    KrHintWindow& again = Show("Near the top", screen.topLeft() + QPoint(5, 5));
    EXPECT_EQ(again.pos(), screen.topLeft() + QPoint(5, 23)) << "18 pixels below the cursor";
}

TEST_F(HintWindow, EachKindPaintsItsBodyBorderAndShadow)
{
    app::HintStyle& s = hint->Style;
    s.Color = clYellow;
    s.ColorBorder = clBlue;
    s.ColorShadow = clRed;
    s.Colorup = clLime;
    s.ColorDown = clNavy;
    s.Shadow = shBottomRight;
    s.ShadowWidth = 6;

    for (KrKind kind : {KrFlat, KrSquare}) {
        s.Kind = kind;
        KrHintWindow& w = Show("Hint");
        // The size includes the 6 pixel shadow. In a window 60 wide the body covers columns 0 to
        // 53 and the strip 54 to 59, so width - 3 = 57 lies in the shadow.
        const int width = w.width(), height = w.height();
        EXPECT_EQ(At(2, 1), Rgb(clYellow)) << int(kind) << " body";
        EXPECT_EQ(At(width - 1, height - 1), Rgb(clRed)) << int(kind) << " shadow";
        EXPECT_EQ(At(width - 3, 3), Rgb(clRed)) << int(kind) << " shadow strip on the right";
        if (kind == KrSquare) EXPECT_EQ(At(0, 0), Rgb(clBlue)) << "border";
    }
    for (KrKind kind : {KrRoundSquare, KrEllipse}) {
        s.Kind = kind;
        KrHintWindow& w = Show("Hint");
        const int width = w.width(), height = w.height();
        EXPECT_EQ(qAlpha(At(width - 1, height - 1)), 0) << int(kind) << " the corner stays clear";
        EXPECT_EQ(At(width - 3, height / 2), Rgb(clRed)) << int(kind) << " shadow beside the body";
        const int bodyHeight = height - 6;
        // Halfway down the gap above the text, plus 2 to clear the border. With a body of 40 and a
        // text of 14 the gap is 13 and y is 26 / 4 + 2 = 8.
        const int y = (bodyHeight - w.TextSize().height()) / 4 + 2;
        EXPECT_EQ(At((width - 6) / 2, y), Rgb(clYellow)) << int(kind) << " body above the text";
        EXPECT_EQ(At((width - 6) / 2, 0), Rgb(clBlue)) << int(kind) << " border at the top";
    }
    for (KrKind kind : {Kr3dUp, Kr3dDown}) {
        s.Kind = kind;
        KrHintWindow& w = Show("Hint");
        const int width = w.width(), height = w.height();
        // The raised and the sunken kind use the same two colours with the sides exchanged.
        const QRgb light = Rgb(kind == Kr3dUp ? clLime : clNavy), dark = Rgb(kind == Kr3dUp ? clNavy : clLime);
        EXPECT_EQ(At(0, 3), light) << int(kind);
        EXPECT_EQ(At(3, 0), light) << int(kind);
        // The last body column is width - 7, next to the shadow: 53 in a window 60 wide. Row
        // height - 10 is three above the last body row, clear of the corner.
        EXPECT_EQ(At(width - 7, height - 10), dark) << int(kind);
        EXPECT_EQ(At(3, height - 7), dark) << int(kind);
        EXPECT_EQ(At(width - 1, height - 1), Rgb(clRed)) << int(kind) << " shadow";
    }
    s.Kind = KrWindow;
    KrHintWindow& w = Show("Hint");
    // This kind takes system colours; the yellow, blue and other style colours set above must not
    // show.
    EXPECT_EQ(At(2, 1), Rgb(clInfoBk));
    EXPECT_EQ(At(0, 2), Rgb(cl3DLight));
    EXPECT_EQ(At(w.width() - 1, 2), Rgb(cl3DDkShadow));
}

TEST_F(HintWindow, TransparentKindsLeaveWhatLiesBeneathAndDarkenTheShadow)
{
    app::HintStyle& s = hint->Style;
    s.Kind = KrTransParent;
    KrHintWindow& w = Show("Hint");
    const QImage& p = w.Picture();
    const QSize text = w.TextSize();
    // The rectangle of the text centred in the picture. A painted pixel outside it would be a body
    // or border that this kind must not draw.
    const QRect block((p.width() - text.width()) / 2, (p.height() - text.height()) / 2, text.width(), text.height());
    int painted = 0;
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x)
            if (qAlpha(p.pixel(x, y)) != 0) {
                ++painted;
                EXPECT_TRUE(block.contains(x, y)) << x << "," << y;
            }
    EXPECT_GT(painted, 0) << "the text is drawn";

    s = app::LauncherHintStyle();
    ASSERT_TRUE(s.TransparentShadow);
    // Set after the assignment above, which replaces the hint's whole style through the reference.
    s.Shadow = shBottomRight;
    Show("Hint");
    const QImage& q = window->Picture();
    EXPECT_EQ(q.pixel(2, 1), Rgb(clWhite)) << "the body";
    const QRgb shade = q.pixel(q.width() - 1, q.height() - 1);
    // Black at alpha 64 of 255 keeps about three quarters of what is beneath: white 255 becomes
    // 191.
    EXPECT_EQ(qAlpha(shade), 64) << "a darkened view of what lies beneath";
    EXPECT_EQ(qRed(shade) | qGreen(shade) | qBlue(shade), 0);
}

TEST_F(HintWindow, TooltipsOfTheApplicationShowInTheStyledWindowWhileAHintExists)
{
    QPushButton button;
    button.setToolTip(QStringLiteral("Open wave file"));
    button.show();
    QHelpEvent help(QEvent::ToolTip, QPoint(3, 3), button.mapToGlobal(QPoint(3, 3)));
    // The event is sent directly, so the test does not wait for the tooltip delay.
    QApplication::sendEvent(&button, &help);
    ASSERT_NE(hint->Window(), nullptr);
    EXPECT_TRUE(hint->Window()->isVisible());
    EXPECT_EQ(hint->Window()->Text(), "Open wave file");
    hint.reset();
    EXPECT_EQ(KrHint::Current(), nullptr);
    QHelpEvent again(QEvent::ToolTip, QPoint(3, 3), button.mapToGlobal(QPoint(3, 3)));
    QApplication::sendEvent(&button, &again);
    // The hint is gone and its window cannot be asked for, so the search goes by object name over
    // the top-level windows.
    const QWidgetList windows = QApplication::topLevelWidgets();
    EXPECT_TRUE(std::none_of(windows.begin(), windows.end(),
                             [](QWidget* w) { return w->objectName() == QStringLiteral("KrHintWindow"); }))
        << "the standard tooltip again";
}

} // namespace
