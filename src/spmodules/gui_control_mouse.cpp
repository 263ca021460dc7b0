// Mouse handling of the panel controls and their painting through the theme styles. The
// panel finds the control under the mouse and forwards the events; the control moves and
// resizes itself in the editor and changes its value when the panel is used.

#include <algorithm>
#include <cmath>

#include "foundation/conversions.h"
#include "spmodules/gui_control.h"
#include "themes/gui_control.h"
#include "themes/theme_drawing.h"

namespace {

// 255 pixels of drag cover the whole range.
constexpr float kDragPixels = 255.0f;
// Fine dragging changes the value on four of every five events.
constexpr int32_t kFineSteps = 4;

bool Whole(float x) { return std::trunc(x) == x; }

int32_t RaiseToGrid(int32_t Value, int32_t Grid)
{
    // The remainder is brought to 0..Grid-1 for negative values too: with a grid of 4, 13 becomes
    // 16 and -3 becomes 0. Grid must be at least 1.
    const int32_t r = ((Value % Grid) + Grid) % Grid;
    return r == 0 ? Value : Value + Grid - r;
}

} // namespace

namespace spm {

uint8_t HitZoneAt(int32_t X, int32_t Y, int32_t W, int32_t H)
{
    // The zones are 0 top, 1 bottom, 2 top right, 3 bottom left, 4 left, 5 right, 6 top left and 7
    // bottom right; ZoneCursor and EditDrag rely on these numbers. At a width of 32, X up to 2 is
    // the left edge and X from 29 the right. Left and top are tested first and win on a control
    // too small for both borders.
    const bool left = X < kHitBorder;
    const bool right = X >= W - kHitBorder;
    const bool top = Y < kHitBorder;
    const bool bottom = Y >= H - kHitBorder;
    if (left) return top ? 6 : bottom ? 3 : 4;
    if (right) return top ? 2 : bottom ? 7 : 5;
    if (top) return 0;
    if (bottom) return 1;
    return kZoneInside;
}

PanelCursor ZoneCursor(uint8_t Zone)
{
    // Indexed by zone, so the order must follow the numbering in HitZoneAt.
    constexpr PanelCursor kCursors[] = {PanelCursor::SizeNS,   PanelCursor::SizeNS,   PanelCursor::SizeNESW,
                                        PanelCursor::SizeNESW, PanelCursor::SizeWE,   PanelCursor::SizeWE,
                                        PanelCursor::SizeNWSE, PanelCursor::SizeNWSE, PanelCursor::Hand};
    return Zone < std::size(kCursors) ? kCursors[Zone] : PanelCursor::Default;
}

TSPGuiControl* PickControl(const std::vector<TSPGuiControl*>& Controls, int32_t X, int32_t Y)
{
    TSPGuiControl* background = nullptr;
    for (TSPGuiControl* c : Controls) {
        if (!c || !c->HitTest(X, Y)) continue;
        // A raised control wins at once, while a background one is only remembered, because a
        // raised one may still follow in the list.
        if (c->Layer >= 1) return c;
        // Hidden layers below 0 never take the mouse.
        if (c->Layer == 0 && !background) background = c;
    }
    return background;
}

std::string TrimZeroDecimals(std::string Text)
{
    // "1.00" becomes "1", while a bare ".00" has just three characters and stays.
    if (Text.size() > 3 && Text.ends_with(".00")) Text.resize(Text.size() - 3);
    return Text;
}

} // namespace spm

bool TSPGuiControl::HitTest(int32_t X, int32_t Y) const
{
    // The right and bottom edges are exclusive, so a point on the seam of two adjoining controls
    // hits only one of them.
    return X >= PanelLeft && X < PanelLeft + ControlWidth && Y >= PanelTop && Y < PanelTop + ControlHeight;
}

void TSPGuiControl::ShowHint(spm::ControlPanel& Panel) { Panel.SetHint(Description); }

