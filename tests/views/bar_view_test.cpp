/*
 * Drives a view port and its parts, the lane, time bar, toolbar and legend, through the calls that
 * mouse, buttons and sequencer make, and reads the results from their fields. The fixture song has
 * beats of 120 ticks and bars of 480, and the expected numbers rest on that. Each test builds its
 * own song, so no state carries over.
 */
#include <gtest/gtest.h>

#include "platform/dispatcher.h"
#include "song/meter_keys.h"
#include "support/roll_song.h"

using namespace views_test;
using views::kLeft;
using views::kRight;

namespace {

// A time bar on the song of the fixture, 1 pixel per tick from tick 0.
struct TimeBarSong : RollSong {
    TBarViewTimeBar& bar = *view.TimeBar();
    TimeBarSong() { bar.SetBounds(2000, 40); }
    // Press and release at one tick with no move between, which the bar takes as a click and not
    // as a drag.
    void Click(int32_t tick, uint8_t button)
    {
        bar.MouseDown({tick, 5, button, 0});
        bar.MouseUp({tick, 5, button, 0});
    }
};

TEST(BarView, MouseTicksAreClampedToTheSong)
{
    RollSong s;
    // The last tick the mouse can reach is End - 1, so 1500 gives 999.
    s.seq.End = 1000;
    s.roll.MouseDown({0, 5, kLeft, 0});
    EXPECT_EQ(s.roll.DownTick, 0);
    s.roll.MouseUp({0, 5, kLeft, 0});
    s.roll.MouseDown({900, 5, kRight, views::kShift});
    s.roll.MouseMove({1500, 5, kRight, 0});
    EXPECT_EQ(s.roll.MoveTick, 999);
    s.roll.MouseUp({1500, 5, kRight, 0});
    EXPECT_EQ(s.roll.UpTick, 999);
}

TEST(BarView, LoopFromDrag)
{
    // Mode -1 rounds both ends to beats and stops one tick before the later one: 180 / 120 = 1.5
    // goes to beat 2 at 240 and 420 / 120 = 3.5 to beat 4 at 480, so the loop is 240 to 479. Mode
    // -2 keeps the ticks and only puts them in order.
    struct Case {
        double down, move;
        int32_t mode, start, end;
    } cases[] = {
        {130, 170, -1, 120, 239}, // inside one beat: that beat
        {180, 420, -1, 240, 479}, // halfway points go to the later beat
        {420, 180, -1, 240, 479}, // right to left
        {105, 333, -2, 105, 333}, // fine: exact
        {333, 105, -2, 105, 333}, // fine, right to left
        {470, 490, -1, 480, 599}, // both round to one beat start
    };
    for (const Case& c : cases) {
        RollSong s;
        TBarViewTimeBar& bar = *s.view.TimeBar();
        bar.SetDownTick(c.down);
        bar.SetMoveTick(c.move);
        bar.SelectLoopFromDrag(c.mode);
        EXPECT_EQ(s.seq.LoopStart, c.start) << c.down << "->" << c.move;
        EXPECT_EQ(s.seq.LoopEnd, c.end) << c.down << "->" << c.move;
    }
}

TEST(BarView, FollowingMarkerPagesOnlyWhilePlaying)
{
    RollSong s;
    TBarViewTimeBar& bar = *s.view.TimeBar();
    // 480 pixels at one pixel per tick show 480 ticks, so 5000 is off the page that starts at 0,
    // while 5100 still lies on the page that starts at 5000.
    bar.SetBounds(480, 40);
    s.seq.PlayTick = 5000;
    bar.PositionChanged();
    EXPECT_EQ(bar.FirstTick, 0) << "a stopped sequencer never scrolls";
    EXPECT_FALSE(bar.MarkerVisible);
    s.seq.Playing = true;
    bar.PositionChanged();
    EXPECT_EQ(bar.FirstTick, 5000);
    EXPECT_TRUE(bar.MarkerVisible);
    EXPECT_EQ(bar.MarkerLeft, 0);
    EXPECT_EQ(s.roll.FirstTick, 5000) << "the view port keeps the lane in step";
    s.seq.PlayTick = 5100;
    bar.PositionChanged();
    EXPECT_EQ(bar.FirstTick, 5000);
    EXPECT_EQ(bar.MarkerLeft, 100);
    s.seq.Playing = false;
}

TEST(BarView, MarkerDragLocatesOnlyWhenStopped)
{
    RollSong s;
    TBarViewTimeBar& bar = *s.view.TimeBar();
    bar.SetBounds(480, 40);
    bar.SetHorzZoom(0.5);
    s.seq.PlayTick = 100;
    // At 0.5 pixels per tick the 40 pixels from 2 to 42 are 80 ticks, so 100 becomes 180. Position
    // 0 is 2 pixels left of the press, 4 ticks before the start, hence 96.
    bar.MarkerMouseDown(2);
    bar.MarkerMouseMove(42);
    EXPECT_EQ(s.seq.PlayTick, 180);
    bar.MarkerMouseMove(0);
    EXPECT_EQ(s.seq.PlayTick, 96);
    bar.MarkerMouseUp();
    s.seq.Playing = true;
    bar.MarkerMouseDown(2);
    bar.MarkerMouseMove(100);
    EXPECT_EQ(s.seq.PlayTick, 96);
    s.seq.Playing = false;
}

TEST(BarView, BarText)
{
    RollSong s;
    EXPECT_EQ(s.roll.TickToBarText(0), "1:01:000");
    // Bars and beats count from 1, ticks from 0: 730 is one bar of 480, two beats of 120 and 10
    // ticks.
    EXPECT_EQ(s.roll.TickToBarText(480 + 250), "2:03:010");
    TBarViewWindow unbound;
    EXPECT_EQ(unbound.TickToBarText(500), "0:00:000");
}

TEST(TimeBar, ClicksLocate)
{
    // A left click goes to the nearest beat, and the halfway point goes up: 59 gives 0, 60 gives
    // 120. A right click keeps the exact tick.
    struct Case {
        int32_t tick;
        uint8_t button;
        int32_t located;
    } cases[] = {{250, kLeft, 240}, {240 + 84, kLeft, 360}, {250, kRight, 250}, {59, kLeft, 0}, {60, kLeft, 120}};
    for (const Case& c : cases) {
        TimeBarSong s;
        s.Click(c.tick, c.button);
        EXPECT_EQ(s.seq.PlayTick, c.located) << c.tick;
    }
}

TEST(TimeBar, LeftDragSetsBeatLoopAndSelectsTheClip)
{
    TimeBarSong s;
    s.bar.MouseDown({180, 5, kLeft, 0});
    s.bar.MouseMove({300, 5, kLeft, 0});
    s.bar.MouseDown({350, 5, kRight, 0}); // a second button is ignored, and so is its release
    s.bar.MouseUp({350, 5, kRight, 0});
    EXPECT_EQ(s.bar.DragButton, kLeft);
    s.bar.MouseMove({420, 5, kLeft, 0});
    s.bar.MouseUp({420, 5, kLeft, 0});
    EXPECT_EQ(s.seq.LoopStart, 240);
    EXPECT_EQ(s.seq.LoopEnd, 479);
    EXPECT_EQ(s.seq.PlayTick, 0) << "a drag does not locate";
    EXPECT_TRUE(s.clip->Selected);
}

TEST(TimeBar, WithoutSequencerDragsSetNoLoop)
{
    // A bar bound to no sequencer still has to finish the drag and let go of its button.
    TBarViewTimeBar bar;
    bar.SetBounds(200, 20);
    bar.MouseDown({10, 5, kLeft, 0});
    bar.MouseMove({100, 5, kLeft, 0});
    bar.MouseUp({100, 5, kLeft, 0});
    EXPECT_EQ(bar.DragButton, views::kNoButton);
}

TEST(Toolbar, ModesReachLaneAndLineActsAsDraw)
{
    RollSong s;
    TBarViewToolbar& tb = *s.view.Toolbar();
    tb.SetBounds(200, 28);
    EXPECT_TRUE(tb.Buttons[0].Flat);
    // The argument is not an index into Buttons: 1 sets edit mode 1 and turns entry 2 flat.
    tb.ClickButton(1);
    EXPECT_EQ(s.roll.EditMode, 1);
    EXPECT_TRUE(tb.Buttons[2].Flat);
    EXPECT_FALSE(tb.Buttons[0].Flat);
    tb.ClickButton(3);
    EXPECT_EQ(s.roll.EditMode, 0) << "the piano roll has no line tool";
    EXPECT_EQ(tb.Buttons[1].Rect.Left, 36);
    EXPECT_EQ(tb.Buttons[3].Rect.Right, 2 + 34 + 30 + 34 + 30);
    EXPECT_TRUE(tb.Buttons[0].Enabled);
    s.view.SetClipNumber(999);
    EXPECT_FALSE(tb.Buttons[0].Enabled);
}

TEST(ViewPort, ZoomSteps)
{
    RollSong s;
    s.view.SetHorzZoom(1.0);
    s.view.HorzZoomButton(true);
    s.view.HorzZoomButton(true);
    // Each press multiplies by 1.05, and 1.05 * 1.05 = 1.1025. The lower limit is 0.05 in both
    // directions, and smaller values are raised to it.
    EXPECT_DOUBLE_EQ(s.view.HorzZoom, 1.1025);
    EXPECT_DOUBLE_EQ(s.roll.PixelsPerTick, 1.1025);
    EXPECT_DOUBLE_EQ(s.view.TimeBar()->PixelsPerTick, 1.1025);
    s.view.SetHorzZoom(0.05);
    s.view.HorzZoomButton(false);
    EXPECT_DOUBLE_EQ(s.view.HorzZoom, 0.05);
    s.view.SetVertZoom(0.01);
    EXPECT_DOUBLE_EQ(s.view.VertZoom, 0.05);
}

TEST(ViewPort, OneZoomShowsTheSameBarsAtEveryResolution)
{
    // The song's resolution changes under the open view (a timebase change, an imported song).
    RollSong s;
    s.view.SetHorzZoom(0.5);
    for (int32_t tpqn : {120, 480, 96, 960}) {
        SCOPED_TRACE(tpqn);
        // The zoom is stored for 120 ticks a quarter and scaled to the song: at 480 it is 0.5 *
        // 120 / 480 = 0.125 pixels per tick, so a bar of 1920 ticks is again 240 pixels. The view
        // is told last, when the sequencer already holds the new resolution.
        s.seq.SetTicksPerQuarter(int16_t(tpqn));
        s.seq.MeterKeys()->Changed();
        s.view.ViewMessage(song::kViewSongChanged, 0, 0);
        const int32_t bar = 4 * tpqn;
        EXPECT_EQ(s.roll.XOfTick(s.roll.FirstTick + bar), 240) << "a bar of 4/4 is 480 ticks at 120 a quarter";
        EXPECT_EQ(s.view.TimeBar()->XOfTick(s.view.TimeBar()->FirstTick + bar), 240);
        EXPECT_NEAR(s.roll.VisibleTicks, 1000.0 / 240 * bar, 1e-6) << "the lane is 1000 pixels wide";
        EXPECT_DOUBLE_EQ(s.view.HorzZoom, 0.5) << "the stored zoom stays";
    }
}

TEST(ViewPort, ScrollingKeepsPartsInStep)
{
    RollSong s;
    int fired = 0;
    // Counts horizontal moves; the vertical scroll below must not add to it.
    s.view.OnPositionChanged = [&](TCustomViewPort*) { ++fired; };
    s.view.HorzScrollTo(960);
    EXPECT_EQ(s.roll.FirstTick, 960);
    EXPECT_EQ(s.view.TimeBar()->FirstTick, 960);
    s.view.VertScrollTo(30);
    EXPECT_EQ(s.roll.VertPos, 30);
    EXPECT_EQ(s.view.LegendPart()->VertPos, 30);
    EXPECT_EQ(fired, 1);
    // The lane paging while playing moves the bar and fires once.
    s.seq.Playing = true;
    s.seq.PlayTick = 20000;
    s.roll.PositionChanged();
    s.seq.Playing = false;
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(s.view.HorzBar.Position, 20000);
    EXPECT_EQ(s.view.TimeBar()->FirstTick, 20000);
}

TEST(ViewPort, StartsAtTheLoopAndBindsClipsOnce)
{
    RollSong s;
    TNotationView v;
    s.seq.LoopStart = 4 * 480;
    v.SetSequencer(&s.seq);
    EXPECT_EQ(v.Lane()->FirstTick, 4 * 480);
    EXPECT_EQ(v.TimeBar()->FirstTick, 4 * 480);
    const int32_t before = v.Lane()->InvalidateCount;
    v.SetClipNumber(s.clip->Id);
    const int32_t once = v.Lane()->InvalidateCount;
    v.SetClipNumber(s.clip->Id);
    EXPECT_GT(once, before);
    EXPECT_EQ(v.Lane()->InvalidateCount, once);
    // The rows run from key -24 to key 127, which makes 152, so the last position is 151. A page
    // is an octave.
    EXPECT_EQ(v.VertBar.Max, 151);
    EXPECT_EQ(v.VertBar.LargeChange, 12);
}

TEST(ViewPort, ViewMessagesReachTheParts)
{
    RollSong s;
    const int32_t lane = s.roll.InvalidateCount, info = s.view.InfoBarPart()->InvalidateCount;
    s.view.ViewMessage(song::kViewSongChanged, 0, 0);
    EXPECT_GT(s.roll.InvalidateCount, lane);
    EXPECT_GT(s.view.InfoBarPart()->InvalidateCount, info);
    // A posted message waits in the dispatcher until it is pumped, unlike the direct ViewMessage
    // call above.
    s.seq.PostToViews(song::kViewLoopChanged);
    EXPECT_GE(plat::Dispatcher::Instance().Pump(), 1u);
}

} // namespace
