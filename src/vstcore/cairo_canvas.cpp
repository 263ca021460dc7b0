/*
 * Draws lines, shapes, text and bitmaps with cairo straight into the pixel memory of a TBitmap. A
 * drawing call turns the current Pen, Brush and Font into cairo state, builds a path and fills or
 * strokes it. The cairo context is shared by these calls and keeps its state between them, so a
 * method that changes the operator puts it back to OVER before it returns, and the plain fills and
 * text rely on that. Antialiasing is off and paths are shifted by half a pixel where a stroke must
 * cover whole pixels. The installer at the end registers the factory through which bitmaps get
 * such a canvas.
 */
#include "vstcore/cairo_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <cairo.h>

#include "platform/platform_hooks.h"
#include "platform/thin_line.h"

namespace vst {

namespace {

// One laid-out line of DrawText with its measured advance, so that the widest line and the
// alignment need no second measuring.
struct TextLine {
    std::string Text;
    double Width = 0;
};

// Mnemonic marks are not drawn: "&&" is one ampersand, a single "&" disappears.
std::string WithoutPrefix(const std::string& text)
{
    std::string out;
    // "&File && Edit" becomes "File & Edit". At a pair the index moves to the second ampersand,
    // which is then copied; an ampersand at the very end has no partner and is dropped.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&')
                ++i;
            else
                continue;
        }
        out += text[i];
    }
    return out;
}

// An 8 x 8 hatch in the brush colour; the gaps show what is under it.
cairo_pattern_t* HatchPattern(TBrushStyle style, double r, double g, double b)
{
    // A new image surface starts fully transparent, so the pixels not painted below stay
    // see-through.
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_t* t = cairo_create(tile);
    cairo_set_antialias(t, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(t, r, g, b);
    // The straight hatches need one strip, added at i = 0 only; the diagonals gain a pixel at each
    // step. bsBDiagonal runs from (7, 0) at i = 0 to (0, 7) at i = 7, so neighbouring tiles join
    // into unbroken lines.
    for (int i = 0; i < 8; ++i) {
        const bool horizontal = style == bsHorizontal || style == bsCross;
        const bool vertical = style == bsVertical || style == bsCross;
        if (horizontal && i == 0) cairo_rectangle(t, 0, 0, 8, 1);
        if (vertical && i == 0) cairo_rectangle(t, 0, 0, 1, 8);
        if (style == bsFDiagonal || style == bsDiagCross) cairo_rectangle(t, i, i, 1, 1);
        if (style == bsBDiagonal || style == bsDiagCross) cairo_rectangle(t, 7 - i, i, 1, 1);
    }
    cairo_fill(t);
    cairo_destroy(t);
    cairo_pattern_t* p = cairo_pattern_create_for_surface(tile);
    // Without repeating, a surface pattern paints its 8 x 8 pixels once and nothing beyond them.
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    // The pattern holds its own reference to the tile; only this function's reference is dropped
    // here.
    cairo_surface_destroy(tile);
    return p;
}

// A surface over the bitmap's pixels, or a keyed copy when it is transparent.
struct BitmapSource {
    explicit BitmapSource(const TBitmap& bitmap)
    {
        const int w = bitmap.Width(), h = bitmap.Height();
        // The cast only satisfies cairo's signature: the surface serves as a source and is not
        // drawn on. Without a key no pixel is copied, so the bitmap must outlive this object.
        auto* pixels = const_cast<uint32_t*>(bitmap.ScanLine(0));
        if (bitmap.Transparent) {
            // The top byte is masked off here and in the comparison, so a pixel matches the key by
            // colour whatever its alpha.
            const uint32_t key = TBitmap::ToPixel(bitmap.TransparentColor()) & 0x00FFFFFFu;
            Keyed.assign(pixels, pixels + size_t(w) * size_t(h));
            // Zero is a fully transparent pixel in cairo's premultiplied format, so OVER leaves
            // the canvas as it was there. The other pixels keep their words unchanged.
            for (uint32_t& p : Keyed)
                if ((p & 0x00FFFFFFu) == key) p = 0;
            pixels = Keyed.data();
        }
        Surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32, w,
                                                      h, w * 4);
    }
    // The body runs before the members are destroyed, so the surface goes while Keyed still holds
    // the pixels it points to.
    ~BitmapSource() { cairo_surface_destroy(Surface); }
    std::vector<uint32_t> Keyed;
    cairo_surface_t* Surface;
};