void TSPGuiControl::MouseDown(spm::ControlPanel& Panel, int32_t Button, bool RunMode, int32_t X, int32_t Y,
                              uint32_t Shift)
{
    // A second button pressed during a drag is ignored, so the start data of the running drag
    // survives.
    if (FCaptured && Button != PressButton) return;
    FMoved = false;
    PressButton = uint8_t(Button);
    const TPoint screen = Panel.CursorPos();
    PressScreenX = screen.X;
    PressScreenY = screen.Y;
    FPressOffsetX = X - PanelLeft;
    FPressOffsetY = Y - PanelTop;
    // EditDrag works from this geometry on each event and not from the last position, so snapping
    // and minimum sizes do not add up over a drag.
    FPressWidth = ControlWidth;
    FPressHeight = ControlHeight;
    FPressLeft = PanelLeft;
    FPressTop = PanelTop;
    FCaptured = true;
    if (!RunMode && Button == mbRight) Panel.PopupControlMenu(*this, screen);
}

void TSPGuiControl::MouseMove(spm::ControlPanel& Panel, uint32_t Shift, bool RunMode, int32_t X, int32_t Y)
{
    if (!FCaptured) ShowHint(Panel);
    if (!RunMode) {
        if (!FCaptured) {
            // The zone is only updated while no button is held. The drag that follows keeps it,
            // even when the pointer leaves the edge.
            HitZone = spm::HitZoneAt(X - PanelLeft, Y - PanelTop, ControlWidth, ControlHeight);
            Panel.SetCursor(spm::ZoneCursor(HitZone));
        } else if (PressButton == mbLeft) {
            EditDrag(Panel, X, Y);
        }
        return;
    }
    if (!FCaptured) {
        Panel.SetCursor(spm::PanelCursor::Default);
        return;
    }
    // Any movement counts, so that a right-button drag ends without the release's step.
    FMoved = true;
    if (PressButton == mbRight) return;
    Panel.ShowCursor(false);
    RunDrag(Panel, Shift);
}

void TSPGuiControl::EditDrag(spm::ControlPanel& Panel, int32_t X, int32_t Y)
{
    // The press position in panel coordinates is subtracted, so dx and dy are the whole distance
    // since the press.
    const int32_t dx = X - (FPressLeft + FPressOffsetX);
    const int32_t dy = Y - (FPressTop + FPressOffsetY);
    int32_t left = FPressLeft, top = FPressTop, width = FPressWidth, height = FPressHeight;
    const uint8_t zone = HitZone;
    const bool leftEdge = zone == 6 || zone == 3 || zone == 4;
    const bool rightEdge = zone == 2 || zone == 7 || zone == 5;
    const bool topEdge = zone == 6 || zone == 2 || zone == 0;
    const bool bottomEdge = zone == 3 || zone == 7 || zone == 1;
    if (rightEdge) width = std::max(FPressWidth + dx, spm::kMinControlSize);
    if (bottomEdge) height = std::max(FPressHeight + dy, spm::kMinControlSize);
    // The opposite edge stays put, also when the size stops at its minimum.
    if (leftEdge) {
        // With left 100, width 32 and dx 30, the width stops at 8 and left becomes 124, so the
        // right edge remains at 132.
        width = std::max(FPressWidth - dx, spm::kMinControlSize);
        left = FPressLeft + FPressWidth - width;
    }
    if (topEdge) {
        height = std::max(FPressHeight - dy, spm::kMinControlSize);
        top = FPressTop + FPressHeight - height;
    }
    if (zone == spm::kZoneInside) {
        // Moving uses the screen cursor less the panel's origin in place of X and Y, and
        // subtracting the press offset keeps the grabbed point under the pointer.
        const TPoint cursor = Panel.CursorPos();
        const TPoint origin = Panel.ClientOrigin();
        left = cursor.X - origin.X - FPressOffsetX;
        top = cursor.Y - origin.Y - FPressOffsetY;
    }
    // A grid below 1 leaves every coordinate as it is.
    const int32_t grid = std::max(Panel.GridSize(), 1);
    // Only coordinates that differ from the current ones are snapped, so a control off the grid is
    // not shifted along an axis the drag leaves alone.
    if (left != PanelLeft) left = RaiseToGrid(left, grid);
    if (top != PanelTop) top = RaiseToGrid(top, grid);
    if (width != ControlWidth) width = RaiseToGrid(width, grid);
    if (height != ControlHeight) height = RaiseToGrid(height, grid);

    if (width != ControlWidth || height != ControlHeight) {
        ControlWidth = width;
        ControlHeight = height;
        Invalidate(true);
    }
    // Limited after snapping, so the control cannot leave the panel at the left or top.
    left = std::max(left, 0);
    top = std::max(top, 0);
    if (left != PanelLeft || top != PanelTop) {
        PanelLeft = left;
        PanelTop = top;
        Invalidate(true);
        Panel.ControlMoved(*this);
        Invalidate(true);
    }
}

