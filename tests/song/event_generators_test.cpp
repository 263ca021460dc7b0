/*
 * Runs the song tools that thin, harmonize, echo, insert and edit events on a small ToolSong, then
 * compares the resulting events, the pattern bytes or the undo count with expected values. Dialog
 * answers come from handlers the tests put into song::Launcher() and song::EditDialogs(), which
 * the tools read as shared state; DialogScope empties both again. Text prompts and message boxes
 * are answered by a ScriptedUserInterface, which must be told of them before the tool runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripted_user_interface.h"
#include "song/dialog_launcher.h"
#include "song/edit_dialogs.h"
#include "support/tool_song.h"

using namespace song_test;

namespace {

// Answers like a user who accepts the dialog unchanged: the criteria stay as the tool filled them
// in.
bool AllCriteria(int32_t, LimiterCriteria&, TSequencer*) { return true; }

// Launcher entries set for one test and cleared after it.
struct DialogScope {
    DialogScope() { song::Launcher().ExecuteEventLimiter = &AllCriteria; }
    // A failed ASSERT_ returns from the test early, and the destructor still runs then, so no
    // handler reaches the next test.
    ~DialogScope()
    {
        song::Launcher().ExecuteEventLimiter = nullptr;
        song::EditDialogs() = {};
    }
};

} // namespace

TEST(EventGenerators, ThinKeepsNotesBeatsAndLandmarkValues)
{
    // Text that is not a number must act like a step of 1. Of the controller and bend events,
    // those at 10, 30 and 55 go; the one at tick 0 and the values 64, 127 and 8191 stay.
    for (const char* typed : {"1", "abc"}) {
        SCOPED_TRACE(typed);
        DialogScope dialogs;
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectAskText("Thin Every Nth Event", true, typed);
        ToolSong s;
        s.Add(s.clipA,
              {Note(5, 60), Ev(Kind::kKindControl, 0, 7, 10), Ev(Kind::kKindControl, 10, 7, 11),
               Ev(Kind::kKindControl, 20, 7, 64), Ev(Kind::kKindControl, 30, 7, 12), Ev(Kind::kKindControl, 40, 7, 127),
               Ev(Kind::kKindPitchBend, 50, 0, 8191), Ev(Kind::kKindPitchBend, 55, 0, 100)});
        ASSERT_TRUE(s.tools.ThinControllerData());
        EXPECT_EQ(s.Events(), (std::vector<Seen>{{Kind::kKindControl, 0, 7, 10, 0, 0},
                                                 N(5, 60),
                                                 {Kind::kKindControl, 20, 7, 64, 0, 0},
                                                 {Kind::kKindControl, 40, 7, 127, 0, 0},
                                                 {Kind::kKindPitchBend, 50, 0, 8191, 0, 0}}));
        EXPECT_EQ(s.master.UndoManager().Count(), 1);
        EXPECT_TRUE(ui.AllAnswered());
    }
}

TEST(EventGenerators, ThinWithNothingToDoSaysSoAndRecordsNoStep)
{
    DialogScope dialogs;
    tlv_test::ScriptedUserInterface ui;
    // The first run finds two events but nothing to remove at a step of 8; the second, with clipA
    // deselected, finds no events in range.
    ui.ExpectAskText("Thin Every Nth Event", true, "8").ExpectMessage("Nothing To Do", mrOk);
    ui.ExpectAskText("Thin Every Nth Event", true, "8").ExpectMessage("Nothing In Range", mrOk);
    ToolSong s;
    s.Add(s.clipA, {Ev(Kind::kKindControl, 10, 7, 11), Ev(Kind::kKindControl, 20, 7, 12)});
    EXPECT_FALSE(s.tools.ThinControllerData());
    s.clipA->SetSelected(false);
    EXPECT_FALSE(s.tools.ThinControllerData());
    EXPECT_EQ(s.master.UndoManager().Count(), 0);
    EXPECT_TRUE(ui.AllAnswered());
}

TEST(EventGenerators, HarmonizeAddsTheVoicesThatFitThePitchRange)
{
    DialogScope dialogs;
    song::EditDialogs().Harmonizer = [](song::HarmonizeParams& h) {
        h.Voices = 2;
        h.Intervals[0] = 3, h.Intervals[1] = 5;
        h.SnapToKey = false;
        return true;
    };
    ToolSong s;
    s.Add(s.clipA, {Note(0, 120), Note(10, 125)});
    const std::vector<uint8_t> before = s.Patterns();
    ASSERT_TRUE(s.tools.Harmonize());
    // Key 120 gains 123 and 125. For key 125 the voices would be 128 and 130, above the top key
    // 127, so they are left out rather than held at 127.
    EXPECT_EQ(s.Events(), (std::vector<Seen>{N(0, 120), N(0, 123), N(0, 125), N(10, 125)}));
    ASSERT_TRUE(s.master.UndoStep());
    EXPECT_EQ(s.Patterns(), before);

    // A handler that returns false is a cancelled dialog: the tool reports false and leaves the
    // patterns alone.
    song::EditDialogs().Harmonizer = [](song::HarmonizeParams&) { return false; };
    EXPECT_FALSE(s.tools.Harmonize());
    EXPECT_EQ(s.Patterns(), before);
}

TEST(EventGenerators, MidiDelayRepeatsFadeAndASilentRepeatIsDropped)
{
    DialogScope dialogs;
    song::EditDialogs().MidiDelay = [](int32_t tpqn, song::MidiDelayChoice& c) {
        EXPECT_EQ(c.Length, tpqn);
        c = {100, 0, 0, 3, 90};
        return true;
    };
    ToolSong s;
    s.Add(s.clipA, {Note(0, 60, 90)});
    ASSERT_TRUE(s.tools.MidiDelay());
    // Three repeats, 90 ticks apart, lower the velocity by 30 each time: 60 at 90, 30 at 180, and
    // 0 at 270, which is not added.
    EXPECT_EQ(s.Events(), (std::vector<Seen>{N(0, 60, 90), N(90, 60, 60), N(180, 60, 30)}));
    EXPECT_EQ(s.master.UndoManager().Count(), 1);
}

TEST(EventGenerators, DelayOctaveModes)
{
    ToolSong s;
    // Shift of repeats 1..4 for the fixed modes.
    const struct {
        int mode;
        std::vector<int32_t> shifts;
    } cases[] = {{0, {0, 0, 0, 0}},       {1, {12, 12, 12, 12}}, {2, {-12, -12, -12, -12}},
                 {4, {12, 0, 12, 0}},     {5, {-12, 0, -12, 0}}, {6, {12, 24, 12, 0}},
                 {7, {-12, -24, -12, 0}}, {8, {12, 0, -12, 0}},  {9, {-12, 0, 12, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(song::kDelayOctaveModes[c.mode]);
        // A new song for each mode, so that the repeats of one mode are not repeated again by the
        // next.
        ToolSong t;
        t.Add(t.clipA, {Note(0, 60, 100)});
        ASSERT_TRUE(t.tools.MidiDelayNotes(100, 100, c.mode, 4, 10));
        std::vector<int32_t> got;
        // The source note at tick 0 is passed over; what remains are the repeats in time order.
        // Mode 6, for example, plays 72, 84, 72 and 60.
        for (const auto& e : t.Events())
            if (std::get<1>(e) > 0) got.push_back(std::get<2>(e) - 60);
        EXPECT_EQ(got, c.shifts);
    }
    // Random: only up or unchanged, both seen over many repeats.
    s.Add(s.clipA, {Note(0, 60, 100)});
    ASSERT_TRUE(s.tools.MidiDelayNotes(100, 100, 3, 64, 10));
    int ups = 0, same = 0;
    for (const auto& e : s.Events()) {
        if (std::get<1>(e) == 0) continue;
        ups += std::get<2>(e) == 72;
        same += std::get<2>(e) == 60;
    }
    EXPECT_GT(ups, 0);
    EXPECT_GT(same, 0);
    // The sum shows that none of the 64 repeats was lost or took a key other than 60 or 72.
    EXPECT_EQ(ups + same, 64);
}

TEST(EventGenerators, InsertedEventsAreHeldToTheirKindsRanges)
{
    DialogScope dialogs;
    // Static, so the handler below can read it without a capture; the loop sets it before each
    // insertion.
    static song::EventChoice answer;
    song::EditDialogs().Event = [](bool insert, TSequencer&, TTrackClip&, song::EventChoice& c) {
        EXPECT_TRUE(insert);
        c = answer;
        return true;
    };
    // Input is time, kind, two data values and duration. A bend of 9000 is held to 8191 and its
    // first value cleared; a note with key 200, velocity -3 and duration 0 becomes 127, 0 and 1;
    // the unknown kind 99 turns into a controller. Events other than notes lose their duration.
    const struct {
        song::EventChoice in;
        Seen out;
    } cases[] = {
        {{600, 224, 5, 9000, 50}, {Kind::kKindPitchBend, 600, 0, 8191, 0, 1}},
        {{600, 99, 5, 6, 50}, {Kind::kKindControl, 600, 5, 6, 0, 1}},
        {{600, 144, 200, -3, 0}, {Kind::kKindNoteOn, 600, 127, 0, 1, 1}},
        {{600, 192, 20000, 300, 9}, {Kind::kKindProgram, 600, 16383, 127, 0, 1}},
        {{600, 20, -1, 20000, 9}, {Kind::kKindRPN, 600, 0, 16383, 0, 1}},
        {{100, 176, 7, 7, 0}, {Kind::kKindControl, 480, 7, 7, 0, 1}}, // before the clip: its start
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.Kind);
        ToolSong s;
        answer = c.in;
        // The time in the answer decides, not the 600 passed here.
        ASSERT_TRUE(s.tools.InsertEvent(600, s.clipB));
        EXPECT_EQ(s.Events(), std::vector<Seen>{c.out});
        EXPECT_EQ(s.master.UndoManager().Count(), 1);
    }
}

TEST(EventGenerators, ProgramChangesAndEditedEvents)
{
    DialogScope dialogs;
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Cannot edit note off. Edit the note-on.", mrOk);
    song::EditDialogs().ProgramChange = [](TSequencer&, TTrackClip& clip, song::ProgramChoice& c) {
        EXPECT_EQ(c.Time, clip.Position()); // a negative time means the clip's start
        c.Time = 500, c.Bank = 2, c.Program = 7;
        return true;
    };
    song::EditDialogs().Event = [](bool insert, TSequencer&, TTrackClip&, song::EventChoice& c) {
        EXPECT_FALSE(insert);
        // The dialog works in song time: the note lies 10 ticks into a clip that starts at 480.
        // The key 300 set below is held to 127.
        EXPECT_EQ(c.Time, 490);
        c.Data1 = 300;
        return true;
    };
    ToolSong s;
    EXPECT_FALSE(song::EditTools::AddProgramChangeEvent(-1, 0, s.clipB, 0));
    ASSERT_TRUE(s.tools.InsertProgramChange(-1, s.clipB));
    s.Add(s.clipB, {Note(10, 60)});
    TEventRecord* on = FirstOfKind(*s.clipB, Kind::kKindNoteOn);
    TEventRecord* off = FirstOfKind(*s.clipB, Kind::kKindNoteOff);
    ASSERT_TRUE(on && off);
    const std::vector<uint8_t> before = s.Patterns();
    s.tools.EditEvent(off, s.clipB);
    EXPECT_EQ(s.Patterns(), before);
    s.tools.EditEvent(on, s.clipB);
    EXPECT_EQ(s.Events(), (std::vector<Seen>{N(490, 127, 100, 10, 0), {Kind::kKindProgram, 500, 2, 7, 0, 1}}));
    // One step for the program change and one for the edited note; the refused note-off edit
    // records none.
    EXPECT_EQ(s.master.UndoManager().Count(), 2);
    EXPECT_TRUE(ui.AllAnswered());
}

TEST(EventGenerators, UnassignedCommandsDoNothing)
{
    ToolSong s;
    // Gives the commands a note they could change, so that an unchanged pattern means something.
    s.Add(s.clipA, {Note(0, 60)});
    const std::vector<uint8_t> before = s.Patterns();
    EXPECT_FALSE(s.tools.RandomSequence());
    EXPECT_FALSE(s.tools.ControllersForNotes());
    EXPECT_FALSE(s.tools.RhythmQuantize());
    EXPECT_FALSE(s.tools.FillBetweenTimes());
    EXPECT_FALSE(s.tools.RandomBetweenTimes());
    EXPECT_EQ(s.Patterns(), before);
}
