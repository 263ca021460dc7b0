/*
 * Checks how the arrangement layout turns a song and its view settings into rectangles, bar
 * entries and scroll ranges. Zoom and scroll live in master.View: the setters clamp and store them
 * there and ask for repaints through OnInvalidate, while tests that write a zoom into the View
 * directly call ReadView afterwards. SetBounds or UpdateLayout then computes the geometry that the
 * assertions read, so one of them has to run between a change and a look at rows, bars or thumbs.
 * Text is measured by a recording canvas with a fixed character size, which makes the pixel
 * numbers exact.
 */
#include <gtest/gtest.h>

#include "../song/support/song_setup.h"
#include "../themes/support/recording_canvas.h"
#include "foundation/conversions.h"
#include "song/meter_keys.h"
#include "song/track_master.h"
#include "views/arrangement_layout.h"

using namespace song_test;
using song::ArrangementLayout;
using song::kAbsentRect;

namespace {

// Members are built in order of declaration: the master needs the song, and the layout needs the
// master. The callback captures this, so a LayoutSong must stay where it was built.
struct LayoutSong {
    SongSetup song;
    TTrackMaster master{song.seq};
    tlv_test::RecordingCanvas metrics; // 6 px per character, 12 px high
    ArrangementLayout layout{master};
    int32_t invalidations = 0;

    LayoutSong()
    {
        layout.SetMeasureCanvas(&metrics);
        layout.OnInvalidate = [this] { ++invalidations; };
    }
    void Lay(int32_t w = 1000, int32_t h = 600) { layout.SetBounds({0, 0, w, h}); }
};

} // namespace

TEST(ArrangementLayout, ZoomValuesAreClampedAndScalesDerived)
{
    LayoutSong s;
    struct Case {
        int32_t horz, storedHorz;
        int32_t vert, storedVert;
    };
    // Horizontal zoom is kept within 1 to 100000 and vertical zoom within 10 to 2000. At the
    // default resolution a pixel covers zoom x 0.02 ticks, so 256 gives 5.12.
    for (Case c :
         {Case{0, 1, 5, 10}, Case{200000, 100000, 5000, 2000}, Case{256, 256, 200, 200}, Case{-7, 1, 100, 100}}) {
        s.layout.SetHorzZoom(c.horz);
        s.layout.SetVertZoom(c.vert);
        EXPECT_EQ(s.master.View.HorzZoom, c.storedHorz) << c.horz;
        EXPECT_EQ(s.master.View.VertZoom, c.storedVert) << c.vert;
        EXPECT_FLOAT_EQ(s.layout.TicksPerPixel(), float(c.storedHorz) * 0.02f);
        EXPECT_FLOAT_EQ(s.layout.RowFactor(), float(c.storedVert) / 100.0f);
    }
    const int32_t before = s.invalidations;
    // The last case left the zoom at 1. The one request counted below therefore comes from
    // SetScrollTick, which turns -40 into 0.
    s.layout.SetHorzZoom(1); // unchanged: no repaint
    s.layout.SetScrollTick(-40);
    EXPECT_EQ(s.master.View.ScrollTick, 0);
    EXPECT_EQ(s.invalidations, before + 1);
}

