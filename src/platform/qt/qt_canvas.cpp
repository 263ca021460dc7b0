/*
 * Implements the canvas drawing calls on a QPainter, either a borrowed one or its own over a
 * bitmap's pixels. Each call translates the current Pen, Brush and Font into painter state just
 * before it draws, so changes to them need no notification. Shapes drawn with a pen mode set the
 * matching composition mode first and go back to plain copying at the end, which text and fills
 * rely on. Rectangles exclude their right and bottom edges, hence the many "- 1" corrections for
 * Qt's outlines.
 */
#include "platform/qt/qt_canvas.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <QtGui/QFontMetrics>
#include <QtGui/QPolygon>

#include "platform/platform_hooks.h"
#include "platform/qt/qt_strings.h"
#include "platform/thin_line.h"

namespace plat::qt {

namespace {

constexpr int kLargeExtent = 1 << 20; // stands for "no limit" in text layout

Qt::PenStyle ToQtPenStyle(TPenStyle style)
{
    switch (style) {
    case psDash: return Qt::DashLine;
    case psDot: return Qt::DotLine;
    case psDashDot: return Qt::DashDotLine;
    case psDashDotDot: return Qt::DashDotDotLine;
    case psClear: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

Qt::BrushStyle ToQtBrushStyle(TBrushStyle style)
{
    switch (style) {
    case bsClear: return Qt::NoBrush;
    case bsHorizontal: return Qt::HorPattern;
    case bsVertical: return Qt::VerPattern;
    case bsFDiagonal: return Qt::FDiagPattern;
    case bsBDiagonal: return Qt::BDiagPattern;
    case bsCross: return Qt::CrossPattern;
    case bsDiagCross: return Qt::DiagCrossPattern;
    default: return Qt::SolidPattern;
    }
}

// Vertical alignment counts only together with DT_SINGLELINE; other text starts at the top.
// Without DT_NOPREFIX an "&" underlines the next character instead of showing.
int ToQtTextFlags(uint32_t flags)
{
    int f = 0;
    if (flags & DT_CENTER) f |= Qt::AlignHCenter;
    else if (flags & DT_RIGHT) f |= Qt::AlignRight;
    else f |= Qt::AlignLeft;
    if (flags & DT_SINGLELINE) {
        f |= Qt::TextSingleLine;
        if (flags & DT_VCENTER) f |= Qt::AlignVCenter;
        else if (flags & DT_BOTTOM) f |= Qt::AlignBottom;
        else f |= Qt::AlignTop;
    } else {
        f |= Qt::AlignTop;
    }
    if (flags & DT_WORDBREAK) f |= Qt::TextWordWrap;
    if (flags & DT_EXPANDTABS) f |= Qt::TextExpandTabs;
    if (!(flags & DT_NOPREFIX)) f |= Qt::TextShowMnemonic;
    return f;
}

// A view of the bitmap's pixels for drawing it; transparent bitmaps key out their colour.
QImage ImageOf(const TBitmap& bitmap)
{
    // The view shares the bitmap's memory, so it must not outlive the bitmap. It expects the rows
    // to follow each other from row 0 without gaps, four bytes a pixel.
    QImage view(reinterpret_cast<const uchar*>(bitmap.ScanLine(0)), bitmap.Width(), bitmap.Height(),
                qsizetype(bitmap.Width()) * 4, QImage::Format_RGB32);
    if (!bitmap.Transparent) return view;
    QImage keyed = view.convertToFormat(QImage::Format_ARGB32);
    // The top byte is masked off on both sides, because the conversion to ARGB32 sets it to
    // opaque. A match becomes 0, which is fully transparent.
    const uint32_t key = TBitmap::ToPixel(bitmap.TransparentColor()) & 0x00FFFFFFu;
    for (int y = 0; y < keyed.height(); ++y) {
        auto* line = reinterpret_cast<uint32_t*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x)
            if ((line[x] & 0x00FFFFFFu) == key) line[x] = 0;
    }
    return keyed;
}

std::unique_ptr<TCanvas> MakeBitmapCanvas(TBitmap& bitmap) { return std::make_unique<QtCanvas>(bitmap); }

} // namespace

QColor ToQColor(TColor colour)
{
    const TColor c = ColorToRGB(colour);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

TColor FromQColor(const QColor& colour)
{
    return RGB(uint8_t(colour.red()), uint8_t(colour.green()), uint8_t(colour.blue()));
}

QFont ToQFont(const FontSpec& font)
{
    QFont f(ToQString(font.Name));
    // Point sizes at the drawing code's 96 dots per inch, as pixel sizes.
    const int points = std::abs(font.Size);
    // Adding 36, half of 72, rounds to the nearest pixel: size 8 gives 804 / 72 = 11. The lower
    // bound of 1 is there because Qt refuses a pixel size of zero.
    f.setPixelSize(std::max(1, (points * 96 + 36) / 72));
    f.setBold(font.Style & fsBold);
    f.setItalic(font.Style & fsItalic);
    f.setUnderline(font.Style & fsUnderline);
    f.setStrikeOut(font.Style & fsStrikeOut);
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

// The painter is borrowed and must outlive the canvas. bitmap_ stays null, which sends GetPixel to
// the painter's device.
QtCanvas::QtCanvas(QPainter& painter) : painter_(&painter)
{
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setRenderHint(QPainter::TextAntialiasing, false);
}

QtCanvas::QtCanvas(TBitmap& bitmap) : bitmap_(&bitmap)
{
    // The image writes straight into the bitmap's memory, so that memory must stay in place for as
    // long as the canvas lives.
    image_ = std::make_unique<QImage>(reinterpret_cast<uchar*>(bitmap.ScanLine(0)), bitmap.Width(), bitmap.Height(),
                                      qsizetype(bitmap.Width()) * 4, QImage::Format_RGB32);
    ownPainter_ = std::make_unique<QPainter>(image_.get());
    painter_ = ownPainter_.get();
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setRenderHint(QPainter::TextAntialiasing, false);
}

QtCanvas::~QtCanvas()
{
    // The painter has to end before the image it paints on is destroyed.
    ownPainter_.reset();
    image_.reset();
}

// Modes without a case here draw as a plain copy. The raster operations combine the source with
// what is already there, so with pmXor drawing the same shape twice restores the picture.
void QtCanvas::ApplyMode(TPenMode mode)
{
    switch (mode) {
    case pmNot: painter_->setCompositionMode(QPainter::RasterOp_NotDestination); break;
    case pmXor: painter_->setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    case pmNotXor: painter_->setCompositionMode(QPainter::RasterOp_NotSourceXorDestination); break;
    default: painter_->setCompositionMode(QPainter::CompositionMode_SourceOver); break;
    }
}

void QtCanvas::ApplyPen()
{
    if (!PenVisible()) {
        painter_->setPen(Qt::NoPen);
        return;
    }
    QPen pen(ToQColor(Pen.Color));
    // Width 0 is Qt's cosmetic pen, one pixel wide whatever the painter's transformation.
    pen.setWidth(Pen.Width <= 1 ? 0 : Pen.Width);
    pen.setStyle(ToQtPenStyle(Pen.Style));
    pen.setCapStyle(Pen.Width <= 1 ? Qt::FlatCap : Qt::RoundCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter_->setPen(pen);
}

void QtCanvas::ApplyBrush()
{
    if (Brush.Style == bsClear) {
        painter_->setBrush(Qt::NoBrush);
        return;
    }
    painter_->setBrush(QBrush(ToQColor(Brush.Color), ToQtBrushStyle(Brush.Style)));
}

void QtCanvas::ApplyFont() { painter_->setFont(ToQFont(Font)); }

void QtCanvas::DrawLine(TPoint from, TPoint to)
{
    if (!PenVisible() || from == to) return;
    ApplyMode(Pen.Mode);
    const QColor colour = ToQColor(Pen.Color);
    // Thin solid lines take their pixels from ThinLinePixels instead of Qt's own line drawing.
    // Longer runs are filled at once, while single pixels are collected and drawn in one call.
    // Wider or dashed lines go to Qt.
    if (Pen.Width <= 1 && Pen.Style == psSolid) {
        std::vector<QPoint> points;
        ThinLinePixels(from, to, [&](int32_t x, int32_t y, int32_t w, int32_t h) {
            if (w == 1 && h == 1)
                points.emplace_back(x, y);
            else
                painter_->fillRect(QRect(x, y, w, h), colour);
        });
        if (!points.empty()) {
            painter_->setPen(QPen(colour, 0));
            painter_->drawPoints(points.data(), int(points.size()));
        }
    } else {
        ApplyPen();
        painter_->drawLine(QPoint(from.X, from.Y), QPoint(to.X, to.Y));
    }
    ApplyMode(pmCopy);
}

// With a thin pen the inside and the outline are painted separately and do not overlap, so an
// inverting pen mode touches each pixel once. For a 10 by 6 rectangle the fill is 8 by 4, one
// pixel in, and the outline is passed as 9 by 5, since Qt's outline covers one pixel more each
// way.
void QtCanvas::Rectangle(const KRect& r)
{
    if (r.IsEmpty()) return;
    ApplyMode(Pen.Mode);
    if (PenVisible() && Pen.Width <= 1) {
        // A side of 2 pixels or less is all outline and has no inside to fill.
        if (Brush.Style != bsClear && r.Width() > 2 && r.Height() > 2) {
            ApplyBrush();
            painter_->fillRect(QRect(r.Left + 1, r.Top + 1, r.Width() - 2, r.Height() - 2), painter_->brush());
        }
        ApplyPen();
        // Without this drawRect would fill the inside again.
        painter_->setBrush(Qt::NoBrush);
        painter_->drawRect(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
    } else if (PenVisible()) {
        ApplyPen();
        ApplyBrush();
        // Qt centres a wide pen on the path, so the path moves in by half the width to keep the
        // stroke within r. With width 3 and 10 pixels across, the path runs from 1 to 8 and the
        // stroke covers 0 to 9.
        const int half = Pen.Width / 2;
        painter_->drawRect(QRect(r.Left + half, r.Top + half, r.Width() - 1 - 2 * half, r.Height() - 1 - 2 * half));
    } else if (Brush.Style != bsClear) {
        ApplyBrush();
        // Without a pen the fill stops one pixel short on the right and bottom.
        painter_->fillRect(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1), painter_->brush());
    }
    ApplyMode(pmCopy);
}

// Unlike Rectangle this covers all of r and ignores the pen and its mode.
void QtCanvas::FillRect(const KRect& r)
{
    if (r.IsEmpty() || Brush.Style == bsClear) return;
    ApplyBrush();
    painter_->fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), painter_->brush());
}

// Draws a one-pixel frame inside r in the brush's colour; neither the pen nor the brush style
// plays a part. The corners are painted twice, which changes nothing when copying.
void QtCanvas::FrameRect(const KRect& r)
{
    if (r.IsEmpty()) return;
    const QColor c = ToQColor(Brush.Color);
    painter_->fillRect(QRect(r.Left, r.Top, r.Width(), 1), c);
    painter_->fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), c);
    painter_->fillRect(QRect(r.Left, r.Top, 1, r.Height()), c);
    painter_->fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), c);
}

