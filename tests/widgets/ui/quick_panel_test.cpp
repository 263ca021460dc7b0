#include <gtest/gtest.h>
#include <QtTest/QTest>

#include "platform/qt/qt_canvas.h"
#include "widgets/kit_look.h"
#include "widgets/ui/kit_form.h"
#include "widgets/ui/quick_panel.h"

namespace {

// Kit look with flat surfaces, restored afterwards.
struct FlatLook {
    TKitLook saved = KitLook();
    FlatLook()
    {
        KitLook().PanelShade = 0;
        KitLook().ToolBarShade = 0;
    }
    ~FlatLook() { KitLook() = saved; }
};

TEST(QuickToolBar, PlacesChildrenInOneCentredRowAndTakesTheirHeight)
{
    TQuickToolBar bar;
    bar.resize(300, 10);
    ASSERT_EQ(bar.BorderWidth(), 1);
    struct Child {
        int w, h, left, top;
    };
    const Child children[] = {{40, 20, 4, 7}, {50, 30, 48, 2}, {30, 25, 102, 4}};
    std::vector<QWidget*> widgets;
    for (const Child& c : children) {
        auto* w = new QWidget(&bar);
        w->resize(c.w, c.h);
        widgets.push_back(w);
    }
    bar.AlignControls();
    for (size_t i = 0; i < widgets.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(widgets[i]->pos(), QPoint(children[i].left, children[i].top));
    }
    EXPECT_EQ(bar.height(), 37);

    // Resizing a child lays the row out again.
    bar.show();
    widgets[0]->resize(60, 20);
    EXPECT_EQ(widgets[1]->x(), 68);
}

TEST(QuickPanel, BorderInsetsTheClientAndDrawsNestedFrames)
{
    FlatLook flat;
    TQuickPanel panel;
    panel.resize(40, 30);
    panel.SetBorderWidth(3);
    panel.SetColor(RGB(10, 20, 30));
    panel.SetBorderTopLeftColor(RGB(250, 0, 0));
    panel.SetBorderBottomRightColor(RGB(0, 0, 250));
    EXPECT_EQ(panel.contentsRect(), QRect(3, 3, 34, 24));
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse);
        panel.SetBorderReverse(reverse);
        const QImage shot = panel.grab().toImage();
        const QColor topLeft = reverse ? QColor(0, 0, 250) : QColor(250, 0, 0);
        const QColor bottomRight = reverse ? QColor(250, 0, 0) : QColor(0, 0, 250);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(shot.pixelColor(i, 15), topLeft);
            EXPECT_EQ(shot.pixelColor(20, i), topLeft);
            EXPECT_EQ(shot.pixelColor(39 - i, 15), bottomRight);
            EXPECT_EQ(shot.pixelColor(20, 29 - i), bottomRight);
        }
        EXPECT_EQ(shot.pixelColor(3, 15), QColor(10, 20, 30));
    }
}

TEST(QuickPanel, FollowsTheLookWhileForceDefaultsIsSet)
{
    FlatLook flat;
    TQuickPanel panel;
    TQuickFooterBar footer;
    KitLook().PanelColor = RGB(1, 2, 3);
    KitLook().BarColor = RGB(4, 5, 6);
    KitLook().PanelShade = 12;
    panel.RefreshLook();
    footer.RefreshLook();
    EXPECT_EQ(panel.Color(), RGB(1, 2, 3));
    EXPECT_EQ(footer.Color(), RGB(4, 5, 6));
    EXPECT_EQ(footer.Shade(), 12); // the footer keeps the panel shade
    panel.SetForceDefaults(false);
    KitLook().PanelColor = RGB(7, 8, 9);
    panel.RefreshLook();
    EXPECT_EQ(panel.Color(), RGB(1, 2, 3));
}

TEST(QuickGroupBox, EtchedFrameBelowHalfTheCaptionAndGapBehindIt)
{
    FlatLook flat;
    TQuickGroupBox box;
    box.SetUseParentColor(false);
    box.SetColor(RGB(100, 100, 100));
    box.SetBorderTopLeftColor(RGB(255, 255, 255));
    box.SetBorderBottomRightColor(RGB(0, 0, 0));
    box.resize(120, 60);
    const int h = QFontMetrics(box.font()).height();
    QImage shot = box.grab().toImage();
    EXPECT_EQ(shot.pixelColor(60, h / 2 - 1), QColor(0, 0, 0)); // no caption: no gap
    EXPECT_EQ(shot.pixelColor(60, h / 2), QColor(255, 255, 255));
    EXPECT_EQ(shot.pixelColor(60, h / 2 - 2), QColor(100, 100, 100));

    box.setTitle("Filter");
    shot = box.grab().toImage();
    EXPECT_EQ(shot.pixelColor(8, h / 2 - 1), QColor(100, 100, 100)) << "frame shows through the caption";
    EXPECT_EQ(shot.pixelColor(110, h / 2 - 1), QColor(0, 0, 0));
}

TEST(QuickGroupBox, InsideAnotherOnAFormShowsTheFormBehindIt)
{
    FlatLook flat;
    TQuickForm form;
    form.resize(200, 150);
    form.ForceDefaults = false;
    form.SetColor(RGB(0, 0, 200));
    auto* outer = new TQuickGroupBox(&form);
    outer->setGeometry(10, 10, 180, 130);
    outer->SetUseParentColor(false);
    outer->SetColor(RGB(0, 200, 0));
    auto* inner = new TQuickGroupBox(outer);
    inner->setGeometry(20, 30, 100, 80);
    const QImage shot = inner->grab().toImage();
    EXPECT_EQ(shot.pixelColor(50, 40), QColor(0, 0, 200));
}

} // namespace

namespace {

TEST(QuickToolBar, StopsPlacingWhenTheRowIsFull)
{
    TQuickToolBar bar;
    bar.resize(100, 10);
    std::vector<QWidget*> widgets;
    for (int i = 0; i < 3; ++i) {
        auto* w = new QWidget(&bar);
        w->setGeometry(0, 60, 40, 20);
        widgets.push_back(w);
    }
    bar.AlignControls();
    // After the second child x = 92 > 100 - 40 - 2: the third stays where it was.
    EXPECT_EQ(widgets[0]->pos(), QPoint(4, 2));
    EXPECT_EQ(widgets[1]->pos(), QPoint(48, 2));
    EXPECT_EQ(widgets[2]->pos(), QPoint(0, 60));
}

} // namespace
