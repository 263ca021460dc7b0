/*
 * Drives a piano-roll note window with synthetic mouse records and checks the clip's events, the
 * undo history, the loop and the cursor afterwards. Gestures are given in ticks and keys; RollSong
 * turns them into pixels from the window's current scroll and zoom, and its Down sends a hover
 * move before the press. A table holds editing gestures, and one loop runs them, then undoes and
 * redoes each.
 */
#include <gtest/gtest.h>

#include <functional>

#include "scripted_user_interface.h"
#include "support/roll_song.h"

using namespace views_test;
using views::kCtrl;
using views::kShift;

namespace {

TEST(NotationWindow, KeyRowsFollowTheScrollPosition)
{
    RollSong s;
    s.roll.SetBounds(400, 300);
    // The rows run from key 127 down to -24, and the scroll position counts rows from the top: 140
    // gives 127 - 140 = -13. From there fewer rows remain than the window can show, so the bottom
    // key is held at -24.
    struct Case {
        int32_t pos, top, bottom;
    } cases[] = {{0, 127, 97}, {151, -24, -24}, {140, -13, -24}};
    for (const Case& c : cases) {
        s.view.VertScrollTo(c.pos);
        EXPECT_EQ(s.roll.TopKey, c.top) << c.pos;
        EXPECT_EQ(s.roll.BottomKey, c.bottom) << c.pos;
    }
    EXPECT_EQ(s.roll.KeyAtY(299), -24) << "never below the lowest row";
}

TEST(NotationWindow, NoteAtTakesTheLaterOfOverlappingNotes)
{
    // On key 60 the note from 0 to 480 encloses the one from 100 to 300. Tick 150 lies in both and
    // yields the start at 100; tick 400 lies in the longer one alone.
    RollSong s({{0, 60, 480}, {100, 60, 200}, {100, 62, 50}});
    TEventRecord* hit = s.roll.NoteAt(s.clip, 150, 60);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->Time, 100);
    EXPECT_EQ(s.roll.NoteAt(s.clip, 400, 60)->Time, 0);
    EXPECT_EQ(s.roll.NoteAt(s.clip, 160, 62), nullptr);
    EXPECT_EQ(s.roll.NoteAt(s.clip, 600, 60), nullptr);
}

TEST(NotationWindow, InfoTextsFollowTheMouse)
{
    RollSong s;
    s.Move(250, 60);
    EXPECT_EQ(s.view.InfoBarPart()->FirstLine(), "1:03:010");
    EXPECT_NE(s.view.InfoBarPart()->SecondLine().find(" - 60"), std::string::npos);
    EXPECT_FALSE(s.view.TimeBar()->Description().empty());
}

// One gesture: the notes before, what the mouse does, the notes after and the undo caption.
struct Gesture {
    const char* name;
    std::vector<Note> before;
    // Index of the toolbar button clicked before the gesture: 0 draws and drags notes, 1 erases.
    uint8_t tool;
    std::function<void(RollSong&)> drive;
    std::vector<Note> after;
    const char* caption;
};

