/*
 * Shows an envelope that belongs to the owner and turns mouse gestures and six knobs into edits of
 * it. The envelope is fetched through OnGetData for each operation and may be null. Changed lays
 * out the graph, the scroll strip and the knobs; UpdateScale then derives the pixel and time
 * scale, and has to run before a position is converted, since TimeAt and the painting rely on its
 * results. Edits run inside Edited, which brackets them with BeginEdit and EndEdit, and are
 * reported with DoChange. A press picks a point or segment, moves drag it, and a left click
 * without a drag adds a point or scrolls.
 */
#include "themes/envelope_editor.h"

#include <algorithm>
#include <cmath>

#include "dsp/mp_envelope_data.h"
#include "foundation/conversions.h"
#include "themes/editor_support.h"
#include "themes/theme_drawing.h"

namespace {

constexpr TColor kText = RGB(238, 238, 238);
constexpr TColor kInk = RGB(170, 170, 170);
constexpr TColor kMajor = RGB(136, 136, 136);
constexpr TColor kMinor = RGB(85, 85, 85);
// The scroll strip spans these timecents: about 0.5 ms at the left edge, 1024000 at the right.
constexpr float kScrollLow = -13160.0f, kScrollSpan = 25160.0f;

// In these modes the painting adds the LFO trace to the envelope curve.
bool IsLfoMode(uint8_t mode) { return mode == 1 || mode == 2 || mode == 4 || mode == 5; }

// Restores the clip rectangle however painting ends.
class ClipGuard {
public:
    // The old rectangle is read in the initialiser list, before the body replaces it. The guard
    // keeps a reference, so the canvas has to outlive it.
    ClipGuard(TCanvas& canvas, const KRect& clip) : canvas_(canvas), old_(canvas.ClipRect())
    {
        canvas_.SetClipRect(clip);
    }
    ~ClipGuard() { canvas_.SetClipRect(old_); }
    // A copy would restore the clip rectangle a second time.
    ClipGuard(const ClipGuard&) = delete;
    ClipGuard& operator=(const ClipGuard&) = delete;

private:
    TCanvas& canvas_;
    KRect old_;
};

// Moves a box of the given size inside the graph.
KRect KeptInside(int32_t x, int32_t y, int32_t size, const KRect& graph)
{
    // In a graph from 0 to 100, a box of size 6 at 98 is moved back to 94. The max keeps the
    // bounds in order when the graph is smaller than the box.
    x = std::clamp(x, graph.Left, std::max(graph.Left, graph.Right - size));
    y = std::clamp(y, graph.Top, std::max(graph.Top, graph.Bottom - size));
    return Bounds(x, y, size, size);
}

} // namespace

TSPThemeGUIEnvelopeEditor::TSPThemeGUIEnvelopeEditor(TSPThemeGUIControl* parent) : TSPThemeGUIControl(parent)
{
    Layer = 2;
    // With a parent, the knobs are created under it, beside this editor, and are not deleted here.
    // Without one, the destructor deletes them.
    ownsKnobs_ = parent == nullptr;
    static const char* const kCaptions[] = {"Spd", "Phs", "Skew", "Curv", "PW", "Zoom"};
    TSPThemeGUIFader* knobs[6];
    // The tag identifies a knob in GetFaderValue and SetFaderValue, so the captions, the knob
    // order and the cases there have to stay in step.
    for (int32_t tag = 0; tag < 6; ++tag) {
        TSPThemeGUIFader* knob = tag == 5 ? new TSPThemeGUIEZoom(parent) : new TSPThemeGUIFader(parent);
        knob->Tag = tag;
        knob->Caption = kCaptions[tag];
        knob->Linear = false;
        knob->SetStep(0.00025f);
        knob->ThemeIndex = 0;
        knob->StyleIndex = 0;
        knob->ParamIndex = 0;
        knob->ShowCaption = true;
        knob->ShowValue = false;
        knob->TextAlign = 2;
        knob->TextLayout = 1;
        knob->OnGetValue = [this](TSPThemeGUIControl* s, float& v) { GetFaderValue(s, v); };
        knob->OnSetValue = [this](TSPThemeGUIControl* s, float& v) { SetFaderValue(s, v); };
        knobs[tag] = knob;
    }
    SpeedFader = knobs[0], PhaseFader = knobs[1], SkewFader = knobs[2], CurveFader = knobs[3], PWFader = knobs[4];
    // The cast holds because the loop creates the knob with tag 5 as a TSPThemeGUIEZoom.
    ZoomFader = static_cast<TSPThemeGUIEZoom*>(knobs[5]);
    // The zoom knob has a second pair of callbacks that deal in time units per grid division,
    // while its ordinary value is a fraction.
    ZoomFader->OnGetZoom = [this](TSPThemeGUIControl* s, float& v) { GetZoomResolution(s, v); };
    ZoomFader->OnZoomSelect = [this](TSPThemeGUIControl* s, float& v) { SetZoomResolution(s, v); };
}

