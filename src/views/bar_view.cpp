/*
 * Gives a clip-editor surface its time axis: ticks map to pixels through the zoom, the first
 * visible tick and the width, and mouse input maps back to ticks clamped to the song. Changes of
 * size, zoom or scroll go through Recalculate, which refreshes the derived scale fields, places
 * the position marker and invalidates. Sequencer messages reach a registered control through
 * ViewMessage and become virtual calls that derived views override. The free functions change song
 * state, such as the play position, the loop and the selection, and Locate and the loop fallback
 * post a message so that the views follow.
 */
#include "views/bar_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/music_theory.h"
#include "foundation/settings.h"
#include "platform/dispatcher.h"
#include "song/event_list.h"
#include "song/meter_keys.h"
#include "song/pattern.h"
#include "song/sequencer_track.h"
#include "song/track_clip.h"
#include "views/time_bar.h"
#include "widgets/colour_set.h"
#include "widgets/drawing.h"

namespace views {

bool DrawNotesBorder = true;

int32_t RoundEven(double value)
{
    // Clamping comes before the cast because converting a double outside the int32 range is
    // undefined. In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    const double r = std::nearbyint(value);
    return int32_t(std::clamp(r, -2147483648.0, 2147483647.0));
}

// Null for a null sequencer and also for a master of another type, so callers need a path without
// one.
TTrackMaster* MasterOf(TSequencer* seq) { return seq ? dynamic_cast<TTrackMaster*>(seq->Master()) : nullptr; }

int32_t SongEnd(TSequencer& seq) { return seq.MaxTick(); }

// Rounds to the nearest grid multiple, then steps back whole grid units until the result lies
// before the song end. With a step of 120, tick 180 is 1.5 steps and goes to 240, while tick 60 is
// 0.5 and goes to 0.
int32_t SnapTime(TSequencer& seq, int32_t tick)
{
    const int32_t step = seq.SnapTicks > 0 ? seq.SnapTicks : 1;
    // The 64-bit product keeps a tick near the int32 limit from overflowing when it rounds up.
    int64_t r = int64_t(step) * int64_t(std::nearbyint(double(tick) / double(step)));
    while (r >= SongEnd(seq))
        r -= step;
    return int32_t(r);
}

namespace {
// Looks up the bar with ticks before zero counted as zero, and fills in a missing beat length or
// bar end, the latter as four beats. The beat functions below divide by the beat length and limit
// to the bar end, so they should use this rather than FindBar.
TBarInfo BarAt(TSequencer& seq, int32_t tick)
{
    TBarInfo info = seq.MeterKeys()->FindBar(std::max(tick, 0));
    if (info.TicksPerBeat <= 0) info.TicksPerBeat = song::TicksPerQuarterOf(&seq);
    if (info.NextBarStart <= info.BarStart) info.NextBarStart = info.BarStart + info.TicksPerBeat * 4;
    return info;
}
} // namespace

int32_t NearestBeat(TSequencer& seq, int32_t tick)
{
    const TBarInfo b = BarAt(seq, tick);
    // Before the song start there are no bars, so beats are counted from tick 0 with the first
    // bar's beat length.
    if (tick < 0) return int32_t(std::floor(double(tick) / b.TicksPerBeat + 0.5)) * b.TicksPerBeat;
    const int64_t n = int64_t(std::floor(double(tick - b.BarStart) / b.TicksPerBeat + 0.5));
    // Beats count from the bar start, not from zero, so meter changes are respected. With a bar at
    // 1920 and beats of 480, tick 2200 gives n = 1 and 2400. The limit keeps a bar shorter than
    // its beats from reaching into the next one.
    return int32_t(std::min<int64_t>(b.BarStart + n * b.TicksPerBeat, b.NextBarStart));
}

// The result lies strictly after the tick: with beats of 480 from a bar at 0, tick 480 gives 960,
// not 480. Before zero, floor plus one does the same, so -100 gives 0.
int32_t NextBeat(TSequencer& seq, int32_t tick)
{
    const TBarInfo b = BarAt(seq, tick);
    if (tick < 0) return int32_t(std::floor(double(tick) / b.TicksPerBeat) + 1) * b.TicksPerBeat;
    const int64_t n = (tick - b.BarStart) / b.TicksPerBeat + 1;
    return int32_t(std::min<int64_t>(b.BarStart + n * b.TicksPerBeat, b.NextBarStart));
}

void Locate(TSequencer& seq, double tick)
{
    // The inner max keeps the clamp bounds in order for a song of length zero.
    const int32_t t = std::clamp(RoundEven(tick), 0, std::max(SongEnd(seq) - 1, 0));
    // Both positions are set before the master resets and primes at them, and the views are told
    // last.
    seq.PlayTick = seq.MidiOutTick = t;
    if (TTrackMaster* m = MasterOf(&seq)) {
        m->ResetAtPosition();
        // Audio clips sounding here read ahead before the clock goes on.
        m->PrimeClips();
    }
    seq.PostToViews(song::kViewPosition);
}

// With a track master the whole change is left to it. The fallback accepts the ends in either
// order and widens an empty range by one quarter.
void SetLoopRange(TSequencer& seq, int32_t a, int32_t b)
{
    if (TTrackMaster* m = MasterOf(&seq)) {
        m->SetLoopRange(a, b);
        return;
    }
    if (a == b) b = a + seq.TicksPerQuarter();
    seq.LoopStart = std::min(a, b);
    seq.LoopEnd = std::max(a, b);
    seq.PostToViews(song::kViewLoopChanged);
}

// Clears the song-wide clip selection and this clip's event selection first, and selects the clip
// last so that the clearing cannot undo it.
void SelectOnlyClip(TSequencer& seq, TTrackClip& clip)
{
    seq.Root().SelectAllClips(false);
    if (clip.Pattern()) clip.Pattern()->SetAllSelected(false);
    clip.SetHasSelectedEvents(false);
    clip.SetSelected(true);
}

void UpdateEventSelection(TTrackClip& clip)
{
    clip.SetHasSelectedEvents(clip.Pattern() && clip.Pattern()->HasSelection());
}

void ExtendLoopToSelection(TSequencer& seq, TTrackClip& clip)
{
    if (!clip.HasSelectedEvents || !clip.Pattern()) return;
    // The bounds start crossed, so lo > hi after the loop means that no event was selected. They
    // are 64-bit because time plus duration can exceed int32.
    int64_t lo = INT64_MAX, hi = INT64_MIN;
    TPattern& p = *clip.Pattern();
    for (int32_t i = 0; i < p.Count(); ++i) {
        const TEventRecord* e = p.Event(i);
        if (!e->Selected) continue;
        lo = std::min<int64_t>(lo, e->Time);
        hi = std::max<int64_t>(hi, int64_t(e->Time) + std::max(e->Duration, 0));
    }
    if (lo > hi) return;
    // Event times are relative to the clip, so its position is added. The loop only grows: with a
    // loop of 0 to 1920, a clip at 960 and selected events spanning 480 to 1200, the selection is
    // 1440 to 2160 and the loop becomes 0 to 2160.
    const int32_t a = int32_t(std::min<int64_t>(seq.LoopStart, lo + clip.Position()));
    const int32_t b = int32_t(std::max<int64_t>(seq.LoopEnd, hi + clip.Position()));
    SetLoopRange(seq, a, b);
    clip.SetSelected(true);
}

void DispatchViewMessage(uint32_t message, const ViewMessageHandlers& h)
{
    const std::function<void()>* f = nullptr;
    switch (message) {
    case song::kViewUpdate:
        f = &h.Options;
        break;
    case song::kViewLoopChanged:
        f = &h.Loop;
        break;
    case song::kViewSongChanged:
        f = &h.Song;
        break;
    case song::kViewPosition:
        f = &h.Position;
        break;
    case song::kViewStateChanged:
        f = &h.State;
        break;
    case song::kViewTransport:
        f = &h.Transport;
        break;
    default:
        break;
    }
    // Both an unknown message and an unset handler end here without a call.
    if (f && *f) (*f)();
}

std::string KeyText(int32_t key)
{
    std::string name;
    NoteName(key, name);
    return name + " - " + std::to_string(key);
}

ViewColours CurrentColours()
{
    // Starts from the struct's defaults, which stay in force without a global colour set. Panel
    // and FontColour keep theirs in either case.
    ViewColours c;
    if (GlobalColors) {
        c.Background = GlobalColors->Background;
        c.Notes = GlobalColors->Note;
        c.NotePress = GlobalColors->NoteMouseDown;
        c.MajorLines = GlobalColors->MajorLines;
        c.MinorLines = GlobalColors->MinorLines;
        // The theme's remaining clip-editor entries, in its order.
        c.EbonyKeys = GlobalColors->EbonyPianoKeys;
        c.LegendBackground = GlobalColors->IvoryPianoKeys;
        // The index order is fixed by the theme. Shades sit in the same array as colours and are
        // read back as signed percentages.
        const auto& v = GlobalColors->ViewColors;
        c.ViewShade = int32_t(v[0]);
        c.TempoLine = v[1];
        c.ControllerBars = v[2];
        c.NoteEdge = v[3];
        c.NoteTopLeft = v[4];
        c.NoteBottomRight = v[5];
        c.NoteBorderShade = int32_t(v[6]);
        c.LegendShade = int32_t(v[7]);
        c.NoteShade = int32_t(v[8]);
        c.LegendText = v[9];
        c.TimelineShade = int32_t(v[10]);
        c.EbonyShade = int32_t(v[11]);
    }
    return c;
}

} // namespace views

