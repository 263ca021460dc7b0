/*
 * Paints the arrangement view into a bitmap and checks single pixels against the layout and the
 * theme. The layout turns ticks and tracks into coordinates, the painter draws from it, and the
 * tests ask the same layout where to look. The layout must therefore be up to date before
 * painting, and the image must be painted again after each change of zoom or theme.
 */
#include <gtest/gtest.h>

#include "platform/qt/qt_canvas.h"
#include "support/arrangement_song.h"

using namespace song_test;

namespace {

struct Image {
    // The same size as the bounds the tests give the layout, so layout coordinates are pixel
    // coordinates.
    TBitmap bitmap{1200, 500};
    void Paint(ArrangementSong& s)
    {
        // The canvas lives only during this call, so it has let go of the bitmap before At reads
        // from it.
        plat::qt::QtCanvas canvas(bitmap);
        s.painter.Paint(canvas);
    }
    TColor At(int32_t x, int32_t y) const { return bitmap.Pixel(x, y); }
};

} // namespace

TEST(ArrangementImage, ClipsLanesAndCursorOnTheImageAtThreeZooms)
{
    ArrangementSong s;
    s.FlatTheme();
    s.song.seq.PlayTick = 2 * s.tpqn;
    for (int32_t zoom : {32, 128, 512}) {
        s.layout.SetHorzZoom(zoom);
        s.layout.SetBounds({0, 0, 1200, 500});
        // Zoom and bounds must be set before this, and the rows and tick positions below are valid
        // only after it.
        s.layout.UpdateLayout();
        Image image;
        image.Paint(s);
        const song::RowLayout& row = *s.layout.RowOf(s.tracks[1]);
        // The clip on the second track runs from quarter note 8 to 12.
        const int32_t x0 = s.layout.TickToX(8 * s.tpqn), x1 = s.layout.TickToX(12 * s.tpqn);
        const int32_t y = row.RowRect.Top + 4;
        // At a high zoom the clip's start or end can lie beyond the right edge of the lanes, so
        // each edge is checked only where it is in view.
        if (x0 + 3 < row.LaneRect.Right) {
            EXPECT_EQ(image.At(x0 + 2, y), RGB(0, 0, 200)) << "clip fill, zoom " << zoom;
            EXPECT_EQ(image.At(x0, y), RGB(1, 1, 1)) << "clip frame, zoom " << zoom;
        }
        if (x1 + 2 < row.LaneRect.Right) {
            EXPECT_EQ(image.At(x1 + 2, y), RGB(200, 200, 200)) << "lane, zoom " << zoom;
        }
        EXPECT_EQ(image.At(s.layout.Lanes.Left - 1, 0), clBlack) << "view background";

        // The play cursor is an inverted column in the lanes.
        ASSERT_TRUE(s.painter.CursorDrawn) << zoom;
        const int32_t cx = s.painter.CursorRect.Left;
        const song::RowLayout& third = *s.layout.RowOf(s.tracks[2]);
        // The cursor is compared with the pixel beside it, so the test need not know the lane's
        // colour. Where the lane is 200, 200, 200 the cursor must be 55, 55, 55.
        const TColor lane = image.At(cx + 1, third.RowRect.Top + 30);
        const TColor cursor = image.At(cx, third.RowRect.Top + 30);
        EXPECT_EQ(cursor, RGB(255 - GetRValue(lane), 255 - GetGValue(lane), 255 - GetBValue(lane))) << zoom;
    }
}

TEST(ArrangementImage, ToolbarShowsItsPicturesAndActiveButtons)
{
    ArrangementSong s;
    s.layout.SetBounds({0, 0, 1200, 500});
    Image image;
    image.Paint(s);
    const song::ThemeFields& t = s.theme.Fields();
    auto count = [&](const KRect& b, TColor colour) {
        // Counts the pixels of exactly this colour, leaving out two pixels at each edge so that
        // the button's frame does not count as part of the picture.
        int32_t n = 0;
        for (int32_t y = b.Top + 2; y < b.Bottom - 2; ++y)
            for (int32_t x = b.Left + 2; x < b.Right - 2; ++x)
                n += image.At(x, y) == colour;
        return n;
    };
    // Clip mode and auto-select are on: their buttons show the active face; the others the normal one.
    for (int32_t i = 0; i < song::kToolbarButtons; ++i) {
        const KRect& b = s.layout.ToolbarButtons[i];
        const bool active = i == 1 || i == 2;
        EXPECT_GT(count(b, active ? t.ActiveForeground : t.ButtonForeground), 6) << "picture of button " << i;
    }
    // With gradients off a button's face is one flat colour, so a single pixel just inside the
    // corner is enough to compare.
    s.theme.Set(&song::ThemeFields::GradientsOn, uint8_t(0));
    image.Paint(s);
    EXPECT_EQ(image.At(s.layout.ToolbarButtons[1].Left + 1, s.layout.ToolbarButtons[1].Top + 1), t.ActiveBackground);
    EXPECT_EQ(image.At(s.layout.ToolbarButtons[0].Left + 1, s.layout.ToolbarButtons[0].Top + 1), t.ButtonBackground);
}