TSPThemeGUIEnvelopeEditor::~TSPThemeGUIEnvelopeEditor()
{
    if (ownsKnobs_)
        for (TSPThemeGUIControl* knob :
             {static_cast<TSPThemeGUIControl*>(SpeedFader), static_cast<TSPThemeGUIControl*>(PhaseFader),
              static_cast<TSPThemeGUIControl*>(SkewFader), static_cast<TSPThemeGUIControl*>(CurveFader),
              static_cast<TSPThemeGUIControl*>(PWFader), static_cast<TSPThemeGUIControl*>(ZoomFader)})
            delete knob;
    // Otherwise the capture would keep pointing at a destroyed control.
    if (CapturedControl == this) CapturedControl = nullptr;
}

// Painting and the knob getters pass flag 0, edits pass 1. The result is null without a handler,
// or when the handler leaves data unset.
TMPEnvelopeData* TSPThemeGUIEnvelopeEditor::Envelope(int32_t flag)
{
    void* data = nullptr;
    if (OnGetData) OnGetData(this, data, flag);
    return static_cast<TMPEnvelopeData*>(data);
}

void TSPThemeGUIEnvelopeEditor::Edited(const std::function<void()>& change)
{
    BeginEdit();
    // The destructor closes the edit even if change throws, so each BeginEdit gets its EndEdit.
    struct End {
        TSPThemeGUIControl* c;
        ~End() { c->EndEdit(); }
    } end{this};
    change();
}

void TSPThemeGUIEnvelopeEditor::Changed()
{
    UpdatePosition();
    FrameRect = Bounds(AbsLeft, AbsTop, Width, Height);
    // The graph is sixteen grid divisions wide, independent of Width, with 12 pixels above for the
    // time labels and 12 below for the scroll strip. A GridWidth of 12 gives 192 pixels.
    GraphRect = {AbsLeft, AbsTop + 12, AbsLeft + GridWidth * 16, AbsTop + Height - 12};
    ScrollRect = {GraphRect.Left, GraphRect.Bottom, GraphRect.Right, FrameRect.Bottom};
    // The offsets follow the tag order, not the order on screen, which is speed, phase, width,
    // curve, skew, zoom from top to bottom.
    const int32_t offsets[] = {4, 24, 84, 64, 44, 104}; // speed, phase, skew, curve, width, zoom
    TSPThemeGUIFader* knobs[] = {SpeedFader, PhaseFader, SkewFader, CurveFader, PWFader, ZoomFader};
    for (int32_t k = 0; k < 6; ++k) {
        knobs[k]->Left = Left + Width + 2;
        knobs[k]->Top = Top + offsets[k];
        knobs[k]->Changed();
    }
}

void TSPThemeGUIEnvelopeEditor::RefreshView()
{
    CurrentEnvelope = Envelope(0);
    // The knobs are redrawn only if there is an envelope, but the editor is redrawn regardless, so
    // the placeholder can appear when the envelope goes away.
    if (CurrentEnvelope)
        for (TSPThemeGUIFader* knob : {SpeedFader, PhaseFader, SkewFader, CurveFader, PWFader})
            knob->Invalidate(false);
    if (CurrentEnvelope) ZoomFader->Invalidate(false);
    Invalidate(false);
}

