/*
 * Draws, erases and ramps the song's tempo events with the mouse, and paints them as a stepped
 * line beside a BPM scale. A gesture opens an undo step in MouseDown, changes the tempo list
 * there, in MouseMove or in MouseUp, and closes through FinishGesture, which rebuilds the tempo
 * map. MoveTickF and CurrentValue act as the insertion cursor: the mouse or Ramp positions them,
 * then InsertTempoAtMouse reads them. Straight lines stay a preview until the button is released.
 */
#include "views/tempo_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "foundation/event_record.h"
#include "song/tempo_list.h"
#include "views/time_bar.h"

using namespace views;

namespace {
// Tempo values are hundredths of a BPM.
constexpr int32_t kMaxTempo = 25500;
// Floor for the intermediate points of a ramp, 1 BPM. Other inserts may go down to 1, a hundredth
// of a BPM.
constexpr int32_t kMinRampTempo = 100;
// Scale lines every 20 BPM from 0 to 240.
constexpr int32_t kScaleLines = 13;
constexpr int32_t kScaleStep = 2000;

// The comparison is strict, so a distance of exactly 8 quarters falls to the 0.25 row.
struct RampRow {
    int32_t AboveQuarters; // applies when the distance exceeds this many quarters
    double Quarters;       // step length
};
// Longest distances first; the last row takes everything else.
constexpr RampRow kRampSteps[] = {{64, 1.5}, {32, 1.0}, {16, 0.5}, {8, 0.333}, {2, 0.25}, {-1, 0.125}};
} // namespace

TCustomTempoWindow::TCustomTempoWindow()
{
    ControllerKind = kKindTempo;
    ControllerNumber = 0;
}

// On the mouse's value axis, so that a tempo drawn on a line reads as that line's tempo (measured
// from the baseline it would read one BPM lower).
int32_t TCustomTempoWindow::YOfTempo(double tempo) const { return RoundEven(YOfValue(tempo)); }

// ---- TTempoWindow ----

TTempoWindow::TTempoWindow()
{
    Hint = "Tempo editor - use SHIFT and drag to select, or drag on timeline. LEFT button is coarse, RIGHT button is "
           "fine";
}

TTempoList* TTempoWindow::Tempos() const { return FSequencer ? &FSequencer->TempoList() : nullptr; }

// Returns the spacing of ramp points in ticks. At 480 ticks per quarter, a distance of 1920
// exceeds 2 * 480 but not 8 * 480, so the step is 0.25 * 480 = 120. The -1 row catches even
// distance 0 as long as tpqn is positive.
double TTempoWindow::RampStep(int32_t distance, int32_t tpqn)
{
    for (const RampRow& r : kRampSteps)
        if (distance > int64_t(r.AboveQuarters) * tpqn) return r.Quarters * tpqn;
    return kRampSteps[std::size(kRampSteps) - 1].Quarters * tpqn;
}

// Position and value come from MoveTickF and CurrentValue, so both must be set beforehand. Nothing
// at the same tick is replaced here; callers delete the old tempos first. The clamp keeps a stored
// tempo from being zero.
void TTempoWindow::InsertTempoAtMouse()
{
    TTempoList* list = Tempos();
    if (!list) return;
    TEventRecord* r = NewEventRecord();
    r->Kind = uint8_t(kKindTempo);
    r->Time = RoundEven(MoveTickF);
    r->Data1 = std::clamp(RoundEven(CurrentValue), 1, kMaxTempo);
    r->Data2 = 0;
    r->Duration = 0;
    r->Channel = 0;
    // In time order, after the tempos of the same tick: the clock reads the list as it stands.
    list->Insert(FindEventIndexAfter(list, r->Time, FSequencer, true), r);
}

// Both ends belong to the range: equal arguments clear a single tick.
void TTempoWindow::DeleteTempos(int32_t from, int32_t to)
{
    if (TTempoList* list = Tempos()) list->DeleteEventsInRange(from, to);
}

void TTempoWindow::MouseDown(const MouseEvent& e)
{
    // A second button pressed during a drag is ignored, so one gesture has one owner until its own
    // button comes up.
    if (DragButton != kNoButton) return;
    DragButton = e.Button;
    TCustomTempoWindow::MouseDown(e);
    Editing = false;
    // The mode is fixed for the whole gesture. Shift turns it into a selection (2) whatever the
    // edit mode, and MouseUp restores it.
    GestureMode = (e.Shift & kShift) ? 2 : EditMode;
    TTempoList* list = Tempos();
    TTrackMaster* master = MasterOf(FSequencer);
    if (e.Button != kLeft || !list || !master || GestureMode == 2) return;
    if (!master->BeginEdit()) return;
    // From here an edit is open and FinishGesture must close it. The flag also implies that
    // sequencer, list and master were present.
    Editing = true;
    switch (GestureMode) {
    case 0: {
        UndoStep = master->BeginUndo("Draw Tempos", 6);
        StartFreehandPreview(e);
        song::ListUpdate u(*list);
        DeleteTempos(MoveTick, MoveTick);
        InsertTempoAtMouse();
        break;
    }
    case 1:
        // A press on tick 0 gives the range 1 to 0, which holds no tick, so the first tempo
        // survives.
        UndoStep = master->BeginUndo("Erase Tempos", 6);
        // The map always starts with a tempo at tick 0.
        DeleteTempos(std::max(DownTick, 1), DownTick);
        break;
    default:
        UndoStep = master->BeginUndo("Draw Line Of Tempos", 6);
        StartLinePreview(e);
        break;
    }
    Invalidate();
}

