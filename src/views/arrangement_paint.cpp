/*
 * Draws the whole arrangement view onto a canvas from the layout's rectangles and the theme's
 * fields; it reads the song but edits nothing in it. Paint works from back to front: backgrounds,
 * toolbar, scroll strips, rows, markers, ruler and last the play cursor, so each step may cover
 * what earlier ones drew. PaintRow splits into folders and tracks, and a track hands its lane to
 * PaintClips, which calls PaintEvents for the marks inside a clip. The helpers share the canvas's
 * pen, brush, font and clip, so the state one leaves behind matters to the next. The play cursor
 * is drawn by inverting pixels, and its place is kept in CursorDrawn and CursorRect.
 */
#include "views/arrangement_paint.h"

#include <algorithm>
#include <array>
#include <string>

#include "foundation/conversions.h"
#include "foundation/event_record.h"
#include "foundation/file_utils.h"
#include "song/audio_pattern.h"
#include "song/markers.h"
#include "song/pattern.h"
#include "song/seq_theme.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/track_clip.h"
#include "song/track_master.h"
#include "views/arrangement_layout.h"
#include "widgets/drawing.h"

namespace song {
namespace {

constexpr TColor kDefaultPen = RGB(221, 221, 221);
constexpr TColor kHatchGrey = RGB(153, 153, 153);
// Compared with a strict "greater than": after a line at x = 100, one at 108 is skipped and one at
// 109 is drawn.
constexpr int32_t kMinLineGap = 8;

// Puts the canvas and the in-progress flag back however the paint ends.
class PaintScope {
public:
    // Takes copies of the pen, brush, font and clip before anything is drawn. The flag must be
    // tested before a scope is built, because a nested scope would clear it at its end while the
    // outer paint was still running.
    PaintScope(TCanvas& c, bool& flag)
        : c_(c), flag_(flag), pen_(c.Pen), brush_(c.Brush), font_(c.Font), clip_(c.ClipRect())
    {
        flag_ = true;
    }
    ~PaintScope()
    {
        c_.Pen = pen_;
        c_.Brush = brush_;
        c_.Font = font_;
        c_.SetClipRect(clip_);
        flag_ = false;
    }
    // A copy would restore the canvas and clear the flag a second time, possibly in the middle of
    // a later paint.
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;

private:
    TCanvas& c_;
    bool& flag_;
    TPen pen_;
    TBrush brush_;
    TFont font_;
    KRect clip_;
};

// Rectangles that lie apart give an inverted result, not a zero one: 0..10 and 20..30 yield Left
// 20 and Right 10. Test the result with IsEmpty before using its width or height.
KRect Intersect(const KRect& a, const KRect& b)
{
    return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
}

bool Meets(const KRect& a, const KRect& b) { return !Intersect(a, b).IsEmpty(); }

// Leaves the brush solid in the fill colour. Code that writes transparent text afterwards has to
// set bsClear again, which is why that assignment recurs after fills in this code.
void FillFlat(TCanvas& c, const KRect& r, TColor colour)
{
    c.Brush.Color = colour;
    c.Brush.Style = bsSolid;
    c.FillRect(r);
}

// The pixel at y1 is left out, so the direction matters: from 10 to 20 covers 10..19, while from
// 20 to 10 covers 20..11.
void VLine(TCanvas& c, int32_t x, int32_t y0, int32_t y1)
{
    c.MoveTo(x, y0);
    c.LineTo(x, y1);
}

// Text larger than the box gets a negative offset and spills over evenly on both sides; only the
// canvas clip cuts it off.
void CentredText(TCanvas& c, const KRect& r, const std::string& text)
{
    c.TextOut(r.Left + (r.Width() - c.TextWidth(text)) / 2, r.Top + (r.Height() - c.TextHeight(text)) / 2, text);
}

// A fader knob 4 pixels wide at the value's place, never past the bar's right edge.
void PaintFader(TCanvas& c, const KRect& bar, float value, float scale, TColor barColour, TColor knobColour)
{
    if (!Shown(bar)) return;
    FillFlat(c, bar, barColour);
    // The scale brings the value to a fraction of the bar. With a width of 100 and a scale of
    // 1/127, a value of 64 puts the knob 50 pixels in; 127 gives 100, which the next line pulls
    // back to 96 so that the whole knob stays on the bar.
    int32_t x = bar.Left + RoundF(value * scale * float(bar.Width()));
    x = std::min(x, bar.Right - 4);
    FillFlat(c, {x, bar.Top, x + 4, bar.Bottom}, knobColour);
}

void Cross(TCanvas& c, const KRect& r, TColor colour)
{
    c.Pen = TPen{colour, 2};
    c.MoveTo(r.Left, r.Top);
    c.LineTo(r.Right, r.Bottom);
    c.MoveTo(r.Right, r.Top);
    c.LineTo(r.Left, r.Bottom);
}

// Line mix codes 1..16 on the canvas's few modes; the ones without a match copy the pen.
TPen HighlightPen(uint8_t code, TColor colour)
{
    // The starting pen, dotted in the theme's colour and copying, serves every code not listed
    // below. Codes 0, 11 and above 16 don't get here, as DrawHighlight deals with them first.
    TPen pen{colour, 1, psDot, pmCopy};
    switch (code) {
    case 1:
        pen.Color = clBlack;
        break;
    case 6:
        pen.Mode = pmNot;
        break;
    case 7:
        pen.Mode = pmXor;
        break;
    case 10:
        pen.Mode = pmNotXor;
        break;
    case 16:
        pen.Color = clWhite;
        break;
    default:
        break;
    }
    return pen;
}

// The program's own toolbar pictures, drawn in a 22 x 22 box in one colour: track controls,
// clip mode, auto-select, snap, copy/cut, paste, extended delete, event editing, undo, redo,
// audio files, help.
void DrawToolbarPicture(TCanvas& c, int32_t index, const KRect& b, TColor colour)
{
    // All coordinates hang on the box's edges and centre, so a picture follows its button. An
    // index without a case draws nothing.
    const int32_t l = b.Left, t = b.Top, r = b.Right, m = (b.Top + b.Bottom) / 2, cx = (b.Left + b.Right) / 2;
    c.Pen = TPen{colour, 2};
    c.Brush = TBrush{colour, bsClear};
    auto line = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        c.MoveTo(x0, y0);
        c.LineTo(x1, y1);
    };
    auto frame = [&](const KRect& f) { c.Rectangle(f); };
    switch (index) {
    case 0:
        for (int32_t y : {t + 5, m, b.Bottom - 5})
            line(l + 4, y, r - 4, y);
        break;
    case 1:
        frame({l + 4, t + 6, r - 4, b.Bottom - 6});
        break;
    case 2:
        frame({l + 3, t + 6, r - 8, b.Bottom - 6});
        line(r - 6, m, r - 2, m);
        break;
    case 3:
        line(l + 5, t + 4, l + 5, m + 3);
        line(r - 5, t + 4, r - 5, m + 3);
        line(l + 5, m + 3, cx, b.Bottom - 4);
        line(cx, b.Bottom - 4, r - 5, m + 3);
        break;
    case 4:
        frame({l + 3, t + 3, l + 14, t + 14});
        frame({l + 8, t + 8, r - 3, b.Bottom - 3});
        break;
    case 5:
        frame({l + 4, t + 5, r - 4, b.Bottom - 3});
        line(cx - 3, t + 3, cx + 3, t + 3);
        break;
    case 6:
        line(l + 5, t + 5, r - 5, b.Bottom - 5);
        line(r - 5, t + 5, l + 5, b.Bottom - 5);
        break;
    case 7:
        line(l + 4, b.Bottom - 4, r - 5, t + 5);
        line(l + 4, b.Bottom - 4, l + 8, b.Bottom - 4);
        break;
    case 8:
    case 9: {
        // Undo and redo share one arrow, mirrored by dir. For index 8 dir is -1, so the shaft runs
        // from cx + 6 to cx - 6 and both barbs start at the left tip.
        const int32_t dir = index == 8 ? -1 : 1;
        line(cx - 6 * dir, m, cx + 6 * dir, m);
        line(cx + 6 * dir, m, cx + 2 * dir, m - 4);
        line(cx + 6 * dir, m, cx + 2 * dir, m + 4);
        break;
    }
    case 10: {
        const std::array<TPoint, 6> wave = {TPoint{l + 3, m}, {l + 7, t + 5}, {cx, b.Bottom - 5},
                                            {r - 7, t + 7},   {r - 4, m},     {r - 2, m}};
        c.Polyline(wave);
        break;
    }
    case 11:
        c.Font = FontSpec{"Arial", 12, fsBold, colour};
        CentredText(c, b, "?");
        break;
    default:
        break;
    }
    // Undoes the thick pen and clear brush set at the top, so that the drawing that follows
    // doesn't inherit them.
    c.Pen.Width = 1;
    c.Brush.Style = bsSolid;
}

} // namespace

