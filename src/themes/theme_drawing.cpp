/*
 * Paints the parts of a theme entry (buttons, switches, faders, meters, labels, panel captions)
 * from its Background and Foreground styles. A typical routine saves pen, brush and font in a
 * CanvasState, fits the caller's rectangle to the background picture, draws the pictures or lets
 * Paint fill the area, and then adds the texts. Later steps read the fitted rectangle, so sizing
 * has to come before thumbs, levels and captions are placed. Pictures reach the canvas through
 * DrawWhole or DrawPiece, which hold ThemeLock while they draw. DrawAlignedText widens the
 * rectangle it is given by the text, and that is how captions get into the reported bounds.
 */
#include "themes/theme_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "foundation/conversions.h"
#include "widgets/drawing.h"

namespace themes {
namespace {

// Only left/right and top/bottom are tested for; 1 and any other value fall through to centred.
constexpr uint8_t kAlignLeft = 0, kAlignRight = 2;
constexpr uint8_t kLayoutTop = 0, kLayoutBottom = 2;

using themes::CanvasState;

// An empty rectangle adds nothing, so a caller may start from one and collect. {0, 0, 0, 0} with
// {10, 5, 30, 25} gives {10, 5, 30, 25}; a plain min/max would have stretched it to the origin.
KRect Union(const KRect& a, const KRect& b)
{
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}

// A negative d shrinks. A rectangle narrower than twice that amount comes out with its edges
// crossed: -3 on {0, 0, 4, 4} gives {3, 3, 1, 1}.
KRect Inflate(const KRect& r, int32_t d) { return {r.Left - d, r.Top - d, r.Right + d, r.Bottom + d}; }

// A width larger than the rectangle is allowed and sticks out: centring 15 in a rectangle from 0
// to 10 gives -5 / 2 = -2, as integer division drops the fraction.
int32_t XByAlignment(uint8_t alignment, const KRect& r, int32_t w)
{
    if (alignment == kAlignLeft) return r.Left;
    if (alignment == kAlignRight) return r.Right - w;
    return r.Left + (r.Right - r.Left - w) / 2;
}

int32_t YByLayout(uint8_t layout, const KRect& r, int32_t h)
{
    if (layout == kLayoutTop) return r.Top;
    if (layout == kLayoutBottom) return r.Bottom - h;
    return r.Top + (r.Bottom - r.Top - h) / 2;
}

void UseFont(TCanvas& canvas, const TSPThemeControlStyle& style, TColor colour)
{
    // The colour is set second because assigning the font replaces the whole font, colour
    // included.
    canvas.Font = style.CreateFontHandle();
    canvas.Font.Color = colour;
}

// Lowers the canvas font one size at a time until the text fits or size 6 is reached, so the text
// can still be wider than room afterwards. The smaller font stays selected until the caller's
// CanvasState puts the old one back.
void FitFontToWidth(TCanvas& canvas, const std::string& text, int32_t room)
{
    constexpr int32_t kSmallestSize = 6;
    while (!text.empty() && canvas.Font.Size > kSmallestSize && canvas.TextWidth(text) > room)
        --canvas.Font.Size;
}

// A piece of a bitmap, cut to the bitmap, through the shared scratch bitmap.
void DrawPiece(TCanvas& canvas, const TBitmap& bitmap, KRect source, int32_t x, int32_t y, bool transparent)
{
    // Cutting the left or top edge does not move x and y, so a source has to start at 0 or more
    // for its pixels to land where the caller asked.
    source.Left = std::max(source.Left, 0);
    source.Top = std::max(source.Top, 0);
    source.Right = std::min(source.Right, bitmap.Width());
    source.Bottom = std::min(source.Bottom, bitmap.Height());
    if (source.IsEmpty()) return;
    // The scratch bitmap is shared, so the lock is held from sizing it until it has been drawn;
    // another thread could otherwise resize or refill it in between.
    std::lock_guard lock(ThemeLock());
    TBitmap* scratch = ThemeScratchBitmap;
    TBitmap local; // drawing before the unit's start-up still works, only slower
    if (!scratch) scratch = &local;
    scratch->SetSize(source.Width(), source.Height());
    // Copied row by row because the piece is usually narrower than the bitmap and starts
    // source.Left pixels into each row. The length is in bytes, at 4 per pixel.
    for (int32_t row = 0; row < source.Height(); ++row)
        std::memcpy(scratch->ScanLine(row), bitmap.ScanLine(source.Top + row) + source.Left,
                    size_t(source.Width()) * 4);
    // Set for this one draw and cleared again, since the next piece uses the same scratch bitmap.
    scratch->Transparent = transparent;
    canvas.Draw(x, y, *scratch);
    scratch->Transparent = false;
}

void DrawWhole(TCanvas& canvas, const TBitmap& bitmap, int32_t x, int32_t y)
{
    std::lock_guard lock(ThemeLock());
    canvas.Draw(x, y, bitmap);
}

// The frame of a strip for a position 0..1; the rectangle takes the frame's size.
void DrawStripFrame(TCanvas& canvas, const TBitmap& bitmap, int32_t frames, float position, bool transparent,
                    KRect& rect)
{
    // The longer side tells how the frames are laid out: wider than high means side by side,
    // otherwise (a square included) stacked. frames must be at least 1, as it divides and bounds
    // the clamp; both callers come here with 2 or more.
    const int32_t w = bitmap.Width(), h = bitmap.Height();
    // The ends of the range fall on the first and last frame. With 4 frames and position 0.7, 3 *
    // 0.7 = 2.1 rounds to frame 2; in a 100 x 400 strip that is the source {0, 200, 100, 300}.
    // Positions outside 0..1 are held to the end frames.
    const int32_t index = std::clamp(RoundF(float(frames - 1) * position), 0, frames - 1);
    KRect source;
    if (w > h) {
        const int32_t fw = w / frames;
        source = {index * fw, 0, index * fw + fw, h};
    } else {
        const int32_t fh = h / frames;
        source = {0, index * fh, w, index * fh + fh};
    }
    // Written back to the caller before drawing, because thumbs, captions and bounds are worked
    // out from the size of one frame, not of the strip.
    rect = Bounds(rect.Left, rect.Top, source.Width(), source.Height());
    DrawPiece(canvas, bitmap, source, rect.Left, rect.Top, transparent);
}

// Thumb rectangle for faders without a thumb picture. The horizontal one is a 10 x 10 square,
// centred in height, that travels the width less its own size: from 0 to 110 at p = 0.5 its left
// edge is 50. The vertical one is 1/divisor of the height and sticks out 2 pixels on both sides;
// the divisor has no effect when horizontal.
KRect DefaultThumb(const KRect& r, int32_t divisor, float p, bool horizontal)
{
    constexpr int32_t kThumb = 10;
    if (horizontal) {
        const int32_t left = r.Left + RoundF(float(r.Right - r.Left - kThumb) * p);
        const int32_t top = r.Top + (r.Bottom - r.Top - kThumb) / 2;
        return Bounds(left, top, kThumb, kThumb);
    }
    const int32_t h = (r.Bottom - r.Top) / divisor;
    // Position 0 is at the bottom and 1 at the top. For 0..120 with divisor 12, h is 10 and p =
    // 0.5 gives 110 - 55 = 55. A p above 1 is stopped 2 pixels over the top edge; a p below 0 is
    // pushed back up by the next test.
    int32_t top = std::max((r.Bottom - h) - RoundF(float(r.Bottom - h - r.Top) * p), r.Top - 2);
    int32_t bottom = top + h;
    if (bottom > r.Bottom) {
        top -= bottom - r.Bottom;
        bottom = r.Bottom;
    }
    return {r.Left - 2, top, r.Right + 2, bottom};
}

void DrawPointer(const TSPThemeFader& fader, TCanvas& canvas, const KRect& r, float p)
{
    constexpr uint8_t kDot = 0, kLine = 1;
    constexpr double kReach = 0.4;
    // Any other PointerKind means a knob without a pointer.
    if (fader.PointerKind != kDot && fader.PointerKind != kLine) return;
    // Comes down to 300 * p - 150 degrees, clockwise from straight up: p = 0 points to the lower
    // left, 0.5 straight up, 1 to the lower right, which leaves a 60 degree gap at the bottom.
    const double angle = (240.0 - 300.0 * (1.0 - double(p)) - 90.0) * M_PI / 180.0;
    double s = 0, c = 0;
    SinCosF(angle, s, c);
    const int32_t cx = r.Left + (r.Right - r.Left) / 2, cy = r.Top + (r.Bottom - r.Top) / 2;
    // Sine goes with x and cosine with y because the angle starts at the top, and the cosine is
    // subtracted because y grows downwards. Width and height are scaled separately, so in an
    // oblong rectangle the tip follows an ellipse. In {0, 0, 100, 100} at p = 0 the tip is at (30,
    // 85).
    const int32_t ex = RoundF(float(double(r.Right - r.Left) * kReach * s + cx));
    const int32_t ey = RoundF(float(cy - double(r.Bottom - r.Top) * kReach * c));
    if (fader.PointerKind == kLine) {
        canvas.Pen = TPen{fader.LineColor, fader.LineWidth, psSolid, pmCopy};
        canvas.MoveTo(cx, cy);
        canvas.LineTo(ex, ey);
    } else {
        canvas.Pen = TPen{fader.LineColor, 1, psSolid, pmCopy};
        canvas.Brush = TBrush{fader.LineColor, bsSolid};
        canvas.Ellipse(ex, ey, ex + 3, ey + 3);
    }
}

// A style's bitmap at the rectangle's top-left, or the style painted into it.
void DrawStyleOrPicture(const TSPThemeControlStyle& style, TCanvas& canvas, const KRect& rect)
{
    // An ignored picture is not decoded.
    const auto picture = style.IgnorePicture ? nullptr : style.Bitmap();
    // The picture is drawn at its own size; only Paint makes use of the rectangle's right and
    // bottom edges.
    if (picture)
        DrawWhole(canvas, *picture, rect.Left, rect.Top);
    else
        style.Paint(canvas, rect);
}

// Caption drawn outside from the given rectangle in the Background's font; united into bounds.
void DrawCaption(const TSPThemeControlStyle& style, TCanvas& canvas, const KRect& from, const std::string& text,
                 KRect& bounds)
{
    if (text.empty()) return;
    UseFont(canvas, style, style.Font.Color);
    // Works on a copy because DrawAlignedText widens what it is given. The copy also lets callers
    // pass one rectangle as both from and bounds.
    KRect r = from;
    DrawAlignedText(canvas, r, false, style.Layout, style.Alignment, text);
    bounds = Union(bounds, r);
}

// Places a style's picture in a filled area. Tiling wins over SplitMode, and with neither the
// picture is drawn once by Alignment and Layout.
void PlacePicture(const TSPThemeControlStyle& style, const TBitmap& bitmap, TCanvas& canvas, const KRect& r)
{
    const int32_t W = bitmap.Width(), H = bitmap.Height();
    // The tiling loops step by W and H, so a size of 0 would keep them from ending.
    if (W <= 0 || H <= 0) return;
    // An odd size loses its last column or row in the split modes: a width of 7 gives halves 0..3
    // and 3..6.
    const int32_t hw = W / 2, hh = H / 2;
    if (style.RepeatX && style.RepeatY) {
        // Tiles at the right and bottom are cut to the area. With a 40 pixel picture in 100
        // pixels, the third tile starts at 80 and is 20 wide.
        for (int32_t y = r.Top; y < r.Bottom; y += H)
            for (int32_t x = r.Left; x < r.Right; x += W)
                DrawPiece(canvas, bitmap, {0, 0, std::min(W, r.Right - x), std::min(H, r.Bottom - y)}, x, y, false);
    } else if (style.RepeatX) {
        const int32_t y = YByLayout(style.Layout, r, H);
        for (int32_t x = r.Left; x < r.Right; x += W)
            DrawWhole(canvas, bitmap, x, y);
    } else if (style.RepeatY) {
        const int32_t x = XByAlignment(style.Alignment, r, W);
        for (int32_t y = r.Top; y < r.Bottom; y += H)
            DrawWhole(canvas, bitmap, x, y);
    } else if (style.SplitMode == 1) {
        // The four quarters go to the four corners, leaving the fill painted earlier visible
        // between them. In an area smaller than the picture they overlap, and the later quarter
        // covers the earlier.
        DrawPiece(canvas, bitmap, {0, 0, hw, hh}, r.Left, r.Top, false);
        DrawPiece(canvas, bitmap, {hw, 0, 2 * hw, hh}, r.Right - hw, r.Top, false);
        DrawPiece(canvas, bitmap, {hw, hh, 2 * hw, 2 * hh}, r.Right - hw, r.Bottom - hh, false);
        DrawPiece(canvas, bitmap, {0, hh, hw, 2 * hh}, r.Left, r.Bottom - hh, false);
    } else if (style.SplitMode == 2) {
        // Left and right halves go to the side edges, at a height given by Layout; mode 3 does the
        // same with top and bottom halves and Alignment.
        const int32_t y = YByLayout(style.Layout, r, H);
        DrawPiece(canvas, bitmap, {0, 0, hw, H}, r.Left, y, false);
        DrawPiece(canvas, bitmap, {hw, 0, 2 * hw, H}, r.Right - hw, y, false);
    } else if (style.SplitMode == 3) {
        const int32_t x = XByAlignment(style.Alignment, r, W);
        DrawPiece(canvas, bitmap, {0, 0, W, hh}, x, r.Top, false);
        DrawPiece(canvas, bitmap, {0, hh, W, 2 * hh}, x, r.Bottom - hh, false);
    } else {
        DrawWhole(canvas, bitmap, XByAlignment(style.Alignment, r, W), YByLayout(style.Layout, r, H));
    }
}

// Drops the last character, a whole UTF-8 sequence.
void DropLastCharacter(std::string& text)
{
    // Continuation bytes (binary 10xxxxxx) go first, then the lead byte below. For C3 A9 the loop
    // removes A9 and the last line C3; for an ASCII letter only the last line acts.
    while (!text.empty() && (uint8_t(text.back()) & 0xC0) == 0x80)
        text.pop_back();
    if (!text.empty()) text.pop_back();
}

// Counts the bytes that begin a character, so a letter followed by C3 A9 is 2 characters in 3
// bytes.
size_t CharacterCount(const std::string& text)
{
    return size_t(std::count_if(text.begin(), text.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
}

} // namespace
} // namespace themes

// Paints from back to front: fill, picture, border. Transparent leaves out both the fill and the
// picture, but the border is still drawn.
void TSPThemeControlStyle::Paint(TCanvas& canvas, const KRect& rect) const
{
    themes::CanvasState state(canvas);
    TColor highlight = BorderHighlight, shadow = BorderShadow;
    // A BorderShade other than 0 replaces both border colours with shades of Color: 20 gives
    // factors 1.2 and 0.8. A negative value swaps light and dark, so the frame looks sunken.
    if (BorderShade != 0) {
        highlight = ScaleColor(Color, 1.0f + float(BorderShade) / 100.0f);
        shadow = ScaleColor(Color, 1.0f - float(BorderShade) / 100.0f);
    }
    if (!Transparent && !rect.IsEmpty()) {
        if (Shade != 0) {
            FillShadeRect(canvas, rect, Color, Shade);
        } else {
            canvas.Brush = TBrush{Color, bsSolid};
            canvas.FillRect(rect);
        }
        if (const auto picture = IgnorePicture ? nullptr : Bitmap())
            themes::PlacePicture(*this, *picture, canvas, rect);
    }
    DrawFrame3DDC(canvas, rect, highlight, shadow, BorderWidth);
}

void PaintStyleFrame(const TSPThemeControlStyle& style, TCanvas& canvas, const KRect& rect)
{
    themes::CanvasState state(canvas);
    // Takes the stored border colours as they are; BorderShade plays no part here, unlike in
    // Paint.
    DrawFrame3DDC(canvas, rect, style.BorderHighlight, style.BorderShadow, style.BorderWidth);
}

// Outside, alignment and layout choose the side instead of the edge: left puts the text 2 pixels
// to the left of the rectangle, top puts it directly above, and centred in both directions lies
// over the rectangle.
void DrawAlignedText(TCanvas& canvas, KRect& rect, bool inside, uint8_t layout, uint8_t alignment,
                     const std::string& source)
{
    std::string text = source;
    if (text.empty()) return;
    int32_t w = canvas.TextWidth(text);
    if (inside) {
        // Cuts characters from the end until the text fits, but stops once fewer than two are
        // left. So "ab" is cut no further than "a", which is drawn even if too wide, while a
        // single character that is too wide is dropped, leaving nothing to draw and rect
        // unchanged.
        while (w >= 1 && w > rect.Width()) {
            themes::DropLastCharacter(text);
            if (themes::CharacterCount(text) < 2) break;
            w = canvas.TextWidth(text);
        }
        if (text.empty()) return;
        w = canvas.TextWidth(text);
    }
    const int32_t h = canvas.TextHeight(text);
    int32_t x, y;
    if (inside) {
        x = alignment == themes::kAlignLeft    ? rect.Left
            : alignment == themes::kAlignRight ? rect.Right - w
                                               : rect.Left + (rect.Right - rect.Left - w) / 2;
        y = layout == themes::kLayoutTop      ? rect.Top
            : layout == themes::kLayoutBottom ? rect.Bottom - h
                                              : RoundF(float(rect.Top) + float(rect.Bottom - rect.Top - h) / 2.0f);
    } else {
        x = alignment == themes::kAlignLeft    ? rect.Left - w - 2
            : alignment == themes::kAlignRight ? rect.Right + 2
                                               : rect.Left + (rect.Right - rect.Left - w) / 2;
        y = layout == themes::kLayoutTop      ? rect.Top - h
            : layout == themes::kLayoutBottom ? rect.Bottom
                                              : rect.Top + (rect.Bottom - rect.Top - h) / 2;
    }
    // A clear brush keeps the text from painting a box behind itself. It is put back by hand
    // because this routine has no CanvasState of its own.
    const TBrush brush = canvas.Brush;
    canvas.Brush.Style = bsClear;
    canvas.TextOut(x, y, text);
    canvas.Brush = brush;
    rect = themes::Union(rect, Bounds(x, y, w, h));
}

// The Foreground style gives only the font, layout and alignment of the text here; its fill and
// border are not painted. The text is kept 3 pixels inside the edges.
void TSPThemeControl::DrawLabel(TCanvas& canvas, KRect& rect, const std::string& text)
{
    themes::CanvasState state(canvas);
    Background.Paint(canvas, rect);
    if (text.empty()) return;
    themes::UseFont(canvas, Foreground, Foreground.Font.Color);
    constexpr int32_t kInset = 3;
    KRect inner = themes::Inflate(rect, -kInset);
    DrawAlignedText(canvas, inner, true, Foreground.Layout, Foreground.Alignment, text);
    rect = themes::Union(rect, inner);
}

void TSPThemeControl::DrawSurface(TCanvas& canvas, const KRect& rect, const std::string& text)
{
    // DrawLabel may widen its rectangle by the text; the copy keeps that from a caller whose
    // surface has a fixed place.
    KRect copy = rect;
    DrawLabel(canvas, copy, text);
}

void DrawPanelCaption(const TSPThemeControl& entry, TCanvas& canvas, KRect& rect, const std::string& text)
{
    themes::CanvasState state(canvas);
    const TSPThemeControlStyle& fg = entry.Foreground;
    themes::UseFont(canvas, fg, fg.Font.Color);
    const KRect inner = themes::Inflate(rect, -1);
    constexpr int32_t kPadX = 8, kPadY = 2;
    // A title wider than its panel, whose place is fixed, is set smaller rather than cut.
    themes::FitFontToWidth(canvas, text, inner.Width() - 2 * fg.BorderWidth - kPadX);
    // Measured only after the fitting, since the box is built around the final size. With
    // BorderWidth 1 and a text of 50 x 12, the box is 50 + 2 + 8 = 60 wide and 12 + 2 + 2 = 16
    // high. An empty text still gets a box of border and padding.
    const int32_t tw = text.empty() ? 0 : canvas.TextWidth(text);
    const int32_t th = text.empty() ? 0 : canvas.TextHeight(text);
    const int32_t w = tw + 2 * fg.BorderWidth + kPadX, h = th + 2 * fg.BorderWidth + kPadY;
    const KRect box =
        Bounds(themes::XByAlignment(fg.Alignment, inner, w), themes::YByLayout(fg.Layout, inner, h), w, h);
    fg.Paint(canvas, box);
    if (!text.empty()) {
        // Paint has put back the font it found, so the fitted one is still selected for the text.
        canvas.Brush.Style = bsClear;
        canvas.TextOut(box.Left + (w - tw) / 2, box.Top + (h - th) / 2, text);
    }
    rect = themes::Union(themes::Union(rect, inner), box);
}

void DrawButton(const TSPThemeControl& entry, TCanvas& canvas, KRect& rect, bool active, const std::string& caption,
                const std::string& valueText, KRect& bounds)
{
    themes::CanvasState state(canvas);
    const TSPThemeControlStyle& bg = entry.Background;
    const TSPThemeControlStyle& fg = entry.Foreground;
    // The size comes from the background picture in both states, so a button does not change size
    // when it becomes active.
    if (const auto picture = bg.Bitmap()) rect = Bounds(rect.Left, rect.Top, picture->Width(), picture->Height());
    themes::DrawStyleOrPicture(active ? fg : bg, canvas, rect);
    bounds = rect;
    themes::DrawCaption(bg, canvas, bounds, caption, bounds);
    if (!valueText.empty()) {
        themes::UseFont(canvas, fg, active ? fg.Font.Color : fg.IdleTextColor);
        // A button's text is set smaller before it loses characters, as a panel's title is.
        themes::FitFontToWidth(canvas, valueText, rect.Width());
        // The value text is drawn on a copy, so it widens neither rect nor bounds.
        KRect r = rect;
        DrawAlignedText(canvas, r, true, fg.Layout, fg.Alignment, valueText);
    }
}

void DrawSwitch(const TSPThemeControl& entry, TCanvas& canvas, KRect& rect, bool twoState, KRect& rowRect,
                int32_t rowCount, int32_t selectedIndex, const std::string& caption, std::span<const std::string> items,
                KRect& bounds)
{
    themes::CanvasState state(canvas);
    const TSPThemeControlStyle& bg = entry.Background;
    const TSPThemeControlStyle& fg = entry.Foreground;
    KRect labels;
    const auto bgPicture = bg.Bitmap();
    if (twoState) {
        if (bgPicture) rect = Bounds(rect.Left, rect.Top, bgPicture->Width(), bgPicture->Height());
        // Only the size of a row, with its corner at the origin; the caller has to add the
        // position of the row it means.
        rowRect = {0, 0, rect.Width(), rect.Height()};
        // With two states, index 0 or below shows the foreground and a higher one the background.
        // The item texts are not used in this mode.
        themes::DrawStyleOrPicture(selectedIndex <= 0 ? fg : bg, canvas, rect);
        labels = rect;
    } else {
        // Keeps the division for the row height away from 0.
        rowCount = std::max(rowCount, 1);
        if (bgPicture) rect = Bounds(rect.Left, rect.Top, bgPicture->Width(), rowCount * bgPicture->Height());
        // Rounded once and used for all rows: 100 pixels in 3 rows gives rows of 33, which cover
        // 99.
        const int32_t rowHeight = RoundF(float(rect.Height()) / float(rowCount));
        rowRect = {0, 0, rect.Width(), rowHeight};
        themes::UseFont(canvas, fg, fg.Font.Color);
        const TFont font = canvas.Font;
        for (int32_t i = 0; i < rowCount; ++i) {
            const TSPThemeControlStyle& style = i == selectedIndex ? fg : bg;
            if (const auto picture = style.IgnorePicture ? nullptr : style.Bitmap())
                themes::DrawWhole(canvas, *picture, rect.Left, rect.Top + i * picture->Height());
            else
                style.Paint(canvas, {rect.Left, rect.Top + i * rowHeight, rect.Right, rect.Top + (i + 1) * rowHeight});
            // A row without a text is still painted; the size test has to come first because it
            // guards the access to items.
            if (size_t(i) >= items.size() || items[size_t(i)].empty()) continue;
            canvas.Font = font;
            const std::string& text = items[size_t(i)];
            const int32_t x = rect.Right + 3, top = rect.Top + i * rowHeight;
            const int32_t tw = canvas.TextWidth(text), th = canvas.TextHeight(text);
            canvas.Brush.Style = bsClear;
            canvas.TextOut(x, top + (rowHeight - th) / 2, text);
            labels = themes::Union(labels, {x, top, x + tw, top + rowHeight});
        }
    }
    // The caption is placed against the switch itself, and the row labels are added only
    // afterwards; otherwise they would push the caption away.
    bounds = rect;
    themes::DrawCaption(bg, canvas, bounds, caption, bounds);
    bounds = themes::Union(bounds, labels);
}

// Three looks: a strip whose frame shows the position, a single background picture with a thumb or
// pointer on it, or plain painting without a picture. Where neither a strip nor Slider applies,
// thumbRect is left as the caller passed it.
void DrawFader(const TSPThemeFader& entry, TCanvas& canvas, KRect& rect, KRect& thumbRect, float p,
               const std::string& valueText, const std::string& caption, KRect& bounds)
{
    themes::CanvasState state(canvas);
    const TSPThemeControlStyle& bg = entry.Background;
    const TSPThemeControlStyle& fg = entry.Foreground;
    constexpr int32_t kStripThumbDivisor = 8, kThumbDivisor = 12;
    if (const auto bgPicture = bg.Bitmap()) {
        const bool strip = bg.FrameCount > 1;
        if (strip) {
            themes::DrawStripFrame(canvas, *bgPicture, bg.FrameCount, p, bg.PictureTransparent, rect);
            // Stays in force only for a strip without Slider; with Slider it is overwritten just
            // below.
            thumbRect = themes::DefaultThumb(rect, kStripThumbDivisor, p, entry.Horizontal);
        } else {
            rect = Bounds(rect.Left, rect.Top, bgPicture->Width(), bgPicture->Height());
            themes::DrawWhole(canvas, *bgPicture, rect.Left, rect.Top);
        }
        const auto fgPicture = entry.Slider && !strip ? fg.Bitmap() : nullptr;
        if (entry.Slider) {
            if (strip) {
                thumbRect = {-1, -1, -1, -1};
            } else if (fgPicture) {
                const int32_t tw = fgPicture->Width(), th = fgPicture->Height();
                int32_t left, top;
                if (entry.Horizontal) {
                    // The thumb travels the track less its own size, so it stays inside for p from
                    // 0 to 1. Upright, in a track of 200 with a thumb of 20 and p = 0.25, top is
                    // 200 - 20 - 45 = 135 from the upper edge.
                    left = rect.Left + RoundF(float(rect.Right - rect.Left - tw) * p);
                    top = rect.Top + (rect.Bottom - rect.Top - th) / 2;
                } else {
                    left = rect.Left + (rect.Right - rect.Left - tw) / 2;
                    top = rect.Bottom - th - RoundF(float(rect.Bottom - rect.Top - th) * p);
                }
                thumbRect = Bounds(left, top, tw, th);
                themes::DrawWhole(canvas, *fgPicture, left, top);
            } else {
                thumbRect = themes::DefaultThumb(rect, kThumbDivisor, p, entry.Horizontal);
                fg.Paint(canvas, thumbRect);
            }
        } else if (!strip) {
            themes::DrawPointer(entry, canvas, rect, p);
        }
    } else if (entry.Slider) {
        bg.Paint(canvas, rect);
        thumbRect = themes::DefaultThumb(rect, kThumbDivisor, p, entry.Horizontal);
        fg.Paint(canvas, thumbRect);
    } else {
        canvas.Pen = TPen{bg.BorderShadow, 1, psSolid, pmCopy};
        canvas.Brush = TBrush{bg.Color, bsSolid};
        // The first ellipse is a pixel larger all round; the second covers all but its rim, which
        // remains as a shadow ring around the highlight ring.
        canvas.Ellipse(themes::Inflate(rect, 1));
        canvas.Pen.Color = bg.BorderHighlight;
        canvas.Ellipse(rect);
        themes::DrawPointer(entry, canvas, rect, p);
    }
    bounds = rect;
    // Both texts start from the same rectangle, so the caption does not shift the value. Styles
    // with equal Layout and Alignment would put them over each other.
    const KRect textFrom = themes::Inflate(rect, 1);
    themes::DrawCaption(bg, canvas, textFrom, caption, bounds);
    themes::DrawCaption(fg, canvas, textFrom, valueText, bounds);
}

void DrawMeter(const TSPThemeVUMeter& entry, TCanvas& canvas, KRect& rect, KRect& bounds, const std::string& caption,
               float v)
{
    themes::CanvasState state(canvas);
    const TSPThemeControlStyle& bg = entry.Background;
    const TSPThemeControlStyle& fg = entry.Foreground;
    // Reads rect by reference, so it must be called after rect has taken the picture's size. The
    // lit part grows from the bottom, or from the left when Horizontal: 200 high at v = 0.25 gives
    // a top edge of 150.
    const auto levelRect = [&] {
        KRect level = rect;
        if (entry.Horizontal)
            level.Right = rect.Left + RoundF(v * float(rect.Right - rect.Left));
        else
            level.Top = rect.Bottom - RoundF(float(rect.Bottom - rect.Top) * v);
        return level;
    };
    const int32_t frames = bg.GetFrameCount();
    const auto bgPicture = bg.Bitmap();
    if (bgPicture && frames >= 2) {
        // Each frame already shows its level, so the foreground is not drawn over a strip.
        themes::DrawStripFrame(canvas, *bgPicture, frames, v, bg.PictureTransparent, rect);
    } else {
        if (bgPicture) {
            rect = Bounds(rect.Left, rect.Top, bgPicture->Width(), bgPicture->Height());
            themes::DrawWhole(canvas, *bgPicture, rect.Left, rect.Top);
        } else {
            bg.Paint(canvas, rect);
        }
        const KRect level = levelRect();
        if (!level.IsEmpty()) {
            // A foreground picture is cut to the level only over a background picture; otherwise
            // Paint fills the level from the foreground style.
            const auto fgPicture = bgPicture ? fg.Bitmap() : nullptr;
            if (fgPicture) {
                // The level in the picture's own coordinates. The lit picture is uncovered in
                // place rather than moved: in the example of 200 at 0.25, rows 150 to 200 are
                // drawn at 150.
                const KRect source{level.Left - rect.Left, level.Top - rect.Top, level.Right - rect.Left,
                                   level.Bottom - rect.Top};
                themes::DrawPiece(canvas, *fgPicture, source, level.Left, level.Top, false);
            } else {
                fg.Paint(canvas, level);
            }
        }
    }
    bounds = rect;
    themes::DrawCaption(bg, canvas, themes::Inflate(rect, 1), caption, bounds);
}

void DrawNoThemeControl(TCanvas& canvas, const KRect& rect)
{
    // Taken before the CanvasState, which is therefore destroyed first and restores the canvas
    // while the lock is still held.
    std::lock_guard lock(ThemeLock());
    themes::CanvasState state(canvas);
    canvas.Pen = TPen{clBlack, 1, psSolid, pmCopy};
    canvas.Brush = TBrush{clWhite, bsSolid};
    canvas.Rectangle(rect);
    canvas.Font = TFont{};
    canvas.Font.Color = clBlack;
    canvas.Brush.Style = bsClear;
    canvas.TextOut(rect.Left + 2, rect.Top + 2, "No Theme Control");
}
