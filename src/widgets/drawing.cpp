/*
 * Draws shaded fills, stepped gradients, frames, bevels and hatching on a TCanvas, with a few
 * colour, bitmap and font helpers beside them. The drawing routines come in two kinds: some put a
 * CanvasStateKeeper on the stack and hand the pen and brush back as they were, others draw with
 * the canvas's current pen or brush and leave some of it changed. Both kinds share the same line
 * loops, so a change to ShadedLines, FrameRings or BevelLines shows in each. For the stepped
 * gradients, StepColours turns a step number into a colour and GradientPainter turns the same
 * number into a shape, while FillGradientStyle sets up the pen and colour order they rely on.
 */
#include "widgets/drawing.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "foundation/conversions.h"
#include "foundation/system_utils.h"
#include "platform/resources.h"
#include "platform/user_interface.h"
#include "widgets/mul_div.h"

namespace {

// Steps are numbered 0 to 255, so the divisor is 255: step 0 gives exactly the start colour and
// step 255 exactly the end colour.
constexpr int32_t kGradientSteps = 256;
// The diagonal styles draw 255 bands, numbered 0 to 254, so their last band stops one step short
// of the end colour.
constexpr int32_t kDiagonalSteps = 255;
constexpr int32_t kLastStep = 255;
constexpr int32_t kHatchSpacing = 6;
constexpr size_t kMaxFaceName = 31;
constexpr float kDarkenAmount = -0.4f;

// Clamping comes before the narrowing cast; a sum of 300 becomes 255 instead of wrapping round to
// 44.
uint8_t ClampChannel(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }

// Channels times the factor; the colour must already be plain RGB.
TColor ScaleRGB(TColor c, float factor)
{
    return RGB(ClampChannel(RoundF(float(GetRValue(c)) * factor)), ClampChannel(RoundF(float(GetGValue(c)) * factor)),
               ClampChannel(RoundF(float(GetBValue(c)) * factor)));
}

// The amount is relative to the channel itself: 200 with -0.4 gives 120, 0 changes nothing, and -1
// or less gives 0.
uint8_t ScaleChannel(uint8_t v, float amount) { return ClampChannel(RoundF(float(v) + float(v) * amount)); }

// Pen and brush as they were, for the routines that stand for device-context calls.
class CanvasStateKeeper {
public:
    // Copies pen and brush at construction, so it has to be declared before the first change to
    // either. Font, clip rectangle and pen position are not kept.
    explicit CanvasStateKeeper(TCanvas& canvas) : canvas_(canvas), pen_(canvas.Pen), brush_(canvas.Brush) {}
    ~CanvasStateKeeper()
    {
        canvas_.Pen = pen_;
        canvas_.Brush = brush_;
    }

private:
    // Held by reference: the canvas must outlive the keeper, whose destructor writes to it.
    TCanvas& canvas_;
    TPen pen_;
    TBrush brush_;
};

// Sets the pen without restoring it; callers here create a CanvasStateKeeper first.
void SolidPen(TCanvas& canvas, TColor colour)
{
    canvas.Pen.Color = colour;
    canvas.Pen.Width = 1;
    canvas.Pen.Style = psSolid;
    canvas.Pen.Mode = pmCopy;
}

// One line per row or column with the factor moving by Amount/n per line.
void ShadedLines(TCanvas& canvas, const KRect& r, TColor colour, float amount, bool falling, bool rows, bool lastPixel,
                 bool readBrush)
{
    const int32_t n = rows ? r.Height() : r.Width();
    // An empty or inverted rect draws nothing, which also keeps the division below away from zero.
    if (n <= 0) return;
    const float step = amount / float(n);
    // With 4 lines and an amount of 0.4, falling gives the factors 1.0, 0.9, 0.8, 0.7 and rising
    // gives 0.6, 0.7, 0.8, 0.9. Either way the range is open at its far end.
    float factor = falling ? 1.0f : 1.0f - amount;
    // Decides where each line is told to stop: at the rect's right or bottom coordinate with
    // lastPixel, one before it without.
    const int32_t end = lastPixel ? 0 : 1;
    for (int32_t i = 0; i < n; ++i) {
        // With readBrush the colour argument is ignored. ColorToRGB has to come first, because
        // ScaleRGB reads raw channels and a system colour does not hold any.
        const TColor base = ColorToRGB(readBrush ? canvas.Brush.Color : colour);
        canvas.Pen.Color = ScaleRGB(base, factor);
        if (rows) {
            canvas.MoveTo(r.Left, r.Top + i);
            canvas.LineTo(r.Right - end, r.Top + i);
        } else {
            canvas.MoveTo(r.Left + i, r.Top);
            canvas.LineTo(r.Left + i, r.Bottom - end);
        }
        factor += falling ? -step : step;
    }
}

void DeviceShadedLines(TCanvas& canvas, const KRect& r, TColor colour, float amount, bool falling, bool rows)
{
    // The order matters: the keeper must copy the caller's pen before SolidPen overwrites it.
    CanvasStateKeeper keep(canvas);
    SolidPen(canvas, colour);
    ShadedLines(canvas, r, colour, amount, falling, rows, false, false);
}

// Draws nested one-step rings, each as a single path that relies on the pen position carrying over
// from one LineTo to the next while only the colour changes. For a rect from 0 to 10, ring 0 runs
// through (0,0), (9,0), (9,9), (0,9) and ring 1 through (1,1), (8,1), (8,8), (1,8). Width, style
// and mode are those of the current pen.
void FrameRings(TCanvas& canvas, const KRect& r, TColor topLeft, TColor bottomRight, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        canvas.Pen.Color = topLeft;
        canvas.MoveTo(r.Left + i, r.Top + i);
        canvas.LineTo(r.Right - i - 1, r.Top + i);
        canvas.Pen.Color = bottomRight;
        canvas.LineTo(r.Right - i - 1, r.Bottom - i - 1);
        canvas.LineTo(r.Left + i, r.Bottom - i - 1);
        canvas.Pen.Color = topLeft;
        canvas.LineTo(r.Left + i, r.Top + i);
    }
}

