/*
 * Drives the markers window, and the marker dialog it opens, by scripted clicks, then checks the
 * marker list and the undo history. A test queues a closure on a ModalAnswerer before it calls
 * Edit on the markers, so the closure runs while Edit is still waiting for its window. A click
 * that opens the second dialog gets an answerer of its own, placed around that click. What the
 * window does to the list counts only if it is closed with Ok.
 */
#include <string>

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTableWidget>
#include <gtest/gtest.h>

#include "../song/support/project_song.h"
#include "modal_answerer.h"
#include "seqtools/song_time_link.h"
#include "seqtools/ui/marker_dialogs.h"
#include "song/dialog_launcher.h"
#include "widgets/ui/time_edit.h"

using tlv_test::ClickChild;
using tlv_test::ModalAnswerer;

namespace {

struct MarkerDialogs : ::testing::Test {
    song_test::DataFolderScope folders;
    song_test::ProjectSong song;
    TMarkers& markers = song.seq.Markers();
    void SetUp() override
    {
        tools::InstallMarkersWindow();
        // A new song: one 4/4 meter, no markers.
        song.seq.ClearSong();
    }
    // The launcher is reached through a global accessor, so a hook left set here would outlast the
    // fixture and its song.
    void TearDown() override { song::Launcher().ExecuteMarkersWindow = nullptr; }
    // Bars and beats count from 1, ticks from 0, and a bar is taken as four quarters, which fits
    // only the single 4/4 meter. With q ticks per quarter, 12:03:005 is 11 * 4q + 2q + 5 = 46q +
    // 5.
    int32_t Tick(int32_t bar, int32_t beat, int32_t tick) const
    {
        const int32_t q = song.seq.TicksPerQuarter();
        return (bar - 1) * 4 * q + (beat - 1) * q + tick;
    }
    // Answers the marker dialog: the time as the user types it, then the text and Ok.
    ModalAnswerer::Answer TypeMarker(int32_t tick, std::string text)
    {
        // The text is captured by value because the closure runs after TypeMarker has returned.
        return [this, tick, text](QWidget* modal) {
            EXPECT_EQ(modal->windowTitle(), "Set Marker Data");
            auto* time = modal->findChild<TTimeEdit*>("teTime");
            tools::SongTimeLink link(song.seq);
            kit::TimePosition p;
            link.TicksToBarBeat(tick, p);
            time->SetTimePosition(p);
            modal->findChild<QLineEdit*>("edtText")->setText(QString::fromStdString(text));
            ClickChild(modal, "btnOk");
        };
    }
    // Clicks the button of the window while the marker dialog it opens gets the answer.
    static void ClickWithMarkerDialog(QWidget* window, const char* button, ModalAnswerer::Answer answer)
    {
        // The inner answerer must be ready before the click, since the click returns only when the
        // nested dialog has closed. The count then proves that the button really opened one
        // dialog.
        ModalAnswerer inner;
        inner.Then(std::move(answer));
        ClickChild(window, button);
        EXPECT_EQ(inner.Answered(), 1);
    }
    static QString Cell(QWidget* modal, int row, int column)
    {
        auto* grid = modal->findChild<QTableWidget*>("Grid");
        auto* item = grid->item(row, column);
        // A cell without an item reads as an empty text, so a wrong row fails the comparison
        // instead of crashing.
        return item ? item->text() : QString();
    }
};

} // namespace

TEST_F(MarkerDialogs, AMarkerBeforeTheOthersTakesTheFirstRowAndOkKeepsOneStep)
{
    AddMarker(Tick(20, 1, 0), "Chorus", markers);
    ModalAnswerer answers;
    answers.Then([&](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), "Markers");
        ClickWithMarkerDialog(modal, "btnNew", [&](QWidget* dialog) {
            // A blank text keeps the dialog open without a message.
            dialog->findChild<QLineEdit*>("edtText")->setText("   ");
            ClickChild(dialog, "btnOk");
            EXPECT_TRUE(dialog->isVisible());
            // The same dialog that refused the blank text is filled in again, so the nested
            // answerer still counts one dialog.
            TypeMarker(Tick(12, 3, 5), "Verse")(dialog);
        });
        // 46q + 5 lies before Chorus at 19 * 4q = 76q, so the later entry must be sorted into row
        // 0.
        EXPECT_EQ(Cell(modal, 0, 2), "012:03:005");
        EXPECT_EQ(Cell(modal, 0, 3), "Verse");
        EXPECT_EQ(Cell(modal, 1, 3), "Chorus");
        EXPECT_EQ(Cell(modal, 0, 0), "1");
        ClickChild(modal, "btnOk");
    });
    ASSERT_TRUE(markers.Edit());
    ASSERT_EQ(markers.Count(), 2);
    EXPECT_EQ(markers.Marker(0)->Name, "Verse");
    EXPECT_EQ(markers.Marker(0)->Time, Tick(12, 3, 5));
    // Chorus was added directly and left no step, so the single step here belongs to the window as
    // a whole.
    ASSERT_EQ(song.master.UndoManager().Count(), 1);
    EXPECT_EQ(song.master.UndoManager().Items(0)->Caption, "Edit Markers");
    ASSERT_TRUE(song.seq.Undo());
    ASSERT_EQ(markers.Count(), 1);
    EXPECT_EQ(markers.Marker(0)->Name, "Chorus");
}

TEST_F(MarkerDialogs, OkWithoutChangeAndCancelLeaveNoStepAndCancelRestores)
{
    AddMarker(100, "A", markers);
    AddMarker(900, "B", markers);
    ModalAnswerer answers;
    answers.Then([](QWidget* modal) {
        // Remove without a selected marker does nothing.
        modal->findChild<QTableWidget*>("Grid")->setCurrentCell(-1, -1);
        ClickChild(modal, "btnRemove");
        ClickChild(modal, "btnOk");
    });
    EXPECT_FALSE(markers.Edit());
    answers.Then([&](QWidget* modal) {
        auto* grid = modal->findChild<QTableWidget*>("Grid");
        grid->setCurrentCell(0, 1);
        ClickChild(modal, "btnRemove");
        EXPECT_EQ(grid->rowCount(), 1);
        // Once A is removed, B has moved up to row 0, and that is the row edited next.
        grid->setCurrentCell(0, 1);
        ClickWithMarkerDialog(modal, "btnEdit", [&](QWidget* dialog) {
            EXPECT_EQ(dialog->findChild<QLineEdit*>("edtText")->text(), "B");
            TypeMarker(50, "B2")(dialog);
        });
        EXPECT_EQ(Cell(modal, 0, 3), "B2");
        ClickChild(modal, "btnCancel");
    });
    EXPECT_FALSE(markers.Edit());
    // Both the removal of A and the change of B from 900 to 50 must be taken back.
    ASSERT_EQ(markers.Count(), 2);
    EXPECT_EQ(markers.Marker(0)->Name, "A");
    EXPECT_EQ(markers.Marker(1)->Name, "B");
    EXPECT_EQ(markers.Marker(1)->Time, 900);
    EXPECT_EQ(song.master.UndoManager().Count(), 0);
}