void TSPThemeGUIEnvelopeEditor::UpdateScale(int32_t flag)
{
    CurrentEnvelope = Envelope(flag);
    // On this exit the previous scale stays in place, so callers have to check for an envelope
    // themselves.
    if (!CurrentEnvelope || CurrentEnvelope->Zoom <= 0 || GridWidth <= 0) return;
    // Zoom is the time covered by one grid division. With GridWidth 12 and Zoom 120, a pixel spans
    // 10 units; a view offset of 500 and a graph of 192 pixels then put ViewEnd at 2420.
    PixelsPerTime = float(GridWidth) / float(CurrentEnvelope->Zoom);
    TimePerPixel = float(CurrentEnvelope->Zoom) / float(GridWidth);
    ViewStart = CurrentEnvelope->ViewOffset;
    ViewEnd = RoundF(float(GraphWidth()) * TimePerPixel + float(ViewStart));
}

float TSPThemeGUIEnvelopeEditor::TimeAt(int32_t x) const
{
    // Positions outside the graph count as its first or last column, so a drag beyond the edge
    // stays within the visible time. In a 192 pixel graph the last column is 191.
    const int32_t c = std::clamp(x - GraphRect.Left, 0, std::max(0, GraphWidth() - 1));
    return float(c) * TimePerPixel + float(ViewStart);
}

// Level 0 is at the bottom and 1 at the top; a quarter of the way down gives 0.75. A graph without
// height gives 0.
float TSPThemeGUIEnvelopeEditor::LevelAt(int32_t y) const
{
    const int32_t h = GraphRect.Height();
    if (h <= 0) return 0.0f;
    return std::clamp(float(GraphRect.Bottom - y) / float(h), 0.0f, 1.0f);
}

void TSPThemeGUIEnvelopeEditor::Evaluate(const TMPEnvelopeData& envelope, float time, float& level, float& lfo) const
{
    // A released state never holds at a sustain point nor jumps back into a loop, and it
    // belongs to nobody but this display: voices and the settings record stay untouched.
    TMPEnvState state;
    // A fresh state for each call means no result depends on an earlier one, so callers may sample
    // times in any order.
    TMPEnvState::Init(state);
    state.Tempo = &displayTempo_;
    state.Released = true;
    envelope.SetPosition(state, time);
    envelope.ComputeValue(state);
    level = state.Level;
    lfo = state.LFOValue;
}

void TSPThemeGUIEnvelopeEditor::AddPointAt(int32_t x, int32_t y)
{
    // The column is turned into a time with TimePerPixel and ViewStart, so both have to be current
    // first.
    UpdateScale(1);
    Edited([&] {
        TMPEnvelopeData* e = Envelope(1);
        // Returning here leaves only the lambda; Edited still closes the edit.
        if (!e) return;
        const int32_t c = std::clamp(x - GraphRect.Left, 0, std::max(0, GraphWidth() - 1));
        e->AddPoint(LevelAt(y), float(c) * TimePerPixel + float(ViewStart));
        PostRepaint(false);
        DoChange();
    });
}

void TSPThemeGUIEnvelopeEditor::ScrollTo(int32_t x)
{
    Edited([&] {
        const int32_t w = ScrollRect.Width();
        const int32_t a = std::clamp(x - ScrollRect.Left, 0, std::max(0, w - 1));
        const float f = w > 0 ? float(a) / float(w) : 0.0f;
        // The strip is linear in timecents and therefore logarithmic in time. Its middle is 12580
        // - 13160 = -580 timecents, about 715 ms.
        const int32_t ms = TimecentsToMsInt(f * kScrollSpan + kScrollLow);
        TMPEnvelopeData* e = Envelope(1);
        if (!e) return;
        e->SetViewOffset(ms);
        Invalidate(false);
        DoChange();
    });
}