using namespace views;

// ---- TSequencerControl ----

TSequencerControl::~TSequencerControl()
{
    FClip = nullptr;
    // The sequencer is still used here, so it must outlive the control or be taken off first with
    // SetSequencer(nullptr).
    if (FSequencer) FSequencer->DetachView(this);
    plat::Dispatcher::Instance().CancelOwner(static_cast<song::SequencerView*>(this));
}

// Does not attach to the new sequencer: call UpdateRegistration afterwards to receive its
// messages. The clip id is kept and is looked up in the new song from then on.
void TSequencerControl::SetSequencer(TSequencer* seq)
{
    if (seq == FSequencer) return;
    if (FSequencer && FRegistered) FSequencer->DetachView(this);
    FRegistered = false;
    FSequencer = seq;
    FClip = nullptr;
    Recalculate();
}

void TSequencerControl::UpdateRegistration()
{
    if (!FSequencer) return;
    if (RegisterSeqControl)
        FSequencer->AttachView(this);
    else
        FSequencer->DetachView(this);
    FRegistered = RegisterSeqControl;
}

// Looks the clip up by id on each call, so a removed clip yields null rather than a stale pointer.
// Use this instead of reading FClip, which holds just the last result.
TTrackClip* TSequencerControl::GetClip()
{
    FClip = FSequencer ? FSequencer->Root().GetClipById(FClipId) : nullptr;
    return FClip;
}