void TSPGuiControl::RunDrag(spm::ControlPanel& Panel, uint32_t Shift)
{
    const int32_t cursorY = Panel.CursorPos().Y;
    const float range = Maximum - Minimum;
    const float step = Step;
    const float current = GetValue(-1);
    // Screen Y grows downwards, so dragging up gives a positive distance and raises the value.
    const int32_t d = PressScreenY - cursorY;
    // A step of zero has no drag resolution; the value stays.
    if (!(step > 0.0f)) return;
    float v = current;
    if (d != 0) {
        // The distance is scaled to the range, rounded to whole steps and then moved one step
        // further, so even a small move has an effect. With range 127, step 1 and 10 pixels up, a
        // is 4.98, raised to 5, and a value of 60 becomes 66.
        float a = range / step / kDragPixels * float(std::abs(d)) * step;
        if (Whole(step)) a = std::ceil(a);
        v = d > 0 ? float(RoundF((v + a) / step)) * step + step : float(RoundF((v - a) / step)) * step - step;
    }
    v = std::clamp(v, Minimum, Maximum);
    if (Shift & ssShift) {
        // Shift replaces the scaled result with a single step from the current value, whatever the
        // distance.
        v = FineStepCounter < kFineSteps ? current + (d > 0 ? step : d < 0 ? -step : 0.0f) : current;
        v = std::clamp(v, Minimum, Maximum);
        FineStepCounter = FineStepCounter >= kFineSteps ? 0 : FineStepCounter + 1;
    }
    SetValueFromPanel(v);
    // The cursor goes back to the press point, so the next event measures only new movement and
    // the drag never runs out of screen. An event with no distance leaves the value as it is,
    // apart from the clamp.
    Panel.SetCursorPos({PressScreenX, PressScreenY});
}

void TSPGuiControl::MouseUp(spm::ControlPanel& Panel, int32_t Button, bool RunMode, int32_t X, int32_t Y)
{
    if (Button != PressButton) return;
    if (RunMode) {
        // Called while the capture is still set, and told whether the mouse moved, so a subclass
        // can tell a click from a drag.
        if (FCaptured) ReleasedInRunMode(Button, Y, FMoved);
        Panel.ShowCursor(true);
        Panel.SetCursorPos({PressScreenX, PressScreenY});
    }
    FCaptured = false;
    Panel.SetCursor(spm::PanelCursor::Default);
}

void TSPGuiControl::PaintOnPanels(bool Full)
{
    if (Level) Level->PaintControlOnPanels(*this, Full);
}

void TSPGuiControl::PaintThroughStyle(TCanvas& Canvas, TSPThemeControl* Style, const StyleDraw& Draw)
{
    KRect rect = Bounds(PanelLeft, PanelTop, ControlWidth, ControlHeight);
    if (!Style) {
        DrawNoThemeControl(Canvas, rect);
        PaintRect = {rect.Left, rect.Top, rect.Right, rect.Bottom};
        return;
    }
    KRect painted = rect;
    Draw(*Style, rect, painted);
    PaintRect = {painted.Left, painted.Top, painted.Right, painted.Bottom};
    // A size chosen by the style is adopted directly, without Invalidate, as the painting is
    // already under way. The position is not taken over.
    if (rect.Width() != ControlWidth || rect.Height() != ControlHeight) {
        ControlWidth = rect.Width();
        ControlHeight = rect.Height();
    }
}