void DeviceFrame(TCanvas& canvas, const KRect& r, TColor topLeft, TColor bottomRight, int32_t count, TPenStyle style,
                 TPenMode mode)
{
    if (count <= 0) return;
    CanvasStateKeeper keep(canvas);
    SolidPen(canvas, topLeft);
    // Style and mode must be set after SolidPen, which resets them to psSolid and pmCopy.
    canvas.Pen.Style = style;
    canvas.Pen.Mode = mode;
    FrameRings(canvas, r, ColorToRGB(topLeft), ColorToRGB(bottomRight), count);
}

// The rect is taken by value because it is shrunk in place for each inner ring. The frame line
// comes on top of the count, so a count of 2 gives a border three pixels thick. Width and colour
// of the pen are changed here and left to the caller to restore.
void BevelLines(TCanvas& canvas, KRect r, TColor frame, TColor light, TColor dark, int32_t count)
{
    canvas.Pen.Width = 1;
    canvas.Pen.Color = frame;
    canvas.MoveTo(r.Left, r.Top);
    canvas.LineTo(r.Right - 1, r.Top);
    canvas.LineTo(r.Right - 1, r.Bottom - 1);
    canvas.LineTo(r.Left, r.Bottom - 1);
    canvas.LineTo(r.Left, r.Top);
    for (int32_t i = 0; i < count; ++i) {
        GrowRect(r, -1);
        canvas.Pen.Color = light;
        canvas.MoveTo(r.Left, r.Top);
        canvas.LineTo(r.Right - 1, r.Top);
        canvas.Pen.Color = dark;
        canvas.LineTo(r.Right - 1, r.Bottom - 1);
        canvas.LineTo(r.Left, r.Bottom - 1);
        canvas.Pen.Color = light;
        canvas.LineTo(r.Left, r.Top);
    }
}

// ---- FillGradientStyle ----

struct StepColours {
    int32_t from[3];
    // Signed, from -255 to 255, since a channel may fall as well as rise.
    int32_t delta[3];

    StepColours(TColor start, TColor end)
    {
        const TColor s = ColorToRGB(start), e = ColorToRGB(end);
        const uint8_t sc[3] = {GetRValue(s), GetGValue(s), GetBValue(s)};
        const uint8_t ec[3] = {GetRValue(e), GetGValue(e), GetBValue(e)};
        for (int i = 0; i < 3; ++i) {
            from[i] = sc[i];
            delta[i] = int32_t(ec[i]) - int32_t(sc[i]);
        }
    }
    // Step n of 0..steps; with fewer than one step there is only the start colour.
    TColor At(int32_t n, int32_t steps) const
    {
        // Also keeps a zero divisor away from MulDiv; Centre passes 0 here for a rect one pixel
        // across.
        if (steps <= 0) return RGB(uint8_t(from[0]), uint8_t(from[1]), uint8_t(from[2]));
        // For a channel going from 200 to 50 the delta is -150; step 128 of 255 adds -75 and gives
        // 125.
        return RGB(ClampChannel(from[0] + MulDiv(n, delta[0], steps)),
                   ClampChannel(from[1] + MulDiv(n, delta[1], steps)),
                   ClampChannel(from[2] + MulDiv(n, delta[2], steps)));
    }
};