void TSequencerControl::SetClipId(int32_t id)
{
    if (id == FClipId) return;
    FClipId = id;
    ClipChanged();
}

// With a clip at 1920, song tick 2400 becomes clip tick 480. Without a clip the result is 0, which
// also is a valid tick, so check HasClip where the difference matters.
int32_t TSequencerControl::SongToClipTick(int32_t tick)
{
    TTrackClip* c = GetClip();
    return c ? tick - c->Position() : 0;
}

int32_t TSequencerControl::ClipToSongTick(int32_t tick)
{
    TTrackClip* c = GetClip();
    return c ? tick + c->Position() : 0;
}

void TSequencerControl::OptionsChanged() { DoubleBuffered = IniReadBool("GDI", "AllowDoubleBuffering", true); }

void TSequencerControl::ViewMessage(uint32_t message, intptr_t, intptr_t)
{
    // The handlers are matched by position to the struct's fields: options, loop, song, position,
    // state, transport. The null last entry makes this control ignore transport messages.
    DispatchViewMessage(message, {[this] { OptionsChanged(); }, [this] { LoopChanged(); }, [this] { SongModified(); },
                                  [this] { PositionChanged(); }, [this] { SequencerUpdated(); }, nullptr});
}

void TSequencerControl::MakeClipTrackCurrent()
{
    TTrackClip* c = GetClip();
    TTrackMaster* m = MasterOf(FSequencer);
    if (c && c->Track() && m) m->View.CurrentTrackId = c->Track()->TrackNumber;
}

