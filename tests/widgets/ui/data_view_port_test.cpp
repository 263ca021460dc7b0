/*
 * Tests a scrollable view with zoom buttons, a list of images loaded by resource name and the
 * bitmap decoder. A button click runs from the scroll bar to the view, which changes its zoom,
 * calls its virtual change methods and updates itself; a counting subclass records these calls.
 * The decoder is fed damaged copies of one embedded bitmap and must refuse them or stay within the
 * size of the original.
 */
#include <gtest/gtest.h>
#include <QtTest/QTest>
#include <QtWidgets/QScrollBar>

#include <cmath>
#include <functional>
#include <span>
#include <vector>

#include "platform/resources.h"
#include "widgets/ui/data_view_port.h"
#include "widgets/ui/res_images.h"
#include "widgets/ui/timer_button.h"

namespace {

// The two zoom overrides count and then call the base class, so zooming works as usual. UpdateView
// only counts and replaces the base version.
struct CountingView : TDataViewPort {
    int horzChanges = 0, vertChanges = 0, updates = 0;
    void HorzZoomChanged() override
    {
        ++horzChanges;
        TDataViewPort::HorzZoomChanged();
    }
    void VertZoomChanged() override
    {
        ++vertChanges;
        TDataViewPort::VertZoomChanged();
    }
    void UpdateView() override { ++updates; }
};

void Click(QWidget& w)
{
    QTest::mousePress(&w, Qt::LeftButton);
    QTest::mouseRelease(&w, Qt::LeftButton);
}

TEST(DataViewPort, ZoomButtonsZoomAndTellTheView)
{
    CountingView view;
    int zoomIns = 0;
    view.OnHorzZoomIn = [&](TDataViewPort&) { ++zoomIns; };
    for (int i = 0; i < 10; ++i)
        Click(view.HorzBar().ZoomInButton());
    // Ten steps of 5 percent multiply up: 1.05 to the tenth power is about 1.629.
    EXPECT_NEAR(view.HorzZoom(), 1.629, 1e-3);
    EXPECT_EQ(zoomIns, 10);
    EXPECT_EQ(view.horzChanges, 10);
    EXPECT_EQ(view.updates, 10);

    Click(view.VertBar().ZoomOutButton());
    EXPECT_EQ(view.VertZoom(), 11.0f);
    view.SetVertZoom(1.0f);
    view.ZoomOutVert();
    // 1 is the smallest zoom, and zooming out there changes nothing.
    EXPECT_EQ(view.VertZoom(), 1.0f);

    CountingView fresh;
    fresh.ZoomOutHorz();
    EXPECT_EQ(fresh.HorzZoom(), 1.0f);
    // Zooming out at the limit still reports a change although the value stays 1. SetZoom with the
    // current value reports none.
    EXPECT_EQ(fresh.horzChanges, 1);
    fresh.SetZoom(1.0f);
    EXPECT_EQ(fresh.horzChanges, 1);
    fresh.SetZoom(0.5f);
    EXPECT_EQ(fresh.HorzZoom(), 1.0f);
}

TEST(DataViewPort, BarsSitInsideTheFrame)
{
    TDataViewPort view;
    view.SetBorderWidth(2);
    view.resize(400, 200);
    view.show();
    EXPECT_EQ(view.HorzBar().geometry(), QRect(5, 173, 386, 18));
    // Both bars end at x = 391 (5 + 386 and 374 + 17), and the vertical one stops at y = 171, two
    // pixels above the horizontal one.
    EXPECT_EQ(view.VertBar().geometry(), QRect(374, 5, 17, 166));
    EXPECT_EQ(view.HorzBar().ScrollBar().orientation(), Qt::Horizontal);
    EXPECT_EQ(view.HorzBar().ZoomInButton().geometry(), QRect(386 - 36, 0, 18, 18));

    TZoomScrollBar bar;
    bar.SetKind(Qt::Horizontal);
    bar.resize(300, 18);
    bar.show();
    // Two buttons of 18 pixels take the right end: 300 - 36 = 264 and 300 - 18 = 282. The scroll
    // bar gets the remaining 264 pixels.
    EXPECT_EQ(bar.ZoomInButton().geometry().left(), 264);
    EXPECT_EQ(bar.ZoomOutButton().geometry().left(), 282);
    EXPECT_EQ(bar.ScrollBar().width(), 264);
    EXPECT_EQ(bar.ZoomInButton().toolTip(), "Zoom In");
    EXPECT_EQ(bar.ZoomInButton().Glyph().Width(), 11);
}

TEST(DataViewPort, ScrollingReportsThePosition)
{
    TZoomScrollBar bar;
    bar.ScrollBar().setRange(0, 100);
    // Starting at -1 makes a handler that was never called show up in the checks below.
    int32_t seen = -1, code = -1;
    bar.OnScroll = [&](QWidget& sender, int32_t c, int32_t& p) {
        EXPECT_EQ(&sender, &bar.ScrollBar());
        code = c;
        seen = p;
    };
    // triggerAction acts like a user's page step and sends Qt's action signal, which setValue
    // would not do. The default page step of 10 moves the bar from 0 to 10.
    bar.ScrollBar().triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(code, TZoomScrollBar::scPageDown);
    EXPECT_EQ(seen, 10);
    EXPECT_EQ(bar.Position(), 10);
}

TEST(ResImages, KeepsLoadingOrderAndPlacesOfMissingImages)
{
    const char* names[] = {"SEQT_TRACKSCMD", "SEQT_SELCLIPS", "SEQT_AUTOSEL", "SEQT_SELSNAP", "SEQT_COPY",
                           "SEQT_PASTE",     "SEQT_DELETE",   "SEQT_EDIT",    "SEQT_UNDO",    "NO_SUCH_IMAGE",
                           "SEQT_REDO",      "SEQT_SEQWAVES", "SEQT_HELP"};
    TXResImages images;
    for (const char* n : names)
        images.AddResource(n);
    ASSERT_EQ(images.Count(), 13);
    for (int32_t i = 0; i < images.Count(); ++i) {
        // A name that is not found keeps its place as an empty image, so the indices after it
        // still match the names. Only an index past the end gives a null pointer.
        const bool missing = i == 9;
        EXPECT_EQ(images.Get(i)->Width(), missing ? 0 : 22) << names[i];
        EXPECT_EQ(images.Get(i)->Height(), missing ? 0 : 22) << names[i];
    }
    // Distinct pictures in their own places.
    EXPECT_NE(images.Get(6)->Pixel(5, 5), images.Get(0)->Pixel(5, 5));
    EXPECT_EQ(images.Get(13), nullptr);
    images.Clear();
    EXPECT_EQ(images.Count(), 0);
}

TEST(ResImages, DamagedBitmapBytesGiveAnEmptyBitmap)
{
    const std::span<const uint8_t> original = plat::FindEmbeddedResource("ZOOM_IN");
    TBitmap good;
    // The undamaged bytes must decode first; otherwise the failures below would say nothing about
    // the damage.
    ASSERT_TRUE(kit::DecodeBitmapBytes(original, good));
    EXPECT_EQ(good.Width(), 11);
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // In a bitmap file, bytes 18 to 21 hold the width and 22 to 25 the height, lowest byte first.
    // FF FF FF 7F is thus 2147483647, a size that would overflow a 32-bit width times height.
    const Case cases[] = {
        {"truncated header", [](std::vector<uint8_t>& b) { b.resize(20); }},
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
        {"huge width", [](std::vector<uint8_t>& b) { b[18] = 0xFF, b[19] = 0xFF, b[20] = 0xFF, b[21] = 0x7F; }},
        {"huge height", [](std::vector<uint8_t>& b) { b[22] = 0xFF, b[23] = 0xFF, b[24] = 0xFF, b[25] = 0x7F; }},
        {"no signature", [](std::vector<uint8_t>& b) { b[0] = 'X'; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> damaged(original.begin(), original.end());
        c.damage(damaged);
        // Starts as 3 by 3, so a width of 0 afterwards shows that a failed decode empties the
        // bitmap rather than leaving old contents.
        TBitmap bitmap(3, 3);
        EXPECT_FALSE(kit::DecodeBitmapBytes(damaged, bitmap));
        EXPECT_EQ(bitmap.Width(), 0);
    }
    // Cut anywhere in the pixel data: never a crash, never more than the header claims.
    for (size_t cut = 60; cut < original.size(); cut += 13) {
        std::vector<uint8_t> part(original.begin(), original.begin() + long(cut));
        TBitmap bitmap;
        // The result is ignored, since a shortened picture may decode or fail; only the width is
        // checked against the original 11.
        kit::DecodeBitmapBytes(part, bitmap);
        EXPECT_LE(bitmap.Width(), 11);
    }
}

} // namespace
