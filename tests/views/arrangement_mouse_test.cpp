/*
 * These cases drive the arrangement view's mouse handling with scripted presses, moves and
 * releases, and check its effect on clips, tracks, view settings and undo steps. The fixture
 * builds a small song with its layout and hands both to the mouse object, and each case turns
 * ticks and rows into pixels through that same layout. Gestures follow the order press, moves,
 * release, since several actions only take effect at the release. Undo is checked by comparing
 * saved images of the song. Held buttons and edge scrolling run on a hand-driven clock with
 * explicit AutoScrollTick calls.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "foundation/conversions.h"
#include "foundation/streams.h"
#include "platform/dispatcher.h"
#include "scripted_user_interface.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"
#include "support/arrangement_song.h"
#include "views/arrangement_header.h"
#include "views/arrangement_mouse.h"
#include "widgets/tick_source.h"

namespace {

using song::MouseButton;
using song::MouseMode;
using song::MouseRecord;

// The base part is built first, so master and layout exist by the time the mouse object is bound
// to them. The Locate callback captures this, so a MouseSong must stay where it was made and not
// be copied or moved.
struct MouseSong : song_test::ArrangementSong {
    song::ArrangementMouse mouse{master, layout};
    std::optional<int32_t> located;
    std::vector<uint8_t> pressed;

    MouseSong()
    {
        // The dispatcher is shared by the whole process, so anything an earlier case left queued
        // is dropped before this song starts.
        plat::Dispatcher::Instance().Clear();
        master.View.SelectionSnap = 0; // no snapping unless a case asks
        master.View.ClipEdgeSnap = 0;
        master.View.AutoSelectClips = 0;
        layout.SetBounds({0, 0, 1000, 600});
        mouse.Locate = [this](int32_t tick) { located = tick; };
    }
    // RowOf's result is dereferenced unchecked, so the object must have a row in the current
    // layout.
    const song::RowLayout& Row(const TTrackObject* o) { return *layout.RowOf(o); }
    int32_t MidY(const TTrackObject* o) { return (Row(o).LaneRect.Top + Row(o).LaneRect.Bottom) / 2; }
    // The middle of the clip's rectangle.
    std::pair<int32_t, int32_t> At(const TTrackClip& c)
    {
        // For the note clip, which runs from 4 to 12 beats, this is the x of beat 8, well away
        // from both edges where a press could mean a resize.
        return {layout.TickToX((c.Start + c.End) / 2), MidY(c.Track())};
    }
    void Press(int32_t x, int32_t y, uint8_t shift = 0) { mouse.MouseDown({MouseButton::Left, shift, x, y}); }
    void Move(int32_t x, int32_t y, uint8_t shift = 0) { mouse.MouseMove({MouseButton::Left, shift, x, y}); }
    void Release(int32_t x, int32_t y, uint8_t shift = 0) { mouse.MouseUp({MouseButton::Left, shift, x, y}); }
    // A press at a, a move to b in two steps and the release there; the song as it was after
    // the press (which may select) is kept in pressed.
    void Drag(std::pair<int32_t, int32_t> a, std::pair<int32_t, int32_t> b, uint8_t shift = 0)
    {
        Press(a.first, a.second, shift);
        pressed = Image();
        Move((a.first + b.first) / 2, (a.second + b.second) / 2, shift);
        Move(b.first, b.second, shift);
        Release(b.first, b.second, shift);
    }
    // The cast drops the fraction of a pixel, so a drag can end up to one pixel's worth of ticks
    // short. The cases therefore compare starts with a tolerance of TicksPerPixel plus one.
    int32_t Dx(int32_t ticks) const { return int32_t(float(ticks) * layout.PixelsPerTick()); }
    std::vector<uint8_t> Image()
    {
        // Saving the whole master to memory makes two states comparable byte by byte, but only in
        // what the stream holds.
        TMemoryStream m;
        master.SaveToStream(m);
        return m.Bytes();
    }
    int32_t Steps() { return master.UndoManager().Count(); }
    // Needs at least one step on the undo stack, as the index is the count less one.
    TundoRedo* LastStep() { return master.UndoManager().Items(Steps() - 1); }
    TTrackClip* ClipOn(int32_t track, int32_t i = 0) { return tracks[track]->Clips.GetClip(i); }
};

TEST(ArrangementMouse, ClickSelectsAloneAndASecondClickDeselects)
{
    MouseSong s;
    // Selected beforehand so that the click has another clip to deselect.
    s.controlClip->Selected = true;
    const auto at = s.At(*s.noteClip);
    s.Press(at.first, at.second);
    s.Release(at.first, at.second);
    EXPECT_TRUE(s.noteClip->Selected);
    EXPECT_FALSE(s.controlClip->Selected);
    s.Press(at.first, at.second);
    // A press on a selected clip may still turn into a drag, so the selection has to survive until
    // the button comes up without a move.
    EXPECT_TRUE(s.noteClip->Selected) << "deselected only at the release";
    s.Release(at.first, at.second);
    EXPECT_FALSE(s.noteClip->Selected);
}

TEST(ArrangementMouse, DragsMoveOrCopyInOneUndoStep)
{
    struct Case {
        const char* name;
        uint8_t shift;
        int16_t kind;
        bool copies, both;
    };
    // Shift outranks ctrl: with both held the clips are moved, not copied, and the undo kind is
    // the one for a move. The field named both marks the case where the control clip has to travel
    // along.
    const Case cases[] = {
        {"plain", 0, song::kUndoMoveClips, false, false},
        {"ctrl", song::kCtrlKey, song::kUndoCopyClips, true, false},
        {"shift+ctrl", song::kShiftKey | song::kCtrlKey, song::kUndoMoveClips, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MouseSong s;
        const int32_t tpqn = s.tpqn;
        const int32_t steps = s.Steps();
        const auto a = s.At(*s.noteClip);
        s.Drag(a, {a.first + s.Dx(8 * tpqn), a.second}, c.shift);
        ASSERT_EQ(s.Steps(), steps + 1);
        EXPECT_EQ(s.LastStep()->Caption, "Drag Clip/s");
        EXPECT_EQ(s.LastStep()->Kind, c.kind);
        const int32_t moved = 4 * tpqn + 8 * tpqn;
        if (c.copies) {
            ASSERT_EQ(s.tracks[0]->Clips.Count(), 2);
            // The original stays at index 0 and loses its selection to the copy, so a following
            // action works on the new clip.
            EXPECT_EQ(s.ClipOn(0, 0)->Start, 4 * tpqn);
            EXPECT_FALSE(s.ClipOn(0, 0)->Selected);
            EXPECT_NEAR(s.ClipOn(0, 1)->Start, moved, int32_t(s.layout.TicksPerPixel()) + 1);
            EXPECT_TRUE(s.ClipOn(0, 1)->Selected);
        } else {
            ASSERT_EQ(s.tracks[0]->Clips.Count(), 1);
            EXPECT_NEAR(s.ClipOn(0)->Start, moved, int32_t(s.layout.TicksPerPixel()) + 1);
        }
        if (c.both) {
            // The control clip starts at beat 8 and must land near beat 16, although the press was
            // on the note clip.
            EXPECT_NEAR(s.ClipOn(1)->Start, 8 * tpqn + 8 * tpqn, int32_t(s.layout.TicksPerPixel()) + 1);
        }
        ASSERT_TRUE(s.master.UndoStep());
        // One undo must lead back to the image taken after the press, not before it: the selection
        // made by the press is no part of the drag's step.
        EXPECT_EQ(s.Image(), s.pressed);
    }
}

TEST(ArrangementMouse, DropsLandOnTheFirstOrLastTrackAndNotBeforeTickZero)
{
    struct Case {
        const char* name;
        int32_t dy;    // from the clip's row
        int32_t ticks; // horizontal move
        int32_t track; // where it lands
        int32_t start; // -1: as moved
    };
    const Case cases[] = {
        {"above the first", -1000, 0, 0, -1},
        {"below the last", 1000, 0, 2, -1},
        {"left of zero", 0, -100000, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MouseSong s;
        TTrackClip* clip = s.controlClip; // on the second track
        const int32_t start = clip->Start;
        const auto a = s.At(*clip);
        // Moves of 1000 px overshoot the 600 px window, so y is held one pixel inside the lanes.
        // The two vertical cases thus always drop at the very top or bottom.
        const int32_t y = std::clamp(a.second + c.dy, s.layout.ClipLanes.Top + 1, s.layout.ClipLanes.Bottom - 1);
        s.Drag(a, {a.first + s.Dx(c.ticks), y});
        EXPECT_EQ(clip->Track(), s.tracks[c.track]);
        // A start of -1 is only a marker for an unchanged start. It can't clash with a real
        // result, because a drag far to the left has to stop at tick 0.
        EXPECT_EQ(clip->Start, c.start < 0 ? start : c.start);
    }
}

TEST(ArrangementMouse, DurationDraggedToNothingKeepsOneTick)
{
    MouseSong s;
    s.master.View.ClipEdgeAdjust = 1;
    const song::RowLayout& row = s.Row(s.tracks[0]);
    // Two pixels inside the clip's end, near enough to count as its edge once ClipEdgeAdjust is
    // on.
    const int32_t right = s.layout.TickToX(s.noteClip->End) - 2;
    const int32_t y = (row.LaneRect.Top + row.LaneRect.Bottom) / 2;
    // Hovering with no button already has to announce the resize, before any press.
    s.mouse.MouseMove({MouseButton::None, 0, right, y});
    EXPECT_EQ(s.mouse.Hint(), "Adjust duration of clip");
    EXPECT_EQ(s.mouse.Cursor(), song::CursorKind::SizeWE);
    const int32_t steps = s.Steps();
    // The drop is left of the clip's own start, where the plain difference would be a negative
    // duration. It has to stop at 1 tick and still count as one undo step.
    s.Drag({right, y}, {s.layout.Lanes.Left + 1, y});
    EXPECT_EQ(s.noteClip->Duration(), 1);
    EXPECT_EQ(s.Steps(), steps + 1);
    EXPECT_EQ(s.LastStep()->Kind, song::kUndoAdjustDuration);
}

TEST(ArrangementMouse, LaneClicksLocateAndKeepTheSelection)
{
    for (const bool beats : {false, true}) {
        SCOPED_TRACE(beats);
        MouseSong s;
        s.master.View.SelectionMode = 0; // ranges
        s.master.SnapPosToBeats = beats;
        s.noteClip->Selected = true;
        // A third of a beat past beat 20, so snapping gives beat 20 whether it rounds down or to
        // the nearest beat.
        const int32_t x = s.layout.TickToX(20 * s.tpqn + s.tpqn / 3);
        const int32_t y = s.MidY(s.tracks[2]);
        s.Press(x, y);
        EXPECT_EQ(s.mouse.Mode(), MouseMode::LaneSelection);
        s.Release(x, y);
        ASSERT_TRUE(s.located);
        // A pixel can cover several ticks, so the unsnapped expectation is read back from x
        // instead of using the tick that x was made from.
        const int32_t tick = s.layout.XToTick(x);
        EXPECT_EQ(*s.located, beats ? 20 * s.tpqn : tick);
        EXPECT_TRUE(s.noteClip->Selected);
    }
}

TEST(ArrangementMouse, NothingChangesWhileRecording)
{
    MouseSong s;
    s.song.seq.Playing = true;
    s.song.seq.Recording = true;
    const int32_t steps = s.Steps();
    tlv_test::ScriptedUserInterface ui;
    // The refused drag reports through a message box, which the script expects and answers with
    // mrOk.
    ui.ExpectMessage("not available during recording", mrOk);
    const auto a = s.At(*s.noteClip);
    s.Drag(a, {a.first + s.Dx(4 * s.tpqn), a.second});
    s.song.seq.Playing = false;
    s.song.seq.Recording = false;
    EXPECT_EQ(s.Steps(), steps);
    // Compared with the image after the press, so a selection made by the press is allowed. Only
    // the drag itself must leave nothing behind.
    EXPECT_EQ(s.Image(), s.pressed);
}

TEST(ArrangementMouse, HeldAtTheRightEdgeScrollsAfterTheDelay)
{
    MouseSong s;
    // Time stands still unless Advance is called, which makes the delay and the scroll speed
    // exact.
    kit::ManualTickSource clock;
    const auto a = s.At(*s.noteClip);
    s.Press(a.first, a.second);
    // The last pixel column of the lanes, with the button still down, is what starts the
    // scrolling.
    s.Move(s.layout.ClipLanes.Right - 1, a.second);
    EXPECT_EQ(s.mouse.Hint(), "Dragging Clips - Use SHIFT to drag or select multiple clips. Use CTRL to drag copy.");
    EXPECT_EQ(s.mouse.Cursor(), song::CursorKind::MultiDrag);
    clock.Advance(100);
    s.mouse.AutoScrollTick();
    EXPECT_EQ(s.master.View.ScrollTick, 0) << "within the first 150 ms";
    // 100 and 900 ms make the 1000 in the formula: time counts from reaching the edge, without
    // taking off the 150 ms delay. The result is 0.25 * 0.1, or 2.5 percent of the visible span.
    clock.Advance(900);
    s.mouse.AutoScrollTick();
    // a = (1000 / 2000)^2 of a tenth of the visible span.
    const float span = float(s.layout.Lanes.Width()) * s.layout.TicksPerPixel();
    EXPECT_EQ(s.master.View.ScrollTick, RoundF(span * 0.1f * 0.25f));
    const int32_t shift = s.mouse.DragTickShift();
    clock.Advance(1000);
    s.mouse.AutoScrollTick();
    EXPECT_GT(s.master.View.ScrollTick, RoundF(span * 0.1f * 0.25f));
    // The pointer has not moved since, yet the tick under it has, so the dragged clips must shift
    // by more as well.
    EXPECT_GT(s.mouse.DragTickShift(), shift) << "the drag follows the scroll";
    s.Release(s.layout.ClipLanes.Right - 1, a.second);
    EXPECT_FALSE(s.mouse.AutoScrolling());
}

TEST(ArrangementMouse, HoverHints)
{
    MouseSong s;
    const auto a = s.At(*s.noteClip);
    s.mouse.MouseMove({MouseButton::None, 0, a.first, a.second});
    EXPECT_EQ(s.mouse.Hint(), "Track Clip: Untitled (SHIFT+MOUSE = Drags Multiple; CTRL+MOUSE = Drags Copies)");
    EXPECT_EQ(s.mouse.Cursor(), song::CursorKind::Drag);
    // Beat 24 lies past the clip's end at beat 12, so the pointer is on the same row but over an
    // empty lane.
    s.mouse.MouseMove({MouseButton::None, 0, s.layout.TickToX(24 * s.tpqn), a.second});
    EXPECT_EQ(s.mouse.Hint(), "Track : Lead");
    // The bottom right corner belongs to no clip or track, which leaves the general hint naming
    // the selection mode.
    s.mouse.MouseMove({MouseButton::None, 0, s.layout.Bounds().Right - 1, s.layout.Bounds().Bottom - 1});
    EXPECT_EQ(s.mouse.Hint(), "Sequencer : Current Selection Mode Is 'Select And Drag Clips'");
}

TEST(ArrangementMouse, ZoomButtonsStepOnceAClickAndRepeatWhenHeld)
{
    MouseSong s;
    const KRect& b = s.layout.VertZoomInButton;
    const int32_t x = (b.Left + b.Right) / 2, y = (b.Top + b.Bottom) / 2;
    kit::ManualTickSource clock;
    const int32_t zoom = s.master.View.VertZoom;
    s.Press(x, y);
    clock.Advance(100);
    s.mouse.AutoScrollTick();
    // After 100 ms nothing has stepped yet; the single step of 10 comes with the release.
    EXPECT_EQ(s.master.View.VertZoom, zoom) << "a short press does not repeat";
    s.Release(x, y);
    EXPECT_EQ(s.master.View.VertZoom, zoom + 10);

    s.Press(x, y);
    clock.Advance(200);
    s.mouse.AutoScrollTick();
    s.mouse.AutoScrollTick();
    s.Release(x, y);
    // Past the delay each AutoScrollTick steps by 10, even with no time between the two, and the
    // release adds its own 10. That makes three steps, 40 above the start with the earlier click.
    EXPECT_EQ(s.master.View.VertZoom, zoom + 10 + 3 * 10);

    s.mouse.MouseDown({MouseButton::Right, 0, x, y});
    s.mouse.MouseUp({MouseButton::Right, 0, x, y});
    EXPECT_EQ(s.master.View.VertZoom, zoom + 40 + 40) << "the right button steps coarse";
}

TEST(ArrangementMouse, LeavingClipModeDeselects)
{
    MouseSong s;
    s.noteClip->Selected = true;
    // The button is a toggle: the first click sets the mode to 0 and drops the clip selection, the
    // second sets it back to 1.
    const KRect& b = s.layout.ControlElement(song::kClipModeButton);
    const int32_t x = (b.Left + b.Right) / 2, y = (b.Top + b.Bottom) / 2;
    s.Press(x, y);
    s.Release(x, y);
    EXPECT_EQ(s.master.View.SelectionMode, 0);
    EXPECT_FALSE(s.noteClip->Selected);
    s.Press(x, y);
    s.Release(x, y);
    EXPECT_EQ(s.master.View.SelectionMode, 1);
}

TEST(ArrangementMouse, TrackDraggedOntoTheFolderMovesIntoItInOneStep)
{
    MouseSong s;
    const song::RowLayout& row = s.Row(s.tracks[0]);
    // Two pixels in from the header's bottom right corner. The check below makes sure no header
    // control lies there, as a press on one would not begin a track drag.
    const int32_t x = row.HeaderRect.Right - 2, y = row.HeaderRect.Bottom - 2;
    ASSERT_EQ(song::HitTestHeader(row, x, y), song::kHeaderEmpty);
    const song::RowLayout& folder = s.Row(s.folder);
    const int32_t steps = s.Steps();
    // Dropping at mid-height of the folder's row means into the folder, and the new parent and the
    // move share one undo step.
    s.Drag({x, y}, {folder.HeaderRect.Right - 2, (folder.RowRect.Top + folder.RowRect.Bottom) / 2});
    EXPECT_EQ(s.tracks[0]->Parent(), s.folder);
    EXPECT_EQ(s.Steps(), steps + 1);
    EXPECT_EQ(s.LastStep()->Caption, "Drag Track");
}

} // namespace