// Maps step numbers to shapes measured from the rect's top-left corner. It overwrites the brush
// colour at each step and restores nothing, and it expects a clear pen, or each shape would get an
// outline.
class GradientPainter {
public:
    GradientPainter(TCanvas& canvas, const KRect& r) : c_(canvas), L_(r.Left), T_(r.Top), W_(r.Width()), H_(r.Height())
    {
    }

    void Paint(int32_t style, const StepColours& colours);

private:
    void Brush(const StepColours& colours, int32_t n, int32_t steps = kLastStep)
    {
        c_.Brush.Color = colours.At(n, steps);
    }
    // Only the offset is truncated, before the origin is added, so a shape keeps its form wherever
    // the rect lies, negative coordinates included.
    TPoint P(double x, double y) const { return {L_ + TruncD(x), T_ + TruncD(y)}; }
    void Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1) { c_.FillRect({L_ + x0, T_ + y0, L_ + x1, T_ + y1}); }
    void Box(double x0, double y0, double x1, double y1)
    {
        c_.Rectangle(L_ + TruncD(x0), T_ + TruncD(y0), L_ + TruncD(x1), T_ + TruncD(y1));
    }
    KRect BoxRect(double x0, double y0, double x1, double y1) const
    {
        return {L_ + TruncD(x0), T_ + TruncD(y0), L_ + TruncD(x1), T_ + TruncD(y1)};
    }
    void Poly(std::initializer_list<TPoint> points)
    {
        const std::vector<TPoint> v(points);
        c_.Polygon(v);
    }

    void Bands(const StepColours& colours, bool vertical);
    void Boxes(const StepColours& colours, bool ellipses);
    void Centre(const StepColours& colours, bool columns);
    void Diagonal(const StepColours& colours, int32_t corner, double s);
    void UBand(const StepColours& colours, int32_t style);
    void RoundedBoxes(const StepColours& colours, bool modulo);
    void Quatro(const StepColours& colours);
    void Duo(const StepColours& colours);
    void LBand(const StepColours& colours, bool northEast);
    void HalfBands(const StepColours& colours, bool upDown);

    TCanvas& c_;
    int32_t L_, T_, W_, H_;
};

void GradientPainter::Bands(const StepColours& colours, bool vertical)
{
    // One band's end and the next band's start come from the same MulDiv expression, so the bands
    // meet without gap or overlap. In a rect narrower than 256 pixels some bands are empty: 64
    // pixels wide, band 128 starts at 32.
    for (int32_t n = 0; n < kGradientSteps; ++n) {
        Brush(colours, n);
        if (vertical)
            Fill(MulDiv(n, W_, kGradientSteps), 0, MulDiv(n + 1, W_, kGradientSteps), H_);
        else
            Fill(0, MulDiv(n, H_, kGradientSteps), W_, MulDiv(n + 1, H_, kGradientSteps));
    }
}

// Paints from the outside in, each shape covering the middle of the one before, so the step order
// cannot be turned round; reversing a gradient means swapping its colours. With ellipses the
// rect's corners keep what was there.
void GradientPainter::Boxes(const StepColours& colours, bool ellipses)
{
    const double dx = W_ * 0.5 / kLastStep, dy = H_ * 0.5 / kLastStep;
    // The far edges start two pixels out, because a rectangle drawn without a pen leaves out its
    // right and bottom edges.
    double x0 = 0, y0 = 0, x1 = W_ + 2, y1 = H_ + 2;
    for (int32_t n = 0; n < kGradientSteps; ++n) {
        x0 += dx;
        x1 -= dx;
        y0 += dy;
        y1 -= dy;
        Brush(colours, n);
        if (ellipses)
            c_.Ellipse(BoxRect(x0, y0, x1, y1));
        else
            Box(x0, y0, x1, y1);
    }
}

void GradientPainter::Centre(const StepColours& colours, bool columns)
{
    // Below two pixels there is no half to run over: the start colour alone.
    const int32_t h = (columns ? W_ : H_) / 2;
    // Runs to h inclusive so that the middle is reached. Five columns give h = 2 and the pairs 0
    // and 4, 1 and 3, then 2 twice; with four columns the last step repaints both middle columns
    // in the end colour.
    for (int32_t n = 0; n <= h; ++n) {
        Brush(colours, n, h);
        if (columns) {
            Fill(n, 0, n + 1, H_);
            Fill(W_ - 1 - n, 0, W_ - n, H_);
        } else {
            Fill(0, n, W_, n + 1);
            Fill(0, H_ - 1 - n, W_, H_ - n);
        }
    }
}

