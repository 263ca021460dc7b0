/*
 * Turns mouse input over one lane of a clip into edits of its event list and paints the lane and
 * its legend. Recalculate derives the scale from the lane kind and the zoom, and value reading,
 * bar drawing and labels all rest on it. A press fixes clip, mode and button, opens an edit and an
 * undo step, and starts a preview; moves change the list or stretch the preview; the release
 * writes a line and closes all that the press opened. Inserts take their time and value from
 * MoveTickF and CurrentValue, so callers set these first. Painting relies on the list being
 * ordered by time.
 */
#include "views/controller_window.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "foundation/event_record.h"
#include "song/event_list.h"
#include "song/sequencer_track.h"
#include "song/track_names.h"
#include "widgets/drawing.h"
#include "views/time_bar.h"
#include "song/track_clip.h"

using namespace views;

namespace {

// One row gives the value range, scale and legend of a lane kind. The divisor brings ranges of
// different size to about the same height: 16384 bend values / 128 fill the same 128 units as a 0
// to 127 lane.
struct KindAxis {
    int32_t Kind;
    int32_t Min, Max;
    double ZoomDivisor; // pixels per value unit = VertZoom / this
    const char* Labels[5];
};
// The bend row runs from 0 to 16383 although its labels run from -8192 to 8191. Values read from
// the mouse use the unsigned range, and kBendCentre is subtracted when an event is written.
constexpr KindAxis kAxes[] = {
    {144, 0, 127, 1, {"127", "96", "64", "32", "0"}},
    {160, 0, 127, 1, {"127", "96", "64", "32", "0"}},
    {176, 0, 127, 1, {"127", "96", "64", "32", "0"}},
    {192, 0, 127, 1, {"127", "96", "64", "32", "0"}},
    {208, 0, 127, 1, {"127", "96", "64", "32", "0"}},
    {224, 0, 16383, 128, {"8191", "4096", "0", "-4096", "-8192"}},
    {20, 0, 16383, 128, {"16383", "12288", "8192", "4096", "0"}},
    {21, 0, 16383, 128, {"16383", "12288", "8192", "4096", "0"}},
    {81, 100, 25500, 200, {"", "", "", "", ""}},
};
constexpr const char* kUnknownLabels[5] = {"?", "?", "?", "?", "?"};

// Returns null for a kind without a row, and both callers handle that: Recalculate keeps its
// previous range and scale, LegendLabels answers with question marks.
const KindAxis* AxisOf(int32_t kind)
{
    for (const KindAxis& a : kAxes)
        if (a.Kind == kind) return &a;
    return nullptr;
}

// Colours of the lane that the colour set does not keep yet.
constexpr TColor kPreviewLine = RGB(255, 0, 0);
// Bend is stored centred on zero in steps of 128.
constexpr int32_t kBendCentre = 8192;
constexpr int32_t kBendStep = 128;

bool UsesNumber(int32_t kind) { return kind == 20 || kind == 21 || kind == 160 || kind == 176 || kind == 192; }
// Kinds with one event per value unit; the others get one per 128 units.
bool SevenBit(int32_t kind) { return kind == 160 || kind == 176 || kind == 192 || kind == 208; }

} // namespace

const char* const* views::LegendLabels(int32_t kind)
{
    const KindAxis* a = AxisOf(kind);
    return a ? a->Labels : kUnknownLabels;
}

// ---- TCustomControllerWindow ----

void TCustomControllerWindow::Recalculate()
{
    // The base class goes first, as the lines below derive everything from its zoom and scroll
    // fields. At VertZoom 2 a bend lane gets 2 / 128 = 0.015625 pixels per value, 64 values per
    // pixel and a height of 256.
    TBarViewWindow::Recalculate();
    if (const KindAxis* a = AxisOf(ControllerKind)) {
        ValueMin = a->Min;
        ValueMax = a->Max;
        PixelsPerValue = VertZoom / a->ZoomDivisor;
    }
    ValuesPerPixel = 1.0 / PixelsPerValue;
    LaneHeight = VertZoom * 128;
    // Scrolling moves the lane up: VertPos 10 at VertZoom 2 puts the top at -20, above the window.
    TopOffset = VertZoom * -VertPos;
    Baseline = TopOffset + LaneHeight;
}