// The canvas keeps a pointer to the bitmap and draws into its memory, so the bitmap must outlive
// it.
std::unique_ptr<TCanvas> MakeBitmapCanvas(TBitmap& bitmap) { return std::make_unique<CairoCanvas>(bitmap); }

} // namespace

// An empty bitmap gets a private 1 x 1 surface in place of its own pixels, so the context is
// usable and later calls need no check for it.
CairoCanvas::CairoCanvas(TBitmap& bitmap) : bitmap_(&bitmap)
{
    // The bitmap's pixels are opaque 0xFFRRGGBB words: cairo's own layout.
    if (bitmap.Width() > 0 && bitmap.Height() > 0)
        surface_ = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(bitmap.ScanLine(0)),
                                                       CAIRO_FORMAT_ARGB32, bitmap.Width(), bitmap.Height(),
                                                       bitmap.Width() * 4);
    else
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cr_ = cairo_create(surface_);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    // Text has its own antialiasing setting, apart from the one for shapes above. The context
    // copies the options, which is why they can be destroyed at once.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
    cairo_set_font_options(cr_, options);
    cairo_font_options_destroy(options);
}

CairoCanvas::~CairoCanvas()
{
    // The context goes first because it refers to the surface; the flush then completes pending
    // drawing into the bitmap. The pixels belong to the bitmap and are not freed here.
    cairo_destroy(cr_);
    cairo_surface_flush(surface_);
    cairo_surface_destroy(surface_);
}