// Corner 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left. A distance runs from the
// corner along the top or bottom edge and on down or up the side, or along the side first.
void GradientPainter::Diagonal(const StepColours& colours, int32_t corner, double s)
{
    const double W = W_, H = H_;
    const bool right = corner == 1 || corner == 2;
    const bool bottom = corner == 2 || corner == 3;
    // Mirrors the top-left geometry into the wanted corner, so the two distance functions below
    // need only one case.
    auto flip = [&](double x, double y) { return P(right ? W - x : x, bottom ? H - y : y); };
    // A distance past the edge's end turns the corner. With W = 100 and H = 60, distance 130 gives
    // (100, 30) here and (70, 60) in alongSide; both have x + y = 130, so the band's border is a
    // 45 degree line.
    auto alongEdge = [&](double d) { return d <= W ? flip(d, 0) : flip(W, d - W); };
    auto alongSide = [&](double d) { return d <= H ? flip(0, d) : flip(d - H, H); };
    for (int32_t n = 0; n < kDiagonalSteps; ++n) {
        Brush(colours, n);
        const double a = n * s, b = (n + 1) * s;
        // Two points on each path, joined into a four-sided band between distances a and b. The
        // next band starts from this b, so neighbours share a border.
        Poly({alongEdge(a), alongEdge(b), alongSide(b), alongSide(a)});
    }
}

void GradientPainter::UBand(const StepColours& colours, int32_t style)
{
    const double W = W_, H = H_;
    // A sideways U closes in by half the height while it crosses the whole width; an upright one
    // does the reverse.
    const bool sideways = style == fdUright || style == fdULeft;
    const double dx = sideways ? W / kLastStep : W * 0.5 / kLastStep;
    const double dy = sideways ? H * 0.5 / kLastStep : H / kLastStep;
    // Gives the three-sided outline of one step, listed from one open end to the other. All four
    // cases keep that order, which the polygon below depends on.
    auto outer = [&](int32_t n, TPoint(&p)[4]) {
        const double x = n * dx, y = n * dy;
        switch (style) {
        case fdUright:
            p[0] = P(W - 1, y), p[1] = P(x, y), p[2] = P(x, H - 1 - y), p[3] = P(W - 1, H - 1 - y);
            break;
        case fdULeft:
            p[0] = P(0, y), p[1] = P(W - 1 - x, y), p[2] = P(W - 1 - x, H - 1 - y), p[3] = P(0, H - 1 - y);
            break;
        case fdUUp:
            p[0] = P(x, 0), p[1] = P(x, H - 1 - y), p[2] = P(W - 1 - x, H - 1 - y), p[3] = P(W - 1 - x, 0);
            break;
        default: // fdUDown
            p[0] = P(x, H - 1), p[1] = P(x, y), p[2] = P(W - 1 - x, y), p[3] = P(W - 1 - x, H - 1);
            break;
        }
    };
    for (int32_t n = 0; n < kGradientSteps; ++n) {
        TPoint a[4], b[4];
        outer(n, a);
        outer(n + 1, b);
        Brush(colours, n);
        // Goes along the outline of step n and back along that of step n + 1, which encloses just
        // the U-shaped strip between them.
        Poly({a[0], a[1], a[2], a[3], b[3], b[2], b[1], b[0]});
    }
}

void GradientPainter::RoundedBoxes(const StepColours& colours, bool modulo)
{
    const double W = W_, H = H_;
    const double dx = modulo ? W * 0.5 / kLastStep : (W + 2) * 0.5 / kLastStep;
    const double dy = modulo ? H * 0.5 / kLastStep : (H + 2) * 0.5 / kLastStep;
    const double right = modulo ? W : W + 2, bottom = modulo ? H - 1 : H + 1, spanH = modulo ? H : H + 2;
    constexpr int32_t kRoundedSteps = 63; // the mix draws rounded boxes for its first steps
    constexpr int32_t kModuloRun = 10;    // the modulo style switches shape every ten steps
    bool rounded = false;
    for (int32_t n = 0; n < kGradientSteps; ++n) {
        // Step 0 counts as a multiple of ten, so the flag turns true at once: steps 0 to 9 are
        // rounded boxes, 10 to 19 ellipses, and so on.
        if (modulo && n % kModuloRun == 0) rounded = !rounded;
        const bool box = modulo ? rounded : n < kRoundedSteps;
        const KRect r = BoxRect(n * dx, n * dy, right - n * dx, bottom - n * dy);
        Brush(colours, n);
        // Step 0 is a box in both styles and is drawn with square corners, so the corners of the
        // rect get painted as well. Later boxes are rounded by a quarter of their current size.
        if (!box)
            c_.Ellipse(r);
        else if (n == 0)
            c_.Rectangle(r);
        else
            c_.RoundRect(r, TruncD(right - 2 * n * dx) / 4, TruncD(spanH - 2 * n * dy) / 4);
    }
}