// The early return spares a recalculation when nothing changes. Recalculate is virtual, so a
// derived window also brings its own state up to date here.
void TCustomControllerWindow::SetControllerKind(int32_t kind)
{
    if (kind == ControllerKind) return;
    ControllerKind = kind;
    Recalculate();
}

void TCustomControllerWindow::SetControllerNumber(int32_t number)
{
    if (number == ControllerNumber) return;
    ControllerNumber = number;
    Recalculate();
}

void TCustomControllerWindow::ClampValue(double& value) const
{
    value = std::clamp(value, double(ValueMin), double(ValueMax));
}
// The three setters clamp their own copy of the argument, so the stored value lies within the
// range of the current kind whatever the caller passes.
void TCustomControllerWindow::SetStartValue(double v)
{
    ClampValue(v);
    StartValue = v;
}
void TCustomControllerWindow::SetCurrentValue(double v)
{
    ClampValue(v);
    CurrentValue = v;
}
void TCustomControllerWindow::SetEndValue(double v)
{
    ClampValue(v);
    EndValue = v;
}

double TCustomControllerWindow::ValueAtY(int32_t y) const
{
    // The top of the lane is ValueMax and values fall as y grows. With TopOffset 0 and 0.5 values
    // per pixel, y 100 in a 0 to 127 lane gives 127 - 50 = 77. The clamp handles a y above or
    // below the lane.
    double v = ValueMax - (y - TopOffset) * ValuesPerPixel;
    ClampValue(v);
    return v;
}

double TCustomControllerWindow::YOfValue(double value) const { return TopOffset + (ValueMax - value) * PixelsPerValue; }

void TCustomControllerWindow::MouseDown(const MouseEvent& e)
{
    // The base handler must come first, because DownTickF is read right after it.
    TBarViewWindow::MouseDown(e);
    // A press without a move before it still inserts where it was.
    SetMoveTick(DownTickF);
    // Start and current value begin equal, so an insert made during the press already has the
    // value under the mouse.
    SetStartValue(ValueAtY(e.Y));
    SetCurrentValue(StartValue);
}

void TCustomControllerWindow::MouseMove(const MouseEvent& e)
{
    TBarViewWindow::MouseMove(e);
    // Holds the tick within the visible range, whose end is exclusive: with LastTick 1920, a move
    // to 2000 counts as 1919.
    if (MoveTickF < FirstTick)
        SetMoveTick(FirstTick);
    else if (MoveTickF >= LastTick)
        SetMoveTick(LastTick - 1);
    SetCurrentValue(ValueAtY(e.Y));
}

void TCustomControllerWindow::MouseUp(const MouseEvent& e)
{
    TBarViewWindow::MouseUp(e);
    SetEndValue(ValueAtY(e.Y));
    // With both flags cleared, the next paint shows the bars again in place of a preview.
    FreehandActive = LineActive = false;
    FSnapshotTaken = false;
}

MouseEvent TCustomControllerWindow::ClampedToClient(const MouseEvent& e) const
{
    MouseEvent m = e;
    // The inner max keeps the bounds in order when the width is 0, since std::clamp is undefined
    // if the low bound exceeds the high one. Y may equal FHeight, while X stops one pixel short of
    // FWidth.
    m.X = std::clamp(m.X, 0, std::max(0, FWidth - 1));
    m.Y = std::clamp(m.Y, 0, FHeight);
    return m;
}

void TCustomControllerWindow::StartLinePreview(const MouseEvent& e)
{
    // Both ends start at the press, so the line has no length until a move shifts its end.
    LineStartX = LineEndX = e.X;
    LineStartY = LineEndY = e.Y;
    LineActive = true;
    SnapshotLane();
}

void TCustomControllerWindow::StartFreehandPreview(const MouseEvent& e)
{
    FreehandActive = true;
    // assign drops the points of the previous gesture, which MouseUp leaves in Trail.
    Trail.assign(1, TPoint{e.X, e.Y});
    SnapshotLane();
}