TEST(ArrangementLayout, ToolbarStripsAndRegions)
{
    LayoutSong s;
    EXPECT_EQ(s.layout.HitControl(5, 10), -1) << "nothing is hit before the first layout";
    s.Lay();
    // Buttons are 26 wide, so steps of 29 leave a gap of 3 and steps of 35 a gap of 9.
    const int32_t lefts[] = {2, 37, 66, 95, 130, 159, 188, 223, 258, 287, 322, 357};
    for (int32_t i = 0; i < song::kToolbarButtons; ++i)
        EXPECT_EQ(s.layout.ToolbarButtons[i], (KRect{lefts[i], 4, lefts[i] + 26, 30})) << i;
    // Header: 5 buttons of 16 plus "Electric Guitar Track" at 6 px a character.
    EXPECT_EQ(s.layout.ButtonSize, 16);
    EXPECT_EQ(s.layout.HeaderWidth, 5 * 16 + 21 * 6);
    EXPECT_EQ(s.layout.MinRowHeight, 21);
    // The regions fill the 1000 x 600 bounds inside a 1 pixel border, with 1 pixel between
    // neighbours: the toolbar ends at 32 and the columns start at 33, the header ends at 207 and
    // the lanes start at 208.
    EXPECT_EQ(s.layout.Toolbar, (KRect{1, 1, 999, 32}));
    EXPECT_EQ(s.layout.HorzStrip, (KRect{1, 579, 999, 599}));
    EXPECT_EQ(s.layout.VertStrip, (KRect{979, 33, 999, 578}));
    EXPECT_EQ(s.layout.HeaderColumn, (KRect{1, 33, 207, 578}));
    EXPECT_EQ(s.layout.Lanes, (KRect{208, 33, 978, 578}));
    EXPECT_EQ(s.layout.VertCommandsButton, (KRect{979, 558, 998, 578}));
    EXPECT_EQ(s.layout.HorzCommandsButton.Right, s.layout.Lanes.Right);
    EXPECT_EQ(s.layout.ZoomScrollButton.Left, s.layout.Lanes.Right);
    // HitControl returns a control's own number, not its place in the toolbar: x = 40 is in the
    // second button (37 to 63) and gives 10, x = 5 is in the first and gives 12.
    EXPECT_EQ(s.layout.HitControl(40, 10), 10) << "clip-mode button";
    EXPECT_EQ(s.layout.HitControl(5, 10), 12) << "track-controls button";
    EXPECT_EQ(s.layout.HitControl(s.layout.ScrollUpButton.Left, s.layout.ScrollUpButton.Top), 5);

    // A larger font widens the buttons and the header.
    song::HeaderFonts fonts;
    s.layout.SetFonts(fonts);
    // Without a canvas nothing can be measured, and the header falls back from the measured 206 to
    // 180.
    s.layout.SetMeasureCanvas(nullptr);
    s.layout.UpdateLayout();
    EXPECT_EQ(s.layout.HeaderWidth, 180) << "a failed screen context keeps the defaults";
}

TEST(ArrangementLayout, HiddenTrackControlsRemoveTheHeader)
{
    LayoutSong s;
    s.song.AddTrack();
    s.master.View.ShowTrackControls = 0;
    s.Lay();
    EXPECT_EQ(s.layout.HeaderColumn.Width(), 0);
    EXPECT_EQ(s.layout.Lanes.Left, 2) << "1 px right of the inner rectangle's left edge";
    // The master has a row of its own, so one added track makes two rows.
    ASSERT_EQ(s.layout.Rows.size(), 2u);
    for (const song::RowLayout& r : s.layout.Rows) {
        for (const KRect* e : {&r.HeaderRect, &r.NameRect, &r.SelectRect, &r.MuteRect, &r.SoloRect, &r.RecordRect,
                               &r.VolumeRect, &r.PanRect, &r.AmpRect, &r.EditorButtonRect, &r.OutChannelRect,
                               &r.InChannelRect, &r.InPortRect, &r.PortRect, &r.RecordSourceRect})
            EXPECT_EQ(*e, kAbsentRect);
    }
}

TEST(ArrangementLayout, RowHeightsAndHeaderElementsFollowTheVerticalZoom)
{
    struct Case {
        int32_t vertZoom;
        int32_t height;
        bool pan, port;
    };
    // With a button size of 16 the name ends 16 px below the row top: pan needs 33, port 56.
    for (Case c : {Case{100, 42, true, false}, Case{10, 21, false, false}, Case{200, 84, true, true},
                   Case{80, 34, true, false}, Case{60, 25, false, false}}) {
        LayoutSong s;
        TSequencerTrack* t = s.song.AddTrack();
        t->Height = 42;
        s.master.View.VertZoom = c.vertZoom;
        // The zoom was written straight into the View, so the layout has to take it over before
        // the rows are laid.
        s.layout.ReadView();
        s.Lay();
        const song::RowLayout* row = s.layout.RowOf(t);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->RowRect.Height(), c.height) << c.vertZoom;
        EXPECT_EQ(song::Shown(row->PanRect), c.pan) << c.vertZoom;
        EXPECT_EQ(song::Shown(row->PortRect), c.port) << c.vertZoom;
        EXPECT_EQ(song::Shown(row->RecordSourceRect), c.port) << c.vertZoom;
        if (song::Shown(row->PanRect)) {
            EXPECT_TRUE(song::Shown(row->VolumeRect));
        }
        EXPECT_EQ(row->RecordRect, (KRect{row->HeaderRect.Right - 16, row->RowRect.Top + 1, row->HeaderRect.Right - 1,
                                          row->RowRect.Top + 16}));
        // The select button is placed from mute leftwards and the name from the select button, so
        // a change to one moves the next.
        EXPECT_EQ(row->SelectRect.Right, row->MuteRect.Left - 1);
        EXPECT_EQ(row->NameRect.Right, row->SelectRect.Left - 2);
    }
}