void QtCanvas::Ellipse(const KRect& r)
{
    if (r.IsEmpty()) return;
    ApplyMode(Pen.Mode);
    ApplyPen();
    ApplyBrush();
    // The outline reaches one pixel beyond the size given, so the size is reduced to stay inside
    // r.
    painter_->drawEllipse(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
    ApplyMode(pmCopy);
}

void QtCanvas::RoundRect(const KRect& r, int32_t cornerWidth, int32_t cornerHeight)
{
    if (r.IsEmpty()) return;
    ApplyMode(Pen.Mode);
    ApplyPen();
    ApplyBrush();
    // The corner sizes are full diameters and Qt takes radii, so a width of 10 becomes 5.0.
    painter_->drawRoundedRect(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1), cornerWidth / 2.0,
                              cornerHeight / 2.0);
    ApplyMode(pmCopy);
}

// Qt joins the last point to the first and fills by the odd-even rule, so doubly covered areas
// stay empty.
void QtCanvas::Polygon(std::span<const TPoint> points)
{
    if (points.size() < 2) return;
    QPolygon poly;
    for (const TPoint& p : points) poly << QPoint(p.X, p.Y);
    ApplyMode(Pen.Mode);
    ApplyPen();
    ApplyBrush();
    painter_->drawPolygon(poly);
    ApplyMode(pmCopy);
}

