/*
 * Paints the piano roll, the bar lane and the info bar into bitmaps and compares pixels with fixed
 * colours. A small song is set up with a known key in the top row, so that ticks and keys can be
 * worked out as x and y. Each picture is taken when a Shot is built, so a later change to the song
 * or a setting needs a new one.
 */
#include <gtest/gtest.h>

#include "song/meter_keys.h"
#include "support/roll_song.h"

using namespace views_test;

namespace {

constexpr TColor kBack = RGB(255, 255, 255);
constexpr TColor kNote = RGB(0, 128, 255);
constexpr TColor kEdge = RGB(0, 0, 0);
constexpr TColor kMajor = RGB(128, 128, 128);
constexpr TColor kMinor = RGB(200, 200, 200);

// Paints a control into a bitmap of its size through the Qt canvas.
struct Shot {
    TBitmap bmp;
    // The bitmap takes the control's size, so the bounds must be set before a Shot is made.
    explicit Shot(TSequencerControl& c) : bmp(c.Width(), c.Height()) { c.Paint(bmp.Canvas()); }
    TColor At(int32_t x, int32_t y) const { return bmp.Pixel(x, y); }
};

// Gives the roll 20 rows of 10 pixels, from key 70 at the top down to key 51.
struct PaintSong : RollSong {
    explicit PaintSong(std::initializer_list<Note> notes) : RollSong(notes)
    {
        roll.SetBounds(400, 200);
        view.VertScrollTo(127 - 70); // key 70 in the top row: key k spans y (70-k)*10 .. +10
        // Moves the loop far beyond the ticks these tests show, so that no loop marking can cover
        // a pixel they read.
        seq.LoopStart = seq.LoopEnd = 100000000;
    }
    // The middle of the key's row: key 60 gives (70 - 60) * 10 + 5 = 105.
    int32_t Row(int32_t key) const { return (70 - key) * 10 + 5; }
};

TEST(NotationPaint, NotesReachingIntoTheViewAndBeyondIt)
{
    PaintSong s({{0, 60, 5000000}, {1000000, 62, 100}});
    // The view starts at tick 1,920,000. The first note runs from 0 to 5,000,000 and fills the
    // whole width; the second ended at 1,000,100, long before it.
    s.view.HorzScrollTo(480 * 4 * 1000);
    Shot shot(s.roll);
    EXPECT_EQ(shot.At(2, s.Row(60)), kNote) << "drawn from x = -10: no left border in view";
    EXPECT_EQ(shot.At(399, s.Row(60)), kNote) << "drawn to width + 10: no right border in view";
    EXPECT_NE(shot.At(200, s.Row(62)), kNote);
}

// A long clip seen far from its start: the notes in view, the ones held into it from the left
// and none of those that ended before it, with and without one very long note in the list.
TEST(NotationPaint, LongClipScrolledFarRightShowsWhatIsInView)
{
    for (bool withLongNote : {false, true}) {
        PaintSong s({});
        const int32_t first = 480 * 4 * 1000;
        const double ppt = s.roll.PixelsPerTick;
        // At one pixel per tick the step is 48, and the loop below adds about 40,000 notes.
        const int32_t step = int32_t(48 / ppt); // a note every 48 pixels, 24 long
        // The many additions are bracketed as one update of the list.
        s.list().BeginUpdate();
        for (int32_t t = 0; t < first + 20 * step; t += step)
            s.list().Add(MakeNote(t, 62, step / 2));
        // Starts a quarter step before the view and lasts half a step, so a quarter step of it is
        // visible. The check at an eighth of a step falls inside that part.
        s.list().Add(MakeNote(first - step / 4, 64, step / 2));    // held into the view
        s.list().Add(MakeNote(first - step, 66, step / 2));        // ended before it
        if (withLongNote) s.list().Add(MakeNote(1000, 68, first)); // begun long before, over it all
        s.list().EndUpdate();
        s.view.HorzScrollTo(first);
        ASSERT_EQ(s.roll.FirstTick, first);
        Shot shot(s.roll);
        const auto x = [&](int32_t tick) { return int32_t((tick - first) * ppt); };
        int32_t seen = 0;
        // Starts at the last grid note at or before the left edge and stops before a step would
        // cross the right one. A quarter step into each is inside the note, three quarters is in
        // the gap after it.
        for (int32_t t = first - first % step; x(t + step) < 400; t += step, ++seen) {
            EXPECT_EQ(shot.At(x(t + step / 4), s.Row(62)), kNote) << t << " " << withLongNote;
            EXPECT_NE(shot.At(x(t + 3 * step / 4), s.Row(62)), kNote) << t << " " << withLongNote;
        }
        // Guards against a loop that never ran and so checked nothing.
        EXPECT_GT(seen, 4);
        EXPECT_EQ(shot.At(x(first + step / 8), s.Row(64)), kNote) << withLongNote;
        // ASSERT stops at the first wrong pixel instead of reporting up to 400 of them.
        for (int32_t px = 0; px < 400; ++px)
            ASSERT_NE(shot.At(px, s.Row(66)), kNote) << px << " " << withLongNote;
        // The long note ends at tick first + 1000, past the right edge, so its row must be filled
        // exactly when it was added.
        EXPECT_EQ(shot.At(200, s.Row(68)) == kNote, withLongNote);
    }
}

TEST(NotationPaint, EventSelectionHatchesUnselectedNotes)
{
    PaintSong s({{0, 60, 200}, {0, 64, 200}});
    for (int32_t i = 0; i < s.list().Count(); ++i)
        s.list().Event(i)->Selected = s.list().Event(i)->Kind == fnd::kKindNoteOn && s.list().Event(i)->Data1 == 60;
    // Hatching needs this flag on the clip as well as the flags on the events, as the last check
    // shows.
    s.clip->SetHasSelectedEvents(true);
    Shot shot(s.roll);
    // Counts note-coloured and other pixels in a band five pixels high, kept away from the note's
    // ends and edges so that its border does not count.
    auto colours = [&](int32_t key) {
        int32_t note = 0, other = 0;
        for (int32_t x = 20; x < 180; ++x)
            for (int32_t y = s.Row(key) - 2; y <= s.Row(key) + 2; ++y)
                (shot.At(x, y) == kNote ? note : other)++;
        return std::pair{note, other};
    };
    const auto [selNote, selOther] = colours(60);
    const auto [unNote, unOther] = colours(64);
    EXPECT_EQ(selOther, 0) << "a selected note is solid";
    EXPECT_GT(unOther, 0) << "an unselected note is hatched";
    EXPECT_GT(unNote, 0);

    s.clip->SetHasSelectedEvents(false);
    Shot plain(s.roll);
    EXPECT_EQ(plain.At(100, s.Row(64)), kNote) << "without an event selection every note is plain";
}

TEST(NotationPaint, BorderSettingLeavesDragPreviews)
{
    PaintSong s({{100, 60, 200}});
    const int32_t top = (70 - 60) * 10;
    // A process-wide setting, which is why the test puts it back to true at the end.
    views::DrawNotesBorder = true;
    EXPECT_EQ(Shot(s.roll).At(150, top), kEdge);
    views::DrawNotesBorder = false;
    EXPECT_EQ(Shot(s.roll).At(150, top), kNote);
    // A drag preview keeps its border.
    s.roll.MouseMove({120, s.Row(60), views::kLeft, 0});
    // The preview exists between press and release, so the picture has to be taken before the
    // MouseUp.
    s.roll.MouseDown({120, s.Row(60), views::kLeft, 0});
    EXPECT_EQ(Shot(s.roll).At(150, top), kEdge);
    s.roll.MouseUp({120, s.Row(60), views::kLeft, 0});
    views::DrawNotesBorder = true;
}

TEST(BarViewPaint, MeterChangeRespacesTheGrid)
{
    ClipSong s;
    auto* m = new TMeterKeyEntry();
    m->Bar = 3;
    m->Numerator = 3;
    m->Denominator = 4;
    s.seq.MeterKeys()->AddMeterKey(m);
    // The new meter must be flushed before the lane is painted.
    s.seq.MeterKeys()->FlushChange();
    TBarViewWindow lane;
    lane.SetSequencer(&s.seq);
    lane.SetBounds(1700, 20);
    Shot shot(lane);
    struct Case {
        int32_t x;
        // A quarter note is 120 pixels wide here. Two bars of 4/4 put major lines at 0, 480 and
        // 960; from bar 3 on a bar is 3 * 120 = 360 wide, so the next ones are at 1320 and 1680.
        // The pixel at 1300 lies between lines.
        TColor colour;
    } cases[] = {{0, kMajor},    {120, kMinor},  {480, kMajor},  {960, kMajor},  {1080, kMinor},
                 {1200, kMinor}, {1320, kMajor}, {1440, kMinor}, {1680, kMajor}, {1300, kBack}};
    for (const Case& c : cases)
        EXPECT_EQ(shot.At(c.x, 10), c.colour) << c.x;
    // A lane without a sequencer must still paint, as plain grey.
    TBarViewWindow unbound;
    unbound.SetBounds(10, 10);
    EXPECT_EQ(Shot(unbound).At(5, 5), RGB(204, 204, 204));
}

TEST(InfoBarPaint, LongSecondLineWraps)
{
    TBarViewInfoBar bar;
    bar.SetBounds(100, 42);
    bar.SetSecondLine("C5 - 60");
    Shot a(bar);
    // Wrapped is worked out while painting, so it is read after the Shot.
    EXPECT_FALSE(bar.Wrapped);
    bar.SetSecondLine("a long description of the value under the mouse");
    Shot b(bar);
    EXPECT_TRUE(bar.Wrapped);
    // Counts the pixels near the bottom of the 42-pixel bar that differ from its background.
    int32_t dark = 0;
    for (int32_t x = 0; x < 100; ++x)
        dark += b.At(x, 36) != RGB(240, 240, 240);
    EXPECT_GT(dark, 0) << "the wrapped text reaches the lower lines";
}

} // namespace