// A gradient needs both the element's own flag and the theme's general switch. On the flat path
// amount and direction have no effect, and an empty rectangle is skipped, so callers may pass
// areas that have collapsed.
void ArrangementPainter::Fill(TCanvas& c, const KRect& r, TColor colour, bool gradient, float amount, uint8_t direction)
{
    if (r.IsEmpty()) return;
    if (gradient && theme_.Fields().GradientsOn)
        FillGradientDC(c, r, colour, amount, direction);
    else
        FillFlat(c, r, colour);
}

// Marks a range in one of three ways, chosen by SelectionType: inverting the area for 0 or
// anything above 16, nothing for 11, and otherwise dotted lines in the pen HighlightPen builds.
// Only the last way changes the pen, and it puts it back.
void ArrangementPainter::DrawHighlight(TCanvas& c, const KRect& r)
{
    const ThemeFields& t = theme_.Fields();
    if (t.SelectionType == 0 || t.SelectionType > 16) {
        InvertRectArea(c, r);
        return;
    }
    if (t.SelectionType == 11) return; // leaves the target as it is
    const TPen saved = c.Pen;
    c.Pen = HighlightPen(t.SelectionType, t.SelectionColor);
    for (int32_t y = r.Top; y < r.Bottom; ++y) {
        // Each odd pixel row starts 3 pixels further right, which staggers the dots of
        // neighbouring rows instead of stacking them into columns.
        c.MoveTo(r.Left + 3 * (y % 2), y);
        c.LineTo(r.Right - 1, y);
    }
    c.Pen = saved;
}

// One pixel wide and as tall as all the lanes. The tick may lie outside the visible range; the
// caller has to check that.
KRect ArrangementPainter::CursorColumn(int32_t tick) const
{
    const int32_t x = layout_.TickToX(tick);
    return {x, layout_.Lanes.Top, x + 1, layout_.Lanes.Bottom};
}

