/*
 * Runs the event editing tools on a small two-clip song and compares the events, the undo steps
 * and the pattern bytes with what is expected. Many of the rules sit in one table, where a row
 * names its events, settings, tool and value. The later tests cover what surrounds a tool: the
 * selection in the track editor, undo and redo, refusal and cancel, and the dialogs, which are
 * small functions put into shared tables and taken out again. Unless a test changes it, the loop
 * from 0 to 1920 is the range being edited.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>
#include <vector>

#include "foundation/event_record.h"
#include "foundation/limiter_criteria.h"
#include "foundation/stream_helpers.h"
#include "scripted_user_interface.h"
#include "song/dialog_launcher.h"
#include "song/edit_dialogs.h"
#include "song/edit_tools.h"
#include "song/markers.h"
#include "song/meter_keys.h"
#include "song/sequencer_track.h"
#include "song/track_clip.h"
#include "song/track_master.h"
#include "support/meter_segments.h"
#include "support/song_fixtures.h"
#include "support/song_setup.h"
#include "support/tool_song.h"

using namespace song_test;

// One table of tool, settings and what the events become; the fixture's track A holds the
// case's events (clip at 0).
TEST(EditTools, ToolsTreatTheEventsTheirCriteriaTake)
{
    struct Case {
        const char* name;
        std::vector<std::function<TEventRecord*()>> events;
        std::function<void(ToolSong&)> setup;
        int32_t operation;
        // The unit depends on the tool: semitones or scale steps for transpose, ticks for the
        // shifts and fixed lengths, percent for scaled lengths. It is 0 where the tool takes its
        // settings from the song.
        int32_t value;
        std::vector<Seen> expected;
    };
    // With lengths left on, the end is quantized as well: a note from 44 to 64 becomes 30 to 60,
    // so its length goes from 20 to 30. Rows that look only at the start switch this off.
    const auto quantizeStartsOnly = [](ToolSong& s) { s.song.seq.QuantizeSettings.QuantizeLengths = false; };
    // A transpose out of range leaves the key as it is: 120 + 12 passes 127 and stays 120, 10 - 24
    // = -14 is allowed, 10 - 40 = -30 is below -24 and stays 10. A timeshift to below 0 is dropped
    // in the same way. ShiftX wraps instead: in a loop of 1000, 950 + 100 gives 50 and 40 - 100
    // gives 940. On the grid of 30, 44 goes to 30, while 45, right in the middle, goes up to 60.
    const std::vector<Case> cases = {
        {"the loop end is outside",
         {[] { return Note(0, 60); }, [] { return Note(1920, 60); }},
         {},
         song::kEditTranspose,
         1,
         {N(0, 61), N(1920, 60)}},
        {"transpose keeps the pitch range",
         {[] { return Note(0, 120); }, [] { return Note(10, 10); }},
         {},
         song::kEditTranspose,
         12,
         {N(0, 120), N(10, 22)}},
        {"transpose down to -14", {[] { return Note(0, 10); }}, {}, song::kEditTranspose, -24, {N(0, -14)}},
        {"transpose below -24 stays", {[] { return Note(0, 10); }}, {}, song::kEditTranspose, -40, {N(0, 10)}},
        {"transpose in key C: two scale steps up from C is E",
         {[] { return Note(0, 60); }},
         {},
         song::kEditTranspose,
         2,
         {N(0, 64)}},
        {"quantize to the nearer grid line",
         {[] { return Note(44, 60); }, [] { return Note(45, 61); }, [] { return Note(46, 62); }},
         quantizeStartsOnly,
         song::kEditQuantize,
         0,
         {N(30, 60), N(60, 61), N(60, 62)}},
        {"quantize at half strength",
         {[] { return Note(44, 60); }},
         [](ToolSong& s) {
             s.song.seq.QuantizeSettings.QuantizeLengths = false;
             // The nearest line to 44 is 30, 14 ticks away; half of that distance is 7, so the
             // note lands on 37.
             s.song.seq.QuantizeSettings.Strength = 50;
         },
         song::kEditQuantize,
         0,
         {N(37, 60)}},
        {"quantize window leaves the middle alone",
         {[] { return Note(36, 60); }, [] { return Note(44, 61); }},
         [](ToolSong& s) {
             s.song.seq.QuantizeSettings.QuantizeLengths = false;
             // Only notes near a line move: 36 is 6 ticks from 30 and is pulled in, 44 is 14 ticks
             // away and stays.
             s.song.seq.QuantizeSettings.Window = 50;
         },
         song::kEditQuantize,
         0,
         {N(30, 60), N(44, 61)}},
        {"quantize lengths moves the note end too",
         {[] { return Note(44, 60, 100, 20); }},
         {},
         song::kEditQuantize,
         0,
         {N(30, 60, 100, 30)}},
        {"quantize with offset",
         {[] { return Note(44, 60); }},
         [](ToolSong& s) {
             s.song.seq.QuantizeSettings.QuantizeLengths = false;
             s.song.seq.QuantizeSettings.Offset = 5;
         },
         song::kEditQuantize,
         0,
         {N(35, 60)}},
        {"shiftx wraps at the end",
         {[] { return Note(950, 60); }},
         [](ToolSong& s) { s.song.seq.LoopEnd = 1000; },
         song::kEditShiftX,
         100,
         {N(50, 60)}},
        {"shiftx wraps at the start",
         {[] { return Note(40, 60); }},
         [](ToolSong& s) { s.song.seq.LoopEnd = 1000; },
         song::kEditShiftX,
         -100,
         {N(940, 60)}},
        {"timeshift moves every kind but not below 0",
         {[] { return Note(100, 60); }, [] { return Ev(Kind::kKindControl, 20, 7, 90); }},
         {},
         song::kEditTimeshift,
         -50,
         {{Kind::kKindControl, 20, 7, 90, 0, 0}, N(50, 60)}},
        {"absolute velocity",
         {[] { return Note(0, 60, 10); }},
         [](ToolSong& s) {
             // Entries 0 and 4 hold the velocities for the start and the end of the range; equal
             // values give a constant 64.
             song::SetEditParamInt(s.song.seq.EditParams, 0, 64);
             song::SetEditParamInt(s.song.seq.EditParams, 4, 64);
         },
         song::kEditScaleVelocities,
         0,
         {N(0, 60, 64)}},
        {"velocity ramp over the range",
         {[] { return Note(0, 60, 1); }, [] { return Note(960, 60, 1); }},
         [](ToolSong& s) {
             // From 0 to 100 over 1920 ticks: the note at 960 is halfway and gets 50.
             song::SetEditParamInt(s.song.seq.EditParams, 0, 0);
             song::SetEditParamInt(s.song.seq.EditParams, 4, 100);
         },
         song::kEditScaleVelocities,
         0,
         {N(0, 60, 0), N(960, 60, 50)}},
        {"percent velocity clamps at 127",
         {[] { return Note(0, 60, 100); }},
         [](ToolSong& s) {
             song::SetEditParamInt(s.song.seq.EditParams, 0, 200);
             song::SetEditParamInt(s.song.seq.EditParams, 4, 200);
             // Makes the two numbers percentages: 200 % of 100 is 200, cut to 127.
             s.song.seq.EditParams[9] = 1;
         },
         song::kEditScaleVelocities,
         0,
         {N(0, 60, 127)}},
        {"fixed lengths only for notes",
         {[] { return Note(0, 60); }, [] { return Ev(Kind::kKindPitchBend, 5, 0, 100); }},
         {},
         song::kEditFixedLengths,
         77,
         {N(0, 60, 100, 77), {Kind::kKindPitchBend, 5, 0, 100, 0, 0}}},
        {"scale lengths and positions",
         {[] { return Note(100, 60, 100, 40); }},
         [](ToolSong& s) { s.song.seq.EditParams[26] = 1; },
         song::kEditScaleLengths,
         50,
         {N(50, 60, 100, 20)}},
        {"channel criteria",
         {[] { return Note(0, 60, 100, 10, 0); }, [] { return Note(10, 60, 100, 10, 1); }},
         [](ToolSong& s) { s.tools.Criteria.RangeALow = s.tools.Criteria.RangeAHigh = 2; },
         song::kEditTranspose,
         1,
         {N(0, 60, 100, 10, 0), N(10, 61, 100, 10, 1)}},
        {"beat criteria: beat 2 only, in 4/4 and 3/4",
         {[] { return Note(0, 60); }, [] { return Note(120, 60); }, [] { return Note(1080, 60); }},
         [](ToolSong& s) { s.tools.Criteria.RangeBLow = s.tools.Criteria.RangeBHigh = 2; },
         song::kEditTranspose,
         1,
         {N(0, 60), N(120, 61), N(1080, 61)}},
        {"tick criteria: on the beat only",
         {[] { return Note(0, 60); }, [] { return Note(15, 60); }},
         [](ToolSong& s) { s.tools.Criteria.TickLow = s.tools.Criteria.TickHigh = 0; },
         song::kEditTranspose,
         1,
         {N(0, 61), N(15, 60)}},
        {"note table",
         {[] { return Note(0, 60); }, [] { return Note(1, 62); }},
         [](ToolSong& s) {
             s.tools.Criteria.UseNoteTable = 1;
             s.tools.Criteria.NoteTable[62 + 24] = 1;
         },
         song::kEditTranspose,
         1,
         {N(0, 60), N(1, 63)}},
        {"chord filter: C major takes C and E",
         {[] { return Note(0, 60); }, [] { return Note(1, 62); }, [] { return Note(2, 64); }},
         [](ToolSong& s) {
             s.tools.Criteria.UseChords = 1;
             s.tools.Criteria.ChordCount = 1;
             s.tools.Criteria.Chords[0].Value = 100;
         },
         song::kEditTranspose,
         1,
         {N(0, 61), N(1, 62), N(2, 65)}},
        {"force to key",
         {[] { return Note(0, 61); }, [] { return Note(1, 60); }},
         {},
         song::kEditForceToKey,
         0,
         {N(0, 62), N(1, 60)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToolSong s;
        for (const auto& make : c.events)
            s.Add(s.clipA, {make()});
        if (c.setup) c.setup(s);
        // The row's name decides whether transpose counts in scale steps, so renaming a row can
        // change what it tests.
        const bool inKey = std::string(c.name).find("in key") != std::string::npos;
        s.Run(c.operation, c.value, inKey);
        EXPECT_EQ(s.Events(), c.expected);
    }
}

TEST(EditTools, SwingSplitsTheCellPairs)
{
    ToolSong s;
    s.Add(s.clipA, {Note(0, 60)});
    // Two grid steps of 30 make a pair of 60 ticks, and 66 % of that, 39.6, rounds to 40: the long
    // cell is 0 to 40, the short one 40 to 60, and the next pair starts at 60.
    s.song.seq.QuantizeSettings.Swing = 66;
    ASSERT_TRUE(s.Run(song::kEditQuantize, 0));
    ASSERT_GE(s.tools.GrooveCells.size(), 3u);
    EXPECT_EQ(s.tools.GrooveCells[0].Start, 0);
    EXPECT_EQ(s.tools.GrooveCells[0].End, 40);
    EXPECT_EQ(s.tools.GrooveCells[1].End, 60);
    EXPECT_EQ(s.tools.GrooveCells[2].End, 100);
}

TEST(EditTools, RandomVelocitiesFollowTheSeedAndStayInRange)
{
    std::vector<Seen> first;
    for (int run = 0; run < 2; ++run) {
        ToolSong s;
        for (int32_t t = 0; t < 40; ++t)
            s.Add(s.clipA, {Note(t * 10, 60)});
        // The bounds are given high first; the draw still has to stay between 10 and 20.
        song::SetEditParamInt(s.song.seq.EditParams, 0, 20);
        song::SetEditParamInt(s.song.seq.EditParams, 4, 10);
        s.song.seq.EditParams[10] = 1;
        ASSERT_TRUE(s.Run(song::kEditScaleVelocities, 0));
        const auto got = s.Events();
        for (const auto& e : got) {
            EXPECT_GE(std::get<3>(e), 10);
            EXPECT_LE(std::get<3>(e), 20);
        }
        // Each run builds a new song, and both must draw the same 40 velocities.
        if (run == 0)
            first = got;
        else
            EXPECT_EQ(got, first);
    }
}

TEST(EditTools, TrackEditorSelectionIsTheScopeAndASecondRunTreatsAgain)
{
    ToolSong s;
    s.Add(s.clipA, {Note(0, 60), Note(10, 60)});
    s.Add(s.clipB, {Note(0, 60)});
    TPattern& p = *s.clipA->Pattern();
    for (int32_t k = 0; k < p.Count(); ++k)
        if (p.Event(k)->Kind == Kind::kKindNoteOn && p.Event(k)->Time == 10) p.Event(k)->Selected = 1;
    s.clipA->SetHasSelectedEvents(true);
    const int32_t id = s.clipA->Id;
    // Names clip A as the one open in the track editor, which narrows the edit to its selected
    // events.
    s.tools.OnActiveTrackEditor = [id](int32_t& clipId) {
        clipId = id;
        return true;
    };
    ASSERT_TRUE(s.Run(song::kEditTranspose, 1));
    // The same event is taken again, 60 to 61 to 62, so nothing left by the first run may make the
    // tool skip it.
    ASSERT_TRUE(s.Run(song::kEditTranspose, 1));
    EXPECT_EQ(s.Events(), (std::vector<Seen>{N(0, 60), N(10, 62), N(480, 60)}));
    EXPECT_FALSE(s.clipB->Selected);
    EXPECT_EQ(s.tools.EditClipId, id);
}

TEST(EditTools, EachToolIsOneUndoStepThatRestoresThePatterns)
{
    ToolSong s;
    s.Add(s.clipA, {Note(44, 60), Ev(Kind::kKindControl, 50, 7, 90), Ev(Kind::kKindText, 60)});
    s.Add(s.clipB, {Note(10, 70), Ev(Kind::kKindRPN, 20, 3, 400), Ev(Kind::kKindProgram, 30, 0, 5)});
    const std::vector<uint8_t> before = s.Patterns();
    ASSERT_TRUE(s.tools.ShiftX(100));
    const std::vector<uint8_t> after = s.Patterns();
    ASSERT_NE(after, before);
    // One step for the whole run, although it spans two clips.
    EXPECT_EQ(s.master.UndoManager().Count(), 1);
    EXPECT_EQ(s.master.UndoManager().Items(0)->Caption, "ShiftX");
    ASSERT_TRUE(s.master.UndoStep());
    EXPECT_EQ(s.Patterns(), before);
    ASSERT_TRUE(s.master.RedoStep());
    EXPECT_EQ(s.Patterns(), after);
}

TEST(EditTools, NothingTreatedRefusedOrCancelledLeavesNoStep)
{
    tlv_test::ScriptedUserInterface ui;
    // Only the attempt during recording brings up a message; the run without matching events and
    // the cancelled dialog stay silent.
    ui.ExpectMessage("not available during recording", mrOk);
    ToolSong s;
    s.Add(s.clipA, {Note(3000, 60)}); // outside the loop
    const std::vector<uint8_t> before = s.Patterns();
    EXPECT_FALSE(s.tools.ShiftX(10));

    s.Add(s.clipA, {Note(0, 60)});
    const std::vector<uint8_t> withNote = s.Patterns();
    song::EditDialogs().ToolParams = [](int32_t, song::EditParams&) { return false; };
    EXPECT_FALSE(s.tools.Transpose());

    song::EditDialogs().ToolParams = [](int32_t, song::EditParams& p) {
        song::SetEditParamInt(p, 36, 5);
        return true;
    };
    s.song.seq.Playing = true;
    s.song.seq.Recording = true;
    EXPECT_FALSE(s.tools.Transpose());
    s.song.seq.Playing = false;
    s.song.seq.Recording = false;
    EXPECT_EQ(s.Patterns(), withNote);
    EXPECT_EQ(s.master.UndoManager().Count(), 0);
    EXPECT_TRUE(ui.AllAnswered());
    (void)before;

    // The same dialog answer works once recording is off: 60 + 5 = 65. The refusal above was
    // therefore not caused by the settings.
    EXPECT_TRUE(s.tools.Transpose());
    song::EditDialogs().ToolParams = nullptr;
    EXPECT_EQ(std::get<2>(s.Events()[0]), 65);
}

namespace {
// The limiter dialog of the randomize test: the criteria pass, then the draw ranges take only
// beat 1, so a note on beat 2 can never pass.
int gLimiterCalls = 0;
bool ConflictingLimiter(int32_t, LimiterCriteria& c, TSequencer*)
{
    // The first call accepts the criteria as they come; the second, for the draw ranges, narrows
    // them. The counter has to be 0 before each use.
    if (++gLimiterCalls == 2) {
        c.NoteKeyLow = 60, c.NoteKeyHigh = 72;
        c.RangeBLow = c.RangeBHigh = 1;
    }
    return true;
}
} // namespace

TEST(EditTools, AConflictingRandomizeLeavesTheSongAsItWas)
{
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("cannot continue due to conflicting", mrOk);
    ToolSong s;
    // The note at 0 could be redrawn, the one at 120 could not, so equal patterns at the end show
    // that no half-done edit stays behind.
    s.Add(s.clipA, {Note(0, 40), Note(120, 40)});
    const std::vector<uint8_t> before = s.Patterns();
    gLimiterCalls = 0;
    song::Launcher().ExecuteEventLimiter = &ConflictingLimiter;
    EXPECT_FALSE(s.tools.RandomizeEvents());
    song::Launcher().ExecuteEventLimiter = nullptr;
    EXPECT_EQ(s.Patterns(), before);
    EXPECT_EQ(s.master.UndoManager().Count(), 0);
    EXPECT_TRUE(ui.AllAnswered());
}

TEST(EditTools, InterpolateMapsOntoTheTargetRangesAndEqualBoundsGiveTheLowBound)
{
    ToolSong s;
    s.Add(s.clipA, {Note(0, 60, 0), Note(1, 60, 127)});
    static bool equal = false;
    song::Launcher().ExecuteEventLimiter = [](int32_t tool, LimiterCriteria& c, TSequencer*) {
        // Tool 16 asks for the target ranges; the other branch sets the source ranges.
        if (tool == 16) {
            c.VelocityLow = 20, c.VelocityHigh = 40;
            c.NoteKeyFilter = c.DurationFilter = 0;
        } else if (equal) {
            // Source bounds of 0 to 0 leave no width to divide by, so the result is the low target
            // bound, 20.
            c.VelocityLow = c.VelocityHigh = 0;
            c.VelocityFilter = 1;
        }
        return true;
    };
    equal = false;
    ASSERT_TRUE(s.tools.Interpolate());
    // Velocities 0 to 127 map onto 20 to 40, so the two ends land on exactly 20 and 40.
    EXPECT_EQ(s.Events(), (std::vector<Seen>{N(0, 60, 20), N(1, 60, 40)}));
    EXPECT_EQ(s.master.UndoManager().Count(), 1);

    ToolSong z;
    z.Add(z.clipA, {Note(0, 60, 0)});
    equal = true;
    ASSERT_TRUE(z.tools.Interpolate());
    EXPECT_EQ(std::get<3>(z.Events()[0]), 20);
    song::Launcher().ExecuteEventLimiter = nullptr;
}

namespace {
// Plays the quantize dialog: unpacks the block, changes two settings and packs it again, since the
// block is the only way back to the caller.
bool Grid60(int32_t tpqn, song::QuantizeBlock& block)
{
    EXPECT_EQ(tpqn, 120);
    song::QuantizeParams q;
    song::QuantizeFromBlock(block, q);
    EXPECT_EQ(q.Grid, 30); // the session's settings go in
    q.Grid = 60;
    q.QuantizeLengths = false;
    song::QuantizeToBlock(q, block);
    return true;
}
} // namespace

TEST(EditTools, QuantizeTakesItsSettingsFromTheDialogAndACancelChangesNothing)
{
    ToolSong s;
    s.Add(s.clipA, {Note(50, 60)});
    const std::vector<uint8_t> before = s.Patterns();
    EXPECT_FALSE(s.tools.Quantize()); // no dialog: cancelled
    EXPECT_EQ(s.Patterns(), before);
    song::Launcher().ExecuteQuantizeDialog = &Grid60;
    EXPECT_TRUE(s.tools.Quantize());
    song::Launcher().ExecuteQuantizeDialog = nullptr;
    // The settings chosen in the dialog stay in the sequencer after the run.
    EXPECT_EQ(s.song.seq.QuantizeSettings.Grid, 60);
    EXPECT_FALSE(s.song.seq.QuantizeSettings.QuantizeLengths);
    EXPECT_EQ(s.Events(), std::vector<Seen>{N(60, 60)});
}

TEST(EditTools, TimeshiftMovesMarkersAlsoWithoutEvents)
{
    ToolSong s;
    AddMarker(100, "Verse", s.song.seq.Markers());
    ExcludeAllButNotes(s.tools.Criteria);
    // With notes off too, no kind of event is left; the marker at 100 alone is moved to 150, and
    // that makes one undo step.
    s.tools.Criteria.IncludeNotes = 0;
    s.tools.Criteria.IncludeMarkers = 1;
    EXPECT_TRUE(s.Run(song::kEditTimeshift, 50));
    EXPECT_EQ(s.song.seq.Markers().Marker(0)->Time, 150);
    EXPECT_EQ(s.master.UndoManager().Count(), 1);
    s.tools.Criteria.IncludeMarkers = 0; // nothing to shift, no kind on: no step
    EXPECT_FALSE(s.Run(song::kEditTimeshift, 50));
    EXPECT_EQ(s.master.UndoManager().Count(), 1);
}
