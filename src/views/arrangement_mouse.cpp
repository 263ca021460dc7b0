/*
 * Turns mouse events over the arrangement into hover hints, clip and range selection, drags, fader
 * moves and steps of the zoom and scroll controls. MouseDown hit-tests the point and fixes either
 * a control in element_ or a gesture in mode_; MouseMove and AutoScrollTick then refresh that
 * gesture, and MouseUp commits it and resets the state. While clips or clip edges are dragged only
 * preview values change, and the song itself is edited in the Drop methods inside an edit and undo
 * pair. The anchor, the pressed object and the modifier keys come from the press, so the release
 * handlers must run before ResetMouseState.
 */
#include "views/arrangement_mouse.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "foundation/application.h"
#include "foundation/conversions.h"
#include "foundation/undo_manager.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"
#include "song/snap_codes.h"
#include "song/track_clip.h"
#include "song/track_master.h"
#include "views/arrangement_header.h"
#include "views/arrangement_layout.h"
#include "widgets/tick_source.h"

namespace song {

namespace {

// Width in pixels of the grab zones at a clip's ends, and of the border of the clip lanes where a
// held drag scrolls.
constexpr int32_t kEdgeZone = 4;
// A held button or an edge scroll starts repeating only after this delay, so a quick click gives a
// single step.
constexpr uint32_t kRepeatDelayMs = 150;

// DragTrack and None fall through to the empty text; for DragTrack, MouseMove replaces it at once
// with a text that depends on the drop point.
const char* ModeHint(MouseMode mode)
{
    switch (mode) {
    case MouseMode::DragClips:
        return "Dragging Clips - Use SHIFT to drag or select multiple clips. Use CTRL to drag copy.";
    case MouseMode::LaneSelection:
        return "Defining Selection - Also select on timeline to select over all tracks";
    case MouseMode::TimelineSelection:
        return "Defining Selection";
    case MouseMode::DragStartOffset:
        return "Adjusting start offset of clip";
    case MouseMode::DragDuration:
        return "Adjusting duration of clip";
    case MouseMode::Volume:
        return "Adjusting track output volume";
    case MouseMode::Pan:
        return "Adjusting track output pan";
    case MouseMode::Amp:
        return "Adjusting track output amp";
    default:
        return "";
    }
}

CursorKind ModeCursor(MouseMode mode)
{
    switch (mode) {
    case MouseMode::DragClips:
        return CursorKind::MultiDrag;
    case MouseMode::DragStartOffset:
    case MouseMode::DragDuration:
        return CursorKind::SizeWE;
    case MouseMode::None:
        return CursorKind::Default;
    default:
        return CursorKind::Hand;
    }
}

// The clip's rectangle in its row, unclipped.
KRect ClipRect(const ArrangementLayout& layout, const RowLayout& row, const TTrackClip& clip)
{
    // The horizontal edges may lie outside the visible lanes, so UpdateHover also tests the point
    // against the lane area before it looks at clips.
    return {layout.TickToX(clip.Start), row.LaneRect.Top, layout.TickToX(clip.End), row.LaneRect.Bottom};
}

} // namespace

ArrangementMouse::ArrangementMouse(TTrackMaster& master, ArrangementLayout& layout) : master_(master), layout_(layout)
{
}

// True from the press of the left button on, even before the pointer has moved. A control held
// with the right button does not count.
bool ArrangementMouse::Moving() const { return pressed_ == MouseButton::Left; }

void ArrangementMouse::RequestRepaint()
{
    if (Repaint) Repaint();
}

void ArrangementMouse::SetHint(const std::string& text, CursorKind cursor)
{
    hint_ = text;
    cursor_ = cursor;
}

int32_t ArrangementMouse::TrackNumber(const TSequencerTrack* track) const
{
    // Track numbers are 1-based, with 0 for a null track; the drag targets in ViewCache and
    // CurrentTrackId use the same numbering.
    return track ? master_.Sequencer().Tracks().IndexOf(track) + 1 : 0;
}

// Picks the first track whose lane ends at or below y, so a point above the first lane gives the
// first track and one below the last lane gives the last. With lanes ending at 100 and 150, y =
// 120 and y = 400 both give the second. Tracks without a row are passed over, and the result is
// null only when no track has one. Callers that must reject points outside the tracks also test
// TrackArea.
TSequencerTrack* ArrangementMouse::TrackAtY(int32_t y) const
{
    TSequencerTracks& tracks = master_.Sequencer().Tracks();
    TSequencerTrack* last = nullptr;
    for (int32_t i = 0; i < tracks.Count(); ++i) {
        TSequencerTrack* t = tracks.GetTrack(i);
        const RowLayout* row = layout_.RowOf(t);
        if (!row) continue;
        last = t;
        if (row->LaneRect.Bottom >= y) return t;
    }
    return last;
}

// Ends a gesture: clearing pressed_ makes MouseDown accept a new press and MouseMove return to
// hovering. The hint and the last computed range stay as they are.
void ArrangementMouse::ResetMouseState()
{
    moved_ = false;
    pressed_ = MouseButton::None;
    hoveredClip_ = nullptr;
    hoveredTrack_ = nullptr;
    hoveredObject_ = nullptr;
    pressTrack_ = nullptr;
    pressObject_ = nullptr;
    headerElement_ = kHeaderOutside;
    element_ = -1;
    mode_ = MouseMode::None;
    pendingEdge_ = MouseMode::None;
    pressShift_ = 0;
    timerRunning_ = false;
}

// Finds the row, track and clip under the point and sets the matching hint. It overwrites the
// hover fields, so during a drag it runs only where the drop target is wanted; DropEdge and the
// click on a clip rely on hoveredClip_ still being the pressed one.
void ArrangementMouse::UpdateHover(int32_t x, int32_t y)
{
    hoveredClip_ = nullptr;
    hoveredTrack_ = nullptr;
    hoveredObject_ = nullptr;
    pendingEdge_ = MouseMode::None;
    const bool clipMode = master_.View.SelectionMode == 1;
    for (const RowLayout& row : layout_.Rows) {
        if (!row.RowRect.Contains(x, y) || !row.Object) continue;
        hoveredObject_ = row.Object;
        auto* track = dynamic_cast<TSequencerTrack*>(row.Object);
        hoveredTrack_ = track;
        if (track && row.LaneRect.Contains(x, y) && layout_.Lanes.Contains(x, y)) {
            for (int32_t i = 0; i < track->Clips.Count(); ++i) {
                TTrackClip* clip = track->Clips.GetClip(i);
                const KRect r = ClipRect(layout_, row, *clip);
                if (!clip || !r.Contains(x, y)) continue;
                hoveredClip_ = clip;
                // The start zone is tested first and wins on narrow clips. For a clip from x = 100
                // to 106, pixels 100 to 103 adjust the start offset and only 104 and 105 the
                // duration.
                if (master_.View.ClipEdgeAdjust && x < r.Left + kEdgeZone) {
                    pendingEdge_ = MouseMode::DragStartOffset;
                    SetHint("Adjust start offset of clip", CursorKind::SizeWE);
                } else if (master_.View.ClipEdgeAdjust && x >= r.Right - kEdgeZone) {
                    pendingEdge_ = MouseMode::DragDuration;
                    SetHint("Adjust duration of clip", CursorKind::SizeWE);
                } else if (clipMode) {
                    const TPattern* p = clip->Pattern();
                    const std::string name = !p ? "No Pattern" : p->Name.empty() ? "Untitled" : p->Name;
                    SetHint("Track Clip: " + name + " (SHIFT+MOUSE = Drags Multiple; CTRL+MOUSE = Drags Copies)",
                            CursorKind::Drag);
                }
                // In range mode the body of a clip gives no hint of its own, so the code goes on
                // to the track's hint, but hoveredClip_ stays set for the context menu.
                if (pendingEdge_ != MouseMode::None || clipMode) return;
                break;
            }
        }
        // The first row is the master's; it is recognised by its address, so the loop has to run
        // over references and not copies.
        const bool isMaster = &row == &layout_.Rows.front();
        if (const int32_t element = HitTestHeader(row, x, y); element != kHeaderOutside && !isMaster) {
            if (const std::string hint = HeaderHint(element); !hint.empty())
                SetHint(hint, CursorKind::Hand);
            else
                SetHint("Drag track - hold mouse down and drag the track onto another track or folder to move it.",
                        CursorKind::Drag);
            return;
        }
        if (isMaster)
            SetHint(layout_.Lanes.Contains(x, y) ? "Timeline - drag to select loop and all clips in new loop. Drag "
                                                   "with SHIFT key down to select only clips starting after new loop "
                                                   "start."
                                                 : "Track Master",
                    CursorKind::Default);
        else
            SetHint((track ? "Track : " : "Track Folder : ") + row.Object->Name, CursorKind::Default);
        return;
    }
    SetHint(std::string("Sequencer : Current Selection Mode Is '") +
                (clipMode ? "Select And Drag Clips" : "Select Ranges") + "'",
            CursorKind::Default);
}

void ArrangementMouse::MouseDown(const MouseRecord& m)
{
    layout_.EnsureCurrent();
    // The first button pressed owns the gesture. A second button is ignored until the first is
    // released, and the middle button does nothing.
    if (m.Button == MouseButton::Middle || pressed_ != MouseButton::None) return;
    UpdateHover(m.X, m.Y);
    pressTrack_ = hoveredTrack_;
    pressObject_ = hoveredObject_;
    headerElement_ = kHeaderOutside;
    moved_ = false;
    pressX_ = lastX_ = m.X;
    pressY_ = lastY_ = m.Y;
    pressed_ = m.Button;
    // The anchor is kept as a tick as well as a pixel, so it stays at the same place in the song
    // when the view scrolls during the drag.
    pressTick_ = layout_.XToTick(m.X);
    pressShift_ = m.Shift;
    // Controls are tested before anything in the lanes, so a press on a button cannot also start a
    // selection.
    element_ = layout_.HitControl(m.X, m.Y);
    if (element_ >= 0) {
        PressControl(m);
        return;
    }
    if (m.Button != MouseButton::Left) {
        // The menu is built for the state of this press and runs its commands later.
        const ContextTarget target = TargetAt(m.X, m.Y);
        // The target has been copied out first because the reset clears the hover fields.
        // Resetting before the callback also means that the release of this button is ignored.
        ResetMouseState();
        if (ContextMenu) ContextMenu(target);
        return;
    }
    const bool clipMode = master_.View.SelectionMode == 1;
    const bool inMaster = !layout_.Rows.empty() && layout_.Rows.front().LaneRect.Contains(m.X, m.Y);
    // The order of these tests decides what a press means: a clip edge wins in both selection
    // modes, a clip body counts only in clip mode, and otherwise a press on a clip starts a range
    // like one on the empty lane.
    if (pendingEdge_ != MouseMode::None) {
        mode_ = pendingEdge_;
        master_.Sequencer().Root().SelectAllClips(false);
        UpdateEdgeDrag(m.X);
    } else if (hoveredClip_ && clipMode) {
        // Remembered before the selection changes, because a click without movement sets the
        // opposite state in MouseUp. Clicking a selected clip thus deselects it, although the
        // press has just selected it again.
        clipWasSelected_ = hoveredClip_->Selected;
        if (m.Shift & (kShiftKey | kCtrlKey)) {
            hoveredClip_->SetSelected(true);
            // SHIFT or CTRL alone adds the clip to the selection; both together select all clips.
            if ((m.Shift & kShiftKey) && (m.Shift & kCtrlKey)) master_.Sequencer().Root().SelectAllClips(true);
        } else {
            master_.Sequencer().Root().SelectAllClips(false);
            hoveredClip_->SetSelected(true);
        }
        SelectionChanged();
        mode_ = MouseMode::DragClips;
        TTrackClips& selected = *master_.SelectedClips();
        // A negative start marks a clip without a drop target, which DropClips skips.
        // UpdateClipDrag then fills in the targets for a shift of zero.
        for (int32_t i = 0; i < selected.Count(); ++i)
            selected.GetClip(i)->ViewCache = {-1, -1, -1};
        UpdateClipDrag(m.X, m.Y);
    } else if (layout_.ClipLanes.Contains(m.X, m.Y)) {
        mode_ = MouseMode::LaneSelection;
        UpdateRangeSelection(m.X);
    } else if (inMaster) {
        mode_ = MouseMode::TimelineSelection;
        UpdateRangeSelection(m.X);
    } else if (const RowLayout* row = HeaderRow()) {
        headerElement_ = HitTestHeader(*row, m.X, m.Y);
        switch (headerElement_) {
        case kHeaderEmpty:
            mode_ = MouseMode::DragTrack;
            break;
        case kHeaderVolume:
            mode_ = MouseMode::Volume;
            break;
        case kHeaderPan:
            mode_ = MouseMode::Pan;
            break;
        case kHeaderAmp:
            mode_ = MouseMode::Amp;
            break;
        default:
            break;
        }
    }
    timerRunning_ = true;
    timerStart_ = kit::TickCount();
    RequestRepaint();
}

ContextTarget ArrangementMouse::TargetAt(int32_t x, int32_t y)
{
    layout_.EnsureCurrent();
    UpdateHover(x, y);
    // On the master's row TrackValid can be true while Track is null, so a reader has to check
    // MasterRow before using Track.
    ContextTarget t;
    const RowLayout* master = layout_.Rows.empty() ? nullptr : &layout_.Rows.front();
    t.MasterRow = master && master->RowRect.Contains(x, y);
    t.TrackValid = hoveredObject_ != nullptr;
    t.Track = t.MasterRow ? nullptr : hoveredObject_;
    t.InMasterLane = t.MasterRow && master->LaneRect.Contains(x, y) && layout_.Lanes.Contains(x, y);
    t.ClipValid = hoveredClip_ != nullptr;
    t.Clip = hoveredClip_;
    return t;
}

void ArrangementMouse::MouseMove(const MouseRecord& m)
{
    layout_.EnsureCurrent();
    lastX_ = m.X;
    lastY_ = m.Y;
    // Hover is updated only while no button is held, which keeps the pressed clip in hoveredClip_
    // throughout a drag.
    if (pressed_ == MouseButton::None) {
        UpdateHover(m.X, m.Y);
        return;
    }
    // Any move event during a press turns the click into a drag; there is no minimum distance.
    moved_ = true;
    if (element_ >= 0) {
        StepControl(pressed_, m.X, m.Y);
        return;
    }
    if (pressed_ != MouseButton::Left) return;
    SetHint(ModeHint(mode_), ModeCursor(mode_));
    switch (mode_) {
    case MouseMode::DragClips:
        UpdateClipDrag(m.X, m.Y);
        break;
    case MouseMode::LaneSelection:
    case MouseMode::TimelineSelection:
        UpdateRangeSelection(m.X);
        break;
    case MouseMode::DragStartOffset:
    case MouseMode::DragDuration:
        UpdateEdgeDrag(m.X);
        break;
    case MouseMode::Volume:
    case MouseMode::Pan:
    case MouseMode::Amp:
        if (pressTrack_ && HeaderRow()) DragFader(*pressTrack_, *HeaderRow(), headerElement_, m.X);
        break;
    case MouseMode::DragTrack: {
        const bool over = TrackAtY(m.Y) && layout_.TrackArea.Contains(m.X, m.Y);
        SetHint(over ? "Dragging track" : "Cannot drop track there", over ? CursorKind::Drag : CursorKind::NoDrop);
        break;
    }
    default:
        break;
    }
    RequestRepaint();
}

// Computes where each selected clip would land and stores start, end and track number in its
// ViewCache. The clips keep their positions until DropClips reads these values.
void ArrangementMouse::UpdateClipDrag(int32_t x, int32_t y)
{
    const int32_t tickShift = layout_.XToTick(x) - pressTick_;
    int32_t trackShift = 0;
    if (pressTrack_) trackShift = TrackNumber(TrackAtY(y)) - TrackNumber(pressTrack_);
    const bool changed = tickShift != dragTickShift_ || trackShift != dragTrackShift_;
    dragTickShift_ = tickShift;
    dragTrackShift_ = trackShift;
    // The drop targets, as the painting of the dragged clips shows them.
    const int32_t tracks = master_.Sequencer().Tracks().Count();
    TTrackClips& selected = *master_.SelectedClips();
    for (int32_t i = 0; i < selected.Count(); ++i) {
        TTrackClip& clip = *selected.GetClip(i);
        // Each clip is snapped by its own start, so the distances between the dragged clips can
        // change by the snapping. A start before the song is moved to 0, and the length is kept.
        int32_t start = master_.SnapTick(TickSum(clip.Start, tickShift), master_.View.SelectionSnap);
        start = std::max(start, 0);
        // Each clip is also clamped on its own. With four tracks and a shift of 2, clips on tracks
        // 3 and 4 both land on track 4.
        const int32_t number = std::clamp(TrackNumber(clip.Track()) + trackShift, 1, std::max(tracks, 1));
        clip.ViewCache = {start, TickSum(start, clip.End - clip.Start), number};
    }
    if (changed) RequestRepaint();
}

// Computes the range afresh from the press tick and the pointer, so repeated snapping does not add
// up. MouseUp calls it once more with widen set before the range is applied.
void ArrangementMouse::UpdateRangeSelection(int32_t x, bool widen)
{
    selFrom_ = std::max(0, pressTick_);
    selTo_ = std::max(0, layout_.XToTick(x));
    SnapRange(*master_.Sequencer().MeterKeys(), master_.Sequencer().TicksPerQuarter(), selFrom_, selTo_, widen,
              master_.View.SelectionSnap);
}

// Only the shift for the preview changes here; the clip itself is edited in DropEdge.
void ArrangementMouse::UpdateEdgeDrag(int32_t x)
{
    const int32_t shift = master_.SnapTick(layout_.XToTick(x) - pressTick_, master_.View.ClipEdgeSnap);
    const bool changed = shift != edgeShift_;
    edgeShift_ = shift;
    if (changed) RequestRepaint();
}

// Must follow changes to the clips' selected flags, since the drag code works on the collected
// list and not on the flags. With automatic selection on, the loop follows the clips as well.
void ArrangementMouse::SelectionChanged()
{
    master_.CollectSelectedClips(*master_.SelectedClips());
    if (master_.View.AutoSelectClips) master_.LoopToClips();
}

void ArrangementMouse::UpdateCurrentTrack()
{
    // Outside the track area the current track stays as it was, because TrackAtY alone would
    // return the nearest track.
    if (TSequencerTrack* t = TrackAtY(lastY_); t && layout_.TrackArea.Contains(lastX_, lastY_))
        master_.View.CurrentTrackId = TrackNumber(t);
}

void ArrangementMouse::DropClips()
{
    UpdateCurrentTrack();
    if (!master_.BeginEdit()) return;
    // The keys held at the press decide, not those at the release. SHIFT together with CTRL moves
    // the clips, as that pair has selected all of them.
    const bool copy = (pressShift_ & kCtrlKey) && !(pressShift_ & kShiftKey);
    auto undo = master_.BeginUndo("Drag Clip/s", copy ? kUndoCopyClips : kUndoMoveClips);
    {
        ListUpdate rootUpdate(master_.Sequencer().Root());
        TSequencerTracks& tracks = master_.Sequencer().Tracks();
        // A copy of the list: moving clips between tracks reorders the selection.
        std::vector<TTrackClip*> clips;
        TTrackClips& selected = *master_.SelectedClips();
        for (int32_t i = 0; i < selected.Count(); ++i)
            clips.push_back(selected.GetClip(i));
        for (TTrackClip* clip : clips) {
            TTrackClip* moving = clip;
            if (copy) {
                moving = new TTrackClip(clip->Track());
                moving->Assign(*clip);
                // The drop target is read from the clip that moves, so the copy needs the source's
                // ViewCache.
                moving->ViewCache = clip->ViewCache;
                clip->Track()->Clips.AddUnique(moving);
                // The selection passes from the source to its copy, so that SelectionChanged
                // collects the new clips.
                clip->SetSelected(false);
                moving->SetSelected(true);
            }
            const auto target = moving->ViewCache;
            if (target[0] < 0) continue;
            ListUpdate u(*moving);
            // The target is the clip's visible start, while SetPosition takes the position before
            // the start offset, so the offset is subtracted.
            moving->SetPosition(target[0] - moving->StartOffset());
            if (target[2] >= 1 && target[2] <= tracks.Count()) moving->SetTrack(tracks.GetTrack(target[2] - 1));
        }
    }
    SelectionChanged();
    master_.EndEdit();
    master_.EndUndo(std::move(undo));
}

void ArrangementMouse::DropEdge(int32_t x)
{
    UpdateEdgeDrag(x);
    TTrackClip* clip = hoveredClip_;
    if (!clip || !master_.BeginEdit()) return;
    const bool start = mode_ == MouseMode::DragStartOffset;
    auto undo = master_.BeginUndo(start ? "Adjust Start Offset" : "Adjust Clip Duration",
                                  start ? kUndoAdjustStartOffset : kUndoAdjustDuration);
    const int32_t snap = master_.View.ClipEdgeSnap;
    const int32_t at = layout_.XToTick(x);
    {
        ListUpdate u(*clip);
        if (start) {
            // The old offset plus the pointer's movement: with an offset of 100, a press at tick
            // 480 and a release at 600, the result is 220 before snapping.
            const int32_t offset = std::max(0, at + clip->StartOffset() - pressTick_);
            clip->SetStartOffset(std::max(0, master_.SnapTick(offset, snap)));
        } else {
            // The old length plus the movement: a clip from 480 to 960 pressed at 950 and released
            // at 1070 becomes 600 ticks long before snapping. The limit of 1 is applied again
            // after snapping, which could round a short length down to 0.
            const int32_t duration = std::max(1, at + clip->End - pressTick_ - clip->Start);
            clip->SetDuration(std::max(1, master_.SnapTick(duration, snap)));
        }
    }
    master_.EndEdit();
    master_.EndUndo(std::move(undo));
}

void ArrangementMouse::PressControl(const MouseRecord& m)
{
    switch (element_) {
    // The scroll tracks jump to the pointer on the press. Zoom and scroll buttons do nothing yet;
    // they step on release, on moves and through AutoScrollTick.
    case kHorzTrack:
    case kVertTrack:
        StepControl(m.Button, m.X, m.Y);
        break;
    case kEventEditButton:
    case kSnapButton:
    case kHelpButton:
    case kZoomScrollMenu:
    case kHorzMenu:
    case kVertMenu:
        // These open their menus at once; the arrangement's commands build them.
        if (OpenMenu) OpenMenu(element_);
        // The press ends here, so the button's release finds no pressed button and MouseUp returns
        // early.
        ResetMouseState();
        return;
    default:
        break;
    }
    timerRunning_ = true;
    timerStart_ = kit::TickCount();
    RequestRepaint();
}

void ArrangementMouse::ReleaseControl(const MouseRecord& m)
{
    // The control chosen at the press decides what happens. The default case gives zoom and scroll
    // buttons their step for a plain click.
    switch (element_) {
    case kClipModeButton:
        SetSelectionMode(master_.View.SelectionMode == 1 ? 0 : 1);
        break;
    case kTrackControlsButton:
        master_.SetShowTrackControls(master_.View.ShowTrackControls == 0);
        break;
    case kAutoSelectButton:
        master_.SetAutoSelectClips(master_.View.AutoSelectClips == 0);
        break;
    case kCopyButton:
    case kPasteButton:
    case kDeleteButton:
    case kUndoButton:
    case kRedoButton:
    case kAudioFilesButton:
        if (Command) Command(element_);
        break;
    case kHelpButton:
        break;
    default:
        StepControl(m.Button, m.X, m.Y);
        break;
    }
}

void ArrangementMouse::SetSelectionMode(uint8_t mode)
{
    if (master_.View.SelectionMode == mode) return;
    master_.View.SelectionMode = mode;
    // Leaving clip mode clears the selection, and the list is collected again so that it holds no
    // deselected clips.
    if (mode != 1) {
        master_.Sequencer().Root().SelectAllClips(false);
        master_.CollectSelectedClips(*master_.SelectedClips());
    }
    RequestRepaint();
}

void ArrangementMouse::StepControl(MouseButton button, int32_t x, int32_t y)
{
    if (button != MouseButton::Left && button != MouseButton::Right) return;
    // The right button takes larger steps: 40 instead of 10 vertically, 320 instead of 40
    // horizontally, and ten times the scroll amount. A smaller HorzZoom value means zooming in.
    const bool coarse = button == MouseButton::Right;
    const float f = coarse ? 10.0f : 1.0f;
    const ArrangementSettings& v = master_.View;
    switch (element_) {
    case kVertZoomIn:
        layout_.SetVertZoom(v.VertZoom + (coarse ? 40 : 10));
        break;
    case kVertZoomOut:
        layout_.SetVertZoom(v.VertZoom - (coarse ? 40 : 10));
        break;
    case kHorzZoomIn:
        layout_.SetHorzZoom(v.HorzZoom - (coarse ? 320 : 40));
        break;
    case kHorzZoomOut:
        layout_.SetHorzZoom(v.HorzZoom + (coarse ? 320 : 40));
        break;
    case kScrollDown:
        layout_.ScrollDown(f);
        break;
    case kScrollUp:
        layout_.ScrollUp(f);
        break;
    case kScrollRight:
        layout_.ScrollRight(f);
        break;
    case kScrollLeft:
        layout_.ScrollLeft(f);
        break;
    case kHorzTrack: {
        if (coarse) break;
        const KRect& t = layout_.HorzTrack;
        // The pointer's share of the track, held between 0 and 1. With a track from 10 to 210 and
        // x = 60 the share is 0.25, which scrolls to tick 2000 of a range of 8000. A track without
        // width gives 0 and avoids the division.
        const float share = t.Width() > 0 ? float(std::clamp(x, t.Left, t.Right) - t.Left) / float(t.Width()) : 0.0f;
        layout_.SetScrollTick(RoundF(float(layout_.ScrollTickRange) * share));
        break;
    }
    case kVertTrack: {
        if (coarse) break;
        const KRect& t = layout_.VertTrack;
        const float share = t.Height() > 0 ? float(std::clamp(y, t.Top, t.Bottom) - t.Top) / float(t.Height()) : 0.0f;
        layout_.SetScrollY(RoundF(float(layout_.ScrollYRange) * share));
        break;
    }
    default:
        break;
    }
}

// The row is looked up anew on each call because EnsureCurrent may have rebuilt the rows since the
// press. The result is null when nothing was pressed or the object no longer has a row.
const RowLayout* ArrangementMouse::HeaderRow() const { return pressObject_ ? layout_.RowOf(pressObject_) : nullptr; }

void ArrangementMouse::DropTrack()
{
    if (!master_.BeginEdit()) return;
    auto undo = master_.BeginUndo("Drag Track", kUndoDragTrack);
    UpdateCurrentTrack();
    // Hover still describes the press, so it is refreshed to find the object under the release
    // point; the dragged one is kept apart in pressObject_.
    UpdateHover(lastX_, lastY_);
    TTrackObject* target = hoveredObject_;
    try {
        if (target && pressObject_ && target != pressObject_) target->AddTrackObject(pressObject_);
    } catch (...) {
        // A failed move still has to close the edit and the undo step before the exception goes on
        // to the caller.
        master_.EndEdit();
        master_.EndUndo(std::move(undo));
        throw;
    }
    master_.EndEdit();
    master_.EndUndo(std::move(undo));
}

// A click counts only where it was pressed: on the same control of the same row.
void ArrangementMouse::HeaderRelease(const MouseRecord& m)
{
    const RowLayout* row = HeaderRow();
    if (!row || !row->RowRect.Contains(m.X, m.Y) || HitTestHeader(*row, m.X, m.Y) != headerElement_) return;
    UpdateCurrentTrack();
    std::unique_ptr<TMenuItemModel> menu;
    HeaderClick(master_, *pressObject_, headerElement_, menu);
    if (!menu) return;
    // The member keeps the model alive after this method returns, since ShowMenu receives only a
    // reference.
    Menu = std::move(menu);
    if (ShowMenu) ShowMenu(*Menu);
}

void ArrangementMouse::SelectRange(bool lanes)
{
    // CTRL wins when both keys were held at the press.
    const int32_t code = (pressShift_ & kCtrlKey) ? 2 : (pressShift_ & kShiftKey) ? 1 : 0;
    TTrackFolder& root = master_.Sequencer().Root();
    {
        ListUpdate u(root);
        master_.SetLoopRange(selFrom_, selTo_);
        root.SelectAllClips(false);
        const int32_t top = std::min(lastY_, pressY_), bottom = std::max(lastY_, pressY_);
        for (const RowLayout& row : layout_.Rows) {
            auto* track = dynamic_cast<TSequencerTrack*>(row.Object);
            if (!track) continue;
            // A lane drag takes the rows its vertical span touches, in either direction. Pressed
            // at y = 120 and released at 60, it skips a lane from 10 to 50 and takes one from 100
            // to 160. A drag on the timeline takes every track row.
            if (lanes && (row.LaneRect.Bottom < top || row.LaneRect.Top > bottom)) continue;
            track->SelectClipsInRange(selFrom_, selTo_, code, true);
        }
    }
    if (master_.View.SelectionMode == 1) master_.CollectSelectedClips(*master_.SelectedClips());
    if (lanes) UpdateCurrentTrack();
}

void ArrangementMouse::MouseUp(const MouseRecord& m)
{
    layout_.EnsureCurrent();
    // The release of another button must not end the gesture.
    if (m.Button != pressed_ || pressed_ == MouseButton::None) return;
    timerRunning_ = false;
    lastX_ = m.X;
    lastY_ = m.Y;
    if (element_ >= 0) {
        ReleaseControl(m);
    } else if (moved_) {
        switch (mode_) {
        case MouseMode::DragClips:
            DropClips();
            break;
        case MouseMode::LaneSelection:
        case MouseMode::TimelineSelection:
            UpdateRangeSelection(m.X, true);
            SelectRange(mode_ == MouseMode::LaneSelection);
            break;
        case MouseMode::DragStartOffset:
        case MouseMode::DragDuration:
            DropEdge(m.X);
            break;
        case MouseMode::DragTrack:
            DropTrack();
            break;
        case MouseMode::Volume:
        case MouseMode::Pan:
        case MouseMode::Amp:
            if (pressTrack_ && HeaderRow()) DragFader(*pressTrack_, *HeaderRow(), headerElement_, m.X);
            break;
        default:
            // A header button still counts as clicked after some movement, provided the release is
            // on the same element.
            HeaderRelease(m);
            break;
        }
    } else {
        switch (mode_) {
        case MouseMode::DragClips:
            UpdateCurrentTrack();
            if (hoveredClip_) hoveredClip_->SetSelected(!clipWasSelected_);
            SelectionChanged();
            break;
        case MouseMode::LaneSelection:
        case MouseMode::TimelineSelection: {
            int32_t tick = std::max(0, layout_.XToTick(m.X));
            // A click without a drag moves the song position and leaves the loop range alone; the
            // tick goes to the nearest beat only when that setting is on.
            if (master_.SnapPosToBeats) tick = NearestBeat(*master_.Sequencer().MeterKeys(), tick);
            if (Locate) Locate(tick);
            if (mode_ == MouseMode::LaneSelection) UpdateCurrentTrack();
            break;
        }
        default:
            HeaderRelease(m);
            break;
        }
    }
    // Has to come last, as the handlers above read the mode, the pressed objects and the modifier
    // keys.
    ResetMouseState();
    RequestRepaint();
}

// Meant to be called repeatedly while a button is held; it repeats buttons and scrolls when a drag
// rests at the border of the clip lanes.
void ArrangementMouse::AutoScrollTick()
{
    if (!timerRunning_) return;
    const uint32_t elapsed = kit::TickCount() - timerStart_;
    if (elapsed < kRepeatDelayMs) return;
    if (element_ >= 0) {
        // A held zoom or scroll button repeats; the scroll tracks follow the pointer instead.
        if (element_ != kHorzTrack && element_ != kVertTrack) StepControl(pressed_, lastX_, lastY_);
        return;
    }
    if (pressed_ != MouseButton::Left) return;
    // The speed grows with the time since the press and is squared below 1 for a slow start: 0.25
    // after one second, 1 after two, 1.5 after three and at most 2 from four seconds on. Vertical
    // scrolling runs 1.75 times as fast, up to 3.5.
    float a = float(elapsed) / 2000.0f;
    if (a < 1.0f) a *= a;
    a = std::min(a, 2.0f);
    const float v = 1.75f * a;
    const KRect& e = layout_.ClipLanes;
    const bool right = lastX_ >= e.Right - kEdgeZone, left = lastX_ < e.Left + kEdgeZone;
    const bool down = lastY_ >= e.Bottom - kEdgeZone, up = lastY_ < e.Top + kEdgeZone;
    switch (mode_) {
    case MouseMode::DragClips:
    case MouseMode::LaneSelection:
        if (right) layout_.ScrollRight(a);
        if (left) layout_.ScrollLeft(a);
        if (down) layout_.ScrollDown(v);
        if (up) layout_.ScrollUp(v);
        // After scrolling, the resting pointer lies over another tick or track, so the preview is
        // computed again from the last position.
        if (mode_ == MouseMode::DragClips)
            UpdateClipDrag(lastX_, lastY_);
        else
            UpdateRangeSelection(lastX_);
        break;
    // These gestures change only times, so they scroll horizontally alone.
    case MouseMode::TimelineSelection:
    case MouseMode::DragStartOffset:
    case MouseMode::DragDuration:
        if (right) layout_.ScrollRight(a);
        if (left) layout_.ScrollLeft(a);
        if (mode_ == MouseMode::TimelineSelection)
            UpdateRangeSelection(lastX_);
        else
            UpdateEdgeDrag(lastX_);
        break;
    case MouseMode::DragTrack:
        if (right) layout_.ScrollRight(a);
        if (down) layout_.ScrollDown(v);
        if (up) layout_.ScrollUp(v);
        break;
    default:
        break;
    }
}

} // namespace song