// Inverting the same column twice restores it, so CursorRect is what a later erase has to invert.
// This method doesn't remove an earlier cursor itself: called again after PlayTick has moved, it
// would leave the old column inverted.
void ArrangementPainter::DrawPlayCursor(TCanvas& c)
{
    if (Destroying) return;
    const KRect r = CursorColumn(layout_.Sequencer().PlayTick);
    // Lanes.Top is used as a row known to belong to the lanes, so in effect only the horizontal
    // position is tested. A cursor scrolled out of sight is recorded as not drawn, with an empty
    // rectangle.
    CursorDrawn = layout_.Lanes.Contains(r.Left, layout_.Lanes.Top);
    CursorRect = CursorDrawn ? r : KRect{};
    if (CursorDrawn) InvertRectArea(c, r);
}

// Repaints everything from the current layout, and does nothing while the view is being destroyed,
// while another paint is under way or while the master holds a refresh lock. The skipped paint is
// not queued here.
void ArrangementPainter::Paint(TCanvas& c)
{
    if (Destroying || inProgress_ || layout_.Master().RefreshLockCount > 0) return;
    // Built outside the try block, so the canvas and the flag are restored after a caught
    // exception as well as after a normal end.
    PaintScope scope(c, inProgress_);
    try {
        const ThemeFields& t = theme_.Fields();
        c.Pen = TPen{kDefaultPen};
        c.Font = FontSpec{};
        c.NoClip();
        FillFlat(c, layout_.Bounds(), clBlack);
        Fill(c, layout_.TrackArea, t.GeneralTracksBackground, t.GeneralTracksGradients, 0.24f, 0);
        Fill(c, layout_.HeaderColumn, t.GeneralCommandBackground, t.GeneralCommandGradient, 0.6f, 0);
        Fill(c, layout_.Toolbar, t.ToolbarBackground, t.ToolbarGradients, 0.54f, 0);
        PaintToolbar(c, t);
        PaintStrips(c, t);

        // The first row stays in place while the others scroll beneath it, so their clip starts at
        // its bottom edge. The check for no rows is needed because front() on an empty vector is
        // undefined.
        const KRect below = layout_.Rows.empty() ? layout_.TrackArea
                                                 : KRect{layout_.TrackArea.Left, layout_.Rows.front().RowRect.Bottom,
                                                         layout_.TrackArea.Right, layout_.TrackArea.Bottom};
        for (size_t i = 0; i < layout_.Rows.size(); ++i) {
            const RowLayout& row = layout_.Rows[i];
            c.SetClipRect(i == 0 ? row.RowRect : below);
            // Rows scrolled wholly out of the track area cost no drawing.
            if (!Meets(row.RowRect, layout_.TrackArea)) continue;
            PaintRow(c, row, t);
        }
        // Has to follow the rows, since the first row's lane fill would cover the markers. It
        // narrows the clip to that lane, which is why the clip is lifted again before the ruler.
        PaintMarkers(c, t);
        c.NoClip();
        PaintRuler(c, t);
        // The new background has already wiped the old inverted column, so there is nothing left
        // to erase. The cursor comes last because inversion works on the finished pixels.
        CursorDrawn = false;
        DrawPlayCursor(c);
    } catch (...) {
        // A half-drawn view is repainted at the next request; the window must survive it.
    }
}

void ArrangementPainter::PaintToolbar(TCanvas& c, const ThemeFields& t)
{
    const ArrangementSettings& v = layout_.View();
    // Only the first three buttons have an on state; the remaining entries of the array start as
    // false. The first one lights up when the track controls are hidden, not when they are shown.
    const std::array<bool, kToolbarButtons> active = {v.ShowTrackControls == 0, v.SelectionMode == 1,
                                                      v.AutoSelectClips != 0};
    const bool gradient = t.ButtonGradients != 0;
    for (int32_t i = 0; i < kToolbarButtons; ++i) {
        const KRect& b = layout_.ToolbarButtons[i];
        const bool on = active[size_t(i)];
        Fill(c, b, on ? t.ActiveBackground : t.ButtonBackground, gradient, 0.3f, 0);
        DrawFrame3DCanvas(c, b, on ? t.ActiveTopLeft : t.ButtonTopLeft, on ? t.ActiveBottomRight : t.ButtonBottomRight,
                          1);
        // The button's rectangle moved in by 2 pixels gives the 22 by 22 box the pictures are
        // designed for.
        DrawToolbarPicture(c, i, {b.Left + 2, b.Top + 2, b.Left + 24, b.Top + 24},
                           on ? t.ActiveForeground : t.ButtonForeground);
    }
    DrawFrame3DCanvas(c, layout_.Toolbar, t.ToolbarTopLeft, t.ToolbarBottomRight, 1);
}

