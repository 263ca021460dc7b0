/*
 * Drives the event list's widget with Qt mouse, key and wheel events and checks the current row,
 * the undo list and the painted colours. The fixture shows a clip's events in a real window, one
 * event to a row under a header that counts as row 0. Events added straight to the clip appear in
 * the grid only after a Refresh, so the tests call it before they click.
 */
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QWheelEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>

#include "scripted_user_interface.h"
#include "song/tempo_list.h"
#include "support/roll_song.h"
#include "views/ui/event_grid_widget.h"

namespace {

using views_test::ClipSong;

// The song is the base class and the widget a member, so the widget is destroyed while the
// sequencer it shows still exists.
struct GridWindow : ClipSong {
    views::EventGridWidget widget;
    explicit GridWindow(std::initializer_list<views_test::Note> notes = {}) : ClipSong(notes)
    {
        // The tempo list is put in order before the tempo map is built from it, and both come
        // before the grid first reads the clip.
        seq.TempoList().Normalize();
        seq.RebuildTempoMap();
        widget.Grid().SetSequencer(&seq);
        widget.Grid().SetClipId(clip->Id);
        widget.Grid().Refresh();
        widget.resize(560, 200);
        widget.show();
    }
    QColor PixelOfRow(int32_t visibleRow, int32_t x)
    {
        // Grabbing paints the widget at once, so there is no need to wait for a paint event.
        const QImage image = widget.grab().toImage();
        return image.pixelColor(x, visibleRow * views::kEventGridRowHeight + views::kEventGridRowHeight / 2);
    }
};

TEST(EventGridWidget, AClickSelectsARowAndPaintsItWhiteOnDarkBlue)
{
    GridWindow g;
    g.list().Add(song_test::Ev(fnd::kKindControl, 10, 7, 100));
    g.list().Add(song_test::Ev(fnd::kKindControl, 20, 7, 90));
    g.widget.Grid().Refresh();
    // Two row heights down is the second event, because the header takes the first row. The extra
    // 8 pixels move the click off the row's edge.
    QTest::mouseClick(&g.widget, Qt::LeftButton, {}, QPoint(300, views::kEventGridRowHeight * 2 + 8));
    EXPECT_EQ(g.widget.Grid().CurrentRow, 2);
    // The Kind column of row 2 is dark blue at its right end (past the text); the track column stays grey.
    EXPECT_EQ(g.PixelOfRow(2, 22 + 84 + 91 + 42 + 60), QColor(0, 60, 128));
    EXPECT_EQ(g.PixelOfRow(2, 10), QColor(200, 200, 200));
    EXPECT_EQ(g.PixelOfRow(1, 22 + 84 + 91 + 42 + 60), QColor(250, 250, 250));
}

TEST(EventGridWidget, DeleteRemovesTheLastEventLeavingTheHeader)
{
    GridWindow g;
    g.list().Add(song_test::Ev(fnd::kKindControl, 10, 7, 100));
    g.widget.Grid().Refresh();
    // The click makes the event current, which is what the Delete key acts on.
    QTest::mouseClick(&g.widget, Qt::LeftButton, {}, QPoint(300, views::kEventGridRowHeight + 8));
    QTest::keyClick(&g.widget, Qt::Key_Delete);
    // Only the header is left, and it is included in the count.
    EXPECT_EQ(g.widget.Grid().RowCount(), 1);
    TUndoManager& u = g.master.UndoManager();
    // Current is the index of the newest undo step, so 0 means that the deletion made exactly one.
    // ASSERT, because the next line reads that step.
    ASSERT_EQ(u.Current, 0);
    EXPECT_EQ(u.Items(0)->Caption, "Delete Event");
    EXPECT_EQ(g.PixelOfRow(1, 300), QColor(Qt::white)); // no row under the header
}

TEST(EventGridWidget, DoubleClickOnANoteOffIsRefused)
{
    GridWindow g({{0, 60, 100}});
    // The clip stores a note as an on and an off event. Event i is shown in row i + 1, below the
    // header.
    int32_t offRow = 0;
    for (int32_t i = 0; i < g.list().Count(); ++i)
        if (g.list().Event(i)->Kind == fnd::kKindNoteOff) offRow = i + 1;
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Cannot edit note off. Edit the note-on.", 1);
    QTest::mouseDClick(&g.widget, Qt::LeftButton, {}, QPoint(300, views::kEventGridRowHeight * offRow + 8));
    // The refused double click still makes the row current.
    EXPECT_EQ(g.widget.Grid().CurrentRow, offRow);
}

TEST(EventGridWidget, EveryEventOfALongClipCanBeScrolledToAndChosen)
{
    GridWindow g;
    for (int32_t i = 0; i < 40; ++i)
        g.list().Add(song_test::Ev(fnd::kKindControl, 10 * i, 7, i));
    g.widget.Grid().Refresh();
    const int32_t shown = g.widget.VisibleRows();
    // Without more rows than fit there would be no bar to test, and the checks below would prove
    // nothing.
    ASSERT_LT(shown, 40) << "the window holds every row: nothing to scroll";
    QScrollBar& bar = g.widget.VerticalBar();
    ASSERT_TRUE(bar.isVisible());
    // The bar's thumb at its end: the last event sits in the last row shown, and a click there
    // chooses it.
    bar.setValue(bar.maximum());
    // The header is row 0, so the last visible row has the number shown; this is the y of its
    // middle.
    const int32_t lastShown = views::kEventGridRowHeight * shown + views::kEventGridRowHeight / 2;
    QTest::mouseClick(&g.widget, Qt::LeftButton, {}, QPoint(300, lastShown));
    EXPECT_EQ(g.widget.Grid().CurrentEvent(), g.list().Event(39));
    // Three notches of the wheel up bring the rows nine back.
    QWheelEvent wheel(QPointF(300, 100), g.widget.mapToGlobal(QPointF(300, 100)), {}, QPoint(0, 3 * 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&g.widget, &wheel);
    // At the end of the bar the first row is 40 - shown + 1. With 10 rows shown that is 31, and
    // three notches of three rows each bring it to 22.
    EXPECT_EQ(g.widget.FirstRow, 40 - shown + 1 - 9);
    // Fewer rows than the window holds: the bar goes and the first row is shown again.
    g.list().DeleteEventsInRange(20, 1000);
    ASSERT_EQ(g.list().Count(), 2);
    g.widget.Grid().Refresh();
    EXPECT_FALSE(bar.isVisible());
    EXPECT_EQ(g.widget.FirstRow, 1);
}

} // namespace