void QtCanvas::Polyline(std::span<const TPoint> points)
{
    // An empty span must return here, because the next line reads the first point.
    if (points.empty()) return;
    MoveTo(points[0].X, points[0].Y);
    for (size_t i = 1; i < points.size(); ++i) LineTo(points[i].X, points[i].Y);
}

void QtCanvas::TextOut(int32_t x, int32_t y, const std::string& text)
{
    ApplyFont();
    const QString s = ToQString(text);
    const QFontMetrics fm(painter_->font());
    // The background is only as large as the text itself; with a clear brush, what lies beneath
    // shows through.
    if (Brush.Style != bsClear)
        painter_->fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), ToQColor(Brush.Color));
    painter_->setPen(ToQColor(Font.Color));
    painter_->drawText(QRect(x, y, kLargeExtent, kLargeExtent), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, s);
    // The position moves to the end of the text, so a following piece can continue on the same
    // line.
    MoveTo(x + fm.horizontalAdvance(s), y);
}

void QtCanvas::TextRect(const KRect& r, int32_t x, int32_t y, const std::string& text)
{
    painter_->save();
    // An active clip is narrowed rather than replaced, so the text cannot spill outside the area
    // set by SetClipRect. The surrounding save and restore bring back the old clip, pen and font.
    painter_->setClipRect(QRect(r.Left, r.Top, r.Width(), r.Height()), clipped_ ? Qt::IntersectClip : Qt::ReplaceClip);
    if (Brush.Style != bsClear) painter_->fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), ToQColor(Brush.Color));
    ApplyFont();
    painter_->setPen(ToQColor(Font.Color));
    painter_->drawText(QRect(x, y, kLargeExtent, kLargeExtent), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                       ToQString(text));
    painter_->restore();
}