void TSPThemeGUIEnvelopeEditor::GetFaderValue(TSPThemeGUIControl* sender, float& value)
{
    // Set first, so a missing envelope or an unknown tag still gives the knob a defined value.
    value = 0.0f;
    const TMPEnvelopeData* e = Envelope(0);
    if (!e || !sender) return;
    switch (sender->Tag) {
    case 0:
        value = e->LFOSpeed;
        break;
    case 1:
        value = e->LFOPhase;
        break;
    case 2:
        value = e->LFOSkew;
        break;
    case 3:
        value = e->LFOCurve;
        break;
    case 4:
        value = e->LFOPulseWidth;
        break;
    case 5:
        value = e->GetZoomFraction();
        break;
    default:
        break;
    }
}

void TSPThemeGUIEnvelopeEditor::SetFaderValue(TSPThemeGUIControl* sender, float& value)
{
    TMPEnvelopeData* e = Envelope(1);
    if (!e || !sender) return;
    Edited([&] {
        switch (sender->Tag) {
        case 0:
            e->SetLFOSpeed(value);
            break;
        case 1:
            e->SetLFOPhase(value);
            break;
        case 2:
            e->SetLFOSkew(value);
            break;
        case 3:
            e->SetLFOCurve(value);
            break;
        case 4:
            e->SetLFOPulseWidth(value);
            break;
        case 5:
            e->SetZoomFraction(value);
            break;
        default:
            break;
        }
        // The marks are updated within the same edit, after whichever setter ran. DoChange follows
        // once the edit is closed.
        e->UpdateStageMarks();
    });
    Invalidate(false);
    DoChange();
}

void TSPThemeGUIEnvelopeEditor::GetZoomResolution(TSPThemeGUIControl*, float& value)
{
    const TMPEnvelopeData* e = Envelope(0);
    // Without an envelope the zoom knob is told 120 units per division.
    value = e ? float(e->Zoom) : 120.0f;
}

void TSPThemeGUIEnvelopeEditor::SetZoomResolution(TSPThemeGUIControl*, float& value)
{
    TMPEnvelopeData* e = Envelope(1);
    if (!e) return;
    // A zoom below one time unit per division would divide by zero in the scale.
    Edited([&] {
        // A value of 0.3, for example, rounds to 0 and is raised to 1.
        e->SetZoom(std::max(1, RoundF(value)));
        e->UpdateStageMarks();
    });
    Invalidate(false);
    DoChange();
}

void TSPThemeGUIEnvelopeEditor::Paint(TCanvas& canvas)
{
    if (!IsShowing()) return;
    PaintedRect = FrameRect;
    themes::CanvasState saved(canvas);
    // Declared after the saved canvas state, so the clip rectangle is restored first and the state
    // after it.
    ClipGuard clip(canvas, FrameRect);
    // This also refreshes CurrentEnvelope, which the rest of the painting uses.
    UpdateScale(0);
    canvas.Brush = {RGB(17, 17, 17), bsSolid};
    canvas.FillRect(FrameRect);
    canvas.Brush.Color = kInk;
    canvas.FillRect(ScrollRect);
    canvas.Brush.Style = bsClear;
    canvas.Font = TFont{"Arial", 8, 0, kText};
    themes::DrawSideCaption(canvas, FrameRect, GetCaption());
    TMPEnvelopeData* e = CurrentEnvelope;
    if (!e) {
        themes::FillGradient(canvas, GraphRect, RGB(68, 68, 85), true, 0.75f);
        canvas.Font = TFont{"Arial", 8, 0, kText};
        canvas.TextOut(GraphRect.Left + 2, GraphRect.Top + 2, kPlaceholder);
        return;
    }
    PaintEnvelope(canvas, *e);
}