void ArrangementPainter::PaintStrips(TCanvas& c, const ThemeFields& t)
{
    const ArrangementLayout& l = layout_;
    // The same list serves twice, first for the faces and at the end for the frames, so that the
    // frames lie on top of the symbols. A new button needs an entry here as well as its symbol
    // below.
    const KRect* buttons[] = {&l.ScrollUpButton,     &l.ScrollDownButton,   &l.VertZoomInButton,  &l.VertZoomOutButton,
                              &l.VertCommandsButton, &l.ScrollLeftButton,   &l.ScrollRightButton, &l.HorzZoomInButton,
                              &l.HorzZoomOutButton,  &l.HorzCommandsButton, &l.ZoomScrollButton};
    for (const KRect* b : buttons)
        FillFlat(c, *b, t.ScrollButtonBackground);
    for (const KRect* track : {&l.VertTrack, &l.HorzTrack})
        FillFlat(c, *track, t.ScrollBackground);
    FillFlat(c, l.VertThumb, t.ScrollThumb);
    FillFlat(c, l.HorzThumb, t.ScrollThumb);

    c.Pen = TPen{t.ScrollButtonForeground};
    c.Brush.Color = t.ScrollButtonForeground;
    auto centre = [](const KRect& r) { return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; };
    // dx and dy form a unit step in the pointing direction. For up (0, -1) around a centre of (10,
    // 10) the tip is (10, 6) and the base runs from (14, 14) to (6, 14).
    auto triangle = [&](const KRect& r, int32_t dx, int32_t dy) {
        const TPoint m = centre(r);
        const std::array<TPoint, 3> p = {TPoint{m.X + 4 * dx, m.Y + 4 * dy},
                                         TPoint{m.X - 4 * dx - 4 * dy, m.Y - 4 * dy - 4 * dx},
                                         TPoint{m.X - 4 * dx + 4 * dy, m.Y - 4 * dy + 4 * dx}};
        c.Polygon(p);
    };
    triangle(l.ScrollUpButton, 0, -1);
    triangle(l.ScrollDownButton, 0, 1);
    triangle(l.ScrollRightButton, 1, 0);
    triangle(l.ScrollLeftButton, -1, 0);
    for (const KRect* b : {&l.VertZoomInButton, &l.HorzZoomInButton, &l.VertZoomOutButton, &l.HorzZoomOutButton}) {
        const TPoint m = centre(*b);
        FillFlat(c, {m.X - 4, m.Y - 1, m.X + 5, m.Y + 1}, t.ScrollButtonForeground);
        // All four zoom buttons get the horizontal bar, and the upright that turns a minus into a
        // plus is added for zooming in. Comparing addresses works because the list points at the
        // layout's own members.
        if (b == &l.VertZoomInButton || b == &l.HorzZoomInButton)
            FillFlat(c, {m.X - 1, m.Y - 4, m.X + 1, m.Y + 5}, t.ScrollButtonForeground);
    }
    auto inset = [](const KRect& r, int32_t d) { return KRect{r.Left + d, r.Top + d, r.Right - d, r.Bottom - d}; };
    FillFlat(c, inset(l.ZoomScrollButton, 4), t.ScrollButtonForeground);
    FillFlat(c, inset(l.HorzCommandsButton, 7), t.ScrollButtonForeground);
    FillFlat(c, inset(l.VertCommandsButton, 7), t.ScrollButtonForeground);

    for (const KRect* b : buttons)
        DrawFrame3DCanvas(c, *b, t.ScrollTopLeft, t.ScrollBottomRight, 1);
    // The two corner colours are swapped compared with the buttons, which gives the tracks the
    // opposite bevel.
    for (const KRect* track : {&l.VertTrack, &l.HorzTrack})
        DrawFrame3DCanvas(c, *track, t.ScrollBottomRight, t.ScrollTopLeft, 1);
}

// Thins the lines out when bars crowd together: with bars at 100, 105 and 110, those at 100 and
// 110 are drawn. This relies on the bars' X rising from left to right. BarCount sets how many
// entries of Bars are used.
void ArrangementPainter::PaintBarLines(TCanvas& c, const KRect& lane, TColor pen)
{
    c.Pen = TPen{pen};
    // Far enough left that the first bar inside the lane passes the gap test.
    int32_t last = -100000;
    for (int32_t i = 0; i < layout_.BarCount; ++i) {
        const int32_t x = layout_.Bars[size_t(i)].X;
        // A line on the lane's left edge is left out, as is one too close to the last line drawn;
        // skipped bars don't move last.
        if (x <= lane.Left || x <= last + kMinLineGap) continue;
        VLine(c, x, lane.Top, lane.Bottom);
        last = x;
    }
}

// Sets the font's colour but not the font itself, so the caller chooses the typeface beforehand.
// The mute button's rectangle stands for the whole group: when it is hidden, none of the four is
// drawn.
void ArrangementPainter::PaintButtons(TCanvas& c, const RowLayout& row, TColor face, TColor offText,
                                      const ThemeFields& t)
{
    if (!Shown(row.MuteRect)) return;
    TTrackObject& o = *row.Object;
    // The face follows whether the object can be heard, while the letter's colour further down
    // follows its own Mute. A track silenced without its own Mute set therefore shows the mute
    // colour with the normal text colour.
    FillFlat(c, row.MuteRect, o.IsAudible() ? face : t.MuteColor);
    FillFlat(c, row.SoloRect, o.Solo ? t.SoloColor : face);
    FillFlat(c, row.RecordRect, o.RecordArm ? t.RecordColor : face);
    FillFlat(c, row.SelectRect, o.HasSelectedClip ? t.SelectColor : face);
    c.Brush.Style = bsClear;
    c.Font.Color = o.Mute ? t.MuteText : offText;
    CentredText(c, row.MuteRect, "M");
    c.Font.Color = o.Solo ? t.SoloText : offText;
    CentredText(c, row.SoloRect, "S");
    c.Font.Color = o.RecordArm ? t.RecordText : offText;
    CentredText(c, row.RecordRect, "R");
    c.Brush.Style = bsSolid;
}