std::vector<Gesture> Gestures()
{
    return {
        {"insert snaps to the grid",
         {},
         0,
         [](RollSong& s) {
             s.Down(185, 60);
             s.Up(185, 60);
         },
         {{240, 60, 120}},
         "Insert Note Event"},
        {"start zone moves in time",
         {{480, 60, 300}},
         0,
         [](RollSong& s) {
             // The press is 50 ticks into a 300-tick note, inside its first third. The expected
             // start fits pointer ticks rounded to the 120 grid first: 530 counts as 480 and 700
             // as 720, a shift of 240. The raw travel of 170 would give 650.
             s.Down(530, 60);
             s.Move(700, 60);
             s.Up(700, 60);
         },
         {{720, 60, 300}},
         "Note Time Change"},
        {"middle zone changes pitch",
         {{480, 60, 300}},
         0,
         [](RollSong& s) {
             s.Down(630, 60);
             s.Move(630, 64);
             s.Up(630, 64);
         },
         {{480, 64, 300}},
         "Change Note Pitch"},
        {"end zone changes length",
         {{480, 60, 300}},
         0,
         [](RollSong& s) {
             s.Down(730, 60);
             s.Move(480 + 350, 60);
             s.Up(480 + 350, 60);
         },
         {{480, 60, 359}},
         "Change Note Duration"},
        {"ctrl drag copies",
         {{480, 60, 300}},
         0,
         [](RollSong& s) {
             s.Down(500, 60, kCtrl);
             s.Move(980, 60, kCtrl);
             s.Up(980, 60);
         },
         {{480, 60, 300}, {960, 60, 300}},
         "Note Time Change"},
        {"shift ctrl drag moves every note",
         {{0, 50, 100}, {480, 60, 300}, {2000, 70, 10}},
         0,
         [](RollSong& s) {
             // Shift with Ctrl also takes in the notes that are not under the pointer. All three
             // shift by the same 240 ticks, so the one at 2000 lands on 2240, off the grid,
             // instead of being snapped itself.
             s.Down(500, 60, kShift | kCtrl);
             s.Move(740, 60, kShift | kCtrl);
             s.Up(740, 60);
         },
         {{240, 50, 100}, {720, 60, 300}, {2240, 70, 10}},
         "Note Time Change"},
        {"pitch drag of a trio stops at the top",
         {{0, 60, 300}, {0, 67, 300}, {0, 74, 300}},
         0,
         [](RollSong& s) {
             // Tick 150 is in the middle third, so the drag changes pitch. Key 113 adds 53 and
             // brings the top note from 74 to exactly 127. Key 120 adds 60 and each note is
             // limited by itself: 67 becomes 127 and 74 stays at 127 instead of 134, so the
             // chord's intervals are not kept.
             s.Down(150, 60, kShift | kCtrl);
             s.Move(150, 113);
             EXPECT_EQ(s.Notes()[2].key, 127);
             s.Move(150, 120);
             s.Up(150, 120);
         },
         {{0, 120, 300}, {0, 127, 300}, {0, 127, 300}},
         "Change Note Pitch"},
        {"erase by click",
         {{0, 60, 100}, {480, 60, 100}},
         1,
         [](RollSong& s) {
             s.Down(500, 60);
             s.Up(500, 60);
         },
         {{0, 60, 100}},
         "Erase Notes"},
        {"erase by drag in one step",
         {{0, 60, 100}, {200, 60, 100}, {400, 60, 100}, {600, 61, 100}},
         1,
         [](RollSong& s) {
             s.Down(10, 60);
             s.Move(250, 60);
             s.Move(450, 60);
             s.Up(450, 60);
         },
         {{600, 61, 100}},
         "Erase Notes"},
    };
}

TEST(NotationGestures, EachLeavesOneUndoStepThatRestoresTheClip)
{
    for (const Gesture& g : Gestures()) {
        SCOPED_TRACE(g.name);
        RollSong s({});
        for (const Note& n : g.before)
            s.list().Add(MakeNote(n.time, n.key, n.length));
        s.list().RebuildNoteOffs();
        s.seq.LoopStart = 0;
        s.seq.LoopEnd = 100000;
        s.view.Toolbar()->ClickButton(g.tool);
        const std::vector<uint8_t> original = s.EvtS();
        const int32_t steps = s.master.UndoManager().Count();
        g.drive(s);
        EXPECT_EQ(s.Notes(), g.after);
        EXPECT_EQ(s.master.UndoManager().Count(), steps + 1);
        EXPECT_EQ(s.LastCaption(), g.caption);
        // A finished gesture must leave no notes in the drag set and no update of the list still
        // open.
        EXPECT_EQ(s.roll.DragSet.size(), 0u);
        EXPECT_EQ(s.list().UpdateCount(), 0);
        const std::vector<uint8_t> edited = s.EvtS();
        ASSERT_TRUE(s.master.UndoStep());
        EXPECT_EQ(s.EvtS(), original);
        ASSERT_TRUE(s.master.RedoStep());
        EXPECT_EQ(s.EvtS(), edited);
    }
}

TEST(NotationGestures, InsertUsesDrawValuesAndAuditionsUntilRelease)
{
    RollSong s;
    // With the clip at 960, the press at song tick 1145 snaps to 1200, which is 240 in clip time.
    // The velocity of 90 comes from DrawNoteVelocity.
    s.clip->SetPosition(960);
    s.Down(960 + 185, 60);
    ASSERT_EQ(s.Notes().size(), 1u);
    EXPECT_EQ(s.Notes()[0], (Note{240, 60, 120})) << "clip time of the snapped song tick";
    EXPECT_EQ(s.list().Event(0)->Data2, 90);
    ASSERT_FALSE(s.card->events.empty());
    const size_t on = s.card->events.size();
    s.Up(960 + 185, 60);
    EXPECT_GT(s.card->events.size(), on) << "the note stops at release";
    EXPECT_EQ(s.roll.AuditionKey, views::kNoAudition);
}

