/*
 * Draws small tool button pictures from rectangles, lines, triangles and ellipses on a 16 by 16
 * grid. DrawToolPicture picks the shapes for a picture and draws them through a small pen helper
 * onto whatever canvas it is given. ToolBitmap and ToolIcon are two ways round it: the first
 * prepares a bitmap whose background is a key colour, the second an image with an alpha channel.
 * Both close their canvas before they use the result.
 */
#include "audiofiles/ui/tool_pictures.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>

#include "platform/qt/qt_canvas.h"

namespace files {
namespace {

// The key of a see-through picture: a colour no picture uses.
constexpr TColor kKeyColour = RGB(255, 0, 255);
// The record light keeps this colour whatever ink the caller asks for.
constexpr TColor kRecordRed = RGB(200, 0, 0);
// Sheets are filled with this before they are framed, so that the front sheet hides what lies
// behind it.
constexpr TColor kPaper = RGB(255, 255, 255);

// One small pen over a canvas: filled shapes in the ink, lines in the ink.
struct Pen {
    // A reference: the helper changes the caller's canvas, and its pen and brush settings stay
    // changed afterwards.
    TCanvas& c;
    TColor ink;

    void Fill(std::initializer_list<TPoint> points, TColor colour)
    {
        // Pen and brush get the same colour, so the outline does not stand out from the filled
        // shape.
        c.Pen.Color = colour;
        c.Brush.Color = colour;
        c.Brush.Style = bsSolid;
        const std::vector<TPoint> shape(points);
        c.Polygon(shape);
    }
    void Fill(std::initializer_list<TPoint> points) { Fill(points, ink); }
    void Box(int32_t l, int32_t t, int32_t r, int32_t b, TColor colour)
    {
        c.Brush.Color = colour;
        c.Brush.Style = bsSolid;
        // Right and bottom are exclusive, so a box from 4 to 5 is one pixel wide.
        c.FillRect({l, t, r, b});
    }
    void Box(int32_t l, int32_t t, int32_t r, int32_t b) { Box(l, t, r, b, ink); }
    void Frame(int32_t l, int32_t t, int32_t r, int32_t b)
    {
        c.Brush.Color = ink;
        c.FrameRect({l, t, r, b});
    }
    void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    {
        // Only the colour is set; the line's width is the one the canvas already has.
        c.Pen.Color = ink;
        c.MoveTo(x0, y0);
        c.LineTo(x1, y1);
    }
    // A triangle 7 wide and 11 high from x, its point to the right or the left.
    void Arrow(int32_t x, bool right, int32_t top = 3, int32_t height = 10)
    {
        // The tip lies 6 pixels from the base. With x 2, pointing right, top 2 and height 10, the
        // corners are (2, 2), (8, 7) and (2, 12).
        const int32_t mid = top + height / 2, tip = right ? x + 6 : x, base = right ? x : x + 6;
        Fill({{base, top}, {tip, mid}, {base, top + height}});
    }
    // The way back of a loop: under the arrow from its right to its left end.
    void Return(int32_t from, int32_t to)
    {
        // Works for either order of the ends: Return(11, 2) fills row 13 from column 2 to column
        // 11, then raises a leg of rows 10 to 13 at each end.
        Box(std::min(from, to), 13, std::max(from, to) + 1, 14);
        Box(from, 10, from + 1, 14);
        Box(to, 10, to + 1, 14);
    }
    // A wave's centre line, with a loop marker at x and a small arrow from it.
    void ZeroCrossing(int32_t marker, bool forward)
    {
        Box(1, 8, 15, 9);
        Box(marker, 2, marker + 1, 15);
        // Leaves a gap beside the marker. Marker 9 gives an arrow from 11 to its tip at 15 going
        // forward, and from 7 to its tip at 3 going back.
        const int32_t x = forward ? marker + 2 : marker - 6;
        Fill({{forward ? x : x + 4, 3}, {forward ? x + 4 : x, 6}, {forward ? x : x + 4, 9}});
        // A piece of wave through the centre line.
        Line(1, 12, 4, 5);
        Line(4, 5, 7, 12);
    }
};

} // namespace

// The picture is drawn over what the canvas holds, without clearing it. Pen and brush are left as
// the last shape set them, so a caller that goes on drawing sets its own.
void DrawToolPicture(TCanvas& canvas, ToolPicture picture, TColor ink)
{
    Pen p{canvas, ink};
    switch (picture) {
    case ToolPicture::Play:
        p.Fill({{4, 2}, {12, 8}, {4, 14}});
        break;
    case ToolPicture::LoopOnce:
        p.Arrow(2, true, 2);
        // The figure one.
        p.Box(12, 2, 14, 12);
        p.Box(10, 3, 12, 5);
        // The loop ends at column 11, just left of the figure's stem, which starts at column 12.
        p.Return(11, 2);
        break;
    case ToolPicture::LoopForward:
        p.Arrow(4, true, 2);
        p.Return(12, 3);
        break;
    case ToolPicture::LoopPingPong:
        p.Arrow(1, false, 2);
        p.Arrow(9, true, 2);
        p.Return(14, 1);
        break;
    case ToolPicture::LoopBackwards:
        p.Arrow(5, false, 2);
        p.Return(3, 12);
        break;
    case ToolPicture::Stop:
        p.Box(4, 4, 12, 12);
        break;
    case ToolPicture::Pause:
        p.Box(4, 3, 7, 13);
        p.Box(9, 3, 12, 13);
        break;
    case ToolPicture::Record:
        // Set directly on the canvas instead of through the helper, which would use the ink for
        // its default shapes.
        canvas.Pen.Color = kRecordRed;
        canvas.Brush.Color = kRecordRed;
        canvas.Brush.Style = bsSolid;
        canvas.Ellipse(3, 3, 13, 13);
        break;
    case ToolPicture::RewindToStart:
        p.Box(3, 3, 5, 13);
        p.Arrow(6, false);
        break;
    case ToolPicture::Rewind:
        p.Arrow(1, false);
        p.Arrow(8, false);
        break;
    case ToolPicture::FastForward:
        p.Arrow(2, true);
        p.Arrow(9, true);
        break;
    case ToolPicture::Cut:
        // Two blades crossing above two rings.
        p.Line(4, 1, 10, 10);
        p.Line(11, 1, 5, 10);
        // A clear brush keeps the rings hollow, so the ends of the blades stay visible inside
        // them.
        canvas.Brush.Style = bsClear;
        canvas.Pen.Color = ink;
        canvas.Ellipse(1, 9, 7, 15);
        canvas.Ellipse(9, 9, 15, 15);
        break;
    case ToolPicture::Copy:
        p.Box(1, 1, 10, 11, kPaper);
        p.Frame(1, 1, 10, 11);
        // Painted after the first sheet's frame: it covers columns 6 to 9 and rows 5 to 10 of that
        // sheet, which makes this one lie in front.
        p.Box(6, 5, 15, 15, kPaper);
        p.Frame(6, 5, 15, 15);
        break;
    case ToolPicture::Paste:
        p.Frame(2, 3, 14, 15);
        p.Box(5, 1, 11, 5);
        p.Box(6, 7, 15, 15, kPaper);
        p.Frame(6, 7, 15, 15);
        break;
    case ToolPicture::Crop:
        p.Box(4, 1, 5, 12);
        p.Box(1, 11, 12, 12);
        p.Box(11, 4, 12, 15);
        p.Box(4, 4, 15, 5);
        break;
    case ToolPicture::MarkLoop:
        // Two brackets round the loop.
        p.Box(2, 2, 3, 14);
        p.Box(2, 2, 5, 3);
        p.Box(2, 13, 5, 14);
        p.Box(13, 2, 14, 14);
        p.Box(11, 2, 14, 3);
        p.Box(11, 13, 14, 14);
        p.Box(5, 7, 11, 9);
        break;
    case ToolPicture::FadeIn:
        p.Fill({{1, 14}, {15, 2}, {15, 14}});
        break;
    case ToolPicture::FadeOut:
        p.Fill({{1, 2}, {15, 14}, {1, 14}});
        break;
    case ToolPicture::SelectAll:
        p.Box(2, 3, 14, 13, RGB(160, 190, 230));
        p.Frame(1, 2, 15, 14);
        break;
    case ToolPicture::StartZeroBack:
        p.ZeroCrossing(9, false);
        break;
    case ToolPicture::StartZeroForward:
        p.ZeroCrossing(9, true);
        break;
    case ToolPicture::EndZeroBack:
        p.ZeroCrossing(12, false);
        break;
    case ToolPicture::EndZeroForward:
        // The marker stays at 9, because from 12 the arrow's tip would land on column 18, outside
        // the grid. The extra bar at column 14 tells this picture from StartZeroForward.
        p.ZeroCrossing(9, true);
        p.Box(14, 2, 15, 15);
        break;
    case ToolPicture::Menu:
        for (int32_t y : {3, 7, 11})
            p.Box(2, y, 14, y + 2);
        break;
    case ToolPicture::FullView:
        p.Frame(1, 2, 15, 14);
        p.Line(3, 8, 6, 4);
        p.Line(6, 4, 9, 12);
        p.Line(9, 12, 13, 8);
        break;
    case ToolPicture::InsertClip:
        p.Frame(1, 4, 15, 14);
        p.Box(7, 6, 9, 13);
        p.Box(4, 8, 12, 10);
        p.Box(4, 1, 12, 3);
        break;
    }
}

TBitmap ToolBitmap(ToolPicture picture, TColor ink)
{
    TBitmap bitmap(kToolPictureSize, kToolPictureSize);
    {
        plat::qt::QtCanvas canvas(bitmap);
        // The whole square starts in the key colour, so whatever the picture leaves untouched
        // becomes see-through. An ink equal to the key would vanish with it.
        canvas.Brush.Color = kKeyColour;
        canvas.FillRect({0, 0, kToolPictureSize, kToolPictureSize});
        DrawToolPicture(canvas, picture, ink);
    }
    // The key must survive in the bottom-left corner, which no picture touches.
    bitmap.SetPixel(0, kToolPictureSize - 1, kKeyColour);
    bitmap.Transparent = true;
    return bitmap;
}

QIcon ToolIcon(ToolPicture picture)
{
    // This format carries alpha, so no key colour is needed here.
    QImage image(kToolPictureSize, kToolPictureSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before drawing.
    image.fill(Qt::transparent);
    {
        // Declared before the canvas, so it is destroyed after it. Both are finished at the end of
        // the block, before the image is converted.
        QPainter painter(&image);
        plat::qt::QtCanvas canvas(painter);
        DrawToolPicture(canvas, picture, clBlack);
    }
    return QIcon(QPixmap::fromImage(image));
}

} // namespace files