// Folders, with the master as the one at depth 0, are finished in the first branch and return
// there. Within a row the order is background, bar lines, highlight and then contents, so the
// highlight stays behind the clips and the names.
void ArrangementPainter::PaintRow(TCanvas& c, const RowLayout& row, const ThemeFields& t)
{
    TTrackObject& o = *row.Object;
    const bool isMaster = row.Depth == 0;
    if (o.IsFolder()) {
        if (Shown(row.HeaderRect))
            Fill(c, row.HeaderRect, t.FolderCommandBackground, t.FolderCommandGradient, 0.24f, 0);
        if (isMaster) {
            Fill(c, row.LaneRect, t.TimelineBackground, t.TimelineGradients, 0.24f, 0);
        } else {
            Fill(c, row.LaneRect, t.FolderBackground, t.FolderGradients, 0.4f, 1);
            PaintBarLines(c, row.LaneRect, t.FolderForeground);
        }
        if (Shown(row.NameRect)) Fill(c, row.NameRect, t.FolderCommandForeground, t.FolderCommandGradient, 0.34f, 1);
        // The master's loop is left out here because PaintRuler inverts it at the very end, over
        // the markers and bar numbers.
        if (!isMaster && row.LoopVisible) DrawHighlight(c, row.LoopRect);
        if (Shown(row.NameRect)) {
            std::string name = fnd::TrimBlanks(o.Name);
            if (name.empty() && !isMaster) name = "Untitled Folder";
            c.Font = t.FolderFont;
            c.Font.Color = t.FolderCommandFontColor;
            c.Brush.Style = bsClear;
            c.TextRect(row.NameRect, row.NameRect.Left, row.NameRect.Top, name);
            c.Brush.Style = bsSolid;
            if (!o.Enabled) Cross(c, row.NameRect, t.TrackCommandFontColor);
        }
        PaintButtons(c, row, t.FolderCommandForeground, t.FolderCommandFontColor, t);
        if (isMaster && Shown(row.HeaderRect)) {
            const KRect r{row.HeaderRect.Left + 2, row.NameRect.Bottom + 2, row.HeaderRect.Right - 2,
                          row.RowRect.Bottom - 2};
            // A low master row leaves no room below the name: with the name ending at 20 and the
            // row at 22, the box would run from 22 to 20 and is skipped.
            if (!r.IsEmpty()) {
                FillFlat(c, r, t.FolderCommandBackground);
                c.Font = FontSpec{};
                c.Font.Color = t.MasterHintText;
                c.Brush.Style = bsClear;
                c.TextRect(r, r.Left, r.Top,
                           layout_.View().SelectionMode == 0 ? "Selecting ranges" : "Selecting/dragging clips");
                c.Brush.Style = bsSolid;
            }
        }
        return;
    }
    // The cast is unchecked and relies on every row object that isn't a folder being a
    // TSequencerTrack.
    auto& track = static_cast<TSequencerTrack&>(o);
    // Odd track numbers get the lighter shade. The same flag goes to PaintClips, so clips without
    // their own colours lighten together with their lane.
    const bool alternate = track.TrackNumber % 2 != 0;
    if (Shown(row.HeaderRect)) Fill(c, row.HeaderRect, t.TrackCommandBackground, t.TrackCommandGradient, 0.24f, 1);
    const TColor laneColour =
        alternate && t.AlternateTracks ? LightenColor(t.TrackBackground, t.AlternateBy) : t.TrackBackground;
    Fill(c, row.LaneRect, laneColour, t.TrackGradients, 0.24f, 0);
    PaintBarLines(c, row.LaneRect, t.TrackForeground);
    PaintTrackHeader(c, row, track, t);
    if (row.LoopVisible) DrawHighlight(c, row.LoopRect);
    PaintClips(c, track, row, layout_, t, alternate);
    if (track.OfflineTrack()) {
        const KRect& lane = row.LaneRect;
        // Replaces every third pixel, alternately black and grey, and leaves the other two so that
        // the clips show through. With Left at 0, row y = 1 sets 1, 4, 7 and 10, then 13; shifting
        // by y % 3 turns the pattern into diagonals. It must come after PaintClips to lie over
        // them.
        for (int32_t y = lane.Top; y < lane.Bottom; ++y)
            for (int32_t x = lane.Left + y % 3; x < lane.Right; x += 12) {
                c.SetPixel(x, y, clBlack);
                if (x + 3 < lane.Right) c.SetPixel(x + 3, y, kHatchGrey);
                if (x + 6 < lane.Right) c.SetPixel(x + 6, y, clBlack);
                if (x + 9 < lane.Right) c.SetPixel(x + 9, y, kHatchGrey);
            }
        c.Font.Color = clWhite;
        // A solid brush gives the notice a black backing, so it stays readable on the hatch.
        c.Brush = TBrush{clBlack, bsSolid};
        c.TextOut(lane.Left + 2, lane.Top + 2, "TRACK IS OFFLINE ( FROZEN )");
    }
}

