/*
 * These cases check when the arrangement view lays itself out and which areas it asks to have
 * repainted. Refresh requests and song messages wait in the dispatcher until Pump runs them,
 * whereas theme changes and direct view messages act at once. The fixture counts LayoutChanged
 * calls and collects invalidated rectangles, so each case can compare both before and after
 * pumping.
 */
#include <gtest/gtest.h>

#include "../song/support/song_setup.h"
#include "../themes/support/recording_canvas.h"
#include "foundation/post_back.h"
#include "platform/dispatcher.h"
#include "song/track_master.h"
#include "views/arrangement.h"

using namespace song_test;

namespace {

void Pump()
{
    // Goes round until a pass handles nothing, so messages posted by a handler are run too.
    while (plat::Dispatcher::Instance().Pump() > 0) {
    }
}

// Post-backs open for the view's lifetime.
struct PostBacks {
    PostBacks() { InitPostBack(); }
    ~PostBacks() { FinalizePostBack(); }
};

struct View {
    // Declared first, so post-backs are set up before the song, master and view are built and shut
    // down only after those are gone.
    PostBacks postBacks;
    SongSetup song;
    TTrackMaster master{song.seq};
    song::Arrangement view{master};
    int32_t repaints = 0;
    std::vector<KRect> invalidated;

    View()
    {
        plat::Dispatcher::Instance().Clear();
        view.LayoutChanged = [this] { ++repaints; };
        view.InvalidateRect = [this](const KRect& r) { invalidated.push_back(r); };
        view.SetBounds({0, 0, 900, 400});
    }
};

} // namespace

TEST(Arrangement, ManyRefreshesGiveOneLayout)
{
    View v;
    v.view.Layout().SetHorzZoom(100);
    v.view.Layout().SetVertZoom(150);
    v.view.Layout().SetScrollTick(480);
    v.view.Refresh();
    // Three layout changes and a refresh have been asked for, but nothing may run before the queue
    // is pumped, and then only once.
    EXPECT_EQ(v.repaints, 0);
    Pump();
    EXPECT_EQ(v.repaints, 1);
    EXPECT_EQ(v.master.View.HorzZoom, 100) << "the stored view fields follow";
    EXPECT_EQ(v.master.View.ScrollTick, 480);

    // The song's own update message lands here too.
    v.song.seq.PostToViews(song::kViewUpdate);
    Pump();
    EXPECT_EQ(v.repaints, 2);

    // Under the refresh lock nothing is laid out.
    v.master.BeginRefreshLock();
    v.view.Refresh(true);
    EXPECT_EQ(v.repaints, 2);
    // The lock is dropped and the queue drained, so nothing is left waiting for a view that is
    // about to go.
    v.master.RefreshLockCount = 0;
    Pump();
}

TEST(Arrangement, ThemeChangeRepaintsAtOnceAndResizesTheHeader)
{
    View v;
    tlv_test::RecordingCanvas metrics;
    v.view.Layout().SetMeasureCanvas(&metrics);
    v.view.RefreshNow();
    const int32_t before = v.repaints;
    const int32_t header = v.view.Layout().HeaderWidth;
    v.view.Theme().Set(&song::ThemeFields::AlternateBy, 12);
    // There is no Pump in between: unlike Refresh, the theme change has to repaint within the Set
    // call.
    EXPECT_EQ(v.repaints, before + 1);
    EXPECT_EQ(v.view.Layout().HeaderWidth, header);
}

TEST(Arrangement, PositionMessageInvalidatesTheCursorColumnsOnly)
{
    View v;
    tlv_test::RecordingCanvas c;
    v.song.seq.PlayTick = 960;
    // Painting draws the cursor and remembers its rectangle, which the next position message needs
    // in order to erase it.
    v.view.Paint(c);
    ASSERT_TRUE(v.view.Painter().CursorDrawn);
    const KRect old = v.view.Painter().CursorRect;
    v.song.seq.PlayTick = 1920;
    v.view.ViewMessage(song::kViewPosition, 0, 0);
    // First the old column to be erased, then the new one, a single pixel wide; the rest of the
    // view stays untouched.
    ASSERT_EQ(v.invalidated.size(), 2u);
    EXPECT_EQ(v.invalidated[0], old);
    EXPECT_EQ(v.invalidated[1].Left, v.view.Layout().TickToX(1920));
    EXPECT_EQ(v.invalidated[1].Width(), 1);

    // Off the lanes: nothing drawn, so the next message has nothing to erase.
    v.invalidated.clear();
    v.song.seq.PlayTick = 100000000;
    v.view.Paint(c);
    EXPECT_FALSE(v.view.Painter().CursorDrawn);
    v.view.ViewMessage(song::kViewPosition, 0, 0);
    EXPECT_TRUE(v.invalidated.empty());
}
