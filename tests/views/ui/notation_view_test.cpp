/*
 * Sends Qt mouse and scroll bar actions to the piano roll's widget and checks the notes, the undo
 * steps and the position of its parts. The events pass through the widget to the view inside it,
 * which edits the clip. The steps of the mouse test build on each other, so their order matters.
 */
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "support/roll_song.h"
#include <QtWidgets/QScrollBar>

#include "views/ui/view_widgets.h"
#include "widgets/ui/data_view_port.h"

using namespace views_test;

namespace {

TEST(NotationViewWidget, InsertMoveUndoWithTheMouse)
{
    ClipSong s;
    views::NotationViewWidget w;
    w.View().SetSequencer(&s.seq);
    w.View().SetClipNumber(s.clip->Id);
    w.resize(800, 600);
    w.show();
    w.View().VertScrollTo(127 - 70); // key 70 in the top row
    QWidget& lane = w.LaneWidget();
    // The drag below ends at x = 490, which must still lie inside the lane.
    ASSERT_GT(lane.width(), 500);
    const int32_t y60 = (70 - 60) * 10 + 5;

    // One pixel is one tick here. Tick 185 is nearer to 240 than to 120, so the note snaps to 240.
    QTest::mouseClick(&lane, Qt::LeftButton, {}, QPoint(185, y60));
    ASSERT_EQ(s.Notes(), (std::vector<Note>{{240, 60, 120}}));

    // The drag starts inside the note, which covers 240 to 360, and moves it by 490 - 250 = 240
    // ticks, to 480.
    QTest::mouseMove(&lane, QPoint(250, y60));
    QTest::mousePress(&lane, Qt::LeftButton, {}, QPoint(250, y60));
    QTest::mouseMove(&lane, QPoint(490, y60));
    QTest::mouseRelease(&lane, Qt::LeftButton, {}, QPoint(490, y60));
    EXPECT_EQ(s.Notes(), (std::vector<Note>{{480, 60, 120}}));
    EXPECT_EQ(lane.cursor().shape(), Qt::SizeHorCursor);

    // The steps are undone newest first: the move, then the insertion.
    ASSERT_TRUE(s.master.UndoStep());
    EXPECT_EQ(s.Notes(), (std::vector<Note>{{240, 60, 120}}));
    ASSERT_TRUE(s.master.UndoStep());
    EXPECT_TRUE(s.Notes().empty());

    // The time bar and toolbar take clicks too.
    QTest::mouseClick(&w.TimeBarWidget(), Qt::RightButton, {}, QPoint(333, 20));
    // Unlike a note, the play position is not snapped to the grid.
    EXPECT_EQ(s.seq.PlayTick, 333);
    QTest::mouseClick(&w.ToolbarWidget(), Qt::LeftButton, {}, QPoint(2 + 34 + 30 + 5, 10));
    EXPECT_EQ(w.View().Lane()->EditMode, 1);
}

TEST(NotationViewWidget, ScrollBarMovesTheKeys)
{
    ClipSong s;
    views::NotationViewWidget w;
    w.View().SetSequencer(&s.seq);
    w.resize(600, 400);
    // Acts on the scroll bar itself, as a click beside its thumb would. Each page is 12 keys, so
    // two of them give 24, and the key legend must move along with the lane.
    w.VertBar().ScrollBar().triggerAction(QAbstractSlider::SliderPageStepAdd);
    w.VertBar().ScrollBar().triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(w.View().Lane()->VertPos, 24);
    EXPECT_EQ(w.View().LegendPart()->VertPos, 24);
    EXPECT_EQ(w.View().NoteWindow()->TopKey, 127 - 24);
}

} // namespace