void TCustomControllerWindow::PaintLinePreview(TCanvas& canvas)
{
    canvas.Pen.Color = kPreviewLine;
    canvas.Pen.Width = 2;
    canvas.Pen.Style = psSolid;
    canvas.MoveTo(LineStartX, LineStartY);
    canvas.LineTo(LineEndX, LineEndY);
}

void TCustomControllerWindow::PaintFreehandPreview(TCanvas& canvas)
{
    if (Trail.empty()) return;
    canvas.Pen.Color = kPreviewLine;
    canvas.Pen.Width = 2;
    canvas.Pen.Style = psSolid;
    canvas.Polyline(Trail);
}

// ---- TControllerWindow ----

TControllerWindow::TControllerWindow()
{
    // The window owns this record for its whole life and the destructor disposes of it. It
    // describes the value under the mouse and is not put into a list.
    Scratch = NewEventRecord();
    ShadeUp = true;
    CreatePositionMarker(false);
}

TControllerWindow::~TControllerWindow() { DisposeEventRecord(Scratch); }

// A null clip gives a null list, so one test of the result covers both, and code behind that test
// may dereference the clip.
TCustomEventList* TControllerWindow::ListOf(TTrackClip* clip) const { return clip ? clip->Pattern() : nullptr; }

void TControllerWindow::Recalculate()
{
    TCustomControllerWindow::Recalculate();
    // Kind or number may just have changed, so Scratch is refilled, but without writing to the
    // time bar or info bar.
    UpdateMouseInfo(false);
}

// Velocity events match by kind alone. For the other kinds Data1 must equal ControllerNumber as
// well, so bend and kind 208 events, which are inserted with Data1 0, need ControllerNumber 0 to
// show.
bool TControllerWindow::Shows(const TEventRecord& e) const
{
    if (ControllerKind == kKindVelocity) return e.Kind == kKindVelocity;
    return e.Kind == ControllerKind && e.Data1 == ControllerNumber;
}

void TControllerWindow::UpdateMouseInfo(bool describe)
{
    Scratch->Kind = uint8_t(ControllerKind);
    Scratch->Data1 = ControllerNumber;
    const int32_t v = RoundEven(CurrentValue);
    // Bend snaps to a multiple of 128 and is then centred: 10000 / 128 rounds to 78, 78 * 128 =
    // 9984, and 9984 - 8192 = 1792.
    Scratch->Data2 = ControllerKind == kKindBend ? RoundEven(CurrentValue / kBendStep) * kBendStep - kBendCentre : v;
    if (!describe) return;
    if (TimeBar) {
        // During a gesture the pressed clip is described, otherwise the current one. With no
        // usable clip the text stays empty, which clears the old description.
        TTrackClip* clip = GestureClip ? GestureClip : GetClip();
        std::string text;
        if (clip && ListOf(clip) && clip->Track()) {
            Scratch->Time = SongToClipTick(MoveTick);
            const song::EventTexts d =
                song::DescribeEvent(*clip->Track(), song::TrackInfoData{}, *Scratch, song::NameSources{});
            text = (ControllerKind == 208 || ControllerKind == kKindBend) ? d.Value2 : d.Value1 + "," + d.Value2;
        }
        TimeBar->SetDescription(text);
    }
    if (FInfoBar) FInfoBar->SetSecondLine(std::to_string(Scratch->Data2));
}

void TControllerWindow::InsertEventAtMouse(bool sorted)
{
    // GestureClip is set only between press and release, so outside a gesture this does nothing.
    // MouseUp therefore clears it after its last insert.
    TTrackClip* clip = GestureClip;
    TCustomEventList* list = ListOf(clip);
    if (!list) return;
    TEventRecord* r = NewEventRecord();
    r->Kind = uint8_t(ControllerKind);
    r->Time = SongToClipTick(RoundEven(MoveTickF));
    r->Channel = clip->Track() ? clip->Track()->MIDIChannel : 0;
    r->Data2 = RoundEven(CurrentValue);
    r->Duration = 0;
    if (UsesNumber(ControllerKind))
        r->Data1 = ControllerNumber;
    else
        r->Data1 = 0;
    if (ControllerKind == kKindBend) r->Data2 = RoundEven(CurrentValue / kBendStep) * kBendStep - kBendCentre;
    // A sorted insert keeps the list in time order at once. An unsorted one appends, and the
    // caller must sort the list when done, as Ramp does.
    if (sorted)
        list->Insert(FindEventIndexAfter(list, r->Time, FSequencer, true), r);
    else
        list->Add(r);
}