TEST(NotationGestures, GrabZonesOfANote)
{
    RollSong s({{300, 60, 300}});
    // The note runs from 300 to 600, and the ticks tried are the middles of its thirds. No
    // MouseDown is sent: hovering alone sets the zone and the cursor.
    struct Case {
        int32_t tick;
        uint8_t zone;
        views::Cursor cursor;
    } cases[] = {{350, 0, views::Cursor::SizeWE}, {450, 1, views::Cursor::SizeNS}, {550, 2, views::Cursor::SizeWE}};
    for (const Case& c : cases) {
        s.Move(c.tick, 60);
        EXPECT_EQ(s.roll.GrabZone, c.zone) << c.tick;
        EXPECT_EQ(s.roll.CurrentCursor, c.cursor) << c.tick;
    }
    s.view.Toolbar()->ClickButton(1);
    s.Move(350, 60);
    EXPECT_EQ(s.roll.CurrentCursor, views::Cursor::Forbidden);
    s.Move(1000, 60);
    EXPECT_EQ(s.roll.CurrentCursor, views::Cursor::Arrow);
    EXPECT_FALSE(s.roll.OverNote);
}

TEST(NotationGestures, ResizeKeepsOneTickShortOfTheGrid)
{
    // The length runs to the grid line nearest the pointer, less one tick: 230 becomes 240 - 1 =
    // 239. A pointer at 10 still leaves 119, or 120 with the setting off. AdjustDrawNoteLength
    // also decides whether the result becomes the new DrawNoteLength; when off, that stays at the
    // fixture's 120.
    struct Case {
        bool adjust;
        int32_t mouseLength, length, drawLength;
    } cases[] = {{true, 230, 239, 239}, {true, 350, 359, 359}, {true, 470, 479, 479},
                 {true, 10, 119, 119},  {false, 10, 120, 120}, {false, 350, 359, 120}};
    for (const Case& c : cases) {
        RollSong s({{0, 60, 300}});
        s.master.AdjustDrawNoteLength = c.adjust;
        s.Down(280, 60);
        s.Move(c.mouseLength, 60);
        s.Up(c.mouseLength, 60);
        EXPECT_EQ(s.Notes()[0].length, c.length) << c.mouseLength << (c.adjust ? " adjust" : "");
        EXPECT_EQ(s.master.DrawNoteLength, c.drawLength) << c.mouseLength;
    }
}

TEST(NotationGestures, CtrlClickWithoutMovingAddsNothing)
{
    RollSong s({{480, 60, 300}});
    const auto before = s.EvtS();
    const int32_t steps = s.master.UndoManager().Count();
    s.Down(500, 60, kCtrl);
    s.Up(500, 60);
    EXPECT_EQ(s.EvtS(), before);
    EXPECT_EQ(s.master.UndoManager().Count(), steps);
}

TEST(NotationGestures, CopiedNotesComeInSelected)
{
    RollSong s({{480, 60, 300}});
    s.Down(500, 60, kCtrl);
    // Only the press carries Ctrl here, so the choice between copying and moving is made then and
    // holds for the rest of the drag.
    s.Move(980, 60);
    s.Up(980, 60);
    ASSERT_EQ(s.Notes().size(), 2u);
    EXPECT_TRUE(s.clip->HasSelectedEvents);
    TEventRecord* copy = s.roll.NoteAt(s.clip, 1000, 60);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Selected, 1);
    EXPECT_EQ(s.roll.NoteAt(s.clip, 500, 60)->Selected, 0);
}

TEST(NotationGestures, CtrlBandSelectsKeysInTheLoop)
{
    RollSong s({{0, 60, 50}, {100, 64, 50}, {200, 62, 50}, {120, 65, 50}, {240, 59, 50}, {300, 61, 50}});
    // Tick 55 is past the end of the note at 0, so the press hits empty space and starts a band
    // instead of a copy. Its ticks 55 and 240 round to a loop of 0 to 239, which is why the note
    // at 0 is in. Key 65 is above the band, and the notes at 240 and 300 start too late.
    s.Down(55, 60, kCtrl);
    s.Move(200, 62);
    s.Move(240, 64);
    EXPECT_EQ(s.roll.GestureMode, 2);
    s.Up(240, 64);
    EXPECT_EQ(s.seq.LoopStart, 0);
    EXPECT_EQ(s.seq.LoopEnd, 239);
    std::vector<Note> selected;
    for (int32_t i = 0; i < s.list().Count(); ++i) {
        const TEventRecord* e = s.list().Event(i);
        if (e->Kind == fnd::kKindNoteOn && e->Selected) selected.push_back({e->Time, e->Data1, e->Duration});
    }
    EXPECT_EQ(selected, (std::vector<Note>{{0, 60, 50}, {100, 64, 50}, {200, 62, 50}}));
    EXPECT_TRUE(s.clip->HasSelectedEvents);
    EXPECT_EQ(s.roll.GestureMode, 0) << "the band falls back to the tool";

    // An empty band clears the selection.
    s.Down(2000, 100, kCtrl);
    s.Move(2200, 100);
    s.Up(2200, 100);
    EXPECT_FALSE(s.clip->HasSelectedEvents);
}