void TTempoWindow::MouseMove(const MouseEvent& e)
{
    const MouseEvent m = ClampedToClient(e);
    TCustomTempoWindow::MouseMove(m);
    if (FInfoBar) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", CurrentValue / 100);
        FInfoBar->SetSecondLine(text);
    }
    TTempoList* list = Tempos();
    if (!list) return;
    if (GestureMode == 2) {
        if (DragButton == kLeft || DragButton == kRight) {
            SelectLoopFromDrag(DragButton == kLeft ? -1 : -2);
            Invalidate();
        }
        return;
    }
    if (DragButton != kLeft || !Editing) return;
    switch (GestureMode) {
    case 0: {
        Trail.push_back({m.X, m.Y});
        song::ListUpdate u(*list);
        // A move within one tick replaces its tempo rather than adding a twin.
        if (MoveTick >= DownTick)
            DeleteTempos(MoveTick == DownTick ? MoveTick : DownTick + 1, MoveTick);
        else
            DeleteTempos(MoveTick, DownTick - 1);
        // DownTick follows the cursor, so the next move clears only the newly crossed ticks. Going
        // from 100 to 130 deletes 101 to 130 and inserts at 130; the tempo just drawn at 100
        // stays.
        SetDownTick(MoveTickF);
        InsertTempoAtMouse();
        break;
    }
    case 1:
        // Unlike drawing, erasing leaves DownTick at the press, whose own tick MouseDown already
        // handled. Each move therefore clears the whole span between press and cursor.
        if (MoveTick > DownTick)
            DeleteTempos(DownTick + 1, MoveTick);
        else if (MoveTick < DownTick)
            DeleteTempos(std::max(MoveTick, 1), DownTick - 1);
        break;
    default:
        LineEndX = m.X;
        LineEndY = m.Y;
        break;
    }
    Invalidate();
}

// Call only while Editing is set, since neither pointer is tested. The map is rebuilt from the
// changed list before the undo step and the edit are closed.
void TTempoWindow::FinishGesture()
{
    TTrackMaster* master = MasterOf(FSequencer);
    FSequencer->RebuildTempoMap();
    master->EndUndo(std::move(UndoStep));
    master->EndEdit();
    Invalidate();
}

void TTempoWindow::MouseUp(const MouseEvent& e)
{
    if (e.Button != DragButton) return;
    DragButton = kNoButton;
    TCustomTempoWindow::MouseUp(e);
    TTempoList* list = Tempos();
    if (e.Button == kLeft && list) {
        if (GestureMode == 2) {
            SelectLoopFromDrag(-1);
        } else if (Editing && GestureMode == 3) {
            song::ListUpdate u(*list);
            DeleteTempos(std::min(MoveTick, DownTick), std::max(MoveTick, DownTick));
            // A line without width becomes one tempo; Ramp divides by the distance and must not
            // get zero.
            if (UpTick == DownTick) {
                InsertTempoAtMouse();
            } else if (StartValue == EndValue) {
                // A tempo holds until the next one, so a level line needs a single event at its
                // left end.
                SetMoveTick(std::min(DownTick, UpTick));
                InsertTempoAtMouse();
            } else {
                Ramp();
            }
        }
        // The list update above has gone out of scope by now, so the map is rebuilt after it ends.
        if (Editing) FinishGesture();
    }
    Editing = false;
    GestureMode = EditMode;
}

