/*
 * Measures, places and paints a hint window from a HintStyle, keeping no state between calls.
 * HintWindowSize turns the measured text into a window size with room for margins and shadow, and
 * PlaceHint keeps that window on the screen. PaintHint then splits the client area into body and
 * shadow, draws both as the style's kind asks, and centres the text in the body. It needs the same
 * text size that the window was measured from.
 */
#include "app/hint_style.h"

#include <algorithm>

#include "widgets/drawing.h"

namespace app {

namespace {
constexpr int32_t kRoundCorner = 15;
constexpr int32_t kEllipseGrowPercent = 42; // an ellipse around a rectangle needs about √2 times its size
} // namespace

// Shadow, ColorBorder and the picture are not set here and keep HintStyle's defaults; ShadowWidth
// counts only if that default Shadow is not shNone.
HintStyle LauncherHintStyle()
{
    HintStyle s;
    s.Font = TFont{"Arial", 9, 0, clBlack};
    s.Align = KrLeft;
    s.ShortPause = 200;
    s.Pause = 400;
    s.HidePause = 9000;
    s.Color = clWhite;
    s.Kind = KrFlat;
    s.ColorShadow = clBlack;
    s.Colorup = clBlack;
    s.ColorDown = clBlack;
    s.ShadowWidth = 8;
    s.Stretch = false;
    s.TransparentShadow = true;
    return s;
}

int32_t HintLayoutWidth(int32_t RectWidth) { return std::max(RectWidth, kHintMinLayoutWidth); }

// An alignment other than left or right is centred. DT_NOPREFIX shows an ampersand as it is. Text
// should be measured with these same flags, or its line breaks may differ from the painted ones.
uint32_t HintTextFlags(const HintStyle& Style)
{
    const uint32_t align = Style.Align == KrLeft ? DT_LEFT : Style.Align == KrRight ? DT_RIGHT : DT_CENTER;
    return DT_WORDBREAK | DT_NOPREFIX | align;
}

// Text of 100 x 20 gives 108 x 24, and 116 x 32 with a shadow of 8. An ellipse then grows by 48
// and 13 to 164 x 45. KrWindow gets no room for a shadow because PaintHint draws none for it.
TPoint HintWindowSize(const HintStyle& Style, int32_t TextWidth, int32_t TextHeight)
{
    int32_t w = TextWidth + 8, h = TextHeight + 4;
    if (Style.Shadow != shNone && Style.Kind != KrWindow) {
        w += Style.ShadowWidth;
        h += Style.ShadowWidth;
    }
    if (Style.Kind == KrEllipse) {
        w += w * kEllipseGrowPercent / 100;
        h += h * kEllipseGrowPercent / 100;
    }
    return {w, h};
}

TPoint PlaceHint(TPoint Cursor, TPoint Size, const KRect& Screen)
{
    int32_t x = Cursor.X, y = Cursor.Y + kHintCursorOffset;
    // A hint 200 wide with the cursor at 1800 on a 1920 screen moves to 1720. At the bottom it
    // slides up and is not flipped above the cursor.
    if (x + Size.X > Screen.Right) x = Screen.Right - Size.X;
    if (y + Size.Y > Screen.Bottom) y = Screen.Bottom - Size.Y;
    // Left and top are applied last, so a hint larger than the screen keeps its top left corner
    // visible.
    return {std::max(x, Screen.Left), std::max(y, Screen.Top)};
}

// Shadow names the corner the shadow falls towards, and the body gives up that side. With
// shBottomRight and a width of 8, a client of 116 x 32 has its body at 0,0 to 108,24 and its
// shadow at 8,8 to 116,32.
KRect HintBodyRect(const HintStyle& Style, const KRect& Client)
{
    KRect r = Client;
    const int32_t d = Style.Shadow == shNone ? 0 : Style.ShadowWidth;
    switch (Style.Shadow) {
    case shTopLeft: r.Left += d, r.Top += d; break;
    case shTopRight: r.Top += d, r.Right -= d; break;
    case shBottomLeft: r.Left += d, r.Bottom -= d; break;
    case shBottomRight: r.Right -= d, r.Bottom -= d; break;
    case shNone: break;
    }
    return r;
}

// The mirror of HintBodyRect: same size, cut on the opposite sides. The two overlap, so the shadow
// has to be drawn first.
KRect HintShadowRect(const HintStyle& Style, const KRect& Client)
{
    KRect r = Client;
    const int32_t d = Style.Shadow == shNone ? 0 : Style.ShadowWidth;
    switch (Style.Shadow) {
    case shTopLeft: r.Right -= d, r.Bottom -= d; break;
    case shTopRight: r.Left += d, r.Bottom -= d; break;
    case shBottomLeft: r.Top += d, r.Right -= d; break;
    case shBottomRight: r.Left += d, r.Top += d; break;
    case shNone: break;
    }
    return r;
}

// True where PaintShadow leaves the shadow unpainted because it is transparent, so the area
// outside the body is the caller's to darken. Round squares and ellipses give false: PaintHint
// draws their shadow solid whatever TransparentShadow says.
bool HintDarkensOutsideBody(const HintStyle& Style)
{
    const bool flatShadow =
        Style.Kind == KrFlat || Style.Kind == KrSquare || Style.Kind == Kr3dUp || Style.Kind == Kr3dDown;
    return flatShadow && Style.Shadow != shNone && Style.TransparentShadow;
}

namespace {

void PaintShadow(TCanvas& Canvas, const HintStyle& Style, const KRect& Client)
{
    if (Style.Shadow == shNone || Style.TransparentShadow) return;
    Canvas.Brush.Color = Style.ColorShadow;
    Canvas.Brush.Style = bsSolid;
    // Fills the whole client; the body painted over it afterwards leaves the shadow showing along
    // two sides.
    Canvas.FillRect(Client);
}

void PaintPicture(TCanvas& Canvas, const HintStyle& Style, const KRect& Body)
{
    const TBitmap& b = Style.BitMap;
    if (Style.BitMapAlign == paNone || b.Width() == 0 || b.Height() == 0) return;
    if (Style.Stretch) {
        Canvas.StretchDraw(Body, b);
        return;
    }
    // Relies on the nine alignments following paTopLeft row by row: an offset of 5 gives column 2,
    // row 1, the middle of the right edge. paNone has no place in this grid and has already
    // returned.
    const int32_t column = (Style.BitMapAlign - paTopLeft) % 3, row = (Style.BitMapAlign - paTopLeft) / 3;
    const int32_t xs[] = {Body.Left + 1, Body.Left + (Body.Width() - b.Width()) / 2, Body.Right - b.Width()};
    const int32_t ys[] = {Body.Top + 1, Body.Top + (Body.Height() - b.Height()) / 2, Body.Bottom - b.Height()};
    Canvas.Draw(xs[column], ys[row], b);
}

} // namespace

void PaintHint(TCanvas& Canvas, const HintStyle& Style, const KRect& Client, const std::string& Text,
               int32_t TextWidth, int32_t TextHeight)
{
    const KRect body = HintBodyRect(Style, Client);
    const KRect shadow = HintShadowRect(Style, Client);
    // The canvas keeps its brush and pen from earlier drawing, so solid styles are set before any
    // shape.
    Canvas.Brush.Style = bsSolid;
    Canvas.Pen.Style = psSolid;
    switch (Style.Kind) {
    case KrWindow:
        Canvas.Brush.Color = clInfoBk;
        Canvas.FillRect(Client);
        DrawFrame3DCanvas(Canvas, Client, cl3DLight, cl3DDkShadow, 1);
        break;
    case KrFlat:
        PaintShadow(Canvas, Style, Client);
        Canvas.Brush.Color = Style.Color;
        Canvas.FillRect(body);
        PaintPicture(Canvas, Style, body);
        break;
    case KrSquare:
        PaintShadow(Canvas, Style, Client);
        Canvas.Pen.Color = Style.ColorBorder;
        Canvas.Brush.Color = Style.Color;
        Canvas.Rectangle(body);
        PaintPicture(Canvas, Style, body);
        break;
    case KrRoundSquare:
    case KrEllipse: {
        const bool round = Style.Kind == KrRoundSquare;
        auto shape = [&](const KRect& r) {
            if (round)
                Canvas.RoundRect(r, kRoundCorner, kRoundCorner);
            else
                Canvas.Ellipse(r);
        };
        if (Style.Shadow != shNone) {
            Canvas.Pen.Color = Style.ColorShadow;
            Canvas.Brush.Color = Style.ColorShadow;
            shape(shadow);
        }
        Canvas.Pen.Color = Style.ColorBorder;
        Canvas.Brush.Color = Style.Color;
        shape(body);
        break;
    }
    case Kr3dUp:
    case Kr3dDown: {
        PaintShadow(Canvas, Style, Client);
        Canvas.Brush.Color = Style.Color;
        FillGradientStyle(Canvas, body, fdSENW, clWhite); // the kit's style 12
        const bool up = Style.Kind == Kr3dUp;
        // Raised and sunken frames differ only in which of the two edge colours comes first.
        DrawFrame3DCanvas(Canvas, body, up ? Style.Colorup : Style.ColorDown, up ? Style.ColorDown : Style.Colorup, 1);
        PaintPicture(Canvas, Style, body);
        break;
    }
    // Paints no background, only the text below.
    case KrTransParent: break;
    }
    // A KrWindow hint ignores the style's own font, as it does its colours.
    Canvas.Font = Style.Kind == KrWindow ? HintStyle{}.Font : Style.Font;
    // Set after the shapes, so that the text is drawn without filling over the body.
    Canvas.Brush.Style = bsClear;
    // Text of 100 x 20 in a body of 108 x 24 starts 4 right and 2 down. Text larger than the body
    // starts outside it and still shows in full there, because of DT_NOCLIP.
    KRect text{body.Left + (body.Width() - TextWidth) / 2, body.Top + (body.Height() - TextHeight) / 2, 0, 0};
    text.Right = text.Left + TextWidth;
    text.Bottom = text.Top + TextHeight;
    Canvas.DrawText(Text, text, HintTextFlags(Style) | DT_NOCLIP);
}

} // namespace app
