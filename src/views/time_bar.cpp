/*
 * Draws and drives three small parts of a view port. The time bar paints bar numbers from the
 * meter keys and turns a press, move and release into either a locate or a loop selection, with
 * DragButton and Moved carrying the gesture between the handlers. The toolbar keeps one mode in
 * FMode; a click sets it, restyles the buttons and hands it to the lane and legend it targets. The
 * info bar stores two texts and centres them when it next paints. Setters change state and
 * invalidate, and the paint methods do the drawing.
 */
#include "views/time_bar.h"

#include "song/track_clip.h"
#include "widgets/drawing.h"

using namespace views;

namespace {
constexpr TColor kPanel = views::kToolbarPanel;
}

// ---- time bar ----

TBarViewTimeBar::TBarViewTimeBar()
{
    ShadeUp = true;
    Hint = "Timeline in bars:beats:ticks. Click to set position, drag to select loop. LEFT button is coarse, "
           "RIGHT button is fine.";
    CreatePositionMarker(true);
}

void TBarViewTimeBar::SetDescription(const std::string& text)
{
    FDescription = text;
    Invalidate();
}

void TBarViewTimeBar::PaintContent(TCanvas& canvas)
{
    const KRect all{0, 0, FWidth, FHeight};
    if (!FSequencer) {
        canvas.Brush = TBrush{RGB(192, 192, 192)};
        canvas.FillRect(all);
        return;
    }
    const ViewColours c = CurrentColours();
    // ShadeUp picks the sign of the shade amount, so one colour setting can run the gradient
    // either way.
    FillShadeRect(canvas, all, kPanel, ShadeUp ? c.TimelineShade : -c.TimelineShade);
    canvas.Font = TFont{"Arial", 9, 0, c.FontColour};
    // With a clear brush the texts sit on the gradient without a filled box behind them. The
    // canvas belongs to the caller, so the brush goes back to solid at the end.
    canvas.Brush.Style = bsClear;
    if (!FDescription.empty()) canvas.TextOut(2, 2, FDescription);
    // Starts at the bar that holds the first visible tick, so a bar cut off at the left edge is
    // still considered. A negative FirstTick counts as 0.
    TBarInfo b = FSequencer->MeterKeys()->FindBar(std::max(FirstTick, 0));
    // FindBar is asked again for each bar, so a change of meter is followed. A bar length of zero
    // or less ends the loop, since next would not advance, and the guard bounds the number of
    // bars.
    for (int guard = 0; guard < 100000 && b.TicksPerBar > 0; ++guard) {
        const std::string label = "-" + std::to_string(b.Bar) + "-";
        // A bar that starts at x 0 and has 384 ticks at 0.25 pixels per tick has its centre at 48,
        // so a label 20 pixels wide starts at 38. A bar whose centre lies left of the view gets no
        // number.
        const double centre = XOfTick(b.BarStart) + b.TicksPerBar * PixelsPerTick / 2;
        if (centre >= 0) {
            const int32_t w = canvas.TextWidth(label), h = canvas.TextHeight(label);
            canvas.TextOut(RoundEven(centre - w / 2.0), RoundEven(FHeight - h * 1.2), label);
        }
        const int32_t next = b.BarStart + b.TicksPerBar;
        if (XOfTick(next) > FWidth) break;
        b = FSequencer->MeterKeys()->FindBar(next);
    }
    canvas.Brush.Style = bsSolid;
}

void TBarViewTimeBar::MouseDown(const MouseEvent& e)
{
    // The first button down owns the gesture until its own release. A second button pressed
    // meanwhile is ignored here, and MouseUp drops its release too.
    if (DragButton != kNoButton) return;
    DragButton = e.Button;
    TCustomBarView::MouseDown(e);
}

void TBarViewTimeBar::MouseMove(const MouseEvent& e)
{
    TCustomBarView::MouseMove(e);
    Moved = true;
    if (!FSequencer) return;
    if (DragButton == kLeft)
        SelectLoopFromDrag(-1);
    else if (DragButton == kRight)
        SelectLoopFromDrag(-2);
}

void TBarViewTimeBar::MouseUp(const MouseEvent& e)
{
    if (e.Button != DragButton) return;
    DragButton = kNoButton;
    TCustomBarView::MouseUp(e);
    if (!FSequencer) return;
    // A release without a move is a click: the left button goes to the beat nearest DownTick,
    // another button to DownTick itself. After a drag MouseMove has already set the loop, so what
    // is left is to select the clip.
    if (!Moved)
        Locate(*FSequencer, e.Button == kLeft ? NearestBeat(*FSequencer, DownTick) : DownTick);
    else if (TTrackClip* clip = GetClip())
        SelectOnlyClip(*FSequencer, *clip);
}

// ---- toolbar ----

TBarViewToolbar::TBarViewToolbar()
{
    Hint = "Contains commands for adjusting edit mode of editor .";
    Buttons = {Button{0, "Edit/Draw", "?"}, Button{3, "Edit/Line", "/"}, Button{1, "Delete", "x"},
               Button{2, "Select", "Sel"}};
}

void TBarViewToolbar::ApplyEditMode()
{
    if (TargetLane) TargetLane->SetEditMode(FMode);
    if (TargetLegend) TargetLegend->SetEditMode(FMode);
}

void TBarViewToolbar::LayoutButtons()
{
    static constexpr int32_t kWidths[4] = {34, 30, 34, 30};
    int32_t x = 2;
    for (size_t i = 0; i < Buttons.size(); ++i) {
        // The rectangles run from 2 to 36, 36 to 66, 66 to 100 and 100 to 130. The index runs over
        // Buttons, so kWidths needs an entry for each of them.
        Buttons[i].Rect = KRect{x, 0, x + kWidths[i], FHeight};
        x += kWidths[i];
    }
    ShowEditMode();
}