// Takes song ticks and converts them to clip ticks. Both ends are included, so passing one tick
// twice clears just that tick.
void TControllerWindow::DeleteLane(TCustomEventList& list, TTrackClip& clip, int32_t songFrom, int32_t songTo)
{
    (void)clip;
    list.DeleteLaneEvents(SongToClipTick(songFrom), SongToClipTick(songTo), ControllerNumber, ControllerKind);
}

void TControllerWindow::DeleteFromDownToMove(TCustomEventList& list, TTrackClip& clip)
{
    // A drag from 100 to 130 clears 101 to 130, and one from 100 to 70 clears 70 to 99. Tick 100
    // is spared because the previous step of a freehand drag has just written its event there.
    // Equal ticks clear nothing.
    if (MoveTick > DownTick)
        DeleteLane(list, clip, DownTick + 1, MoveTick);
    else if (MoveTick < DownTick)
        DeleteLane(list, clip, MoveTick, DownTick - 1);
}

void TControllerWindow::MouseDown(const MouseEvent& e)
{
    // One button owns the gesture: a second press is ignored while the first is held, and MouseUp
    // ignores the release of any other button.
    if (DragButton != kNoButton) return;
    DragButton = e.Button;
    TCustomControllerWindow::MouseDown(e);
    UndoStep.reset();
    GestureClip = GetClip();
    Editing = false;
    // The mode is copied at the press, so a change of EditMode during the drag has no effect on
    // it. Shift replaces it by loop selection for this gesture only.
    GestureMode = EditMode;
    TTrackClip* clip = GestureClip;
    TCustomEventList* list = ListOf(clip);
    TTrackMaster* master = MasterOf(FSequencer);
    if (!list || !clip->Track() || !master) return;
    master->View.CurrentTrackId = clip->Track()->TrackNumber;
    if (e.Shift & kShift) {
        GestureMode = 2;
        return;
    }
    if (e.Button == kRight) {
        if (OnClipMenu) OnClipMenu(*clip, e.X, e.Y);
        // The gesture ends here. With DragButton reset, MouseUp returns early on the release that
        // follows.
        DragButton = kNoButton;
        GestureClip = nullptr;
        RightDown = false;
        return;
    }
    // BeginEdit is tested last, so it is called only for a gesture that will edit. Once it
    // succeeds, Editing marks that FinishGesture must call EndEdit and EndUpdate.
    if (e.Button != kLeft || GestureMode == 2 || !master->BeginEdit()) return;
    const bool velocity = ControllerKind == kKindVelocity;
    Editing = true;
    list->BeginUpdate();
    // Mode 0 draws, 1 erases and the others draw a line. The undo step is opened before the first
    // change to the list. Velocity drawing changes nothing at the press, as it rewrites existing
    // notes rather than adding events.
    switch (GestureMode) {
    case 0:
        StartFreehandPreview(e);
        UndoStep = master->BeginClipUndo(velocity ? "Draw Note Velocity" : "Draw Controller Events", 5, clip);
        if (!velocity) {
            DeleteLane(*list, *clip, DownTick, DownTick);
            InsertEventAtMouse(true);
        }
        break;
    case 1:
        UndoStep = master->BeginClipUndo("Erase Controllers", 5, clip);
        DeleteLane(*list, *clip, DownTick, DownTick);
        break;
    default:
        UndoStep = master->BeginClipUndo(velocity ? "Draw Velocity Line" : "Draw Controller Lines", 5, clip);
        StartLinePreview(e);
        break;
    }
    Invalidate();
}