void ArrangementPainter::PaintTrackHeader(TCanvas& c, const RowLayout& row, TSequencerTrack& track,
                                          const ThemeFields& t)
{
    if (!Shown(row.HeaderRect)) return;
    PaintFader(c, row.VolumeRect, track.Volume, 1.0f / 127.0f, t.VolumeBackground, t.VolumeForeground);
    PaintFader(c, row.PanRect, track.Pan, 1.0f / 127.0f, t.PanBackground, t.PanForeground);
    // With 0.0008 the amp bar is full at 1250, unlike the two above, which are full at 127.
    PaintFader(c, row.AmpRect, track.TrackAmp, 0.0008f, t.AmpBackground, t.AmpForeground);
    Fill(c, row.NameRect, t.TrackCommandForeground, t.TrackCommandGradient, 0.34f, 1);
    std::string name;
    track.GetName(name);
    if (name.empty()) name = "Untitled";
    c.Font = t.TrackFont;
    c.Font.Color = t.TrackCommandFontColor;
    c.Brush.Style = bsClear;
    c.TextRect(row.NameRect, row.NameRect.Left, row.NameRect.Top, std::to_string(track.TrackNumber) + ": " + name);
    c.Brush.Style = bsSolid;
    if (!track.Enabled) Cross(c, row.NameRect, t.TrackCommandFontColor);
    // Inverted after the name and the cross, so that both take part in the highlight of the
    // current track.
    if (track.TrackNumber == layout_.View().CurrentTrackId) InvertRectArea(c, row.NameRect);

    c.Font = theme_.SmallFont();
    c.Font.Color = t.TrackCommandFontColor;
    auto line = [&](const KRect& r, const std::string& text) {
        if (!Shown(r)) return;
        Fill(c, r, t.TrackCommandForeground, t.TrackCommandGradient, 0.4f, 1);
        c.Brush.Style = bsClear;
        c.TextRect(r, r.Left, r.Top, text);
        c.Brush.Style = bsSolid;
    };
    std::vector<std::string> outputs;
    track.GetOutputNames(outputs);
    const int32_t out = track.GetOutputIndex();
    // An output index out of range, including a negative one, leaves the name blank after "Port: "
    // instead of reading past the list.
    line(row.PortRect, "Port: " + (out >= 0 && size_t(out) < outputs.size() ? outputs[size_t(out)] : std::string()));
    line(row.RecordSourceRect, "Source: " + std::to_string(track.InputSource));
    // The two lines above used the small font; the button letters and channel fields need the
    // track font back.
    c.Font = t.TrackFont;

    const TColor face = t.TrackCommandForeground;
    PaintButtons(c, row, face, t.TrackCommandFontColor, t);
    if (Shown(row.EditorButtonRect)) {
        c.Font.Color = t.TrackCommandFontColor;
        // The output channel is stored from 0 and shown from 1, so 0 reads "1". The input channel
        // and port are shown as stored, with "*" standing for 0. The editor button's rectangle
        // decides for all four fields whether they are drawn.
        const std::pair<const KRect*, std::string> fields[] = {
            {&row.EditorButtonRect, "..."},
            {&row.OutChannelRect, std::to_string(track.MIDIChannel + 1)},
            {&row.InChannelRect, track.InChannel == 0 ? "*" : std::to_string(track.InChannel)},
            {&row.InPortRect, track.InPort == 0 ? "*" : std::to_string(track.InPort)}};
        for (const auto& [r, text] : fields) {
            FillFlat(c, *r, face);
            c.Brush.Style = bsClear;
            CentredText(c, *r, text);
            c.Brush.Style = bsSolid;
        }
    }
}

// Needs the first row to be the one with the timeline. It leaves its clip set to that lane, and
// the caller has to lift it.
void ArrangementPainter::PaintMarkers(TCanvas& c, const ThemeFields& t)
{
    if (layout_.Rows.empty()) return;
    TMarkers& markers = layout_.Sequencer().Markers();
    const KRect lane = layout_.Rows.front().LaneRect;
    if (markers.Count() == 0) return;
    c.SetClipRect(lane);
    c.Pen = TPen{t.TimelineForeground};
    c.Font = t.TimelineFont;
    c.Font.Color = t.TimelineFontColor;
    c.Brush.Style = bsClear;
    for (int32_t i = 0; i < markers.Count(); ++i) {
        const TMarkerRecord& m = *markers.Marker(i);
        const std::string text = m.Name.empty() ? "Untitled Marker" : m.Name;
        const int32_t x = layout_.TickToX(m.Time);
        KRect label{x + 1, lane.Top, x + 1 + c.TextWidth(text), lane.Bottom};
        label.Right = std::min(label.Right, lane.Right);
        // The label decides, not the line: a marker 10 pixels left of the lane with a 40 pixel
        // name has no visible line, but the end of its name still shows.
        if (!Meets(label, lane)) continue;
        if (x >= lane.Left && x < lane.Right) VLine(c, x, lane.Bottom, lane.Top);
        // The rectangle is cut to the lane while the text origin is not, so a partly hidden name
        // slides out of view instead of starting afresh at the edge.
        c.TextRect(Intersect(label, lane), label.Left, label.Top, text);
    }
    c.Brush.Style = bsSolid;
}