void TBarViewToolbar::ShowEditMode()
{
    // Flat marks the button of the current mode; Paint leaves out its frame, which sets it apart
    // from the others.
    for (Button& b : Buttons)
        b.Flat = b.Mode == FMode;
    Invalidate();
}

void TBarViewToolbar::UpdateControls()
{
    const bool has = HasClip();
    for (Button& b : Buttons)
        b.Enabled = has;
}

void TBarViewToolbar::Recalculate()
{
    LayoutButtons();
    TSequencerControl::Recalculate();
}

// Changes the mode and the look of the buttons but does not tell the targets; ClickButton adds
// that step.
void TBarViewToolbar::SetMode(uint8_t mode)
{
    FMode = mode;
    ShowEditMode();
}

void TBarViewToolbar::ClickButton(uint8_t mode)
{
    SetMode(mode);
    ApplyEditMode();
}

void TBarViewToolbar::MouseDown(const MouseEvent& e)
{
    TSequencerControl::MouseDown(e);
    // Right and bottom edges are exclusive, so x 36 hits the second button and not the first as
    // well.
    for (const Button& b : Buttons)
        if (b.Enabled && e.X >= b.Rect.Left && e.X < b.Rect.Right && e.Y >= b.Rect.Top && e.Y < b.Rect.Bottom) {
            ClickButton(b.Mode);
            return;
        }
}

void TBarViewToolbar::Paint(TCanvas& canvas)
{
    canvas.Brush = TBrush{kPanel};
    canvas.FillRect(KRect{0, 0, FWidth, FHeight});
    for (const Button& b : Buttons) {
        if (!b.Flat) DrawFrame3DCanvas(canvas, b.Rect, clWhite, RGB(160, 160, 160), 1);
        PaintGlyph(canvas, b, b.Enabled ? clBlack : RGB(160, 160, 160));
    }
}

void TBarViewToolbar::PaintGlyph(TCanvas& canvas, const Button& b, TColor colour)
{
    const int32_t cx = (b.Rect.Left + b.Rect.Right) / 2, cy = (b.Rect.Top + b.Rect.Bottom) / 2;
    canvas.Pen = TPen{colour, 2};
    canvas.Brush = TBrush{colour};
    switch (b.Mode) {
    case 0: { // a pencil leaning to the right, its point at the bottom left
        const TPoint body[] = {{cx - 6, cy + 7}, {cx - 7, cy + 3}, {cx + 4, cy - 8}, {cx + 8, cy - 4}, {cx - 3, cy + 7}};
        canvas.Polygon(body);
        break;
    }
    case 3: // a line between two end points
        canvas.MoveTo(cx - 7, cy + 6);
        canvas.LineTo(cx + 7, cy - 6);
        canvas.FillRect(KRect{cx - 9, cy + 4, cx - 5, cy + 8});
        canvas.FillRect(KRect{cx + 5, cy - 8, cx + 9, cy - 4});
        break;
    case 1: // a cross
        canvas.Pen = TPen{colour, 3};
        canvas.MoveTo(cx - 6, cy - 6);
        canvas.LineTo(cx + 6, cy + 6);
        canvas.MoveTo(cx - 6, cy + 6);
        canvas.LineTo(cx + 6, cy - 6);
        break;
    default: { // a dotted selection frame
        canvas.Pen = TPen{colour, 1};
        // The dots fall at -7, -4, -1, 2 and 5 from the centre, short of the right edge at +7,
        // which the second loop draws.
        for (int32_t x = cx - 7; x <= cx + 7; x += 3) {
            canvas.SetPixel(x, cy - 6, colour);
            canvas.SetPixel(x, cy + 6, colour);
        }
        for (int32_t y = cy - 6; y <= cy + 6; y += 3) {
            canvas.SetPixel(cx - 7, y, colour);
            canvas.SetPixel(cx + 7, y, colour);
        }
        break;
    }
    }
    // Resets pen and brush so that the glyph's colour and line width do not carry over into later
    // drawing.
    canvas.Pen = TPen{clBlack, 1};
    canvas.Brush = TBrush{kPanel};
}

// ---- info bar ----

TBarViewInfoBar::TBarViewInfoBar() { Hint = "Shows details of values at mouse position."; }

void TBarViewInfoBar::SetFirstLine(const std::string& text)
{
    FFirst = text;
    Invalidate();
}

void TBarViewInfoBar::SetSecondLine(const std::string& text)
{
    FSecond = text;
    Invalidate();
}

void TBarViewInfoBar::Paint(TCanvas& canvas)
{
    canvas.Brush = TBrush{kPanel};
    canvas.FillRect(KRect{0, 0, FWidth, FHeight});
    canvas.Font = TFont{"Arial", 10, fsBold, CurrentColours().FontColour};
    canvas.Brush.Style = bsClear;
    const int32_t h1 = canvas.TextHeight(FFirst);
    canvas.TextOut((FWidth - canvas.TextWidth(FFirst)) / 2, 1, FFirst);
    const int32_t w2 = canvas.TextWidth(FSecond);
    // A text as wide as the bar already wraps: in a bar of 120 pixels, a width of 100 is drawn on
    // one line from x 10, while 120 goes to DrawText.
    Wrapped = w2 >= FWidth;
    if (!Wrapped) {
        canvas.TextOut((FWidth - w2) / 2, h1 + 1, FSecond);
    } else {
        KRect r{0, h1 + 1, FWidth, FHeight};
        canvas.DrawText(FSecond, r, DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
    }
    canvas.Brush.Style = bsSolid;
}