// The layers go from back to front: gradient and labels, grid, scroll marker, curves, then the
// points and bend handles, so the handles stay visible on top of the curve.
void TSPThemeGUIEnvelopeEditor::PaintEnvelope(TCanvas& canvas, TMPEnvelopeData& e)
{
    const KRect& g = GraphRect;
    const int32_t gh = g.Height(), gw = g.Width();
    canvas.Font = TFont{"Small Fonts", 7, 0, kInk};
    const std::string top = std::to_string(e.Range);
    const std::string bottom = e.Signed ? "-" + top : "0";
    // A signed range gets two gradients that are darkest where they meet, which marks the zero
    // level in the middle. A Range of 100 is then labelled 100 at the top and -100 at the bottom.
    if (e.Signed) {
        themes::FillGradient(canvas, {g.Left, g.Top, g.Right, g.Top + gh / 2}, RGB(68, 68, 85), true, 0.75f);
        themes::FillGradient(canvas, {g.Left, g.Top + gh / 2, g.Right, g.Bottom}, RGB(68, 68, 85), false, 0.75f);
    } else {
        themes::FillGradient(canvas, g, RGB(68, 68, 85), true, 0.75f);
    }
    const auto corners = [&](const std::string& text, int32_t y) {
        canvas.TextOut(g.Left + 2, y, text);
        canvas.TextOut(g.Right - 4 - canvas.TextWidth(text), y, text);
    };
    corners(top, g.Top + 2);
    corners(bottom, g.Bottom - 2 - canvas.TextHeight(bottom));
    if (!e.Caption.empty()) corners(e.Caption, g.Top + gh / 2 - 2 - canvas.TextHeight(e.Caption));

    for (int32_t i = 1; i <= 7; ++i) {
        const int32_t y = RoundF(float(gh) / 8.0f * float(i) + float(g.Top));
        canvas.Pen = TPen{i == 4 ? kMajor : kMinor, 1};
        canvas.MoveTo(g.Left, y);
        canvas.LineTo(g.Right - 1, y);
    }

    const int32_t grid = std::max<int32_t>(1, GridWidth);
    // The grid is fixed in time and slides with the view. With GridWidth 12, Zoom 120 and
    // ViewStart 500, g0 is 50, so k starts at 4 with an offset of -2. That line falls left of the
    // graph and is skipped; the next, k = 5 at pixel 10, stands for time 600.
    const int32_t g0 = RoundF(float(ViewStart) * PixelsPerTime);
    const int32_t offset = -(g0 % grid);
    int32_t k = g0 / grid;
    for (int32_t distance = 0; distance < gw + grid; distance += grid, ++k) {
        const int32_t x = g.Left + offset + distance;
        if (x < g.Left || x >= g.Right) continue;
        const bool major = k % 4 == 0;
        canvas.Pen = TPen{major ? kMajor : kMinor, 1};
        canvas.MoveTo(x, g.Top);
        canvas.LineTo(x, g.Bottom - 1);
        if (!major) continue;
        // The product is formed in 64 bits so that a large zoom far along the time axis does not
        // overflow.
        const std::string label = std::to_string(int64_t(e.Zoom) * k);
        int32_t lx = x - canvas.TextWidth(label) / 2;
        // A label centred on a line at the left edge would start outside the frame and be clipped.
        if (lx <= FrameRect.Left) lx = FrameRect.Left + 2;
        canvas.Font.Color = RGB(119, 119, 119);
        canvas.TextOut(lx, FrameRect.Top + 1, label);
    }

    // The inverse of the mapping in ScrollTo; both have to use the same two scroll constants, or
    // the marker would drift from the clicked place.
    const int32_t sx =
        RoundF((float(MsToTimecentsInt(float(ViewStart))) - kScrollLow) / kScrollSpan * float(ScrollRect.Width()) +
               float(ScrollRect.Left));
    KRect marker{sx, ScrollRect.Top, sx + 8, ScrollRect.Bottom};
    // A marker that would stick out more than 4 pixels is flipped to the other side of its
    // position. With the strip ending at 200, a position of 197 gives 189 to 197.
    if (marker.Right > ScrollRect.Right + 4) marker.Left -= 8, marker.Right -= 8;
    canvas.Brush = {RGB(17, 17, 17), bsSolid};
    canvas.FillRect(marker);
    canvas.Brush.Style = bsClear;

    const int32_t n = e.Count();
    const float lastTime = n > 0 ? float(e.GetPoint(n - 1)->Time) : 0.0f;
    const bool lfoMode = IsLfoMode(e.Mode);
    const auto yOf = [&](float level) { return RoundF(float(g.Bottom) - float(gh) * level); };
    if (n > 0 && gw > 0) {
        float t = float(ViewStart), level = 0, lfo = 0;
        Evaluate(e, t, level, lfo);
        TPoint prevEnv{g.Left, yOf(level)}, prevLfo{g.Left, yOf(lfo)};
        // The curve is evaluated once per pixel column, so the work grows with the graph's width
        // and not with the time shown.
        for (int32_t c = 1; c < gw; ++c) {
            t += TimePerPixel;
            Evaluate(e, t, level, lfo);
            // The last point's time splits the colours: the envelope is blue before it and red
            // from there on.
            const bool before = t < lastTime;
            canvas.Pen = TPen{before ? RGB(0, 153, 255) : RGB(255, 0, 0), 1};
            canvas.MoveTo(prevEnv.X, prevEnv.Y);
            prevEnv = {g.Left + c, yOf(level)};
            canvas.LineTo(prevEnv.X, prevEnv.Y);
            if (!lfoMode) continue;
            canvas.Pen = TPen{before ? RGB(204, 204, 0) : kInk, 2};
            canvas.MoveTo(prevLfo.X, prevLfo.Y);
            prevLfo = {g.Left + c, yOf(lfo)};
            canvas.LineTo(prevLfo.X, prevLfo.Y);
        }
    }

    canvas.Pen = TPen{clWhite, 1};
    for (int32_t i = 0; i < n; ++i) {
        const TMPEBreakPoint& p = *e.GetPoint(i);
        // ViewEnd is excluded, as it corresponds to the first column beyond the graph.
        if (p.Time >= ViewStart && p.Time < ViewEnd) {
            const int32_t px = RoundF(float(p.Time - ViewStart) * PixelsPerTime);
            canvas.Brush = {clWhite, bsSolid};
            canvas.FillRect(KeptInside(g.Left + px - 2, std::max(g.Top, yOf(p.Level) - 2), 6, g));
            // Sustain takes precedence, so a sustain point that is also a loop or decay point
            // shows only S.
            const char* mark = p.SustainPoint                ? "S"
                               : p.DecayPoint && p.LoopStart ? "LD"
                               : p.DecayPoint                ? "D"
                               : p.LoopStart                 ? "L"
                                                             : nullptr;
            if (mark) {
                const int32_t x = g.Left + px;
                canvas.Pen = TPen{clWhite, 1};
                canvas.MoveTo(x, g.Top);
                canvas.LineTo(x, g.Bottom);
                canvas.Brush.Style = bsClear;
                canvas.Font.Color = kInk;
                canvas.TextOut(x + 2, g.Bottom - canvas.TextHeight(mark) - 1, mark);
            }
        }
        // Each point but the last also gets a handle for the segment after it. It has its own
        // visibility test, because the middle of a segment can be in view while its points are
        // not.
        if (i + 1 >= n) continue;
        const float next = float(e.GetPoint(i + 1)->Time);
        // Points at 200 and 600 put the handle at 400; if the next point is not later, the handle
        // takes the point's own time. Its height comes from Evaluate, so it sits on the bent
        // curve.
        const float m = next > float(p.Time) ? float(p.Time) + (next - float(p.Time)) * 0.5f : float(p.Time);
        if (m < float(ViewStart) || m >= float(ViewEnd)) continue;
        float level = 0, lfo = 0;
        Evaluate(e, m, level, lfo);
        canvas.Brush = {RGB(0, 0, 255), bsSolid};
        canvas.Pen = TPen{RGB(0, 153, 255), 1};
        canvas.Ellipse(KeptInside(g.Left + RoundF((m - float(ViewStart)) * PixelsPerTime) - 3, yOf(level) - 3, 7, g));
    }
}