void TControllerWindow::MouseMove(const MouseEvent& e)
{
    // A drag may leave the window, so the position is clamped before ticks, values and preview
    // points are taken from it.
    const MouseEvent m = ClampedToClient(e);
    TCustomControllerWindow::MouseMove(m);
    TTrackClip* clip = GestureClip ? GestureClip : GetClip();
    UpdateMouseInfo(true);
    TCustomEventList* list = ListOf(clip);
    if (!list) return;
    const bool leftHeld = DragButton == kLeft;
    switch (GestureMode) {
    case 0:
        if (!leftHeld || !Editing) break;
        Trail.push_back({m.X, m.Y});
        if (ControllerKind == kKindVelocity) {
            const int32_t a = std::min(DownTick, MoveTick), b = std::max(DownTick, MoveTick);
            const int32_t velocity = RoundEven(CurrentValue);
            for (int32_t i = 0; i < list->Count(); ++i) {
                TEventRecord* r = list->Event(i);
                const int32_t t = ClipToSongTick(r->Time);
                // The range is half open and DownTick advances after each move, so neighbouring
                // steps do not overlap: moves from 100 to 130 and then to 150 set notes in 100 to
                // 129 and then in 130 to 149.
                if (r->Kind == kKindVelocity && t >= a && t < b) r->Data2 = velocity;
            }
            list->Changed();
        } else {
            // A move within one tick replaces its event rather than adding a twin.
            if (MoveTick == DownTick)
                DeleteLane(*list, *clip, MoveTick, MoveTick);
            else
                DeleteFromDownToMove(*list, *clip);
            InsertEventAtMouse(true);
        }
        // The next move continues from here. Without this each step would overwrite all that was
        // drawn since the press.
        SetDownTick(MoveTickF);
        Invalidate();
        break;
    case 1:
        if (!leftHeld || !Editing) break;
        // DownTick stays at the press, so each move clears the whole span from there to the mouse.
        // Moving back does not restore events.
        DeleteFromDownToMove(*list, *clip);
        Invalidate();
        break;
    case 2:
        if (DragButton == kLeft)
            SelectLoopFromDrag(-1);
        else if (DragButton == kRight)
            SelectLoopFromDrag(-2);
        Invalidate();
        break;
    default:
        // Only the preview line follows the mouse; the list stays untouched until the release.
        if (!Editing) break;
        LineEndX = m.X;
        LineEndY = m.Y;
        Invalidate();
        break;
    }
}

// Closes what MouseDown opened, so it may run only while Editing is true. Clearing Editing keeps
// MouseUp from closing the same gesture twice.
void TControllerWindow::FinishGesture(TCustomEventList& list, TTrackClip& clip)
{
    list.EndUpdate();
    TTrackMaster* master = MasterOf(FSequencer);
    master->EndEdit();
    if (UndoStep) master->EndClipUndo(std::move(UndoStep), &clip);
    Editing = false;
}

void TControllerWindow::MouseUp(const MouseEvent& e)
{
    if (e.Button != DragButton) return;
    DragButton = kNoButton;
    TCustomControllerWindow::MouseUp(e);
    TTrackClip* clip = GetClip();
    TCustomEventList* list = ListOf(clip);
    if (list) {
        if (GestureMode == 2) {
            SelectOnlyClip(*FSequencer, *clip);
        } else if (Editing && e.Button == kLeft && GestureMode <= 1) {
            FinishGesture(*list, *clip);
        } else if (Editing && e.Button == kLeft && GestureMode == 3) {
            if (ControllerKind != kKindVelocity) {
                // The old events under the line go first, both ends included, so that they do not
                // mix with the new ones.
                DeleteLane(*list, *clip, std::min(DownTick, MoveTick), std::max(DownTick, MoveTick));
                if (UpTick == DownTick) {
                    InsertEventAtMouse(true);
                } else if (StartValue == EndValue) {
                    SetMoveTick(std::min(DownTick, UpTick));
                    InsertEventAtMouse(true);
                } else {
                    Ramp(*list);
                }
            } else {
                VelocityLine(*list, *clip);
            }
            Invalidate();
            FinishGesture(*list, *clip);
        }
    }
    // Closes a gesture that is still open, such as one begun in a mode other than 0, 1 or 3, so
    // that BeginEdit and BeginUpdate do not stay unmatched.
    if (Editing && list) FinishGesture(*list, *clip);
    Editing = false;
    GestureClip = nullptr;
    GestureMode = EditMode;
}