void CairoCanvas::SetColour(TColor colour)
{
    // The colour goes through ColorToRGB before its channels are read, and cairo wants 0 to 1, so
    // a channel of 255 becomes 1.0.
    const TColor c = ColorToRGB(colour);
    cairo_set_source_rgb(cr_, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

void CairoCanvas::ApplyMode(TPenMode mode)
{
    // Cairo has no raster operations: inverting is the difference with white, and xor the
    // difference with the colour, which is what these modes are used for (rubber bands and
    // markers that a second drawing removes).
    switch (mode) {
    // With white as the source a channel of 48 becomes 207, and a second drawing makes it 48
    // again. SetColour replaces this white, so PenFill and ApplyPen set it anew after choosing the
    // pen's colour.
    case pmNot:
        cairo_set_operator(cr_, CAIRO_OPERATOR_DIFFERENCE);
        cairo_set_source_rgb(cr_, 1, 1, 1);
        break;
    case pmXor:
    case pmNotXor:
        cairo_set_operator(cr_, CAIRO_OPERATOR_DIFFERENCE);
        break;
    // Also the way back: callers pass pmCopy when they are done, to return the operator to OVER.
    default:
        cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
        break;
    }
}

// Fills under whatever operator is in force and leaves its colour as the context's source. An
// empty or negative size draws nothing.
void CairoCanvas::Fill(double x, double y, double w, double h, TColor colour)
{
    if (w <= 0 || h <= 0) return;
    SetColour(colour);
    cairo_rectangle(cr_, x, y, w, h);
    cairo_fill(cr_);
}

// Expects the caller to have applied the pen's mode, since it sets only the colour. Sizes of zero
// or less are ignored, which Rectangle relies on for very flat rectangles.
void CairoCanvas::PenFill(double x, double y, double w, double h)
{
    if (w <= 0 || h <= 0) return;
    SetColour(Pen.Color);
    if (Pen.Mode == pmNot) cairo_set_source_rgb(cr_, 1, 1, 1);
    cairo_rectangle(cr_, x, y, w, h);
    cairo_fill(cr_);
}

// Makes the brush the source for the next fill. A clear brush would come out as its solid colour,
// so callers test for bsClear first.
void CairoCanvas::ApplyBrush()
{
    const TColor c = ColorToRGB(Brush.Color);
    const double r = GetRValue(c) / 255.0, g = GetGValue(c) / 255.0, b = GetBValue(c) / 255.0;
    if (Brush.Style == bsSolid || Brush.Style == bsClear) {
        cairo_set_source_rgb(cr_, r, g, b);
        return;
    }
    // The pattern is fixed in the coordinates in force now. Callers have no scaling or shift
    // active at this point, so the hatch lines up with the canvas and not with each shape.
    cairo_pattern_t* p = HatchPattern(Brush.Style, r, g, b);
    cairo_set_source(cr_, p);
    // The context took its own reference in cairo_set_source.
    cairo_pattern_destroy(p);
}

void CairoCanvas::ApplyPen()
{
    SetColour(Pen.Color);
    if (Pen.Mode == pmNot) cairo_set_source_rgb(cr_, 1, 1, 1);
    // A width of zero or less still draws a line of one pixel.
    const double width = std::max(1, Pen.Width);
    cairo_set_line_width(cr_, width);
    cairo_set_line_cap(cr_, Pen.Width <= 1 ? CAIRO_LINE_CAP_BUTT : CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
    // Lengths in pixels, alternating on and off: kDashDot draws 6, skips 2, draws 1, skips 2 and
    // repeats. They do not grow with the pen's width.
    static const double kDash[] = {6, 2}, kDot[] = {1, 1}, kDashDot[] = {6, 2, 1, 2},
                        kDashDotDot[] = {6, 2, 1, 2, 1, 2};
    switch (Pen.Style) {
    case psDash:
        cairo_set_dash(cr_, kDash, 2, 0);
        break;
    case psDot:
        cairo_set_dash(cr_, kDot, 2, 0);
        break;
    case psDashDot:
        cairo_set_dash(cr_, kDashDot, 4, 0);
        break;
    case psDashDotDot:
        cairo_set_dash(cr_, kDashDotDot, 6, 0);
        break;
    default:
        // The dash stays in the context from one stroke to the next, so a solid pen must clear
        // what an earlier pen left.
        cairo_set_dash(cr_, nullptr, 0, 0);
        break;
    }
}

// Fills the current path with the brush and outlines it with the pen.
void CairoCanvas::FillAndStroke()
{
    // The mode comes before the brush and the pen, because pmNot sets a source colour of its own
    // that they then replace.
    ApplyMode(Pen.Mode);
    if (Brush.Style != bsClear) {
        ApplyBrush();
        // The path is kept for the stroke, which lies over the fill along the edge.
        cairo_fill_preserve(cr_);
    }
    if (PenVisible()) {
        ApplyPen();
        cairo_stroke(cr_);
    }
    // Without a pen the kept path is still there and would be drawn again as part of the next
    // shape.
    cairo_new_path(cr_);
    ApplyMode(pmCopy);
}

void CairoCanvas::DrawLine(TPoint from, TPoint to)
{
    // A line of no length draws nothing, not even a dot.
    if (!PenVisible() || from == to) return;
    ApplyMode(Pen.Mode);
    // Thin solid lines are painted as pixel rectangles worked out by ThinLinePixels, not left to
    // cairo's rasteriser.
    if (Pen.Width <= 1 && Pen.Style == psSolid) {
        ThinLinePixels(from, to, [&](int32_t x, int32_t y, int32_t w, int32_t h) { PenFill(x, y, w, h); });
    } else {
        ApplyPen();
        // The half puts the path on pixel centres: a line one wide at x = 5 runs along 5.5 and
        // covers 5 to 6.
        cairo_move_to(cr_, from.X + 0.5, from.Y + 0.5);
        cairo_line_to(cr_, to.X + 0.5, to.Y + 0.5);
        cairo_stroke(cr_);
    }
    ApplyMode(pmCopy);
}

// There are three cases: a thin pen with the fill inside its border, a wide pen stroked inside the
// edges, and no pen at all.
void CairoCanvas::Rectangle(const KRect& r)
{
    if (r.IsEmpty()) return;
    ApplyMode(Pen.Mode);
    if (PenVisible() && Pen.Width <= 1) {
        // The fill leaves out the border of one pixel: a 10 x 6 rectangle has an inside of 8 x 4,
        // and one no more than 2 wide or high has none.
        if (Brush.Style != bsClear && r.Width() > 2 && r.Height() > 2) {
            ApplyBrush();
            cairo_rectangle(cr_, r.Left + 1, r.Top + 1, r.Width() - 2, r.Height() - 2);
            cairo_fill(cr_);
        }
        if (Pen.Style == psSolid) {
            // The sides leave out the corner rows, so no pixel is painted twice; in the difference
            // modes a second painting would undo the first. With a height of 1 the bottom edge is
            // skipped and the sides get a negative height, which PenFill ignores.
            PenFill(r.Left, r.Top, r.Width(), 1);
            if (r.Height() > 1) PenFill(r.Left, r.Bottom - 1, r.Width(), 1);
            PenFill(r.Left, r.Top + 1, 1, r.Height() - 2);
            if (r.Width() > 1) PenFill(r.Right - 1, r.Top + 1, 1, r.Height() - 2);
        } else {
            ApplyPen();
            cairo_rectangle(cr_, r.Left + 0.5, r.Top + 0.5, r.Width() - 1, r.Height() - 1);
            cairo_stroke(cr_);
        }
    } else if (PenVisible()) {
        // The path moves in by half the pen's width to keep the stroke inside r. With a pen of 4
        // on 0 to 20 the path runs from 2 to 18 and the stroke covers 0 to 20.
        const double half = Pen.Width / 2.0;
        cairo_rectangle(cr_, r.Left + half, r.Top + half, r.Width() - 2 * half, r.Height() - 2 * half);
        FillAndStroke();
    } else if (Brush.Style != bsClear) {
        ApplyBrush();
        // Without a pen the fill stops one pixel short on the right and bottom.
        cairo_rectangle(cr_, r.Left, r.Top, r.Width() - 1, r.Height() - 1);
        cairo_fill(cr_);
    }
    ApplyMode(pmCopy);
}

// Covers the whole of r, with its last column and row, unlike Rectangle without a pen. The pen and
// its mode play no part.
void CairoCanvas::FillRect(const KRect& r)
{
    if (r.IsEmpty() || Brush.Style == bsClear) return;
    ApplyBrush();
    cairo_rectangle(cr_, r.Left, r.Top, r.Width(), r.Height());
    cairo_fill(cr_);
}

// Draws a border one pixel wide in the brush's colour, without looking at the brush's style or at
// the pen.
void CairoCanvas::FrameRect(const KRect& r)
{
    if (r.IsEmpty()) return;
    const TColor c = Brush.Color;
    cairo_save(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
    SetColour(c);
    // The four strips overlap at the corners but are filled as one path, so each pixel is painted
    // once.
    cairo_rectangle(cr_, r.Left, r.Top, r.Width(), 1);
    cairo_rectangle(cr_, r.Left, r.Bottom - 1, r.Width(), 1);
    cairo_rectangle(cr_, r.Left, r.Top, 1, r.Height());
    cairo_rectangle(cr_, r.Right - 1, r.Top, 1, r.Height());
    cairo_fill(cr_);
    cairo_restore(cr_);
}

void CairoCanvas::Ellipse(const KRect& r)
{
    if (r.IsEmpty()) return;
    // At least 1, because a scale of zero would put the cairo context into an error state that
    // stops later drawing.
    const double w = std::max(1, r.Width() - 1), h = std::max(1, r.Height() - 1);
    cairo_save(cr_);
    // A rectangle of 11 x 7 at the origin gives a centre of (5.5, 3.5) and radii of 5 and 3, so
    // the outline runs along the centres of the outermost pixels.
    cairo_translate(cr_, r.Left + 0.5 + w / 2, r.Top + 0.5 + h / 2);
    cairo_scale(cr_, w / 2, h / 2);
    cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
    // The path keeps its shape when the scale is undone. Stroked before this, the pen would be
    // stretched along with the circle.
    cairo_restore(cr_);
    FillAndStroke();
}

void CairoCanvas::RoundRect(const KRect& r, int32_t cornerWidth, int32_t cornerHeight)
{
    if (r.IsEmpty()) return;
    const double x = r.Left + 0.5, y = r.Top + 0.5, w = r.Width() - 1, h = r.Height() - 1;
    // The corner sizes are whole ellipse diameters, so they are halved, then held to half the
    // side. With a width of 21 and a corner of 40, rx is 10 and not 20.
    const double rx = std::clamp(cornerWidth / 2.0, 0.0, w / 2), ry = std::clamp(cornerHeight / 2.0, 0.0, h / 2);
    if (rx <= 0 || ry <= 0) {
        cairo_rectangle(cr_, x, y, w, h);
    } else {
        // Quarter ellipses at the corners, drawn as unit circles in a scaled frame.
        const double centres[4][3] = {{x + w - rx, y + ry, -M_PI / 2},
                                      {x + w - rx, y + h - ry, 0},
                                      {x + rx, y + h - ry, M_PI / 2},
                                      {x + rx, y + ry, M_PI}};
        // An arc is joined to the current point by a straight line. That draws the edges between
        // the corners, and it is why the path must start empty.
        cairo_new_path(cr_);
        for (const auto& c : centres) {
            cairo_save(cr_);
            cairo_translate(cr_, c[0], c[1]);
            cairo_scale(cr_, rx, ry);
            cairo_arc(cr_, 0, 0, 1, c[2], c[2] + M_PI / 2);
            cairo_restore(cr_);
        }
        cairo_close_path(cr_);
    }
    FillAndStroke();
}

void CairoCanvas::Polygon(std::span<const TPoint> points)
{
    if (points.size() < 2) return;
    // On an empty path the first cairo_line_to acts as a move.
    cairo_new_path(cr_);
    for (const TPoint& p : points)
        cairo_line_to(cr_, p.X + 0.5, p.Y + 0.5);
    cairo_close_path(cr_);
    FillAndStroke();
}

void CairoCanvas::Polyline(std::span<const TPoint> points)
{
    if (points.empty()) return;
    // Goes through MoveTo and LineTo rather than one cairo path; a single point sets the position
    // and draws no segment.
    MoveTo(points[0].X, points[0].Y);
    for (size_t i = 1; i < points.size(); ++i)
        LineTo(points[i].X, points[i].Y);
}

void CairoCanvas::ApplyFont()
{
    cairo_select_font_face(cr_, Font.Name.c_str(),
                           (Font.Style & fsItalic) ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           (Font.Style & fsBold) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    // Point sizes at the drawing code's 96 dots per inch, as pixel sizes.
    const int points = std::abs(Font.Size);
    // Adding 36 rounds to the nearest pixel: 8 points give 804 / 72 = 11, and 10 points give 996 /
    // 72 = 13. The sign of the size is dropped, and size 0 becomes one pixel.
    cairo_set_font_size(cr_, std::max(1, (points * 96 + 36) / 72));
}

int32_t CairoCanvas::TextWidth(const std::string& text)
{
    ApplyFont();
    cairo_text_extents_t e;
    cairo_text_extents(cr_, text.c_str(), &e);
    // The advance, not the inked width, so spaces at the end count.
    return int32_t(std::lround(e.x_advance));
}

// Depends on the font alone: an empty text has the same height as any other.
int32_t CairoCanvas::TextHeight(const std::string&)
{
    ApplyFont();
    cairo_font_extents_t e;
    cairo_font_extents(cr_, &e);
    return int32_t(std::lround(e.ascent + e.descent));
}

// One line with its top at top, in the font colour, with underline and strike-out.
void CairoCanvas::TextAt(double x, double top, const std::string& text)
{
    // The caller must have called ApplyFont; the metrics come from the font set in the context.
    cairo_font_extents_t fe;
    cairo_font_extents(cr_, &fe);
    // Cairo places text by its baseline, so the rounded ascent is added to the top.
    const double baseline = top + std::round(fe.ascent);
    SetColour(Font.Color);
    cairo_move_to(cr_, x, baseline);
    cairo_show_text(cr_, text.c_str());
    if (Font.Style & (fsUnderline | fsStrikeOut)) {
        cairo_text_extents_t te;
        cairo_text_extents(cr_, text.c_str(), &te);
        const double w = std::round(te.x_advance);
        if (Font.Style & fsUnderline) cairo_rectangle(cr_, x, baseline + 1, w, 1);
        // A third of the ascent above the baseline: with an ascent of 12 the strike-out lies 4
        // pixels up.
        if (Font.Style & fsStrikeOut) cairo_rectangle(cr_, x, baseline - std::round(fe.ascent / 3), w, 1);
        cairo_fill(cr_);
    }
}

void CairoCanvas::TextOut(int32_t x, int32_t y, const std::string& text)
{
    const int32_t w = TextWidth(text);
    // The box behind the text is always the plain brush colour, even for a hatched brush.
    if (Brush.Style != bsClear) Fill(x, y, w, TextHeight(text), Brush.Color);
    ApplyFont();
    TextAt(x, y, text);
    // The position moves to the end of the text, at the same top.
    MoveTo(x + w, y);
}

void CairoCanvas::TextRect(const KRect& r, int32_t x, int32_t y, const std::string& text)
{
    // Clipping can only narrow the clip in force, so the saved state is what brings the earlier
    // one back.
    cairo_save(cr_);
    cairo_rectangle(cr_, r.Left, r.Top, r.Width(), r.Height());
    cairo_clip(cr_);
    if (Brush.Style != bsClear) Fill(r.Left, r.Top, r.Width(), r.Height(), Brush.Color);
    ApplyFont();
    TextAt(x, y, text);
    cairo_restore(cr_);
}

// Lays the text out first, then either reports the size through r or draws the lines. The result
// is the height of all lines, even where the clip cuts them off.
int32_t CairoCanvas::DrawText(const std::string& text, KRect& r, uint32_t flags)
{
    ApplyFont();
    const std::string shown = (flags & DT_NOPREFIX) ? text : WithoutPrefix(text);
    cairo_font_extents_t fe;
    cairo_font_extents(cr_, &fe);
    const double lineHeight = std::round(fe.ascent + fe.descent);
    auto width = [&](const std::string& s) {
        cairo_text_extents_t te;
        cairo_text_extents(cr_, s.c_str(), &te);
        return te.x_advance;
    };
    // Lines at line breaks (unless single-line), then at words where the rectangle is too narrow.
    std::vector<TextLine> lines;
    std::vector<std::string> paragraphs;
    if (flags & DT_SINGLELINE) {
        std::string one = shown;
        std::replace(one.begin(), one.end(), '\n', ' ');
        paragraphs.push_back(one);
    } else {
        // "a\nb" gives two paragraphs. The last piece is added even when empty, so an empty text
        // still makes one line and a final break adds an empty one.
        size_t from = 0;
        for (size_t at; (at = shown.find('\n', from)) != std::string::npos; from = at + 1)
            paragraphs.push_back(shown.substr(from, at - from));
        paragraphs.push_back(shown.substr(from));
    }
    const double limit = std::max(1, r.Width());
    for (std::string& p : paragraphs) {
        // Splitting at '\n' leaves the '\r' of a CR LF pair behind.
        if (!p.empty() && p.back() == '\r') p.pop_back();
        if (!(flags & DT_WORDBREAK) || (flags & DT_SINGLELINE) || width(p) <= limit) {
            lines.push_back({p, width(p)});
            continue;
        }
        std::string line;
        size_t from = 0;
        // An index equal to the size is let in once, for the empty word after a space at the end;
        // after the last word the index is past the size and the loop ends.
        while (from <= p.size()) {
            size_t end = p.find(' ', from);
            if (end == std::string::npos) end = p.size();
            const std::string word = p.substr(from, end - from);
            const std::string longer = line.empty() ? word : line + " " + word;
            // Words are taken while they fit: if "one two" fits and "one two three" does not,
            // "three" starts the next line. A word wider than the limit is not split, since an
            // empty line accepts any word.
            if (!line.empty() && width(longer) > limit) {
                lines.push_back({line, width(line)});
                line = word;
            } else {
                line = longer;
            }
            from = end + 1;
        }
        lines.push_back({line, width(line)});
    }
    double widest = 0;
    for (const TextLine& l : lines)
        widest = std::max(widest, l.Width);
    const int32_t height = int32_t(lineHeight * double(lines.size()));
    if (flags & DT_CALCRECT) {
        // Rounded up, so a width of 41.2 gives 42 and the text fits the rectangle reported.
        // Nothing is drawn in this mode, and Left and Top stay.
        r.Right = r.Left + int32_t(std::ceil(widest));
        r.Bottom = r.Top + height;
        return height;
    }
    double top = r.Top;
    // Vertical placing applies to single-line text only. In a height of 20 a line of 13 starts
    // floor(3.5) = 3 pixels down.
    if (flags & DT_SINGLELINE) {
        if (flags & DT_VCENTER)
            top = r.Top + std::floor((r.Height() - lineHeight) / 2);
        else if (flags & DT_BOTTOM)
            top = r.Bottom - lineHeight;
    }
    cairo_save(cr_);
    if (!(flags & DT_NOCLIP)) {
        cairo_rectangle(cr_, r.Left, r.Top, r.Width(), r.Height());
        cairo_clip(cr_);
    }
    // Each line is aligned by its own width; DT_CENTER wins when DT_RIGHT is set too.
    for (const TextLine& l : lines) {
        double x = r.Left;
        if (flags & DT_CENTER)
            x = r.Left + std::floor((r.Width() - l.Width) / 2);
        else if (flags & DT_RIGHT)
            x = r.Right - l.Width;
        TextAt(x, top, l.Text);
        top += lineHeight;
    }
    cairo_restore(cr_);
    return height;
}

void CairoCanvas::Draw(int32_t x, int32_t y, const TBitmap& bitmap)
{
    if (bitmap.Width() <= 0 || bitmap.Height() <= 0) return;
    BitmapSource source(bitmap);
    cairo_save(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
    // The offset puts the bitmap's first pixel at (x, y); without it the source would start at the
    // canvas origin.
    cairo_set_source_surface(cr_, source.Surface, x, y);
    cairo_rectangle(cr_, x, y, bitmap.Width(), bitmap.Height());
    cairo_fill(cr_);
    cairo_restore(cr_);
}

void CairoCanvas::StretchDraw(const KRect& r, const TBitmap& bitmap)
{
    if (bitmap.Width() <= 0 || bitmap.Height() <= 0 || r.IsEmpty()) return;
    BitmapSource source(bitmap);
    cairo_save(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
    cairo_rectangle(cr_, r.Left, r.Top, r.Width(), r.Height());
    cairo_clip(cr_);
    cairo_translate(cr_, r.Left, r.Top);
    // After this one unit is one bitmap pixel: 16 pixels stretched over 48 give a scale of 3.
    cairo_scale(cr_, double(r.Width()) / bitmap.Width(), double(r.Height()) / bitmap.Height());
    cairo_set_source_surface(cr_, source.Surface, 0, 0);
    // The filter belongs to the source pattern, so it is set after the source. Nearest keeps
    // pixels as sharp blocks and does not mix keyed-out pixels into their neighbours.
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
    cairo_paint(cr_);
    cairo_restore(cr_);
}

TColor CairoCanvas::GetPixel(int32_t x, int32_t y)
{
    // The pixel is read from the bitmap's memory, so cairo must first have written its pending
    // drawing there.
    cairo_surface_flush(surface_);
    return bitmap_->Pixel(x, y);
}

void CairoCanvas::SetPixel(int32_t x, int32_t y, TColor colour)
{
    cairo_save(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
    // Goes through cairo rather than into memory, so the clip holds for single pixels too.
    Fill(x, y, 1, 1, colour);
    cairo_restore(cr_);
}

void CairoCanvas::SetClipRect(const KRect& r)
{
    clip_ = r;
    clipped_ = true;
    // cairo_clip intersects with the clip in force; without the reset a new rectangle could never
    // be larger than the last one.
    cairo_reset_clip(cr_);
    // A negative size becomes an empty clip, which lets nothing through, while clip_ keeps r as it
    // was given.
    cairo_rectangle(cr_, r.Left, r.Top, std::max(0, r.Width()), std::max(0, r.Height()));
    cairo_clip(cr_);
}

void CairoCanvas::NoClip()
{
    clipped_ = false;
    clip_ = {};
    cairo_reset_clip(cr_);
}

// Without a clip set the answer is the whole bitmap.
KRect CairoCanvas::ClipRect() const
{
    if (clipped_) return clip_;
    return {0, 0, bitmap_->Width(), bitmap_->Height()};
}

// The hook is shared by the whole process, and the assignment replaces any factory set there
// before.
void InstallCairoCanvas() { plat::Hooks().CreateCanvas = MakeBitmapCanvas; }

} // namespace vst