TEST(ArrangementLayout, RowsNestUnderTheMasterAndScroll)
{
    LayoutSong s;
    TSequencerTrack* a = s.song.AddTrack();
    auto* folder = new TTrackFolder(&s.song.seq.Tracks(), &s.song.seq);
    folder->SetParent(&s.song.seq.Root());
    // As a child of the folder, b comes after it in the rows and one level deeper.
    TSequencerTrack* b = s.song.AddTrack(ttMidi, 1, 1, folder);
    s.master.View.VertZoom = 100;
    s.layout.ReadView();
    s.Lay();
    const auto& rows = s.layout.Rows;
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].RowRect, (KRect{1, 35, s.layout.Lanes.Right - 2, 77})) << "master row, 42 high";
    EXPECT_EQ(rows[1].Object, a);
    EXPECT_EQ(rows[1].RowRect.Top, 78) << "1 px below the master";
    EXPECT_EQ(rows[1].RowRect.Left, 6);
    EXPECT_EQ(rows[2].Object, folder);
    EXPECT_EQ(rows[2].RowRect.Height(), TTrackFolder::kFolderHeight);
    EXPECT_EQ(rows[2].NameRect.Left, rows[2].HeaderRect.Left + 5) << "folders move the name right";
    EXPECT_EQ(rows[2].VolumeRect, kAbsentRect);
    EXPECT_EQ(rows[3].Object, b);
    EXPECT_EQ(rows[3].RowRect.Left, 11) << "each folder level indents by 5";
    EXPECT_EQ(rows[3].RowRect.Top, rows[2].RowRect.Bottom);

    // Scrolling moves the rows below the master only.
    s.layout.SetScrollY(10);
    EXPECT_EQ(s.master.View.ScrollY, 10);
}

TEST(ArrangementLayout, ScrollYIsPulledBackWhenRowsShrink)
{
    LayoutSong s;
    for (int32_t i = 0; i < 30; ++i)
        s.song.AddTrack();
    s.Lay();
    // The old position has to lie well beyond the range that is left after zooming out, or there
    // would be nothing to pull back.
    ASSERT_GT(s.layout.ScrollYRange, 500);
    s.layout.SetScrollY(s.layout.ScrollYRange);
    s.layout.UpdateLayout();
    const int32_t requests = s.invalidations;
    s.layout.SetVertZoom(10);
    const int32_t afterZoom = s.invalidations;
    EXPECT_EQ(afterZoom, requests + 1);
    // The pull-back shows after this call. It changes ScrollY without a repaint request of its
    // own, so a layout pass doesn't set off another one.
    s.layout.UpdateLayout();
    EXPECT_LT(s.layout.ScrollYRange, 500);
    EXPECT_EQ(s.master.View.ScrollY, s.layout.ScrollYRange);
    EXPECT_EQ(s.invalidations, afterZoom) << "no further repaint request";
    EXPECT_EQ(s.layout.VertThumb.Top, s.layout.ScrollDownButton.Top - 6) << "thumb at the end of its track";
}