// Walks from the down tick to the up tick, one value unit (or 128) per step, and writes an event
// at every Precision-th step. From 0 to 100 over 1000 ticks a step is 10 ticks; with Precision 4,
// events fall at ticks 0, 40, 80 with values 0, 4, 8. Ticks and values at the two ends must
// differ.
void TControllerWindow::Ramp(TCustomEventList& list)
{
    const double span = std::fabs(EndValue - StartValue);
    SetCurrentValue(StartValue);
    const double distance = std::abs(UpTick - DownTick);
    double step = SevenBit(ControllerKind) ? distance / span : distance / (span / kBendStep);
    if (step == 0) step = 1;
    const bool rightward = UpTick > DownTick;
    const bool falling = StartValue > EndValue;
    SetMoveTick(DownTick);
    const int32_t precision = std::clamp(Precision, 1, 1024);
    // Starting at precision makes the first pass divisible, so the start point is written. The
    // clamp above keeps the divisor from being 0.
    int64_t counter = precision;
    for (;;) {
        if (counter % precision == 0) InsertEventAtMouse(false);
        ++counter;
        const double remembered = MoveTickF;
        SetMoveTick(MoveTickF + (rightward ? step : -step));
        const bool passed = rightward ? MoveTickF > UpTick : MoveTickF < UpTick;
        // Also stops when the tick no longer moves, which would otherwise loop forever. The end
        // value is then written exactly at UpTick, unless the last step already stood there.
        if (passed || MoveTickF == remembered) {
            SetCurrentValue(EndValue);
            SetMoveTick(UpTick);
            if (MoveTickF != remembered) InsertEventAtMouse(false);
            break;
        }
        double value;
        if (rightward) {
            const double p = (MoveTickF - DownTick) * 100 / (UpTick - DownTick);
            const double delta = RoundEven(span / 100 * p);
            value = falling ? StartValue - delta : StartValue + delta;
        } else {
            // Leftward, the percentage is measured from UpTick and shrinks on the way, so delta is
            // what is left of the span. From 1000 down to 0 with span 100, tick 900 gives 90
            // percent and a delta of 10.
            const double p = (MoveTickF - UpTick) * 100 / (DownTick - UpTick);
            const double delta = span - span * 0.01 * p;
            value = falling ? StartValue - delta : StartValue + delta;
        }
        SetCurrentValue(value);
    }
    // The events were appended, and a leftward ramp even adds them in falling time order, while
    // painting and indexed inserts need them sorted.
    list.Sort();
}

void TControllerWindow::VelocityLine(TCustomEventList& list, TTrackClip& clip)
{
    (void)clip;
    int32_t down = DownTick, up = UpTick;
    double start = StartValue, end = EndValue;
    // Swapping ticks and values together lets one left-to-right formula serve both directions.
    if (down > up) {
        std::swap(down, up);
        std::swap(start, end);
    }
    if (up == down) return;
    for (int32_t i = 0; i < list.Count(); ++i) {
        TEventRecord* r = list.Event(i);
        const int32_t t = ClipToSongTick(r->Time);
        // Notes from down up to but not including up get a value on the line: from 40 at tick 0 to
        // 100 at tick 480, a note at 240 gets 70.
        if (r->Kind == kKindVelocity && t >= down && t < up)
            r->Data2 = RoundEven(start + (end - start) * (t - down) / double(up - down));
    }
    list.Sort();
}