// Four nested box gradients, one for each quarter, shrinking by a quarter of the rect on each
// side. The boxes overlap around the middle lines: 100 pixels wide, the left ones start as 0 to 51
// and the right ones as 49 to 99, which leaves no unpainted seam.
void GradientPainter::Quatro(const StepColours& colours)
{
    const double W = W_, H = H_;
    const int32_t hw = W_ / 2, hh = H_ / 2;
    for (int32_t n = 0; n < kGradientSteps; ++n) {
        const double ox = n * (W / 4) / kLastStep, oy = n * (H / 4) / kLastStep;
        Brush(colours, n);
        Box(ox, oy, hw + 1 - ox, hh + 1 - oy);
        Box(hw - 1 + ox, oy, W - 1 - ox, hh + 1 - oy);
        Box(ox, hh - 1 + oy, hw + 1 - ox, H - 1 - oy);
        Box(hw - 1 + ox, hh - 1 + oy, W - 1 - ox, H - 1 - oy);
    }
}

void GradientPainter::Duo(const StepColours& colours)
{
    const double W = W_, H = H_;
    const int32_t hw = (W_ + 2) / 2;
    for (int32_t n = 0; n < kGradientSteps; ++n) {
        // Each half is inset by a quarter of the width but half of the height, so both close on
        // their own vertical middle line.
        const double ox = n * ((W + 2) / 4) / kLastStep, oy = n * (H + 2) * 0.5 / kLastStep;
        Brush(colours, n);
        Box(ox, oy, hw + 1 - ox, H + 1 - oy);
        Box(ox + hw - 1, oy, W + 1 - ox, H + 1 - oy);
    }
}

void GradientPainter::LBand(const StepColours& colours, bool northEast)
{
    const double W = W_, H = H_;
    for (int32_t n = 0; n < kGradientSteps; ++n) {
        Brush(colours, n);
        if (northEast) {
            const double dx = W / kLastStep, dy = H / kLastStep;
            const double x0 = n * dx, x1 = (n + 1) * dx, y0 = H - 1 - n * dy, y1 = H - 1 - (n + 1) * dy;
            // An L-shaped strip: a vertical leg from the top between x0 and x1, joined to a
            // horizontal leg between y0 and y1. Here the bands move from the left and bottom edges
            // towards the top right; the other branch moves from the right and bottom edges
            // towards the top left.
            Poly({P(x0, 0), P(x0, y0), P(W - 1, y0), P(W - 1, y1), P(x1, y1), P(x1, 0)});
        } else {
            const double dx = (W + 1) / kLastStep, dy = (H + 1) / kLastStep;
            const double x0 = W - n * dx, x1 = W - (n + 1) * dx, y0 = H - n * dy, y1 = H - (n + 1) * dy;
            Poly({P(x0, 0), P(x0, y0), P(0, y0), P(0, y1), P(x1, y1), P(x1, 0)});
        }
    }
}

// The second half runs the other way; its bands include their far edge so that the last
// row or column is painted too.
void GradientPainter::HalfBands(const StepColours& colours, bool upDown)
{
    const int32_t length = upDown ? H_ : W_;
    // An odd size is split differently by the two styles: five columns give 2 and 3, five rows
    // give 3 and 2.
    const int32_t half = upDown ? W_ / 2 : (H_ + 1) / 2;
    const int32_t across = upDown ? W_ : H_;
    const double d = double(length) / kLastStep;
    for (int32_t n = 0; n < kGradientSteps; ++n) {
        Brush(colours, n);
        const int32_t a0 = TruncD(n * d), a1 = TruncD((n + 1) * d);
        // The extra pixel makes neighbouring bands overlap by one, and the later step wins. With a
        // length of 255, step 0 fills 253 to 255 and step 1 fills 252 to 254.
        const int32_t b0 = TruncD(length - 1 - (n + 1) * d), b1 = TruncD(length - 1 - n * d) + 1;
        if (upDown) {
            Fill(0, a0, half, a1);
            Fill(half, b0, across, b1);
        } else {
            Fill(a0, 0, a1, half);
            Fill(b0, half, b1, across);
        }
    }
}