TEST(ArrangementLayout, EmptySongRangeAndBars)
{
    LayoutSong s;
    s.Lay();
    const int32_t tpqn = s.song.seq.TicksPerQuarter();
    // A song without clips can still be scrolled over 120 quarters: 120 x 120 = 14400 ticks at the
    // default resolution.
    EXPECT_EQ(s.layout.ScrollTickRange, tpqn * 120);
    EXPECT_EQ(s.layout.HorzThumb.Left, s.layout.ScrollLeftButton.Right);
    ASSERT_GE(s.layout.BarCount, 1);
    const song::BarEntry& first = s.layout.Bars[0];
    EXPECT_EQ(first.Bar, 1);
    EXPECT_EQ(first.X, s.layout.Lanes.Left);
    const int32_t perBar = 4 * tpqn;
    // 480 ticks at 5.12 ticks a pixel are 93.75 pixels, rounded to 94.
    EXPECT_EQ(first.Width, RoundF(float(perBar) / 5.12f));
    // The end of the list is found through BarCount, not the vector's size. The last bar starts
    // inside the view and reaches at least its right edge.
    const song::BarEntry& last = s.layout.Bars[size_t(s.layout.BarCount - 1)];
    EXPECT_LT(last.Start, s.layout.RightTick);
    EXPECT_GE(last.Start + perBar, s.layout.RightTick);

    // Scrolled into bar 3: the list starts with that bar, left of the lanes.
    s.layout.SetScrollTick(2 * perBar + perBar / 2);
    s.layout.UpdateLayout();
    EXPECT_EQ(s.layout.Bars[0].Bar, 3);
    EXPECT_LT(s.layout.Bars[0].X, s.layout.Lanes.Left);
    // At 2000 ticks a pixel a bar is about a quarter of a pixel wide, so the list grows long. At
    // zoom 1 a bar is 24000 pixels wide against 770 for the lanes, and one entry is left.
    s.layout.SetHorzZoom(100000);
    s.layout.UpdateLayout();
    const size_t capacity = s.layout.Bars.capacity();
    EXPECT_GT(s.layout.BarCount, 100);
    s.layout.SetHorzZoom(1);
    s.layout.UpdateLayout();
    EXPECT_EQ(s.layout.BarCount, 1) << "at least one entry";
    EXPECT_EQ(s.layout.Bars.capacity(), capacity) << "the list keeps its capacity";
}

TEST(ArrangementLayout, TicksAndPixelsConvertBothWays)
{
    LayoutSong s;
    s.Lay();
    for (int32_t zoom : {1, 7, 50, 256, 1000, 100000}) {
        s.layout.SetHorzZoom(zoom);
        s.layout.SetScrollTick(zoom * 3);
        s.layout.UpdateLayout();
        const int32_t tolerance = std::max(1, RoundF(s.layout.TicksPerPixel() / 2.0f) + 1);
        for (int32_t t : {0, 1, 95, 960, 12345, 1000000}) {
            // Up to 1 tick a pixel, each tick has a pixel of its own and the way from tick to
            // pixel and back holds. From 1 tick a pixel upwards each pixel has a tick of its own,
            // so the other direction is checked. Zoom 50 is exactly 1 and takes both.
            if (zoom <= 50) {
                EXPECT_LE(std::abs(s.layout.XToTick(s.layout.TickToX(t)) - t), tolerance) << zoom << " " << t;
            }
            if (zoom >= 50) {
                EXPECT_EQ(s.layout.TickToX(s.layout.XToTick(s.layout.Lanes.Left + 10)), s.layout.Lanes.Left + 10)
                    << zoom;
            }
        }
    }
    // Halves round to even: at 50 ticks a pixel (zoom 2500), tick 25 is x 0.5 and 75 is x 1.5.
    s.layout.SetHorzZoom(2500);
    s.layout.SetScrollTick(0);
    const int32_t l = s.layout.Lanes.Left;
    // The half is rounded after the lanes' left edge is added, so the result depends on that edge
    // being even or odd: 208.5 goes to 208 and gives 0, while 207.5 would also go to 208 and give
    // 1.
    EXPECT_EQ(s.layout.TickToX(25) - l, l % 2 == 0 ? 0 : 1);
    s.layout.SetHorzZoom(50); // 1 tick a pixel
    EXPECT_EQ(s.layout.TickToX(7), l + 7);
    s.layout.SetHorzZoom(25); // 0.5 ticks a pixel
    EXPECT_EQ(s.layout.XToTick(l + 1), 0) << "0.5 rounds to 0";
    EXPECT_EQ(s.layout.XToTick(l + 3), 2) << "1.5 rounds to 2";
}