void TSequencerControl::SetBounds(int32_t width, int32_t height)
{
    if (width == FWidth && height == FHeight) return;
    FWidth = width;
    FHeight = height;
    Recalculate();
}

void TSequencerControl::MouseDown(const MouseEvent& e)
{
    ShiftState = e.Shift;
    // Any button other than the right one, the middle one included, counts as left.
    if (e.Button == kRight)
        RightDown = true;
    else
        LeftDown = true;
    MakeClipTrackCurrent();
}

void TSequencerControl::MouseUp(const MouseEvent& e)
{
    if (e.Button == kRight)
        RightDown = false;
    else
        LeftDown = false;
}

void TSequencerControl::Invalidate()
{
    ++InvalidateCount;
    if (OnInvalidate) OnInvalidate();
}

void TSequencerControl::SetCursor(Cursor c)
{
    if (c == CurrentCursor) return;
    CurrentCursor = c;
    if (OnCursor) OnCursor(c);
}

// ---- TCustomBarView ----

void TCustomBarView::CreatePositionMarker(bool follow)
{
    // 1 is a marker that is placed and shown, -1 one that only makes the view scroll during
    // playback, and 0, the initial value, none.
    FMarkerTag = follow ? 1 : -1;
    MarkerVisible = false;
}

// The order matters, as each value is derived from the one before and PositionChanged needs the
// new LastTick. At 0.1 pixels per tick a width of 800 shows 8000 ticks, so a FirstTick of 1920
// gives a LastTick of 9920.
void TCustomBarView::Recalculate()
{
    Invalidate();
    PixelsPerTick = PixelsPerTickAt(HorzZoom);
    TicksPerPixel = 1.0 / PixelsPerTick;
    VisibleTicks = FWidth * TicksPerPixel;
    LastTick = RoundEven(FirstTick + VisibleTicks);
    // This can scroll and so enter Recalculate again; it ends because SetFirstTick ignores an
    // unchanged tick.
    PositionChanged();
    Invalidate();
}

void TCustomBarView::PositionChanged()
{
    if (!HasMarker() || !FSequencer) return;
    const int32_t p = FSequencer->PlayTick;
    const bool playing = FSequencer->Playing;
    if (MarkerFollows()) {
        if (playing) {
            MarkerVisible = true;
            // Playback turns pages: once the play tick leaves the visible range, it becomes the
            // new left edge. When stopped, the view stays and the marker hides outside the range.
            if (p < FirstTick || p >= LastTick) {
                SetFirstTick(p);
                MarkerLeft = 0;
            } else {
                MarkerLeft = XOfTick(p);
            }
        } else {
            MarkerVisible = p >= FirstTick && p < LastTick;
            if (MarkerVisible) MarkerLeft = XOfTick(p);
        }
    } else if (playing && (p < FirstTick || p >= LastTick)) {
        SetFirstTick(p);
    }
}

void TCustomBarView::MarkerMouseDown(int32_t x)
{
    if (!FSequencer || FSequencer->Playing || FSequencer->Recording) return;
    FMarkerStartX = x;
    FMarkerStartTick = FSequencer->PlayTick;
    FMarkerDragging = true;
}

void TCustomBarView::MarkerMouseMove(int32_t x)
{
    if (!FMarkerDragging || !FSequencer || FSequencer->Playing || FSequencer->Recording) return;
    // The tick is computed from where the drag began, not from the last move, so rounding does not
    // add up. At 10 ticks per pixel, going from x 10 to 30 adds 200 ticks.
    double tick;
    if (x >= FMarkerStartX)
        tick = std::min<double>(FMarkerStartTick + RoundEven((x - FMarkerStartX) * TicksPerPixel),
                                SongEnd(*FSequencer) - 1);
    else
        tick = std::max<double>(FMarkerStartTick - (FMarkerStartX - x) * TicksPerPixel, 0.0);
    Locate(*FSequencer, tick);
    PositionChanged();
    // The qualified call skips a derived view's MouseMove, so no editing gesture starts; it
    // updates the move tick and the info bar.
    if (MarkerFollows()) TCustomBarView::MouseMove(MouseEvent{MarkerLeft + x, 0, kLeft, 0});
}

