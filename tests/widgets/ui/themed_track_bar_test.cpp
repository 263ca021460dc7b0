#include <gtest/gtest.h>
#include <QtWidgets/QScrollBar>

#include "widgets/ui/scroll_box.h"
#include "widgets/ui/themed_track_bar.h"

namespace {

int Grey(const QImage& img, int x, int y) { return img.pixelColor(x, y).green(); }

TEST(XPTrackbar, ShadedSurfaceIsDarkestAlongTheMiddle)
{
    TXPTrackbar bar;
    bar.resize(100, 20);
    bar.setValue(100); // thumb out of the probed column
    bar.SetBorderWidth(0);
    bar.SetColor(RGB(200, 200, 200));
    bar.ShadePercent = 30;
    const QImage shot = bar.grab().toImage();
    EXPECT_NEAR(Grey(shot, 5, 0), 200, 3);
    EXPECT_NEAR(Grey(shot, 5, 9), 140, 8);
    EXPECT_NEAR(Grey(shot, 5, 10), 140, 8);
    EXPECT_NEAR(Grey(shot, 5, 19), 200, 15); // nearly back to the full colour
    for (int y = 1; y < 10; ++y)
        EXPECT_LE(Grey(shot, 5, y), Grey(shot, 5, y - 1)) << y;
    for (int y = 11; y < 20; ++y)
        EXPECT_GE(Grey(shot, 5, y), Grey(shot, 5, y - 1)) << y;
}

TEST(XPTrackbar, BordersOfSurfaceAndThumb)
{
    TXPTrackbar bar;
    bar.resize(100, 20);
    bar.SetColor(RGB(50, 50, 50));
    bar.SetThumbColor(RGB(0, 200, 0));
    bar.SetThumbBorderLight(RGB(255, 0, 0));
    bar.SetThumbBorderDark(RGB(0, 0, 255));
    for (int width : {0, 2}) {
        SCOPED_TRACE(width);
        bar.SetBorderWidth(width);
        const QImage shot = bar.grab().toImage();
        const QColor edge = shot.pixelColor(1, 10);
        EXPECT_EQ(edge == QColor(50, 50, 50), width == 0);
        const KRect t = bar.ThumbRect();
        ASSERT_FALSE(t.IsEmpty());
        EXPECT_EQ(shot.pixelColor(t.Left, (t.Top + t.Bottom) / 2), QColor(255, 0, 0));
        EXPECT_EQ(shot.pixelColor(t.Right - 1, (t.Top + t.Bottom) / 2), QColor(0, 0, 255));
        EXPECT_EQ(shot.pixelColor(t.Left + 1, (t.Top + t.Bottom) / 2), QColor(0, 200, 0));
    }
}

TEST(XPTrackbar, DisabledShowsBlackStripesOnEvenColumns)
{
    TXPTrackbar bar;
    bar.resize(40, 16);
    bar.SetColor(RGB(200, 200, 200));
    bar.SetBorderWidth(0);
    bar.SetThumbBorderDark(RGB(90, 90, 90));
    bar.setEnabled(false);
    const QImage shot = bar.grab().toImage();
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ(shot.pixelColor(x, 8) == QColor(0, 0, 0), x % 2 == 0) << x;
}

TEST(XPScrollBox, FillsPaintsAndTellsOfScrolls)
{
    TXPScrollBox box;
    box.resize(100, 100);
    auto* content = new QWidget;
    content->resize(400, 400);
    box.setWidget(content);
    box.SetColor(RGB(9, 99, 199));
    int painted = 0, scrolledV = 0, scrolledH = 0;
    box.OnPaint = [&](TXPScrollBox&, TCanvas&) { ++painted; };
    box.OnScrollV = [&](TXPScrollBox&) { ++scrolledV; };
    box.OnScrollH = [&](TXPScrollBox&) { ++scrolledH; };

    QImage image(box.viewport()->size(), QImage::Format_RGB32);
    image.fill(QColor(1, 2, 3));
    content->hide(); // the background alone
    box.viewport()->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    EXPECT_EQ(image.pixelColor(10, 10), QColor(9, 99, 199));
    EXPECT_EQ(painted, 1);

    box.NoBackgroundFill = true;
    box.OnPaint = nullptr;
    image.fill(QColor(1, 2, 3));
    box.viewport()->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    EXPECT_EQ(image.pixelColor(10, 10), QColor(1, 2, 3));

    box.verticalScrollBar()->setValue(50);
    EXPECT_EQ(scrolledV, 1);
    EXPECT_EQ(scrolledH, 0);
    box.horizontalScrollBar()->setValue(30);
    EXPECT_EQ(scrolledH, 1);
    EXPECT_EQ(scrolledV, 1);
}

} // namespace