TEST(NotationGestures, ShiftClickTogglesANote)
{
    RollSong s({{0, 60, 100}, {480, 62, 100}});
    s.Down(10, 60, kShift);
    s.Up(10, 60);
    EXPECT_TRUE(s.clip->HasSelectedEvents);
    EXPECT_EQ(s.roll.NoteAt(s.clip, 10, 60)->Selected, 1);
    s.Down(490, 62, kShift);
    s.Up(490, 62);
    EXPECT_EQ(s.roll.NoteAt(s.clip, 490, 62)->Selected, 1);
    EXPECT_GE(s.seq.LoopEnd, 580) << "the loop widens to the selection";
    // This click finds the first note still selected, which shows that the second click added to
    // the selection instead of replacing it.
    s.Down(10, 60, kShift);
    s.Up(10, 60);
    EXPECT_EQ(s.roll.NoteAt(s.clip, 10, 60)->Selected, 0);
}

TEST(NotationGestures, RightClicksOpenNoteValuesOrTheClipMenu)
{
    RollSong s({{0, 60, 100}});
    int notes = 0, menus = 0;
    s.roll.OnEditNote = [&](TTrackClip&, TEventRecord& e) { notes += e.Data1 == 60; };
    s.roll.OnClipMenu = [&](TTrackClip&, int32_t, int32_t) { ++menus; };
    s.Down(10, 60, 0, views::kRight);
    s.Up(10, 60, views::kRight);
    s.Down(500, 60, 0, views::kRight);
    s.Up(500, 60, views::kRight);
    EXPECT_EQ(notes, 1);
    EXPECT_EQ(menus, 1);
}

TEST(NotationGestures, AudioClipRefusesNotes)
{
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Cannot put notes into audio clip", 1);
    RollSong s({}, true);
    s.Down(100, 60);
    s.Up(100, 60);
    EXPECT_TRUE(s.Notes().empty());
    EXPECT_EQ(s.master.UndoManager().Count(), 0);
}

TEST(NotationGestures, RefusedEditWhileRecordingChangesNothing)
{
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Editing functions not available during recording", 1);
    // Two refusals are scripted, one for the insert on empty space and one for the drag of the
    // note; the moves and releases bring no further message.
    ui.ExpectMessage("Editing functions not available during recording", 1);
    RollSong s({{480, 60, 300}});
    const auto before = s.EvtS();
    s.seq.Playing = true;
    s.seq.Recording = true;
    s.Down(100, 60);
    s.Up(100, 60);
    s.Down(500, 60);
    s.Move(800, 60);
    s.Up(800, 60);
    s.seq.Playing = false;
    s.seq.Recording = false;
    EXPECT_EQ(s.EvtS(), before);
    EXPECT_EQ(s.master.UndoManager().Count(), 0);
}

TEST(NotationGestures, AutoScrollFollowsTheDragOutsideTheWindow)
{
    RollSong s({{480, 60, 300}});
    s.roll.SetBounds(1000, 1000);
    s.Down(500, 60);
    s.roll.MouseMove({1200, s.Y(60), views::kLeft, 0});
    ASSERT_TRUE(s.roll.AutoScroll);
    // The last argument is the time, passed in so that the test need not wait. The step at 100
    // scrolls 14 ticks, 105 comes too soon, and 111 scrolls 14 more. True therefore means that the
    // drag is still outside the window, not that the view has moved.
    EXPECT_TRUE(s.roll.AutoScrollStep(1200, s.Y(60), 100));
    EXPECT_EQ(s.roll.FirstTick, 14);
    EXPECT_TRUE(s.roll.AutoScrollStep(1200, s.Y(60), 105)) << "not yet due";
    EXPECT_EQ(s.roll.FirstTick, 14);
    EXPECT_TRUE(s.roll.AutoScrollStep(1200, s.Y(60), 111));
    EXPECT_EQ(s.roll.FirstTick, 28);
    EXPECT_EQ(s.view.TimeBar()->FirstTick, 28);
    EXPECT_FALSE(s.roll.AutoScrollStep(500, s.Y(60), 130)) << "back inside";
    s.roll.MouseUp({500, s.Y(60), views::kLeft, 0});
    EXPECT_FALSE(s.roll.AutoScrollStep(1200, s.Y(60), 200)) << "the drag is over";
    EXPECT_EQ(s.Notes()[0].time, 960) << "the note follows to the right edge less a third of a beat";
}

} // namespace
