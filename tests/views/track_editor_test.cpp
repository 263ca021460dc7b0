/*
 * Runs the track editor, which joins a piano roll and a controller lane, without widgets. The
 * fixture opens a settings file, builds the editor on a one-note clip and sizes its parts by hand.
 * The tests then scroll, zoom or resize one part and read the result from the other. Layout passes
 * from one editor to the next through the settings file, so that file must be open before an
 * editor is built and until it is destroyed.
 */
#include <gtest/gtest.h>

#include <memory>

#include "foundation/settings.h"
#include "scripted_user_interface.h"
#include "support/roll_song.h"
#include "test_files.h"
#include "views/track_editor.h"

namespace {

using views_test::ClipSong;

// An editor 400 pixels high on the fixture clip, with a settings file of its own.
class TrackEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        OpenGlobalConfig(dir.File("settings.ini"));
        Open();
    }
    // The editor writes its layout when it is destroyed, so it must go while the settings are
    // still open.
    void TearDown() override
    {
        editor.reset();
        CloseGlobalConfig();
    }
    void Open()
    {
        editor = std::make_unique<TCustomTrackEditor>();
        editor->SetSequencer(&song.seq);
        editor->SetBounds(733, 400);
        editor->Roll().NoteWindow()->SetBounds(633, 290);
        editor->Controllers().Lane()->SetBounds(633, 100);
        // Setting the id does not show the clip by itself; the Refresh that follows binds it and
        // reads the stored layout.
        editor->ClipIdToShow = song.clip->Id;
        editor->Refresh();
    }
    tlv_test::TempDir dir;
    // The note is given as tick, key and length: it starts at tick 480 on key 60 and lasts 120
    // ticks.
    ClipSong song{{{480, 60, 120}}};
    std::unique_ptr<TCustomTrackEditor> editor;
};

TEST_F(TrackEditor, WithoutAStoredLayoutThePianoRollTakesHalfAndFifty)
{
    // Half of the 400 pixels plus 50.
    EXPECT_EQ(editor->RollHeight(), 250);
    EXPECT_EQ(editor->Roll().Lane()->VertPos, views::kDefaultNoteViewY);
    EXPECT_EQ(editor->ClipToolbar().ClipId(), song.clip->Id);
    EXPECT_EQ(editor->Controllers().Lane()->ClipId(), song.clip->Id);
    EXPECT_EQ(editor->Roll().Lane()->FirstTick, 480); // the clip's first event
}

TEST_F(TrackEditor, ScrollingEitherViewMovesTheOtherOnceWithoutPingPong)
{
    // The counters tell how often each view was moved by the other. A scroll of one view must
    // raise only the other's counter; if the first one's rose too, the views would be answering
    // each other.
    const int32_t rollFollows = editor->RollFollows, controllerFollows = editor->ControllerFollows;
    editor->Controllers().HorzScrollTo(960);
    EXPECT_EQ(editor->Roll().Lane()->FirstTick, 960);
    EXPECT_EQ(editor->RollFollows, rollFollows + 1);
    EXPECT_EQ(editor->ControllerFollows, controllerFollows);

    editor->Roll().Lane()->SetFirstTick(1920); // paging during playback
    EXPECT_EQ(editor->Controllers().Lane()->FirstTick, 1920);
    EXPECT_EQ(editor->Controllers().HorzBar.Position, 1920);
    EXPECT_EQ(editor->RollFollows, rollFollows + 1);
    EXPECT_EQ(editor->ControllerFollows, controllerFollows + 1);
}

TEST_F(TrackEditor, TheControllerZoomButtonsZoomBothViews)
{
    // In, back out, then out once more, so the zoom is compared on both sides of where it started.
    for (bool in : {true, false, false}) {
        editor->Controllers().HorzZoomButton(in);
        EXPECT_DOUBLE_EQ(editor->Roll().HorzZoom, editor->Controllers().HorzZoom);
        EXPECT_DOUBLE_EQ(editor->Roll().Lane()->HorzZoom, editor->Controllers().Lane()->HorzZoom);
    }
}

TEST_F(TrackEditor, AShorterEditorShrinksThePianoRollInTenPixelSteps)
{
    struct Case {
        int32_t height, roll;
    };
    // The same editor is resized each time, so each shrink starts from the last height. At 255 one
    // step takes 250 to 240, at 200 five steps lead to 190, and at 149 six steps lead to 130,
    // since 140 would leave just 9 pixels below the roll.
    for (const Case& c : {Case{400, 250}, Case{255, 240}, Case{200, 190}, Case{149, 130}}) {
        SCOPED_TRACE(c.height);
        editor->Resize(c.height);
        EXPECT_EQ(editor->RollHeight(), c.roll);
        EXPECT_EQ(editor->SplitterTop(), c.height - views::kSplitterMargin);
    }
}

TEST_F(TrackEditor, ShowKeyBringsAKeyBelowTheViewToTheTopRow)
{
    TNotationWindow& roll = *editor->Roll().NoteWindow();
    // The vertical position counts keys down from kTopKey, so this puts key 100 in the top row.
    // The roll is 290 pixels high with 10 to a row, hence a BottomKey of 100 - 29 = 71.
    roll.SetVertPos(views::kTopKey - 100);
    ASSERT_EQ(roll.TopKey, 100);
    ASSERT_EQ(roll.BottomKey, 71);
    editor->ShowKey(80, 480, false); // visible: nothing moves
    EXPECT_EQ(roll.TopKey, 100);
    editor->ShowKey(60, 480, false);
    EXPECT_EQ(roll.TopKey, 60);
    editor->ShowTick(100000, false);
    EXPECT_EQ(roll.FirstTick, 100000);
}

TEST_F(TrackEditor, TheLayoutIsWrittenAtCloseAndReadByTheNextEditor)
{
    editor->SetRollHeight(180);
    editor->Roll().Lane()->SetVertPos(40);
    editor->Controllers().HorzZoomButton(true);
    // Read before the reset, because the editor that holds it is gone afterwards.
    const double zoom = editor->Roll().HorzZoom;
    editor.reset();
    EXPECT_EQ(IniReadInt(views::kTrackEditorSection, "NOTEVIEWHEIGHT", -1), 180);
    EXPECT_EQ(IniReadInt(views::kTrackEditorSection, "NOTEVIEWY", -1), 40);
    EXPECT_EQ(IniReadStr(views::kTrackEditorSection, "YZOOM", ""), "10");

    // A new editor on the same settings file, which must take over the values just checked.
    Open();
    EXPECT_EQ(editor->RollHeight(), 180);
    EXPECT_EQ(editor->Roll().Lane()->VertPos, 40);
    EXPECT_DOUBLE_EQ(editor->Roll().HorzZoom, zoom);
    EXPECT_DOUBLE_EQ(editor->Controllers().HorzZoom, zoom);
}

TEST_F(TrackEditor, AnUnreadableZoomIsReportedAndItsDefaultUsed)
{
    // The editor is already open, but Refresh reads the settings again, so the bad text is met
    // without building another one.
    IniWriteStr(views::kTrackEditorSection, "XZOOM", "wide");
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("'wide' is not a valid floating point value", 1);
    editor->Refresh();
    EXPECT_DOUBLE_EQ(editor->Roll().HorzZoom, 1.0);
    // The message must not cut the refresh short: the clip is still bound after it.
    EXPECT_EQ(editor->ClipToolbar().ClipId(), song.clip->Id);
}

} // namespace