// Draws the bar marks along the lower edge of the first row's lane and numbers every fourth bar:
// 1, 5, 9 and so on. Marks and numbers are thinned out separately, so a numbered bar can lose its
// mark and keep its number, or the reverse.
void ArrangementPainter::PaintRuler(TCanvas& c, const ThemeFields& t)
{
    if (layout_.Rows.empty()) return;
    const RowLayout& master = layout_.Rows.front();
    const KRect lane = master.LaneRect;
    const int32_t B = lane.Bottom;
    c.Pen = TPen{t.TimelineForeground};
    c.Font = t.TimelineFont;
    c.Font.Color = t.TimelineFontColor;
    c.Brush.Style = bsClear;
    int32_t lastTick = -100000;
    bool anyLabel = false;
    int32_t lastLabelRight = 0;
    for (int32_t i = 0; i < layout_.BarCount; ++i) {
        const BarEntry& bar = layout_.Bars[size_t(i)];
        const int32_t x = bar.X;
        const bool tickFits = x > lane.Left && x > lastTick + kMinLineGap;
        // Bars between the numbered ones get a mark two pixels wide and three high; the numbered
        // ones further down get one a pixel wide and two high.
        if (bar.Bar % 4 != 1) {
            if (tickFits) {
                VLine(c, x, B - 4, B - 1);
                VLine(c, x + 1, B - 4, B - 1);
                lastTick = x;
            }
            continue;
        }
        if (tickFits) {
            VLine(c, x, B - 3, B - 1);
            lastTick = x;
        }
        const std::string text = std::to_string(bar.Bar);
        const KRect r{x + 2, B - c.TextHeight(text) - 4, x + 2 + c.TextWidth(text), B - 4};
        // Both corners must lie in the lane, so a number is drawn whole or not at all.
        const bool inside = lane.Contains(r.Left, r.Top) && lane.Contains(r.Right, r.Bottom);
        // After a label ending at 60 the next must begin at 69 or later. anyLabel spares the first
        // label this test, as lastLabelRight holds no real position yet.
        if (inside && (!anyLabel || r.Left > lastLabelRight + kMinLineGap)) {
            c.TextOut(r.Left, r.Top, text);
            anyLabel = true;
            lastLabelRight = r.Right;
        }
    }
    c.Brush.Style = bsSolid;
    if (master.LoopVisible) InvertRectArea(c, master.LoopRect);
}

// ---- clips ----

void PaintEvents(TCanvas& c, const KRect& r, const ArrangementLayout& layout, const TPattern& pattern, int32_t offset)
{
    // Heights come from the whole clip rectangle, not its visible part, so events keep their scale
    // when the clip is partly hidden. Most marks aren't tested against the sides; the caller's
    // clip rectangle cuts them off.
    const int32_t h = r.Height();
    const int32_t mid = r.Top + h / 2;
    // The sum is made in 64 bits and then clamped, so that a late event plus the offset can't
    // overflow the 32-bit tick.
    auto x = [&](int64_t t) { return layout.TickToX(int32_t(std::clamp<int64_t>(t + offset, INT32_MIN, INT32_MAX))); };
    // Vertical marks that land in one pixel column are drawn as one line over their joint
    // extent: zoomed out, thousands of events share a column.
    int32_t columnX = INT32_MIN, columnTop = 0, columnBottom = 0;
    bool bendPoint = false;
    auto flush = [&] {
        // INT32_MIN means that no column is open. Only consecutive marks are joined; a change of
        // column draws the one before.
        if (columnX == INT32_MIN) return;
        if (columnTop < columnBottom) VLine(c, columnX, columnBottom, columnTop);
        // A column without height draws no line, so a centred bend needs this pixel to be seen.
        if (bendPoint) c.SetPixel(columnX, columnTop, c.Pen.Color);
        columnX = INT32_MIN;
        bendPoint = false;
    };
    auto mark = [&](int32_t ex, int32_t from, int32_t to) {
        const int32_t top = std::min(from, to), bottom = std::max(from, to);
        if (ex != columnX) {
            flush();
            columnX = ex;
            columnTop = top;
            columnBottom = bottom;
            return;
        }
        columnTop = std::min(columnTop, top);
        columnBottom = std::max(columnBottom, bottom);
    };
    for (int32_t i = 0; i < pattern.Count(); ++i) {
        const TEventRecord& e = *pattern.Event(i);
        switch (e.Kind) {
        case fnd::kKindRPN:
        case fnd::kKindNRPN: {
            const int32_t ex = x(e.Time);
            if (ex < r.Left || ex >= r.Right) break;
            const int32_t v = std::clamp(e.Data2, 0, 16383);
            // Multiplied in 64 bits to avoid overflow. With h = 40, a value of 8192 rises 20
            // pixels from the bottom.
            mark(ex, r.Bottom, r.Bottom - int32_t(int64_t(h) * v / 16383));
            break;
        }
        case fnd::kKindNoteOn: {
            const int32_t x0 = x(e.Time), x1 = x(int64_t(e.Time) + e.Duration);
            // The third test catches a note that begins before the clip and ends after it, with
            // neither end inside.
            const bool show =
                (x0 >= r.Left && x0 < r.Right) || (x1 >= r.Left && x1 < r.Right) || (x0 < r.Left && x1 >= r.Right);
            const int32_t from = std::max(x0, r.Left), to = std::min(x1, r.Right);
            // A line leaves out its end point, so a note shorter than a pixel draws nothing.
            if (!show || from >= to) break;
            const int32_t k = std::clamp(e.Data1, -24, 127);
            // Higher keys lie nearer the top, with 151 steps from -24 to 127. For Top = 100 and h
            // = 41, key 127 lands at 101 and key 60 at 119.
            const int32_t y = RoundF((1.0f - float(k + 24) / 151.0f) * float(h - 1) + float(r.Top + 1));
            c.MoveTo(from, y);
            c.LineTo(to, y);
            break;
        }
        case fnd::kKindKeyPressure:
        case fnd::kKindControl:
        case fnd::kKindProgram:
        case fnd::kKindChannelPressure: {
            const int32_t v = std::clamp(e.Data2, 0, 127);
            mark(x(e.Time), r.Bottom, r.Bottom - h * v / 127);
            break;
        }
        case fnd::kKindPitchBend: {
            const int32_t v = std::clamp(e.Data2, -8192, 8191);
            // Bends rise or fall from the middle. With Top = 100 and h = 40, a value of 4096
            // reaches 110, while the centre is at 120.
            const int32_t to = RoundF(float(r.Top) + float(h) / 2.0f - float(h) / 2.0f * float(v) / 8192.0f);
            const int32_t ex = x(e.Time);
            mark(ex, mid, to);
            // A centred bend still shows as a point.
            if (to == mid && columnTop == columnBottom) bendPoint = true;
            break;
        }
        default:
            break;
        }
    }
    // The last column is still open when the loop ends and would otherwise be missing.
    flush();
}

