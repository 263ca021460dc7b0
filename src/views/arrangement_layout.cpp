/*
 * Turns the client rectangle, the stored zoom and scroll fields and the track tree into the
 * rectangles, row list and bar list of the arrangement view. SetBounds, EnsureCurrent and direct
 * callers all end in UpdateLayout, which rebuilds the results in a fixed order because later steps
 * read what earlier ones wrote. The zoom and scroll setters change the fields kept in the track
 * master and ask for a repaint, but they do not lay out again. Rows, thumbs and bars therefore
 * describe the last layout, while TickToX and XToTick already use the new values.
 */
#include "views/arrangement_layout.h"

#include <algorithm>

#include "foundation/conversions.h"
#include "song/meter_keys.h"
#include "song/sequencer.h"
#include "song/track_master.h"
#include "song/track_tree.h"

namespace song {
namespace {

constexpr int32_t kStripSize = 20;
constexpr int32_t kThumbSize = 6;
constexpr int32_t kIndent = 5;
constexpr int32_t kMinHeaderWidth = 180;
constexpr int32_t kDefaultButtonSize = 16;
constexpr KRect kEmptyRect{};

// No overlap gives the zero rectangle rather than one whose sides have crossed.
KRect Intersect(const KRect& a, const KRect& b)
{
    KRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
    if (r.IsEmpty()) return {};
    return r;
}

// Compares the bottom edge alone: row height decides which header elements appear.
bool Fits(const KRect& r, const KRect& header) { return r.Bottom <= header.Bottom; }

// Raises end to the largest ContentEnd of the object and everything nested in it. The caller sets
// the starting value, so 0 stays 0 for a song without content.
void ContentEndOf(const TTrackObject& object, int32_t& end)
{
    end = std::max(end, object.ContentEnd);
    if (!object.IsFolder()) return;
    const auto& folder = static_cast<const TTrackFolder&>(object);
    for (int32_t i = 0; i < folder.Children.Count(); ++i)
        ContentEndOf(*folder.Child(i), end);
}

} // namespace

// The scales are derived here so that tick conversion works before the first layout.
ArrangementLayout::ArrangementLayout(TTrackMaster& master) : master_(master) { ReadView(); }

TSequencer& ArrangementLayout::Sequencer() const { return master_.Sequencer(); }
ArrangementSettings& ArrangementLayout::View() const { return master_.View; }

// Out-of-range values are corrected in the stored fields themselves, not in a copy. Nothing is
// repainted from here; the zoom setters do that after the call.
void ArrangementLayout::ReadView()
{
    ArrangementSettings& v = View();
    v.HorzZoom = std::clamp(v.HorzZoom, kMinHorzZoom, kMaxHorzZoom);
    v.VertZoom = std::clamp(v.VertZoom, kMinVertZoom, kMaxVertZoom);
    v.ScrollTick = std::max(v.ScrollTick, 0);
    v.ScrollY = std::max(v.ScrollY, 0);
    // Must follow the clamp: a zoom of at least 1 keeps ticksPerPixel_ above zero for the division
    // that yields pixelsPerTick_.
    DeriveHorzScale();
    // The vertical zoom is a percentage: 200 gives a factor of 2.0, so a track of height 30 gets a
    // row of 60 pixels.
    rowFactor_ = float(v.VertZoom) / 100.0f;
}

void ArrangementLayout::DeriveHorzScale()
{
    // The zoom counts ticks of a song at the default resolution, so one zoom shows as many bars
    // whatever resolution a song (an imported one, say) has.
    tpqn_ = TicksPerQuarterOf(&Sequencer());
    // A zoom of 250 gives 5 ticks per pixel at the default resolution. A song with twice that
    // resolution gets 10, so a quarter note keeps its width in pixels.
    ticksPerPixel_ = float(View().HorzZoom) * 0.02f;
    if (tpqn_ != kDefaultTicksPerQuarter) ticksPerPixel_ *= float(tpqn_) / float(kDefaultTicksPerQuarter);
    pixelsPerTick_ = 1.0f / ticksPerPixel_;
}

void ArrangementLayout::Invalidate()
{
    if (OnInvalidate) OnInvalidate();
}

// The raw value is stored first and ReadView then clamps it, so callers may pass any number.
void ArrangementLayout::SetHorzZoom(int32_t value)
{
    if (value == View().HorzZoom) return;
    View().HorzZoom = value;
    ReadView();
    Invalidate();
}

void ArrangementLayout::SetVertZoom(int32_t value)
{
    if (value == View().VertZoom) return;
    View().VertZoom = value;
    ReadView();
    Invalidate();
}

// There is no upper limit here; ScrollTickRange limits the thumb, not the scroll position.
void ArrangementLayout::SetScrollTick(int32_t value)
{
    if (value == View().ScrollTick) return;
    View().ScrollTick = std::max(value, 0);
    Invalidate();
}

// The lower limit is applied here. The upper one depends on the row heights and is applied by the
// next LayoutRows.
void ArrangementLayout::SetScrollY(int32_t value)
{
    if (value == View().ScrollY) return;
    View().ScrollY = std::max(value, 0);
    Invalidate();
}

void ArrangementLayout::ScrollRight(float f)
{
    // One step moves a tenth of the visible span: 800 pixels at 5 ticks per pixel show 4000 ticks,
    // so f = 1 scrolls by 400.
    const float span = float(Lanes.Width()) * ticksPerPixel_;
    SetScrollTick(View().ScrollTick + RoundF(span * 0.1f * f));
}

void ArrangementLayout::ScrollLeft(float f)
{
    const float span = float(Lanes.Width()) * ticksPerPixel_;
    SetScrollTick(View().ScrollTick - RoundF(span * 0.1f * f));
}

void ArrangementLayout::ScrollDown(float f)
{
    // The step grows slightly with the row zoom: at factor 2.0 and f = 1 it is 16 * 1.2 = 19.2,
    // rounded to 19 pixels.
    SetScrollY(View().ScrollY + RoundF(f * 16.0f * (1.0f + rowFactor_ / 10.0f)));
}

void ArrangementLayout::ScrollUp(float f)
{
    SetScrollY(View().ScrollY - RoundF(f * 16.0f * (1.0f + rowFactor_ / 10.0f)));
}

int32_t ArrangementLayout::TickToX(int32_t tick) const
{
    // The difference is taken in 64 bits so that distant ticks cannot overflow. With ScrollTick
    // 960, 0.2 pixels per tick and lanes starting at 200, tick 1960 lands on x 400.
    const double x = double(int64_t(tick) - View().ScrollTick) * double(pixelsPerTick_) + double(Lanes.Left);
    return RoundF(float(x));
}

int32_t ArrangementLayout::XToTick(int32_t x) const
{
    // The inverse of TickToX apart from rounding. An x left of the lanes gives a tick before
    // ScrollTick, which may be negative.
    const double t = double(x - Lanes.Left) * double(ticksPerPixel_) + double(View().ScrollTick);
    return RoundF(float(t));
}

void ArrangementLayout::SetBounds(const KRect& client)
{
    // laidOut_ lets the first call through even if the rectangle equals the initial zero one. A
    // change in the song alone does not pass this test and needs UpdateLayout.
    if (laidOut_ && client == client_) return;
    client_ = client;
    UpdateLayout();
}

int32_t ArrangementLayout::SongEnd() const
{
    int32_t end = 0;
    ContentEndOf(Sequencer().Root(), end);
    return end;
}

// Sets ButtonSize, HeaderWidth and MinRowHeight, on which the column, lanes and rows depend.
// Without a canvas the defaults stand: 16, 180 (or 0 when hidden) and 21.
void ArrangementLayout::MeasureHeader()
{
    ButtonSize = kDefaultButtonSize;
    const bool shown = View().ShowTrackControls != 0;
    HeaderWidth = shown ? kMinHeaderWidth : 0;
    if (!measure_) {
        MinRowHeight = ButtonSize + 5;
        return;
    }
    // The canvas is borrowed, so its font is put back after measuring.
    const FontSpec saved = measure_->Font;
    int32_t size = kDefaultButtonSize;
    int32_t width = kMinHeaderWidth;
    for (const FontSpec* font : {&fonts_.Track, &fonts_.Folder}) {
        measure_->Font = *font;
        // The larger side of the letter plus 3 makes a square button that holds a letter in either
        // font.
        const int32_t x = std::max(measure_->TextWidth("X"), measure_->TextHeight("X")) + 3;
        if (x > size) size = x;
        // Leaves room for five button widths and a long track name: size 18 and a text of 120
        // pixels need 210.
        width = std::max(width, 5 * size + measure_->TextWidth("Electric Guitar Track"));
    }
    measure_->Font = saved;
    ButtonSize = size;
    // Hidden controls take no width, yet button size and minimum row height still follow the
    // fonts, so hiding them does not change the row heights.
    if (shown) HeaderWidth = width;
    MinRowHeight = ButtonSize + 5;
}

void ArrangementLayout::EnsureCurrent()
{
    if (freedAtLayout_ != TrackObjectsFreed()) UpdateLayout();
}

// The order matters: header sizes come before the rectangles, loop edges before the rows, rows
// before the vertical thumb, and the visible ticks before the bars.
void ArrangementLayout::UpdateLayout()
{
    laidOut_ = true;
    // Taken together with the rebuild of Rows, so EnsureCurrent can tell whether their object
    // pointers are still current.
    freedAtLayout_ = TrackObjectsFreed();
    // The song's resolution changes with a timebase change or a new song.
    if (tpqn_ != TicksPerQuarterOf(&Sequencer())) DeriveHorzScale();
    // Toolbar buttons: a wider gap before the groups that start at 1, 4, 7, 8, 10 and 11.
    static constexpr bool kWideGap[kToolbarButtons] = {false, true, false, false, true, false,
                                                       false, true, true,  false, true, true};
    // Buttons are 26 wide, so a step of 29 leaves a gap of 3 and a step of 35 a gap of 9. The
    // first three start at 2, 37 and 66.
    int32_t bx = 2;
    for (int32_t i = 0; i < kToolbarButtons; ++i) {
        if (i > 0) bx += kWideGap[i] ? 35 : 29;
        ToolbarButtons[i] = {bx, 4, bx + 26, 30};
    }

    MeasureHeader();

    const int32_t L = client_.Left + 1, T = client_.Top + 1, R = client_.Right - 1, B = client_.Bottom - 1;
    Toolbar = {L, T, R, T + 31};
    HorzStrip = {L, B - kStripSize, R, B};
    VertStrip = {R - kStripSize, Toolbar.Bottom + 1, R, B - 21};
    HeaderColumn = {L, Toolbar.Bottom + 1, L + HeaderWidth, HorzStrip.Top - 1};
    Lanes = {HeaderColumn.Left + HeaderWidth + 1, HeaderColumn.Top, VertStrip.Left - 1, HorzStrip.Top - 1};
    TrackArea = {HeaderColumn.Left, HeaderColumn.Top, Lanes.Right, Lanes.Bottom};

    const int32_t vl = VertStrip.Left, vr = VertStrip.Right - 1;
    ScrollUpButton = {vl, VertStrip.Top, vr, VertStrip.Top + kStripSize};
    // The four cells kept free below the track hold scroll down, zoom in, zoom out and commands,
    // each placed from the bottom of the one before.
    VertTrack = {vl, VertStrip.Top + kStripSize, vr, VertStrip.Bottom - 4 * kStripSize};
    ScrollDownButton = {vl, VertTrack.Bottom, vr, VertTrack.Bottom + kStripSize};
    VertZoomInButton = {vl, ScrollDownButton.Bottom, vr, ScrollDownButton.Bottom + kStripSize};
    VertZoomOutButton = {vl, VertZoomInButton.Bottom, vr, VertZoomInButton.Bottom + kStripSize};
    VertCommandsButton = {vl, VertZoomOutButton.Bottom, vr, VertZoomOutButton.Bottom + kStripSize};

    const int32_t ht = HorzStrip.Top, hb = HorzStrip.Bottom;
    // The four cells right of the track end exactly at Lanes.Right. ZoomScrollButton comes after
    // them, in the corner below the vertical strip.
    HorzTrack = {Lanes.Left + kStripSize, ht, Lanes.Right - 4 * kStripSize, hb};
    ScrollLeftButton = {HorzTrack.Left - kStripSize, ht, HorzTrack.Left, hb};
    ScrollRightButton = {HorzTrack.Right, ht, HorzTrack.Right + kStripSize, hb};
    HorzZoomInButton = {ScrollRightButton.Right, ht, ScrollRightButton.Right + kStripSize, hb};
    HorzZoomOutButton = {HorzZoomInButton.Right, ht, HorzZoomInButton.Right + kStripSize, hb};
    HorzCommandsButton = {HorzZoomOutButton.Right, ht, HorzZoomOutButton.Right + kStripSize, hb};
    ZoomScrollButton = {HorzCommandsButton.Right, ht, HorzCommandsButton.Right + kStripSize, hb};

    // LayoutRow cuts each row's loop rectangle from these edges, so they must be set before
    // LayoutRows.
    LoopStartX = TickToX(master_.GetLoopStart());
    LoopEndX = TickToX(master_.GetLoopEnd());

    LayoutRows();

    // LayoutRows has already limited ScrollY to the range, so the ratio stays within 0..1. With
    // ScrollY 50 of 200 and 300 pixels between the buttons, the thumb sits 0.25 * 294 = 73.5 below
    // the upper button.
    const float vRatio = ScrollYRange > 0 ? float(View().ScrollY) / float(ScrollYRange) : 0.0f;
    const float vy =
        float(ScrollUpButton.Bottom) + vRatio * float(ScrollDownButton.Top - ScrollUpButton.Bottom - kThumbSize);
    VertThumb = {VertStrip.Left, RoundF(vy), VertStrip.Right - 1, RoundF(vy + kThumbSize)};

    // Adds 120 quarter notes, 30 bars of 4/4, after the last content, which leaves an empty song
    // some range too.
    ScrollTickRange = SongEnd() + Sequencer().TicksPerQuarter() * 120;
    // ScrollTick may lie beyond the range, so the ratio is capped to keep the thumb on its track.
    const float hRatio = ScrollTickRange > 0 ? std::min(1.0f, float(View().ScrollTick) / float(ScrollTickRange)) : 0.0f;
    const float hx =
        float(ScrollLeftButton.Right) + hRatio * float(ScrollRightButton.Left - ScrollLeftButton.Right - kThumbSize);
    HorzThumb = {RoundF(hx), HorzTrack.Top, RoundF(hx + kThumbSize), HorzTrack.Bottom};

    LeftTick = XToTick(Lanes.Left);
    RightTick = XToTick(Lanes.Right);
    VisibleTicks = RightTick - LeftTick;
    ClipLanes = Lanes;
    // Scrolled rows can reach up behind the fixed master row; this area leaves its strip out.
    if (!Rows.empty()) ClipLanes.Top = Rows.front().RowRect.Bottom;

    BuildBars();
}

void ArrangementLayout::LayoutRows()
{
    Rows.clear();
    int32_t total = 0;
    TTrackFolder& root = Sequencer().Root();
    int32_t y = HeaderColumn.Top + 2;
    // The master row stays put; the rows below it scroll.
    LayoutRow(root, 0, HeaderColumn.Left, y, total);
    // Adding rows may move the vector's storage and invalidate this reference, so the values
    // needed later are copied out before the loop.
    const RowLayout& master = Rows.front();
    y = master.RowRect.Bottom - View().ScrollY + 1;
    const int32_t masterLaneBottom = master.LaneRect.Bottom;
    for (int32_t i = 0; i < root.Children.Count(); ++i)
        LayoutRow(*root.Child(i), 1, HeaderColumn.Left + kIndent, y, total);
    // total includes the master row's height, so at full scroll the last row ends about that much
    // above the bottom of the lanes.
    ScrollYRange = std::max(0, total + masterLaneBottom - Lanes.Bottom);
    // Pulled back directly: the layout that found it is the repaint.
    if (ScrollYRange < View().ScrollY) View().ScrollY = ScrollYRange;
}

// Appends the row and then its descendants, parents before children, including rows outside the
// visible area. y and total run on through the recursion.
void ArrangementLayout::LayoutRow(TTrackObject& object, int32_t depth, int32_t x, int32_t& y, int32_t& total)
{
    const bool folder = object.IsFolder();
    const bool isMaster = depth == 0;
    // The vertical zoom scales tracks but not folders or the master row. The minimum applies to
    // all of them: height 20 at factor 0.5 gives 10 and is raised to 21 with default fonts.
    int32_t height = isMaster ? TTrackMaster::kMasterHeight
                     : folder ? object.Height
                              : RoundF(float(object.Height) * rowFactor_);
    height = std::max(height, MinRowHeight);

    RowLayout row;
    row.Object = &object;
    row.Depth = depth;
    row.RowRect = {x, y, Lanes.Right - 2, y + height};
    row.LaneRect = {Lanes.Left, row.RowRect.Top, row.RowRect.Right - 1, row.RowRect.Bottom - 1};
    if (View().ShowTrackControls) HeaderElements(row, folder);

    KRect loop = Intersect({LoopStartX, row.LaneRect.Top, LoopEndX, row.LaneRect.Bottom}, row.LaneRect);
    if (isMaster && !loop.IsEmpty()) ++loop.Top;
    row.LoopRect = loop;
    // Below the master, the loop range is marked just on rows that have a selected clip.
    row.LoopVisible = !loop.IsEmpty() && (isMaster || object.HasSelectedClip);
    Rows.push_back(row);

    y += height;
    total += height;
    // The master's children are left to LayoutRows, which first applies the scroll offset; going
    // on here would add them twice.
    if (!folder || isMaster) return;
    const auto& f = static_cast<TTrackFolder&>(object);
    for (int32_t i = 0; i < f.Children.Count(); ++i)
        LayoutRow(*f.Child(i), depth + 1, x + kIndent, y, total);
}

void ArrangementLayout::HeaderElements(RowLayout& row, bool folder) const
{
    const int32_t p = ButtonSize;
    const KRect header{row.RowRect.Left + 1, row.RowRect.Top, HeaderColumn.Right - 1, row.LaneRect.Bottom};
    row.HeaderRect = header;
    // The buttons are placed from the right edge inwards and the name takes what is left. With p =
    // 16 and a right edge of 180, record spans 164..179, solo 148..163, mute 132..147 and select
    // 116..131.
    row.RecordRect = {header.Right - p, header.Top + 1, header.Right - 1, header.Top + p};
    auto leftOf = [p](const KRect& r) { return KRect{r.Left - p, r.Top, r.Left - 1, r.Bottom}; };
    row.SoloRect = leftOf(row.RecordRect);
    row.MuteRect = leftOf(row.SoloRect);
    row.SelectRect = leftOf(row.MuteRect);
    row.NameRect = {header.Left + 1, header.Top + 1, row.SelectRect.Left - 2, header.Top + p};
    if (folder) {
        row.NameRect.Left += 4;
        return;
    }
    const int32_t n = row.NameRect.Bottom, h = header.Left, right = row.NameRect.Right - 3;
    // An element that would pass the bottom of the header is marked absent, so a growing row gains
    // its controls one line after another.
    auto place = [&header](KRect& field, const KRect& r) { field = Fits(r, header) ? r : kAbsentRect; };
    place(row.VolumeRect, {h + 2, n + 2, right, n + 9});
    const int32_t lineTop = n + 2, lineBottom = lineTop + row.SelectRect.Height();
    const KRect editor{row.SelectRect.Left, lineTop, row.SelectRect.Right, lineBottom};
    // These four share one line and height, so a single test decides for all; otherwise they keep
    // their initial kAbsentRect.
    if (Fits(editor, header)) {
        row.EditorButtonRect = editor;
        row.OutChannelRect = {row.MuteRect.Left, lineTop, row.MuteRect.Right, lineBottom};
        row.InChannelRect = {row.SoloRect.Left, lineTop, row.SoloRect.Right, lineBottom};
        row.InPortRect = {row.RecordRect.Left, lineTop, row.RecordRect.Right, lineBottom};
    }
    place(row.PanRect, {h + 2, n + 10, right, n + 17});
    place(row.AmpRect, {h + 2, n + 18, right, n + 25});
    place(row.PortRect, {h + 11, n + 26, row.MuteRect.Right, n + 40});
    if (Shown(row.PortRect)) place(row.RecordSourceRect, {h + 11, n + 43, row.MuteRect.Right, n + 57});
}

void ArrangementLayout::BuildBars()
{
    BarCount = 0;
    TMeterKeys& meter = *Sequencer().MeterKeys();
    // A new song has no meter map until its first edit; it counts in 4/4 meanwhile.
    if (meter.Count() == 0) meter.EnsureFirstBar();
    // FindBar returns the bar that contains the tick, so the first entry may start left of the
    // lanes.
    TBarInfo info = meter.FindBar(std::max(LeftTick, 0));
    int32_t start = info.BarStart;
    int32_t bar = info.Bar;
    // The test comes last, so even a view of no width gets one bar.
    do {
        TBarInfo cur = meter.FindBar(start);
        // The meter is looked up for each bar because it may change along the song. A length of 0
        // would never advance start, so four quarter notes stand in.
        const int32_t perBar = cur.TicksPerBar > 0 ? cur.TicksPerBar : Sequencer().TicksPerQuarter() * 4;
        BarEntry e;
        e.Start = start;
        e.X = TickToX(start);
        e.Bar = bar;
        // Rounded apart from X, so EndX may differ by a pixel from the X of the next bar.
        e.Width = RoundF(float(perBar) * pixelsPerTick_);
        e.MidX = e.X + e.Width / 2;
        e.EndX = e.X + e.Width;
        if (size_t(BarCount) < Bars.size())
            Bars[size_t(BarCount)] = e;
        else
            Bars.push_back(e);
        ++BarCount;
        start += perBar;
        ++bar;
    } while (start < RightTick);
}

// The cases define the numbering shared with HitControl, so changing an index changes what callers
// see as hit. Before the first layout every index gives the empty rectangle.
const KRect& ArrangementLayout::ControlElement(int32_t index) const
{
    if (!laidOut_) return kEmptyRect;
    switch (index) {
    case 0:
        return VertZoomInButton;
    case 1:
        return VertZoomOutButton;
    case 2:
        return HorzZoomInButton;
    case 3:
        return HorzZoomOutButton;
    case 4:
        return ScrollDownButton;
    case 5:
        return ScrollUpButton;
    case 6:
        return ScrollRightButton;
    case 7:
        return ScrollLeftButton;
    case 8:
        return HorzTrack;
    case 9:
        return VertTrack;
    case 10:
        return ToolbarButtons[1];
    case 11:
        return ToolbarButtons[7];
    case 12:
        return ToolbarButtons[0];
    case 14:
    case 15:
    case 16:
    case 17:
        // Indices 14..17 are toolbar buttons 3..6.
        return ToolbarButtons[index - 11];
    case 18:
    case 19:
    case 20:
    case 21:
        // Indices 18..21 are toolbar buttons 8..11.
        return ToolbarButtons[index - 10];
    case 22:
        return ToolbarButtons[2];
    case 23:
        return ZoomScrollButton;
    case 24:
        return HorzCommandsButton;
    case 25:
        return VertCommandsButton;
    default:
        return kEmptyRect;
    }
}

int32_t ArrangementLayout::HitControl(int32_t x, int32_t y) const
{
    for (int32_t i = 0; i < kControlElements; ++i)
        if (ControlElement(i).Contains(x, y)) return i;
    return -1;
}

// The result points into Rows and is valid until the next layout rebuilds them.
const RowLayout* ArrangementLayout::RowOf(const TTrackObject* object) const
{
    for (const RowLayout& r : Rows)
        if (r.Object == object) return &r;
    return nullptr;
}

} // namespace song
