#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>

#include "foundation/settings.h"
#include "support/roll_song.h"
#include "test_files.h"
#include "views/ui/track_editor_window.h"
#include "views/ui/view_widgets.h"

namespace {

TAForm_TrackEditor* OpenEditor()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<TAForm_TrackEditor*>(w); form && form->isVisible()) return form;
    return nullptr;
}

void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

TEST(TrackEditorWindow, OpensThroughTheSequencersFactoryAndKeepsItsLayout)
{
    tlv_test::TempDir dir;
    OpenGlobalConfig(dir.File("settings.ini"));
    {
        views_test::ClipSong song{{{480, 60, 120}}};
        song.seq.OnCreateWindow = views::CreateEditorWindow;
        song.seq.Tracks().OpenClipEditor(song.clip->Id);
        TAForm_TrackEditor* form = OpenEditor();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), "Track Editor");
        EXPECT_EQ(form->GetClipId(), song.clip->Id);

        form->resize(733, 400);
        form->RefreshWindow();
        TCustomTrackEditor& editor = *form->Editor();
        EXPECT_EQ(editor.RollHeight(), 250);
        EXPECT_EQ(form->RollLaneWidget().height(), 250);
        EXPECT_EQ(editor.Roll().Lane()->VertPos, views::kDefaultNoteViewY);

        // The one horizontal bar scrolls both lanes.
        editor.Controllers().HorzScrollTo(960);
        EXPECT_EQ(editor.Roll().Lane()->FirstTick, 960);
        editor.Controllers().HorzZoomButton(true);
        EXPECT_DOUBLE_EQ(editor.Roll().HorzZoom, editor.Controllers().HorzZoom);

        // A shorter window shrinks the piano roll in 10-pixel steps.
        form->resize(733, 200);
        EXPECT_EQ(editor.RollHeight(), 190);
        EXPECT_EQ(form->RollLaneWidget().height(), 190);
        EXPECT_GT(form->ControllerLaneWidget().y(), 190);

        const double zoom = editor.Roll().HorzZoom;
        form->CloseWindow();
        FlushDeletes();
        EXPECT_EQ(OpenEditor(), nullptr);
        EXPECT_EQ(IniReadInt(views::kTrackEditorSection, "NOTEVIEWHEIGHT", -1), 190);
        EXPECT_EQ(IniReadInt(views::kTrackEditorSection, "NOTEVIEWY", -1), views::kDefaultNoteViewY);

        // Opening again makes a new window with the stored layout.
        song.seq.Tracks().OpenClipEditor(song.clip->Id);
        form = OpenEditor();
        ASSERT_NE(form, nullptr);
        EXPECT_DOUBLE_EQ(form->Editor()->Roll().HorzZoom, zoom);
        form->CloseWindow();
        FlushDeletes();
    }
    CloseGlobalConfig();
}

} // namespace