int32_t QtCanvas::DrawText(const std::string& text, KRect& r, uint32_t flags)
{
    ApplyFont();
    const QString s = ToQString(text);
    const int qtFlags = ToQtTextFlags(flags);
    const QFontMetrics fm(painter_->font());
    // Only measures: the top left corner stays and the other two edges move to fit the text.
    // Wrapped text is measured at the present width of r, at least 1, so the caller sets that
    // width beforehand.
    if (flags & DT_CALCRECT) {
        const int width = (flags & DT_WORDBREAK) ? std::max(1, r.Width()) : kLargeExtent;
        const QRect bound = fm.boundingRect(QRect(0, 0, width, kLargeExtent), qtFlags, s);
        r.Right = r.Left + bound.width();
        r.Bottom = r.Top + bound.height();
        return bound.height();
    }
    painter_->setPen(ToQColor(Font.Color));
    QRect out;
    painter_->drawText(QRect(r.Left, r.Top, r.Width(), r.Height()), qtFlags | ((flags & DT_NOCLIP) ? Qt::TextDontClip : 0),
                       s, &out);
    // This is the height the text needed, which can be more than the height of r.
    return out.height();
}

int32_t QtCanvas::TextWidth(const std::string& text)
{
    ApplyFont();
    return QFontMetrics(painter_->font()).horizontalAdvance(ToQString(text));
}

// The height depends on the font alone, so an empty or many-line text also gives the height of one
// line.
int32_t QtCanvas::TextHeight(const std::string& text)
{
    ApplyFont();
    return QFontMetrics(painter_->font()).height();
}

void QtCanvas::Draw(int32_t x, int32_t y, const TBitmap& bitmap)
{
    // An empty bitmap has no row 0 for ImageOf to point at.
    if (bitmap.Width() <= 0 || bitmap.Height() <= 0) return;
    painter_->drawImage(QPoint(x, y), ImageOf(bitmap));
}

void QtCanvas::StretchDraw(const KRect& r, const TBitmap& bitmap)
{
    if (bitmap.Width() <= 0 || bitmap.Height() <= 0 || r.IsEmpty()) return;
    painter_->drawImage(QRect(r.Left, r.Top, r.Width(), r.Height()), ImageOf(bitmap));
}

TColor QtCanvas::GetPixel(int32_t x, int32_t y)
{
    // A canvas on a bitmap asks the bitmap itself. Otherwise only a QImage can be read back; a
    // widget, or a point outside the image, gives clNone.
    if (bitmap_) return bitmap_->Pixel(x, y);
    if (auto* image = dynamic_cast<QImage*>(painter_->device())) {
        if (!image->valid(x, y)) return clNone;
        const QRgb p = image->pixel(x, y);
        return RGB(uint8_t(qRed(p)), uint8_t(qGreen(p)), uint8_t(qBlue(p)));
    }
    return clNone;
}

// A one-pixel fill leaves the painter's pen and brush as they were.
void QtCanvas::SetPixel(int32_t x, int32_t y, TColor colour) { painter_->fillRect(QRect(x, y, 1, 1), ToQColor(colour)); }

void QtCanvas::SetClipRect(const KRect& r)
{
    // The rectangle is kept as well as passed on, because ClipRect reports it and TextRect must
    // know that a clip is active.
    clip_ = r;
    clipped_ = true;
    painter_->setClipRect(QRect(r.Left, r.Top, r.Width(), r.Height()));
}

void QtCanvas::NoClip()
{
    clipped_ = false;
    clip_ = {};
    painter_->setClipping(false);
}

KRect QtCanvas::ClipRect() const
{
    if (clipped_) return clip_;
    // Without a clip the whole device counts as the drawing area.
    if (const QPaintDevice* d = painter_->device()) return {0, 0, d->width(), d->height()};
    return {};
}

// Must run before a bitmap's canvas is wanted; while the hook is empty, bitmaps draw on nothing.
void InstallCanvasFactory() { plat::Hooks().CreateCanvas = MakeBitmapCanvas; }

} // namespace plat::qt
