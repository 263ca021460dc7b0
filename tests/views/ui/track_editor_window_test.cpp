/*
 * Drives clip editor windows with Qt mouse events and checks both their widgets and the song
 * behind them. An editor is opened by clip id through the song, which calls the factory in
 * OnCreateWindow, so that has to be set first; the form is then found among the application's
 * top-level widgets. The first test follows one window through layout, closing and reopening,
 * while the others share a fixture with an editor already open on a single note. The global
 * config, the layout memory switch and the edit dialog hooks are shared by the whole process, so
 * tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>

#include "foundation/settings.h"
#include "playback/step_recording.h"
#include "scripted_user_interface.h"
#include "song/edit_dialogs.h"
#include "support/menu_path.h"
#include "support/roll_song.h"
#include "test_files.h"
#include "views/ui/track_editor_window.h"
#include "views/ui/view_widgets.h"
#include "widgets/ui/data_view_port.h"

namespace {

// Returns the first visible editor, or null. A form that is closed but not yet deleted is hidden
// and therefore skipped, so a reopened editor is not confused with the old one.
TAForm_TrackEditor* OpenEditor()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<TAForm_TrackEditor*>(w); form && form->isVisible()) return form;
    return nullptr;
}

// Qt holds back deleteLater() requests until control returns to the event loop, which never
// happens inside a test body. Sending that one event type, with null standing for all receivers,
// carries them out at once.
void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

TEST(TrackEditorWindow, OpensThroughTheSequencersFactoryAndKeepsItsLayout)
{
    tlv_test::TempDir dir;
    OpenGlobalConfig(dir.File("settings.ini"));
    {
        // The note starts at tick 480, has key 60 and is 120 ticks long. The inner block ends the
        // song's life before the global config is closed.
        views_test::ClipSong song{{{480, 60, 120}}};
        song.seq.OnCreateWindow = views::CreateEditorWindow;
        song.seq.Tracks().OpenClipEditor(song.clip->Id);
        TAForm_TrackEditor* form = OpenEditor();
        ASSERT_NE(form, nullptr);
        // Named after its clip and track.
        EXPECT_TRUE(form->windowTitle().startsWith("Clip Editor: ")) << form->windowTitle().toStdString();
        EXPECT_EQ(form->windowTitle().toStdString(), form->Editor()->ClipToolbar().WindowCaption());
        EXPECT_EQ(form->GetClipId(), song.clip->Id);

        // A fixed size makes the pixel positions below repeatable.
        form->resize(733, 400);
        form->RefreshWindow();
        TCustomTrackEditor& editor = *form->Editor();
        EXPECT_EQ(editor.RollHeight(), 250);
        // The piano roll's height holds its toolbar and time bar above the notes.
        EXPECT_EQ(form->RollLaneWidget().y(), 28 + 42);
        // With its top at 28 + 42 = 70 and its bottom at 250, the lane itself is 180 pixels high.
        // The time bar must end exactly where the lane begins, without a gap.
        EXPECT_EQ(form->RollLaneWidget().y() + form->RollLaneWidget().height(), 250);
        EXPECT_EQ(form->TimeBarWidget().y() + form->TimeBarWidget().height(), form->RollLaneWidget().y());
        EXPECT_EQ(editor.Roll().Lane()->VertPos, views::kDefaultNoteViewY);

        // The one horizontal bar scrolls both lanes.
        editor.Controllers().HorzScrollTo(960);
        // The scroll was asked of the controller side, and the zoom below is too; the piano roll
        // has to follow both.
        EXPECT_EQ(editor.Roll().Lane()->FirstTick, 960);
        editor.Controllers().HorzZoomButton(true);
        EXPECT_DOUBLE_EQ(editor.Roll().HorzZoom, editor.Controllers().HorzZoom);

        // A shorter window shrinks the piano roll in 10-pixel steps.
        form->resize(733, 200);
        // Six steps of 10 below the earlier 250, which leaves the roll's bottom edge just inside a
        // window 200 pixels high.
        EXPECT_EQ(editor.RollHeight(), 190);
        EXPECT_EQ(form->RollLaneWidget().y() + form->RollLaneWidget().height(), 190);
        EXPECT_GT(form->ControllerLaneWidget().y(), 190);

        // Copied now, because the form and its editor are gone once the window is closed and the
        // deletions are flushed.
        const double zoom = editor.Roll().HorzZoom;
        form->CloseWindow();
        FlushDeletes();
        EXPECT_EQ(OpenEditor(), nullptr);
        // The fallback of -1 is not a value the layout could have here, so a key that was never
        // written fails the check.
        EXPECT_EQ(IniReadInt(views::kTrackEditorSection, "NOTEVIEWHEIGHT", -1), 190);
        EXPECT_EQ(IniReadInt(views::kTrackEditorSection, "NOTEVIEWY", -1), views::kDefaultNoteViewY);

        // Opening again makes a new window with the stored layout.
        song.seq.Tracks().OpenClipEditor(song.clip->Id);
        form = OpenEditor();
        ASSERT_NE(form, nullptr);
        // The zoom was changed before closing, so a match shows that it was stored and read back
        // rather than reset.
        EXPECT_DOUBLE_EQ(form->Editor()->Roll().HorzZoom, zoom);
        form->CloseWindow();
        FlushDeletes();
    }
    CloseGlobalConfig();
}

// A clip editor open on a clip with one note, driven by the mouse at the note's place.
struct ClipEditorWindow : testing::Test {
    ClipEditorWindow()
    {
        OpenGlobalConfig(dir.File("settings.ini"));
        // A switch for the whole process. The destructor turns it on again, because a test that
        // checks the stored layout needs it.
        views::LayoutMemory = false;
        song.seq.OnCreateWindow = views::CreateEditorWindow;
        views::InstallSnapPrompts(song.seq);
        song.seq.Tracks().OpenClipEditor(song.clip->Id);
        form = OpenEditor();
        form->resize(900, 500);
        form->RefreshWindow();
        // Key 72 in the top row: keys 60 to 72 are in view.
        roll().SetVertPos(127 - 72);
        QCoreApplication::processEvents();
    }
    // The dialog hook is cleared because a test may have installed its own. The form is deleted
    // while the config is still open and before the song, a member, is destroyed.
    ~ClipEditorWindow() override
    {
        song::EditDialogs().NoteValues = nullptr;
        delete form;
        views::LayoutMemory = true;
        CloseGlobalConfig();
    }
    TNotationWindow& roll() { return *form->Editor()->Roll().NoteWindow(); }
    // The inverse of the roll's drawing: a tick and key become the pixel at that tick in the
    // middle of the key's row. With FirstTick 0, TopKey 72, 0.5 pixels per tick and rows of 10,
    // tick 490 on key 60 gives (245, 125). Both use the current scroll and zoom; a tick before
    // FirstTick or a key above TopKey comes out negative, outside the lane.
    QPoint At(int32_t tick, int32_t key)
    {
        return {int32_t((tick - roll().FirstTick) * roll().PixelsPerTick),
                int32_t((roll().TopKey - key) * roll().KeyHeight + roll().KeyHeight / 2)};
    }
    // One press, one move and one release, sent straight to the note lane. The first move puts the
    // pointer on the note before the button goes down.
    void Drag(QPoint from, QPoint to)
    {
        QWidget* lane = &form->RollLaneWidget();
        QTest::mouseMove(lane, from);
        QTest::mousePress(lane, Qt::LeftButton, {}, from);
        QTest::mouseMove(lane, to);
        QTest::mouseRelease(lane, Qt::LeftButton, {}, to);
    }
    // Clicks a toolbar button by its index in the Buttons array: in these tests 2 is the delete
    // tool and 3 the key record button. Only x comes from the button's rectangle; y is fixed at
    // 10.
    void Tool(int index)
    {
        const KRect r = form->Editor()->ClipToolbar().Buttons[size_t(index)].Rect;
        QTest::mouseClick(&form->ToolbarWidget(), Qt::LeftButton, {}, QPoint((r.Left + r.Right) / 2, 10));
    }
    // Finds a visible popup by its object name, for menus that are not reached through the form's
    // PopupMenu(). Gives null when none is open.
    static QMenu* OpenMenu(const char* name)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<QMenu*>(w); m && m->objectName() == name && m->isVisible()) return m;
        return nullptr;
    }

    tlv_test::TempDir dir;
    views_test::ClipSong song{{{480, 60, 120}}};
    TAForm_TrackEditor* form = nullptr;
};

TEST_F(ClipEditorWindow, ShowsTheRollsToolbarTimeBarAndInfoBarAboveTheNotes)
{
    EXPECT_EQ(form->ToolbarWidget().y(), 0);
    EXPECT_EQ(form->TimeBarWidget().y(), 28);
    EXPECT_EQ(form->InfoBarWidget().x(), 0);
    EXPECT_GE(form->RollLaneWidget().y(), form->TimeBarWidget().y() + form->TimeBarWidget().height());
    // The last pixel row of the roll is y + height - 1, so the controller lane may start directly
    // below it but must not overlap it.
    EXPECT_GT(form->ControllerLaneWidget().y(), form->RollLaneWidget().y() + form->RollLaneWidget().height() - 1);
    for (const char* name :
         {"btnSnap", "btnPrecision", "btnLocateFirst", "btnClip", "btnPluginEditor", "btnControllerMap"})
        EXPECT_NE(form->findChild<QToolButton*>(name), nullptr) << name;
    // The tool buttons are pictures: the cross of "Delete" leaves dark pixels in its middle.
    const QImage image = form->ToolbarWidget().grab().toImage();
    const KRect del = form->Editor()->ClipToolbar().Buttons[2].Rect;
    // qGray runs from 0 for black to 255 for white, so a value under 100 means something dark was
    // painted there.
    EXPECT_LT(qGray(image.pixel((del.Left + del.Right) / 2, (del.Top + del.Bottom) / 2)), 100);
}

TEST_F(ClipEditorWindow, TheCCButtonOpensWhereTheTracksControllerNamesAreEdited)
{
    auto* cc = form->findChild<QToolButton*>("btnControllerMap");
    ASSERT_NE(cc, nullptr);
    EXPECT_EQ(cc->text(), "CC");
    ASSERT_TRUE(cc->isEnabled());
    const QPoint middle(cc->width() / 2, cc->height() / 2);
    // Stands in for the message boxes, so the test can answer them without a user. The expected
    // message has to be queued before the click that brings it up.
    tlv_test::ScriptedUserInterface ui;
    // A track on a rack card: that card's controller map.
    QTest::mouseClick(cc, Qt::LeftButton, {}, middle);
    // The rack keeps a list of the ports whose map was asked for; exactly one entry, the track's
    // own port, is expected.
    EXPECT_EQ(song.rack.controllerMaps, std::vector<int32_t>{song.track->Port});
    // A track on a MIDI port: its names come from the options.
    song.track->TrackType = ttMidi;
    ui.ExpectMessage("Edit MIDI controller labels from the application options.", mrOk, mtInformation);
    QTest::mouseClick(cc, Qt::LeftButton, {}, middle);
    EXPECT_TRUE(ui.AllAnswered());
    // Any other output has no controller map.
    song.track->TrackType = ttMixer;
    QTest::mouseClick(cc, Qt::LeftButton, {}, middle);
    // Both counts are unchanged from before, so the third click neither opened a map nor showed a
    // message.
    EXPECT_EQ(song.rack.controllerMaps.size(), 1u);
    EXPECT_EQ(ui.Prompts().size(), 1u);
}

TEST_F(ClipEditorWindow, NotesAreDrawnMovedResizedAndDeletedWithTheMouseEachUndoable)
{
    // The click lands at tick 130, and the new note starts at 120 with a length of 120: the start
    // is taken back to the grid and not left under the pointer.
    QTest::mouseClick(&form->RollLaneWidget(), Qt::LeftButton, {}, At(120 + 10, 64));
    ASSERT_EQ(song.Notes(), (std::vector<views_test::Note>{{120, 64, 120}, {480, 60, 120}}));
    // Grabbed in its first third the note moves in time; in its last third it grows.
    Drag(At(480 + 10, 60), At(720 + 10, 60));
    EXPECT_EQ(song.Notes(), (std::vector<views_test::Note>{{120, 64, 120}, {720, 60, 120}}));
    // Tick 830 is 110 into a note of 120, so this grabs its end. The pointer travels 120 ticks,
    // which takes the length from 120 to 240 while the start stays at 720.
    Drag(At(720 + 110, 60), At(720 + 230, 60));
    ASSERT_EQ(song.Notes().size(), 2u);
    EXPECT_EQ(song.Notes()[1].time, 720);
    // The length follows the pointer to the pixel.
    EXPECT_NEAR(song.Notes()[1].length, 240, 2.0 / roll().PixelsPerTick);
    Tool(2);
    EXPECT_EQ(roll().EditMode, 1) << "the delete tool";
    QTest::mouseClick(&form->RollLaneWidget(), Qt::LeftButton, {}, At(120 + 10, 64));
    ASSERT_EQ(song.Notes().size(), 1u);
    EXPECT_EQ(song.Notes()[0].time, 720);
    // Draw, move, resize and delete are one undo step each, and choosing the tool is none. Four
    // steps back must therefore leave exactly the note the song began with.
    for (int step = 0; step < 4; ++step)
        ASSERT_TRUE(song.master.UndoStep()) << step;
    EXPECT_EQ(song.Notes(), (std::vector<views_test::Note>{{480, 60, 120}}));
}

TEST_F(ClipEditorWindow, ARightClickOnANoteEditsItAndElsewhereOpensTheClipMenu)
{
    // Static, so the lambda can write to it without capturing anything.
    static TEventRecord* edited = nullptr;
    song::EditDialogs().NoteValues = [](TTrackMaster&, TTrackClip&, TEventRecord& note) {
        edited = &note;
        return true;
    };
    QTest::mouseMove(&form->RollLaneWidget(), At(480 + 10, 60));
    QTest::mouseClick(&form->RollLaneWidget(), Qt::RightButton, {}, At(480 + 10, 60));
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->Data1, 60);
    // The note's dialog takes the click, so no menu may come up along with it.
    EXPECT_EQ(form->PopupMenu(), nullptr);

    // Tick 1200 on key 66 is clear of the only note, which covers ticks 480 to 600 on key 60.
    QTest::mouseMove(&form->RollLaneWidget(), At(1200, 66));
    QTest::mouseClick(&form->RollLaneWidget(), Qt::RightButton, {}, At(1200, 66));
    ASSERT_NE(form->PopupMenu(), nullptr);
    for (const char* path : {"Draw Note Length/Quarter", "Events list", "Locate song position time",
                             "Select Clip/Whole", "Edit/Transpose"})
        EXPECT_NE(views_test::MenuItem(form->PopupMenu(), path), nullptr) << path;
    views_test::MenuItem(form->PopupMenu(), "Draw Note Length/Eighth")->trigger();
    // An eighth is half a quarter: at 480 ticks per quarter the drawn length becomes 240.
    EXPECT_EQ(song.master.DrawNoteLength, song.seq.TicksPerQuarter() / 2);
    form->PopupMenu()->close();

    // The controller lane offers the same menu.
    const QPoint lane(300, form->ControllerLaneWidget().height() / 2);
    QTest::mouseMove(&form->ControllerLaneWidget(), lane);
    QTest::mouseClick(&form->ControllerLaneWidget(), Qt::RightButton, {}, lane);
    ASSERT_NE(form->PopupMenu(), nullptr);
    EXPECT_NE(views_test::MenuItem(form->PopupMenu(), "Events list"), nullptr);
    form->PopupMenu()->close();
}

TEST_F(ClipEditorWindow, TheKeyRecordButtonsMenuSwitchesKeyRecording)
{
    // The stored settings are loaded, changed in one field and saved, so the others keep their
    // values. The toolbar holds a flag of its own, which is switched off too, so that the menu
    // starts unchecked.
    song::StepRecordSettings off = song::LoadStepRecordSettings();
    off.Enabled = false;
    song::SaveStepRecordSettings(off);
    form->Editor()->ClipToolbar().KeyRecord().Enabled = false;
    Tool(3);
    ASSERT_NE(form->PopupMenu(), nullptr);
    QAction* enabled = views_test::MenuItem(form->PopupMenu(), "Key Record Enabled");
    ASSERT_NE(enabled, nullptr);
    EXPECT_FALSE(enabled->isChecked());
    enabled->trigger();
    // Loaded afresh, so this proves the menu item changed the stored settings and not only the
    // toolbar's flag.
    EXPECT_TRUE(song::LoadStepRecordSettings().Enabled);
    EXPECT_NE(roll().EditMode, 2) << "the button records keys, it does not choose the select tool";
}

TEST_F(ClipEditorWindow, TheSnapButtonsMenuSetsTheClipEditorsSnap)
{
    // Without a position QTest clicks the middle of the widget.
    QTest::mouseClick(form->findChild<QToolButton*>("btnSnap"), Qt::LeftButton);
    QMenu* menu = OpenMenu("ClipEditorSnapMenu");
    ASSERT_NE(menu, nullptr);
    views_test::MenuItem(menu, "8 Ticks")->trigger();
    EXPECT_EQ(song.seq.SnapTicks, 8);
    menu->close();
}

TEST_F(ClipEditorWindow, TheKeysBarScrollsTheRollAndTheTimeBarBothViews)
{
    const int32_t top = roll().TopKey;
    // triggerAction() moves the bar as a user's click in its trough would. Paging down brings
    // lower keys into view, so the key in the top row falls, and the legend beside the notes has
    // to keep the same offset.
    form->RollKeysBar().ScrollBar().triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_LT(roll().TopKey, top);
    EXPECT_EQ(form->Editor()->Roll().LegendPart()->VertPos, roll().VertPos);
    const int32_t first = roll().FirstTick;
    form->TimeScrollBar().ScrollBar().triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_GT(roll().FirstTick, first);
    // Both lanes must start at the same tick, or controller values would no longer line up with
    // the notes above them.
    EXPECT_EQ(form->Editor()->Controllers().Lane()->FirstTick, roll().FirstTick);
}

} // namespace