void TControllerWindow::PaintContent(TCanvas& canvas)
{
    PaintGrid(canvas);
    const ViewColours c = CurrentColours();
    canvas.Brush.Color = c.MajorLines;
    for (int32_t k = 0; k <= 4; ++k) {
        const int32_t y = RoundEven(TopOffset + k * LaneHeight / 4);
        canvas.FillRect(KRect{0, y, FWidth, y + 1});
    }
    // During a drawing gesture the preview replaces both the bars and the loop.
    if (LineActive) {
        PaintLinePreview(canvas);
        return;
    }
    if (FreehandActive) {
        PaintFreehandPreview(canvas);
        return;
    }
    TTrackClip* clip = GetClip();
    TCustomEventList* list = ListOf(clip);
    if (list && list->Count() > 0) {
        canvas.Pen.Color = c.ControllerBars;
        canvas.Pen.Width = 1;
        canvas.Pen.Style = psSolid;
        canvas.Brush.Color = c.ControllerBars;
        // Starts at the last visible event and walks back, so the loop can stop at the first event
        // before FirstTick without scanning the rest of the clip.
        int32_t i = FindEventIndexAfter(list, SongToClipTick(LastTick), FSequencer, false);
        if (i >= list->Count()) i = list->Count() - 1;
        const bool bend = ControllerKind == kKindBend;
        // Stored bend is signed, so its bars start at the middle and go both ways: at zoom 1 with
        // TopOffset 0, y0 is 128 - 8192 / 128 = 64.
        const int32_t y0 = RoundEven(bend ? Baseline - PixelsPerValue * kBendCentre : Baseline);
        const int32_t position = clip->Position();
        // Zoomed out, many events share a pixel column: a bar inside one already drawn there
        // adds no pixel, so only longer bars are drawn.
        int32_t columnX = INT32_MIN, reachUp = y0, reachDown = y0;
        bool squareDrawn = false;
        for (; i >= 0; --i) {
            const TEventRecord& e = *list->Event(i);
            const int32_t tick = e.Time + position;
            if (tick < FirstTick) break;
            if (!Shows(e)) continue;
            const int32_t x = RoundEven((tick - FirstTick) * PixelsPerTick);
            if (x != columnX) {
                columnX = x;
                reachUp = reachDown = y0;
                squareDrawn = false;
            }
            // A zero value has a bar of no length, so a small square marks it, once per pixel
            // column.
            if (e.Data2 == 0) {
                if (!squareDrawn) canvas.FillRect(KRect{x - 2, y0 - 2, x + 2, y0 + 2});
                squareDrawn = true;
                continue;
            }
            const int32_t y = RoundEven(y0 - PixelsPerValue * e.Data2);
            // Upward and downward reach are kept apart, as bend can have both in one column. With
            // y0 at 128 and a bar already up to 60, one ending at 80 is skipped and one ending at
            // 40 is drawn.
            if (y < y0 ? y >= reachUp : y <= reachDown) continue;
            canvas.MoveTo(x, y0);
            canvas.LineTo(x, y);
            if (y < y0)
                reachUp = y;
            else
                reachDown = y;
        }
    }
    PaintLoop(canvas);
}

// ---- TControllerLegend ----

void TControllerLegend::PaintContent(TCanvas& canvas)
{
    const ViewColours colours = CurrentColours();
    if (FSequencer) {
        FillShadeRectHorz(canvas, KRect{0, 0, FWidth, FHeight}, colours.LegendBackground, colours.LegendShade);
        canvas.Font.Name = "Small Fonts";
        canvas.Font.Size = 7;
        canvas.Font.Color = colours.LegendText;
        // A clear brush leaves the shading visible behind the text. It must be solid again before
        // the edge line below is filled.
        canvas.Brush.Style = bsClear;
        const char* const* labels = LegendLabels(ControllerKind);
        for (int32_t k = 0; k < 5; ++k) {
            const std::string text = labels[k];
            const int32_t w = canvas.TextWidth(text);
            const int32_t h = canvas.TextHeight(text);
            // The first label hangs below the top line and the others are centred on theirs. With
            // TopOffset 0, LaneHeight 128 and text 10 high they start at 0, 27, 59, 91 and 123.
            const int32_t y = k == 0 ? RoundEven(TopOffset) : RoundEven(TopOffset + k * LaneHeight / 4 - h / 2.0);
            canvas.TextOut(FWidth - 2 - w, y, text);
        }
        canvas.Brush.Style = bsSolid;
    }
    canvas.Brush.Color = colours.LegendText;
    canvas.FillRect(KRect{FWidth - 1, 0, FWidth, FHeight});
}
