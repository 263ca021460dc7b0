// The arrangement and its clip editors reached from the studio's window as a user does: a
// right click on the clip's rectangle and an item chosen by its caption, a double click.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>

#include <QtWidgets/QSpinBox>

#include "modal_answerer.h"
#include "seqtools/ui/edit_dialogs.h"
#include "song/arrangement.h"
#include "song/edit_dialogs.h"
#include "song/pattern.h"
#include "views/ui/view_widgets.h"
#include "song/arrangement_layout.h"
#include "song/sequencer_track.h"
#include "song/track_clip.h"
#include "views/ui/sequencer_window.h"
#include "views/ui/track_editor_window.h"
#include "../../views/support/menu_path.h"
#include "main_window_fixture.h"

namespace {

struct StudioArrangement : MainWindow {
    StudioArrangement()
    {
        main->Action("Put_RX451")->trigger();
        main->Action("PutBlankMIDIClip1")->trigger();
        main->Action("Sequencer1")->trigger();
        arrangement()->Arrangement()->Refresh(true);
        QCoreApplication::processEvents();
    }
    TTrackClip* Clip() { return seq().Tracks().GetTrack(0)->Clips.GetClip(0); }
    QPoint ClipPoint()
    {
        const song::ArrangementLayout& layout = arrangement()->Arrangement()->Layout();
        const song::RowLayout* row = layout.RowOf(seq().Tracks().GetTrack(0));
        return {(layout.TickToX(Clip()->Start) + layout.TickToX(Clip()->End)) / 2,
                (row->LaneRect.Top + row->LaneRect.Bottom) / 2};
    }
    TAForm_TrackEditor* ActiveEditor()
    {
        QMdiSubWindow* sub = main->MdiArea()->activeSubWindow();
        return sub ? dynamic_cast<TAForm_TrackEditor*>(sub->widget()) : nullptr;
    }
    QAction* ContextItem(const QString& path)
    {
        QTest::mouseMove(arrangement(), ClipPoint());
        QTest::mouseClick(arrangement(), Qt::RightButton, {}, ClipPoint());
        return views_test::MenuItem(arrangement()->PopupMenu(), path);
    }
};

TEST_F(StudioArrangement, RightClickEditClipOpensThePianoRollOfTheClip)
{
    QAction* edit = ContextItem("Edit Clip...");
    ASSERT_NE(edit, nullptr);
    edit->trigger();
    TAForm_TrackEditor* editor = ActiveEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->ClipId(), Clip()->Id);
}

TEST_F(StudioArrangement, ADoubleClickOnTheClipOpensItsEditor)
{
    QTest::mouseDClick(arrangement(), Qt::LeftButton, {}, ClipPoint());
    TAForm_TrackEditor* editor = ActiveEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->ClipId(), Clip()->Id);
}

TEST_F(StudioArrangement, TheContextMenusDeleteClipIsUndoneByTheEditMenu)
{
    QAction* remove = ContextItem("Delete Clip");
    ASSERT_NE(remove, nullptr);
    remove->trigger();
    EXPECT_EQ(seq().Tracks().GetTrack(0)->Clips.Count(), 0);
    main->Action("Undo1")->trigger();
    EXPECT_EQ(seq().Tracks().GetTrack(0)->Clips.Count(), 1);
}

TEST_F(StudioArrangement, ARightClickOnANoteInTheRollOpensTheNoteDialogWhoseOkChangesIt)
{
    const song::EditDialogLauncher saved = song::EditDialogs();
    tools::InstallEditDialogs();
    QTest::mouseDClick(arrangement(), Qt::LeftButton, {}, ClipPoint());
    TAForm_TrackEditor* editor = ActiveEditor();
    ASSERT_NE(editor, nullptr);
    QWidget& roll = editor->RollLaneWidget();
    const QPoint at(40, 15);
    QTest::mouseClick(&roll, Qt::LeftButton, {}, at);
    TPattern& notes = *Clip()->Pattern();
    ASSERT_EQ(notes.Count() > 0, true);
    TEventRecord* note = notes.Event(0);
    const int32_t pitch = note->Data1;
    tlv_test::ModalAnswerer answers;
    answers.Then([&](QWidget* dialog) {
        auto* spin = dialog->findChild<QSpinBox*>("edtPitch");
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->value(), pitch);
        spin->setValue(pitch - 5);
        tlv_test::ClickChild(dialog, "btnOk");
    });
    QTest::mouseMove(&roll, at);
    QTest::mouseClick(&roll, Qt::RightButton, {}, at);
    EXPECT_EQ(answers.Answered(), 1);
    EXPECT_EQ(notes.Event(0)->Data1, pitch - 5);
    song::EditDialogs() = saved;
}

} // namespace