// Expects the span already cleared and UpTick different from DownTick. From 12000 at tick 0 to
// 14000 at tick 1920, with 480 ticks per quarter, the step is 120: tick 120 gets 2000 * 6.25 / 100
// = 125 more, 12125, and the last insert puts 14000 at 1920.
void TTempoWindow::Ramp()
{
    const double span = std::fabs(EndValue - StartValue);
    const double distance = std::abs(UpTick - DownTick);
    const double step = RampStep(int32_t(distance), FSequencer->TicksPerQuarter());
    const bool rightward = UpTick > DownTick;
    const bool falling = StartValue > EndValue;
    SetCurrentValue(StartValue);
    SetMoveTick(DownTick);
    for (;;) {
        InsertTempoAtMouse();
        const double remembered = MoveTickF;
        SetMoveTick(MoveTickF + (rightward ? step : -step));
        const bool reached = rightward ? MoveTickF >= UpTick : MoveTickF <= UpTick;
        // The second test ends the loop if the position failed to advance, as with a zero step.
        if (reached || MoveTickF == remembered) {
            // The ramp ends on its end point with exactly the end tempo.
            SetCurrentValue(EndValue);
            SetMoveTick(UpTick);
            // Skipped when the end point is where the last tempo went, which would make a twin.
            if (MoveTickF != remembered) InsertTempoAtMouse();
            return;
        }
        const double share = span * (std::fabs(MoveTickF - DownTick) * 100 / distance) / 100;
        double value = falling ? StartValue - share : StartValue + share;
        value = std::clamp(value, double(kMinRampTempo), double(kMaxTempo));
        SetCurrentValue(value);
    }
}

void TTempoWindow::PaintContent(TCanvas& canvas)
{
    PaintGrid(canvas);
    if (!FSequencer) return;
    const ViewColours c = CurrentColours();
    canvas.Brush.Color = c.MajorLines;
    for (int32_t i = 0; i < kScaleLines; ++i) {
        const int32_t y = YOfTempo(i * kScaleStep);
        canvas.FillRect(KRect{0, y, FWidth, y + 1});
    }
    if (LineActive) {
        PaintLinePreview(canvas);
        return;
    }
    if (FreehandActive) {
        PaintFreehandPreview(canvas);
        return;
    }
    // The list is read under the lock. The loop below leaves by break, never by return, so the
    // unlock is always reached.
    TSequencer::LockSequencer();
    TTempoList& list = FSequencer->TempoList();
    canvas.Pen.Color = c.TempoLine;
    canvas.Pen.Width = 2;
    canvas.Pen.Style = psSolid;
    auto mark = [&](int32_t x, int32_t y) {
        canvas.Pen.Width = 1;
        canvas.Brush.Color = c.Background;
        canvas.Rectangle(KRect{x, y, x + 4, y + 4});
        canvas.Pen.Width = 2;
    };
    auto line = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        canvas.MoveTo(x0, y0);
        canvas.LineTo(x1, y1);
    };
    // Starts with the tempo already in force at the left edge; it is drawn from x 0 without a
    // mark, because its event lies outside the view.
    for (int32_t i = list.Count() ? list.IndexAtOrBefore(FirstTick) : 0; i < list.Count(); ++i) {
        const TEventRecord& e = *list.Event(i);
        const bool before = e.Time < FirstTick;
        const int32_t y = YOfTempo(e.Data1);
        const int32_t x = before ? 0 : XOfTick(e.Time);
        const TEventRecord* next = i + 1 < list.Count() ? list.Event(i + 1) : nullptr;
        // The last visible tempo runs to the right edge.
        if (!next || next->Time > LastTick) {
            if (!before) mark(x, y);
            line(x, y, FWidth, y);
            break;
        }
        if (!before) mark(x, y);
        const int32_t nx = XOfTick(next->Time);
        line(x, y, nx, y);
        line(nx, y, nx, YOfTempo(next->Data1));
    }
    TSequencer::UnlockSequencer();
    PaintLoop(canvas);
}

// ---- TTempoView ----

TTempoView::TTempoView()
{
    // Both factories are set before CreateParts, and the toolbar and info bar are touched only
    // after it.
    MakeLane = [] { return std::unique_ptr<TBarViewWindow>(new TTempoWindow); };
    MakeLegend = [] { return std::unique_ptr<TBarViewWindow>(new TTempoLegend); };
    CreateParts();
    VertZoom = 1.0;
    FToolbar->Hint = "Commands for adjusting edit mode of tempos. Use SHIFT key for selecting.";
    FInfoBar->Hint = "Shows information for the tempo position and value at the mouse position .";
}

// ---- TTempoLegend ----

void TTempoLegend::PaintContent(TCanvas& canvas)
{
    if (!FSequencer) return;
    const ViewColours c = CurrentColours();
    canvas.Brush.Color = c.Panel;
    canvas.FillRect(KRect{0, 0, FWidth, FHeight});
    canvas.Font.Name = "Small Fonts";
    canvas.Font.Size = 7;
    canvas.Font.Color = c.FontColour;
    canvas.Brush.Style = bsClear;
    for (int32_t i = 0; i < kScaleLines; ++i) {
        // Hundredths become whole BPM: row 3 is 6000 / 100, "60". The label is centred on the same
        // YOfTempo height as the lane's scale line.
        const std::string text = std::to_string(i * kScaleStep / 100);
        const int32_t h = canvas.TextHeight(text);
        canvas.TextOut(FWidth - 4 - canvas.TextWidth(text), YOfTempo(i * kScaleStep) - h / 2, text);
    }
    canvas.Brush.Style = bsSolid;
}