// Uses the down and move ticks in either order. Mode -1 snaps both to beats and ends one tick
// before the last: with beats of 480, a drag from 500 to 530 snaps to 480 twice, the end moves on
// to 960, and the loop is 480 to 959.
void TCustomBarView::SelectLoopFromDrag(int32_t mode)
{
    if (!FSequencer) return;
    double a = std::min(DownTickF, MoveTickF), b = std::max(DownTickF, MoveTickF);
    int32_t start = RoundEven(a), end = RoundEven(b);
    if (mode == -1) {
        start = NearestBeat(*FSequencer, start);
        end = NearestBeat(*FSequencer, end);
        if (start >= end) end = NextBeat(*FSequencer, end);
        if (end > start + 2) end -= 1;
    }
    views::SetLoopRange(*FSequencer, start, end);
    Invalidate();
}

void TCustomBarView::EditModeChanged()
{
    GestureMode = EditMode;
    Invalidate();
}

void TCustomBarView::PaintLoop(TCanvas& canvas)
{
    if (!FSequencer) return;
    const int32_t ls = FSequencer->LoopStart, le = FSequencer->LoopEnd;
    if (ls >= LastTick || le < FirstTick) return;
    const int32_t x0 = XOfTick(std::max(ls, FirstTick));
    const int32_t x1 = le > LastTick ? FWidth : XOfTick(le);
    // Inverts what is already drawn, so it must run after the content, and a second call would
    // remove the band again.
    InvertRectArea(canvas, KRect{x0, 0, x1, FHeight});
}

// The callback runs after Recalculate, so listeners read the new range. During playback a view
// with a marker goes straight back to the play tick if the new range does not contain it.
void TCustomBarView::SetFirstTick(int32_t tick)
{
    if (tick == FirstTick) return;
    FirstTick = tick;
    Recalculate();
    if (FireFirstTickChanged && OnFirstTickChanged) OnFirstTickChanged(this);
}

double TCustomBarView::PixelsPerTickAt(double zoom) const
{
    // The zoom counts pixels per tick of a song at the default resolution, so one zoom shows
    // as many bars whatever resolution the song has.
    const int32_t tpqn = song::TicksPerQuarterOf(FSequencer);
    // A song with twice the default resolution gets half the pixels per tick.
    return tpqn == song::kDefaultTicksPerQuarter ? zoom : zoom * song::kDefaultTicksPerQuarter / tpqn;
}

// Zero and negative zooms are refused because TicksPerPixel is the reciprocal of the scale.
void TCustomBarView::SetHorzZoom(double z)
{
    // The same zoom after a change of the song's resolution still rescales.
    if (z <= 0 || (z == HorzZoom && PixelsPerTick == PixelsPerTickAt(z))) return;
    HorzZoom = z;
    Recalculate();
}

void TCustomBarView::SetVertZoom(double z)
{
    if (z == VertZoom || z <= 0) return;
    VertZoom = z;
    Recalculate();
}

void TCustomBarView::SetVertPos(int32_t pos)
{
    if (pos == VertPos) return;
    VertPos = pos;
    Recalculate();
    if (FireVertPosChanged && OnVertPosChanged) OnVertPosChanged(this);
}

// Also runs for an unchanged mode, which sets GestureMode back to EditMode.
void TCustomBarView::SetEditMode(uint8_t mode)
{
    EditMode = mode;
    EditModeChanged();
}

void TCustomBarView::ClampTick(double& tick)
{
    if (tick < 0) tick = 0;
    if (FSequencer && tick >= SongEnd(*FSequencer)) tick = SongEnd(*FSequencer) - 1;
}

// Keeps the exact and the rounded tick in step; set them through here rather than one by one, as
// with the move and up ticks.
void TCustomBarView::SetDownTick(double t)
{
    ClampTick(t);
    DownTickF = t;
    DownTick = RoundEven(t);
}
void TCustomBarView::SetMoveTick(double t)
{
    ClampTick(t);
    MoveTickF = t;
    MoveTick = RoundEven(t);
}
void TCustomBarView::SetUpTick(double t)
{
    ClampTick(t);
    UpTickF = t;
    UpTick = RoundEven(t);
}