// Opposite styles such as fdUp and fdDown share one shape here; their difference lies wholly in
// the colour order that FillGradientStyle has already chosen. An unlisted style paints nothing.
void GradientPainter::Paint(int32_t style, const StepColours& colours)
{
    switch (style) {
    case fdUp:
    case fdDown:
        Bands(colours, false);
        break;
    case fdLeft:
    case fdRight:
        Bands(colours, true);
        break;
    case fdRectOut:
    case fdRectIn:
        Boxes(colours, false);
        break;
    case fdCircOut:
    case fdCircIn:
        Boxes(colours, true);
        break;
    case fdHorizCenter:
        Centre(colours, true);
        break;
    case fdVertCenter:
        Centre(colours, false);
        break;
    case fdNWSE:
        // The extra pixel in the distance carries the last band one past the far corner.
        Diagonal(colours, 0, (W_ + H_ + 1) / double(kLastStep));
        break;
    case fdNESW:
        Diagonal(colours, 1, (W_ + H_) / double(kLastStep));
        break;
    case fdSENW:
        Diagonal(colours, 2, (W_ + H_) / double(kLastStep));
        break;
    case fdSWNE:
        Diagonal(colours, 3, (W_ + H_) / double(kLastStep));
        break;
    case fdUright:
    case fdULeft:
    case fdUUp:
    case fdUDown:
        UBand(colours, style);
        break;
    case fdRCMix:
        RoundedBoxes(colours, false);
        break;
    case fdRCModulo:
        RoundedBoxes(colours, true);
        break;
    case fdQuatro:
        Quatro(colours);
        break;
    case fdDuo:
        Duo(colours);
        break;
    case fdLNE:
        LBand(colours, true);
        break;
    case fdLNW:
        LBand(colours, false);
        break;
    case fdUpDown:
        HalfBands(colours, true);
        break;
    case fdLeftRight:
        HalfBands(colours, false);
        break;
    default:
        break;
    }
}

} // namespace

void CacheScreenPixelsPerInch()
{
    // Fonts are laid out at the canvas's fixed 96 dpi whatever the screen reports.
    ScreenPixelsPerInchY = 96;
}

// Resolves system colours first, as ScaleRGB requires. A factor above 1 lightens until a channel
// stops at 255.
TColor ScaleColor(TColor colour, float factor) { return ScaleRGB(ColorToRGB(colour), factor); }

// Adds the same amount to each channel, and a negative offset darkens. Channels stop at 0 or 255
// one by one, so a large offset also shifts the hue.
TColor OffsetColor(TColor colour, int32_t offset)
{
    const TColor c = ColorToRGB(colour);
    return RGB(ClampChannel(GetRValue(c) + offset), ClampChannel(GetGValue(c) + offset),
               ClampChannel(GetBValue(c) + offset));
}