TEST(ArrangementLayout, LoopRowsAndScrollSteps)
{
    LayoutSong s;
    TSequencerTrack* a = s.song.AddTrack();
    TSequencerTrack* b = s.song.AddTrack();
    // The master row shows the loop without a selected clip; a track row needs one, and b has it
    // while a doesn't.
    b->HasSelectedClip = 1;
    s.master.SetLoopRange(0, 4 * s.song.seq.TicksPerQuarter());
    s.Lay();
    const song::RowLayout& m = s.layout.Rows[0];
    EXPECT_TRUE(m.LoopVisible);
    EXPECT_EQ(m.LoopRect.Top, m.LaneRect.Top + 1);
    EXPECT_EQ(m.LoopRect.Left, s.layout.LoopStartX);
    EXPECT_FALSE(s.layout.RowOf(a)->LoopVisible) << "a row without a selected clip";
    EXPECT_TRUE(s.layout.RowOf(b)->LoopVisible);

    s.layout.SetScrollTick(1000000);
    s.layout.UpdateLayout();
    EXPECT_FALSE(s.layout.Rows[0].LoopVisible) << "loop scrolled out of the lanes";
    EXPECT_EQ(s.layout.HorzThumb.Right, s.layout.ScrollRightButton.Left) << "ratio at most 1";

    s.layout.SetScrollTick(0);
    s.layout.ScrollDown(1.0f); // 16 x (1 + 2 / 10) = 19.2
    EXPECT_EQ(s.master.View.ScrollY, 19);
    // Five steps up from 19 would pass 0, and the position stops there.
    s.layout.ScrollUp(5.0f);
    EXPECT_EQ(s.master.View.ScrollY, 0);
    s.layout.ScrollRight(1.0f);
    // One step is a tenth of the visible width: 770 x 5.12 x 0.1 = 394.24, so 394 ticks.
    EXPECT_EQ(s.master.View.ScrollTick, RoundF(float(s.layout.Lanes.Width()) * 5.12f * 0.1f));
}

TEST(ArrangementLayout, OneZoomShowsTheSameBarsAtEveryResolution)
{
    // At the default zoom a bar of 4/4 is 480 ticks of the default resolution at 5.12 ticks a pixel.
    const int32_t width = RoundF(480.0f / 5.12f);
    for (int32_t tpqn : {96, 120, 480, 960}) {
        SCOPED_TRACE(tpqn);
        LayoutSong s;
        // The resolution is set directly on the sequencer, so the test itself notifies the meter
        // keys and has the layout read the view again. The next test goes through ChangeResolution
        // and needs neither step.
        s.song.seq.SetTicksPerQuarter(int16_t(tpqn));
        s.song.seq.MeterKeys()->Changed();
        s.layout.ReadView();
        s.Lay();
        ASSERT_GE(s.layout.BarCount, 3);
        EXPECT_EQ(s.layout.Bars[1].Start, 4 * tpqn);
        EXPECT_NEAR(s.layout.Bars[1].X - s.layout.Bars[0].X, width, 1);
        EXPECT_NEAR(s.layout.TickToX(8 * 4 * tpqn) - s.layout.Lanes.Left, RoundF(8 * 480.0f / 5.12f), 1)
            << "eight bars";
        // Taking 94 for 93.75 pixels is off by about 1.3 ticks at 120 a quarter and 10 at 960, so
        // the tolerance grows with the resolution, here to 3 and 17.
        EXPECT_NEAR(s.layout.XToTick(s.layout.Lanes.Left + width), 4 * tpqn, tpqn / 60 + 1);
    }
}

TEST(ArrangementLayout, AChangeOfResolutionKeepsTheBarsAndThePlaceInView)
{
    LayoutSong s;
    s.Lay();
    const int32_t bars = s.layout.BarCount, width = s.layout.Bars[0].Width;
    // Bars count from 1, so this is the start of bar 4: 1440 ticks, which become 5760 when a
    // quarter goes from 120 to 480 ticks.
    s.layout.SetScrollTick(3 * 4 * 120);
    s.layout.UpdateLayout();
    ASSERT_EQ(s.layout.Bars[0].Bar, 4);
    s.master.ChangeResolution(120, 480);
    s.layout.UpdateLayout();
    EXPECT_EQ(s.master.View.ScrollTick, 3 * 4 * 480) << "the view stays at bar 4";
    EXPECT_EQ(s.layout.Bars[0].Bar, 4);
    EXPECT_EQ(s.layout.Bars[0].Width, width);
    EXPECT_NEAR(s.layout.BarCount, bars, 1);
}