double TCustomBarView::TickAtX(int32_t x) const { return FSequencer ? x * TicksPerPixel + FirstTick : 0.0; }
// The inverse of TickAtX up to rounding. Ticks outside the view give negative values or values
// beyond the width, so painting code has to limit them.
int32_t TCustomBarView::XOfTick(double tick) const { return RoundEven((tick - FirstTick) * PixelsPerTick); }

void TCustomBarView::MouseDown(const MouseEvent& e)
{
    TSequencerControl::MouseDown(e);
    Moved = false;
    SetDownTick(TickAtX(e.X));
}

void TCustomBarView::MouseMove(const MouseEvent& e)
{
    Moved = true;
    SetMoveTick(TickAtX(e.X));
    if (FInfoBar) FInfoBar->SetFirstLine(TickToBarText(MoveTick));
}

void TCustomBarView::MouseUp(const MouseEvent& e)
{
    TSequencerControl::MouseUp(e);
    SetUpTick(TickAtX(e.X));
}

std::string TCustomBarView::TickToBarText(int32_t tick)
{
    if (!FSequencer) return "0:00:000";
    TBarBeat bb;
    FSequencer->TicksToBarBeat(tick, bb);
    char buf[48];
    // Bar 5, beat 2, tick 30 reads 5:02:030.
    std::snprintf(buf, sizeof buf, "%d:%02d:%03d", int(bb.Bar), int(bb.Beat), int(bb.TickInBeat));
    return buf;
}

// ---- TBarViewWindow ----

void TBarViewWindow::ShadeBeforeClip(TCanvas& canvas, TTrackClip& clip)
{
    const int32_t start = clip.Position() + clip.StartOffset();
    if (LastTick <= 0 || start < FirstTick) return;
    // When the view begins before the song, the hatching starts at tick 0.
    const int32_t x0 = FirstTick < 0 ? XOfTick(0) : 0;
    const int32_t x1 = start > LastTick ? FWidth : XOfTick(start);
    if (x1 <= x0) return;
    const KRect r{x0, 0, x1, FHeight};
    canvas.SetClipRect(r);
    canvas.Pen = TPen{clBlack, 1};
    // Each line rises to the right by the full height, so the first one starts that far left of
    // the area to fill its upper left corner. The clip rectangle cuts off what sticks out.
    for (int32_t x = x0 - FHeight; x < x1; x += 6) {
        canvas.MoveTo(x, FHeight);
        canvas.LineTo(x + FHeight, 0);
    }
    canvas.NoClip();
}

void TBarViewWindow::PaintContent(TCanvas& canvas) { PaintGrid(canvas); }

void TBarViewWindow::PaintGrid(TCanvas& canvas)
{
    const KRect all{0, 0, FWidth, FHeight};
    if (!FSequencer) {
        canvas.Brush = TBrush{RGB(204, 204, 204)};
        canvas.FillRect(all);
        return;
    }
    const ViewColours c = CurrentColours();
    FillShadeRect(canvas, all, c.Background, ShadeUp ? -c.ViewShade : c.ViewShade);
    // Starts at the bar that contains the left edge, so its first lines may lie left of the view
    // and are skipped by the x tests.
    TBarInfo b = FSequencer->MeterKeys()->FindBar(std::max(FirstTick, 0));
    int32_t start = b.BarStart;
    // The limit ends the loop even if the bars stop advancing.
    for (int guard = 0; guard < 100000; ++guard) {
        if (b.TicksPerBeat <= 0 || b.TicksPerBar <= 0) break;
        const int32_t x = XOfTick(start);
        if (x >= 0) {
            canvas.Brush = TBrush{c.MajorLines};
            canvas.FillRect(KRect{x, 0, x + 2, FHeight});
        }
        int32_t lastX = x;
        canvas.Brush = TBrush{c.MinorLines};
        for (int32_t beat = 1; beat < b.Numerator; ++beat) {
            lastX = XOfTick(double(start) + double(beat) * b.TicksPerBeat);
            if (lastX >= 0) canvas.FillRect(KRect{lastX, 0, lastX + 1, FHeight});
        }
        // Tests the bar's last beat line, so a bar partly in view is still drawn whole.
        if (lastX > FWidth) break;
        start += b.TicksPerBar;
        // Each bar is looked up anew so that a meter change takes effect at its own bar.
        b = FSequencer->MeterKeys()->FindBar(start);
        start = b.BarStart;
    }
}