uint32_t ColorToARGB(TColor colour)
{
    const TColor c = ColorToRGB(colour);
    // Opaque, with red above blue: red 0x12, green 0x34 and blue 0x56 give 0xFF123456.
    return 0xFF000000u | (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

std::unique_ptr<TBitmap> CreateWorkBitmap()
{
    constexpr int32_t kWorkSize = 100;
    auto bitmap = std::make_unique<TBitmap>(kWorkSize, kWorkSize);
    bitmap->Canvas().Brush.Color = clWhite;
    return bitmap;
}

// Note the argument order: blue, green, red. The amounts are relative changes, as in ScaleChannel,
// not factors, so 0 leaves a channel alone. The pixel is rebuilt from its three channels only.
void ScaleBitmapChannels(TBitmap& bitmap, float amountBlue, float amountGreen, float amountRed)
{
    for (int32_t y = 0; y < bitmap.Height(); ++y) {
        uint32_t* line = bitmap.ScanLine(y);
        for (int32_t x = 0; x < bitmap.Width(); ++x) {
            const TColor c = TBitmap::FromPixel(line[x]);
            line[x] =
                TBitmap::ToPixel(RGB(ScaleChannel(GetRValue(c), amountRed), ScaleChannel(GetGValue(c), amountGreen),
                                     ScaleChannel(GetBValue(c), amountBlue)));
        }
    }
}

void DarkenBitmap(TBitmap& bitmap) { ScaleBitmapChannels(bitmap, kDarkenAmount, kDarkenAmount, kDarkenAmount); }

void RecolorBitmap(TBitmap& bitmap, TColor colour)
{
    if (bitmap.Width() <= 0 || bitmap.Height() <= 0) return;
    // The first pixel of the last scan line defines the background, and the rest of the bitmap is
    // compared with it. It is read before the loop starts writing, and the mask leaves the top
    // byte out of the comparison.
    const uint32_t background = bitmap.ScanLine(bitmap.Height() - 1)[0] & 0x00FFFFFFu;
    const uint32_t pixel = TBitmap::ToPixel(colour);
    for (int32_t y = 0; y < bitmap.Height(); ++y) {
        uint32_t* line = bitmap.ScanLine(y);
        for (int32_t x = 0; x < bitmap.Width(); ++x)
            if ((line[x] & 0x00FFFFFFu) != background) line[x] = pixel;
    }
}

// Returns nullptr both when the resource is absent or empty and when decoding fails. Kinds other
// than the three exact lower-case names are decoded as bmp.
std::unique_ptr<TBitmap> LoadResourcePicture(const std::string& resourceName, const std::string& kind)
{
    const auto bytes = plat::FindEmbeddedResource(resourceName);
    if (bytes.empty()) return nullptr;
    const std::string ext = kind == "jpg" || kind == "gif" || kind == "png" ? kind : "bmp";
    auto picture = std::make_unique<TBitmap>();
    if (!plat::CurrentUserInterface().DecodePicture({bytes.begin(), bytes.end()}, ext, *picture)) return nullptr;
    return picture;
}

void FillPointLogFont(const std::string& faceName, int32_t size, uint8_t style, uint8_t charSet, TLogFont& logFont)
{
    constexpr int32_t kPointsPerInch = 72;
    constexpr int32_t kBold = 700, kNormal = 400;
    // Clears the whole record first, so nothing from an earlier use is left in fields not set
    // below.
    logFont = TLogFont{};
    // Negative because a log font then takes it as character height and not cell height. At 96
    // dpi, 12 points give -16.
    logFont.Height = -MulDiv(size, ScreenPixelsPerInchY, kPointsPerInch);
    logFont.Weight = (style & fsBold) ? kBold : kNormal;
    logFont.Italic = style & fsItalic;
    logFont.Underline = style & fsUnderline;
    logFont.StrikeOut = style & fsStrikeOut;
    logFont.CharSet = charSet;
    logFont.FaceName = faceName.substr(0, kMaxFaceName);
}

// The size stays in points here, unlike FillPointLogFont, which converts it. Style bits other than
// the four known ones are dropped.
FontSpec CreatePointFont(const std::string& faceName, int32_t size, uint8_t style, uint8_t charSet)
{
    FontSpec font;
    font.Name = faceName.substr(0, kMaxFaceName);
    font.Size = size;
    font.Style = style & (fsBold | fsItalic | fsUnderline | fsStrikeOut);
    font.Charset = charSet;
    return font;
}

void SetWingDingsFont(TCanvas& canvas)
{
    // Changes the canvas font for good; a caller that needs the old one must save it.
    canvas.Font.Name = "DejaVu Sans";
    canvas.Font.Size = 12;
    canvas.Font.Style = fsBold;
}

// Direction 1 starts with the full colour at the top and darkens downwards; any other value starts
// dark and ends near the full colour.
void FillGradientDC(TCanvas& canvas, const KRect& rect, TColor colour, float amount, uint8_t direction)
{
    DeviceShadedLines(canvas, rect, colour, amount, direction == 1, true);
}

// The falling direction is 2 here, not 1 as in FillGradientDC: full colour at the left, darker to
// the right.
void FillGradientDCHorz(TCanvas& canvas, const KRect& rect, TColor colour, float amount, uint8_t direction)
{
    DeviceShadedLines(canvas, rect, colour, amount, direction == 2, false);
}

namespace {
// A positive percent shades one way, a negative one the other way; 0 fills plainly.
void ShadeRect(TCanvas& canvas, const KRect& rect, TColor colour, int32_t percent, bool rows)
{
    if (percent != 0) {
        // 30 runs from the full colour down towards 70 percent of it; -30 starts at 70 percent and
        // rises.
        DeviceShadedLines(canvas, rect, colour, float(std::abs(percent)) / 100.0f, percent > 0, rows);
        return;
    }
    CanvasStateKeeper keep(canvas);
    canvas.Brush = TBrush{colour, bsSolid};
    canvas.FillRect(rect);
}
} // namespace

void FillShadeRect(TCanvas& canvas, const KRect& rect, TColor colour, int32_t percent)
{
    ShadeRect(canvas, rect, colour, percent, true);
}

void FillShadeRectHorz(TCanvas& canvas, const KRect& rect, TColor colour, int32_t percent)
{
    ShadeRect(canvas, rect, colour, percent, false);
}

void FillGradientCanvas(TCanvas& canvas, const KRect& rect, uint8_t kind, float amount)
{
    if (kind > 3) return;
    // Kinds 0 and 1 shade row by row, 2 and 3 column by column; 1 and 2 start at full colour, 0
    // and 3 end near it. The base colour is the canvas's brush, and the pen colour stays changed
    // afterwards.
    const bool rows = kind <= 1;
    const bool falling = kind == 1 || kind == 2;
    ShadedLines(canvas, rect, canvas.Brush.Color, amount, falling, rows, true, true);
}

void FillGradientStyle(TCanvas& canvas, const KRect& rect, int32_t style, TColor colour)
{
    if (style < 0 || style > fdNone) return;
    // Kept because the painter overwrites the brush colour at each step; it is also one end of the
    // gradient.
    const TColor brush = canvas.Brush.Color;
    canvas.Pen.Style = psSolid;
    canvas.Pen.Mode = pmCopy;
    if (style == fdNone) {
        canvas.FillRect(rect);
        return;
    }
    // The first step is the top, left or outermost shape. So fdUp runs from the brush colour at
    // the top to the given colour at the bottom, and fdDown the other way.
    const bool reversed = style == fdDown || style == fdRight || style == fdRectOut || style == fdCircOut;
    const StepColours colours = reversed ? StepColours(colour, brush) : StepColours(brush, colour);
    // Shapes paint their interiors only.
    canvas.Pen.Style = psClear;
    GradientPainter(canvas, rect).Paint(style, colours);
    // Only the brush colour goes back to its old value; the pen is left solid and in pmCopy
    // whatever the caller had.
    canvas.Pen.Style = psSolid;
    canvas.Brush.Color = brush;
}

void FillRectGdiPlus(TCanvas& canvas, const KRect& rect) { canvas.FillRect(rect); }

void InvertRectArea(TCanvas& canvas, const KRect& rect)
{
    if (rect.IsEmpty()) return;
    CanvasStateKeeper keep(canvas);
    canvas.Pen.Style = psClear;
    // The pen mode also governs how the brush fills, so the area is inverted whatever the brush
    // colour. A second call on the same rect brings the old pixels back.
    canvas.Pen.Mode = pmNot;
    canvas.Brush.Style = bsSolid;
    // Without a pen a rectangle leaves out its right and bottom edges: one more on each side.
    canvas.Rectangle(rect.Left, rect.Top, rect.Right + 1, rect.Bottom + 1);
}

void DrawHatchRect(TCanvas& canvas, const KRect& rect)
{
    CanvasStateKeeper keep(canvas);
    // Read before it is replaced, since the keeper does not cover the clip rectangle.
    const KRect clip = canvas.ClipRect();
    SolidPen(canvas, clBlack);
    // Line ends step in sixes and overshoot the rect, so the clip is what trims them.
    canvas.SetClipRect(rect);
    int32_t x0 = rect.Left, y0 = rect.Top + kHatchSpacing;
    int32_t x1 = rect.Left + kHatchSpacing, y1 = rect.Top;
    // One end walks down the left side and then along the bottom, the other along the top and then
    // down the right side. In a 20 by 20 rect at the origin the lines run (0,6) to (6,0), (0,12)
    // to (12,0), (0,18) to (18,0), (0,24) to (24,0), then (6,24) to (24,6). Both ends move by six,
    // which keeps the lines parallel.
    while (y1 < rect.Bottom && x0 < rect.Right) {
        canvas.MoveTo(x0, y0);
        canvas.LineTo(x1, y1);
        if (y0 < rect.Bottom - 1)
            y0 += kHatchSpacing;
        else
            x0 += kHatchSpacing;
        if (x1 < rect.Right - 1)
            x1 += kHatchSpacing;
        else
            y1 += kHatchSpacing;
    }
    canvas.SetClipRect(clip);
}

// Draws with the pen's current width, style and mode and leaves its colour changed; DrawFrame3DDC
// forces a solid one-pixel pen and restores it.
void DrawFrame3DCanvas(TCanvas& canvas, const KRect& rect, TColor topLeft, TColor bottomRight, int32_t count)
{
    FrameRings(canvas, rect, topLeft, bottomRight, count);
}

void DrawFrame3DDC(TCanvas& canvas, const KRect& rect, TColor topLeft, TColor bottomRight, int32_t count)
{
    DeviceFrame(canvas, rect, topLeft, bottomRight, count, psSolid, pmCopy);
}

void DrawDashFrameDC(TCanvas& canvas, const KRect& rect, TColor topLeft, TColor bottomRight, int32_t count,
                     TPenMode mode)
{
    DeviceFrame(canvas, rect, topLeft, bottomRight, count, psDashDot, mode);
}

void DrawBevelRect(TCanvas& canvas, const KRect& rect, TColor frame, TColor light, TColor dark, int32_t count)
{
    // Only the width is put back; the pen keeps the last colour drawn, and its style and mode are
    // used as they stand.
    const int32_t width = canvas.Pen.Width;
    BevelLines(canvas, rect, frame, light, dark, count);
    canvas.Pen.Width = width;
}

void DrawBevelRectDC(TCanvas& canvas, const KRect& rect, TColor frame, TColor light, TColor dark, int32_t count)
{
    CanvasStateKeeper keep(canvas);
    SolidPen(canvas, frame);
    BevelLines(canvas, rect, frame, light, dark, count);
}

TColor ExecuteColorDialog(TColor colour)
{
    TColor chosen = colour;
    // A cancelled dialog returns the colour passed in, so the caller cannot tell that from
    // choosing the same colour again. The dialog works on a copy, which is dropped on cancel.
    return plat::CurrentUserInterface().ChooseColour(chosen) ? chosen : colour;
}