// Draws each clip that reaches into the lane as fill, wave, events, frame and label, in that
// order. The whole clip (full) sets positions and scale, while its part within the lane (r) limits
// the fills and the contents. A clip without a pattern gets only the fill and the frame, in theme
// colours.
void PaintClips(TCanvas& c, TSequencerTrack& track, const RowLayout& row, const ArrangementLayout& layout,
                const ThemeFields& t, bool alternate)
{
    const KRect& lane = row.LaneRect;
    for (int32_t i = 0; i < track.Clips.Count(); ++i) {
        TTrackClip& clip = *track.Clips.GetClip(i);
        const int32_t x0 = layout.TickToX(clip.Start);
        // At least 4 pixels wide, so a very short clip stays visible when zoomed out.
        const int32_t x1 = std::max(layout.TickToX(clip.End), x0 + 4);
        const KRect full{x0, row.RowRect.Top + 1, x1, row.RowRect.Bottom - 1};
        if (!Meets(full, lane)) continue;
        const KRect r = Intersect(full, {lane.Left, full.Top, lane.Right, full.Bottom});
        const TPattern* p = clip.Pattern();
        const bool own = p && p->OwnColors;
        // The pattern's own colour comes first, then the lightened theme colour on alternate
        // tracks, then the plain one.
        const TColor fill = own                              ? TColor(p->FillColor)
                            : alternate && t.AlternateTracks ? LightenColor(t.ClipBackground, t.AlternateBy)
                                                             : t.ClipBackground;
        if (t.GradientsOn && t.ClipGradients)
            FillGradientDC(c, r, fill, 0.3f, 0);
        else
            FillFlat(c, r, fill);
        if (p && p->IsAudioPattern() && t.ShowAudio && clip.AudioStart >= 0 && clip.AudioEnd > clip.AudioStart) {
            // The part of the file the clip plays, from where its audio starts to where it ends.
            const KRect wave{layout.TickToX(clip.AudioStart), full.Top + 1, layout.TickToX(clip.AudioEnd),
                             full.Bottom - 1};
            c.Pen = TPen{own ? TColor(p->WaveColor) : t.ClipAudio};
            static_cast<const TAudioPattern*>(p)->PaintWave(c, wave, clip.FirstSample, clip.SampleEnd,
                                                            Intersect(c.ClipRect(), r));
        }
        if (p && t.ShowEvents) {
            c.Pen = TPen{own ? TColor(p->EventColor) : t.ClipEvents};
            const KRect saved = c.ClipRect();
            // Intersected with the earlier clip instead of replacing it; otherwise events of a
            // half-scrolled row would be drawn over the first row.
            c.SetClipRect(Intersect(saved, r));
            // The offset puts the pattern tick at StartOffset on the clip's left edge: with Start
            // 960 and StartOffset 240 it is 720, so an event at tick 240 appears at 960.
            PaintEvents(c, full, layout, *p, clip.Start - clip.StartOffset());
            c.SetClipRect(saved);
        }
        // The frame follows the whole clip, so a clip cut off by the lane shows no false edge at
        // the cut.
        DrawFrame3DCanvas(c, full, t.ClipTopLeft, t.ClipBottomRight, 1);
        // An audio clip without a name of its own is labelled with its file's.
        const std::string label = p ? fnd::TrimBlanks(p->GetName()) : std::string();
        if (!label.empty()) {
            c.Font = t.ClipFont;
            // The text sits 6 pixels in from the left and 1 from the top, and the extra 12 and 3
            // pixels leave room on the other sides too.
            const KRect box{full.Left + 2, full.Top + 2, full.Left + 2 + c.TextWidth(label) + 12,
                            full.Top + 2 + c.TextHeight(label) + 3};
            if (Meets(box, r)) {
                if (own ? p->LabelBox != 0 : t.UseFontBackground != 0)
                    FillFlat(c, Intersect(box, r), own ? TColor(p->LabelColor) : t.ClipFontBackground);
                c.Font.Color = own ? TColor(p->TextColor) : t.ClipFontColor;
                c.Brush.Style = bsClear;
                c.TextRect(Intersect(box, r), box.Left + 6, box.Top + 1, label);
                c.Brush.Style = bsSolid;
            }
        }
    }
}

} // namespace song
