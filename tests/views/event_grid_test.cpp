/*
 * Checks a clip's events shown as a table, with the header in row 0 and one row for each event
 * after it, in list order. A test that changes the list directly calls Refresh before it looks at
 * the rows. Deleting and editing act on CurrentRow; a deletion makes one undo step, and the undo
 * index is -1 while there is none.
 */
#include <gtest/gtest.h>

#include "scripted_user_interface.h"
#include "song/tempo_list.h"
#include "support/roll_song.h"
#include "views/event_grid.h"

namespace {

using views_test::ClipSong;

// The grid over the fixture clip at 100 BPM, 120 ticks per quarter, 4/4.
struct Grid : ClipSong {
    TSeqEventGrid grid;
    explicit Grid(std::initializer_list<views_test::Note> notes = {}) : ClipSong(notes)
    {
        // The tempo map has to stand before the grid shows SMPTE times, which depend on the tempo.
        seq.TempoList().Normalize();
        seq.RebuildTempoMap();
        grid.SetSequencer(&seq);
        grid.SetClipId(clip->Id);
        grid.Refresh();
    }
    int32_t Steps() { return master.UndoManager().Current; }
};

TEST(EventGrid, AnEmptyClipShowsTheHeaderOnly)
{
    Grid g;
    EXPECT_EQ(g.grid.RowCount(), 1);
    EXPECT_EQ(g.grid.CellText(0, 1), "SMPTE");
    EXPECT_EQ(g.grid.CellText(0, 7), "Duration/Val3");
    EXPECT_EQ(g.grid.CurrentEvent(), nullptr);
}

TEST(EventGrid, RowsShowSongTimeAndTheChannelFromOne)
{
    Grid g;
    g.clip->BeginUpdate();
    g.clip->SetPosition(960); // bar 3
    g.clip->EndUpdate();
    // The event's time counts from the clip's start, so the row shows 960 + 960 = 1920. Channel 0
    // in the event is shown as 1.
    g.list().Add(song_test::Ev(fnd::kKindControl, 960, 7, 100, 0, 0));
    g.grid.Refresh();
    ASSERT_EQ(g.grid.RowCount(), 2);
    // Song tick 1920 is bar 5; sixteen quarters at 100 BPM last 9.6 s.
    EXPECT_EQ(g.grid.CellText(1, 2), "005:01:000");
    EXPECT_EQ(g.grid.CellText(1, 1), "0000:00:09.60");
    EXPECT_EQ(g.grid.CellText(1, 3), "1");
    EXPECT_EQ(g.grid.CellText(1, 0), std::to_string(g.track->TrackNumber));
    EXPECT_FALSE(g.grid.CellText(1, 4).empty());
}

TEST(EventGrid, DeletingTheLastEventLeavesTheHeaderAndOneUndoStep)
{
    Grid g;
    g.list().Add(song_test::Ev(fnd::kKindControl, 10, 7, 100));
    g.grid.Refresh();
    g.grid.CurrentRow = 1;
    const int32_t steps = g.Steps();
    // No Refresh follows: the grid has to bring its rows up to date itself after a deletion.
    g.grid.DeleteCurrentEvent();
    EXPECT_EQ(g.grid.RowCount(), 1);
    EXPECT_EQ(g.Steps(), steps + 1);
    TUndoManager& u = g.master.UndoManager();
    EXPECT_EQ(u.Items(u.Current)->Caption, "Delete Event");
    ASSERT_TRUE(g.master.UndoStep());
    EXPECT_EQ(g.list().Count(), 1);
}

TEST(EventGrid, NothingIsDeletedWhileEditsAreRefused)
{
    Grid g;
    g.list().Add(song_test::Ev(fnd::kKindControl, 10, 7, 100));
    g.grid.Refresh();
    g.grid.CurrentRow = 1;
    g.seq.Playing = true;
    g.seq.Recording = true;
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Editing functions not available during recording", 1);
    g.grid.DeleteCurrentEvent();
    EXPECT_EQ(g.list().Count(), 1);
    EXPECT_EQ(g.Steps(), -1);
}

TEST(EventGrid, ANoteOffIsNotEditable)
{
    Grid g({{0, 60, 100}});
    // The list also holds the note-off that belongs to the note. It is searched for rather than
    // assumed at a place, and its row is its index plus one for the header.
    int32_t offRow = 0;
    for (int32_t i = 0; i < g.list().Count(); ++i)
        if (g.list().Event(i)->Kind == fnd::kKindNoteOff) offRow = i + 1;
    ASSERT_GT(offRow, 0);
    g.grid.CurrentRow = offRow;
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Cannot edit note off. Edit the note-on.", 1);
    g.grid.EditCurrentEvent();
    EXPECT_EQ(g.Steps(), -1);
}

TEST(EventGrid, TheSelectedRowIsWhiteOnDarkBlueExceptTheTrackColumn)
{
    Grid g;
    g.list().Add(song_test::Ev(fnd::kKindControl, 10, 7, 100));
    g.list().Add(song_test::Ev(fnd::kKindControl, 20, 7, 100));
    g.grid.Refresh();
    g.grid.CurrentRow = 2;
    struct Case {
        int32_t row, column;
        TColor fill, font;
    };
    // The track column keeps the header's grey even in the selected row, so that column takes
    // precedence over the selection.
    const Case cases[] = {{2, 1, RGB(0, 60, 128), clWhite},
                          {2, 7, RGB(0, 60, 128), clWhite},
                          {2, 0, RGB(200, 200, 200), clBlack},
                          {1, 3, RGB(250, 250, 250), clBlack},
                          {0, 3, RGB(200, 200, 200), clBlack}};
    for (const Case& c : cases) {
        // Shows row and column as one number, 27 for row 2, column 7.
        SCOPED_TRACE(c.row * 10 + c.column);
        const views::CellColours colours = g.grid.ColoursOf(c.row, c.column);
        EXPECT_EQ(colours.Fill, c.fill);
        EXPECT_EQ(colours.Font, c.font);
    }
}

} // namespace