void TSPThemeGUIEnvelopeEditor::MouseDown(int32_t button, uint32_t shift, int32_t x, int32_t y, bool& handled)
{
    // The base captures and presses; a second press while captured only reports handled.
    const bool wasCaptured = CapturedControl == this;
    TSPThemeGUIControl::MouseDown(button, shift, x, y, handled);
    if (wasCaptured || CapturedControl != this) return;
    DownX = x;
    DownY = y;
    UpdateScale(1);
    if (button == mbRight) {
        if (Envelope(1)) {
            BuildMenu(x, y);
            PopupBodyMenu({x, y});
        }
        Release();
        return;
    }
    TMPEnvelopeData* e = Envelope(1);
    // Cleared before the early return below, so a press in the scroll strip cannot carry on with a
    // point from an earlier gesture.
    DraggedPoint = BentPoint = nullptr;
    if (!e || InScrollStrip(x, y)) return;
    // Both searches may succeed; MouseMove tests DraggedPoint first, so a point wins over a
    // segment.
    DraggedPoint = e->FindPointNear(TimePerPixel, LevelAt(y), TimeAt(x));
    BentPoint = e->FindSegmentNear(TimePerPixel, LevelAt(y), TimeAt(x));
}

void TSPThemeGUIEnvelopeEditor::MouseMove(uint32_t, int32_t x, int32_t y, bool& handled)
{
    if (!IsShowing()) return;
    if (!Pressed) {
        // Hovering changes the cursor only while no control holds the capture.
        if (!Inside(x, y) || CapturedControl) return;
        handled = true;
        themes::GUIHost* host = Host();
        if (!host) return;
        if (!Envelope(0)) {
            host->SetCursorShape(themes::CursorShape::Default);
            return;
        }
        UpdateScale(1);
        TMPEnvelopeData* e = CurrentEnvelope;
        const bool near = e && (e->FindPointNear(TimePerPixel, LevelAt(y), TimeAt(x)) ||
                                e->FindSegmentNear(TimePerPixel, LevelAt(y), TimeAt(x)));
        host->SetCursorShape(near ? themes::CursorShape::Hand : themes::CursorShape::Default);
        return;
    }
    handled = true;
    Dragged = true;
    // Where the press began decides, not where the pointer is now, so a scroll goes on when the
    // pointer leaves the strip.
    if (InScrollStrip(DownX, DownY)) {
        ScrollTo(x);
        return;
    }
    UpdateScale(1);
    if (DraggedPoint) {
        TMPEnvelopeData* e = Envelope(1);
        if (!e) return;
        const int32_t c = std::clamp(x - GraphRect.Left, 0, std::max(0, GraphWidth() - 1));
        const float level = LevelAt(y);
        // The new time is rounded to a whole unit, while the level keeps its fraction.
        Edited([&] { e->MovePoint(DraggedPoint, float(RoundF(float(c) * TimePerPixel + float(ViewStart))), level); });
        Invalidate(false);
        DoChange();
    } else if (BentPoint) {
        TMPEnvelopeData* e = Envelope(1);
        // The point may have left the envelope since the press; a negative index ends the move
        // before it is touched.
        if (!e || e->IndexOf(BentPoint) < 0) return;
        const TMPEBreakPoint* next = e->NextPoint(BentPoint);
        const bool rising = next && next->Level > BentPoint->Level;
        // The bend depends on the distance from the press, and 20 pixels reach the limit. On a
        // rising segment, 10 pixels upwards give d = 0.5 and a curve amount of 0.75; no distance
        // gives 0.5. On other segments, dragging down raises the amount.
        const float d = std::clamp(float(rising ? DownY - y : y - DownY) * 0.05f, -1.0f, 1.0f);
        Edited([&] { BentPoint->CurveAmount = (d + 1.0f) * 0.5f; });
        Invalidate(false);
        DoChange();
    }
}

void TSPThemeGUIEnvelopeEditor::MouseUp(int32_t button, uint32_t, int32_t x, int32_t, bool& handled)
{
    if (!IsShowing()) return;
    CapturedControl = nullptr;
    handled = true;
    // Pressed and Dragged are read here before they are cleared below. Only a left click without a
    // drag acts now: in the strip it scrolls to the release position, elsewhere it adds a point
    // where the press began.
    if (Pressed && button == mbLeft && !Dragged) {
        if (InScrollStrip(DownX, DownY))
            ScrollTo(x);
        else
            AddPointAt(DownX, DownY);
    }
    Pressed = false;
    Dragged = false;
    // Both refer to points of the owner's envelope, so they are not kept beyond the gesture.
    DraggedPoint = BentPoint = nullptr;
    if (themes::GUIHost* host = Host()) host->SetCursorShape(themes::CursorShape::Default);
}
