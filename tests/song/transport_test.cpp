/*
 * Checks the arithmetic and event handling behind the transport: where a count-in ends, where
 * rewind and fast forward land, which events must be sent before playing from a given tick, and
 * how a recorded note-on is stored. Most checks call plain functions with numbers; only the chase
 * test needs a song, a track and a sorted pattern. Ticks are counted at 120 per quarter
 * throughout.
 */
#include <gtest/gtest.h>

#include "song/transport.h"
#include "support/project_song.h"

namespace {

using song_test::ProjectSong;

TEST(Transport, CountInEndsAtTheNearerBeatOfTheSongPhase)
{
    struct Case {
        int32_t beats, playTick;
        bool running;
        int32_t freeRun, nextMark, end;
    };
    // r is the play tick's remainder within a beat. Tick 1000 leaves 40, so the end is 2 * 120 +
    // 40 = 280; 1070 leaves 110, nearer to the next beat, so a beat is taken off: 240 + 110 - 120
    // = 230. In the last row the beat after 250 is 360, the next mark is 480, and four beats from
    // 360 give 840.
    const Case cases[] = {
        {2, 1000, false, 0, 120, 280}, // r = 40 < 60
        {2, 1100, false, 0, 120, 260}, // r = 20
        {2, 1070, false, 0, 120, 230}, // r = 110: the beat before
        {1, 960, false, 0, 120, 240},  // one beat counts two
        {4, 0, true, 250, 480, 840},   // following the clicking metronome: next beat 360
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.playTick);
        const song::CountInPlan plan = song::PlanCountIn(c.beats, 120, c.running, c.freeRun, c.playTick);
        EXPECT_EQ(plan.NextMark, c.nextMark);
        EXPECT_EQ(plan.End, c.end);
    }
}

TEST(Transport, RewindAndFastForwardStayInTheLoop)
{
    // One step is 960 ticks, eight quarters. 300 - 960 is below 0 and stops at the loop start, or
    // at 0 without a loop; 2000 - 960 = 1040 is past the loop start and stands.
    EXPECT_EQ(song::RewindTarget(300, 120, true, 240), 240);
    EXPECT_EQ(song::RewindTarget(300, 120, false, 240), 0);
    EXPECT_EQ(song::RewindTarget(2000, 120, true, 240), 1040);
    EXPECT_EQ(song::FastForwardTarget(900, 120, song::kMaxTick, true, 960), 960);
    EXPECT_EQ(song::FastForwardTarget(900, 120, song::kMaxTick, false, 960), 1860);
    // The farthest target is 1920 ticks, 16 quarters, short of the last tick, so from here the
    // result lies behind the starting point.
    EXPECT_EQ(song::FastForwardTarget(song::kMaxTick - 10, 120, song::kMaxTick, false, 0), song::kMaxTick - 1920);
}

TEST(Transport, ChaseKeepsTheLastStateAtOrBeforeThePlayTick)
{
    ProjectSong s;
    TSequencerTrack* t = s.AddTrack("Keys", ttMidi, 0, {});
    TPattern* p = t->Clips.GetClip(0)->Pattern();
    const auto add = [&](uint8_t kind, int32_t time, int32_t d1, int32_t d2) {
        TEventRecord* e = NewEventRecord();
        e->Kind = kind, e->Time = time, e->Data1 = d1, e->Data2 = d2;
        p->Add(e);
    };
    add(fnd::kKindControl, 100, 7, 70);
    add(fnd::kKindControl, 200, 7, 90);
    add(fnd::kKindControl, 50, 10, 30);
    add(fnd::kKindProgram, 0, 0, 4);
    add(fnd::kKindProgram, 960, 0, 9);
    add(fnd::kKindRPN, 20, 0, 1536);
    add(fnd::kKindNoteOn, 10, 60, 100);
    // The events were added out of time order, and the search for the latest state relies on the
    // order.
    p->Sort();
    struct Case {
        int32_t tick;
        int32_t volume, program;
        size_t controllers, rpns;
    };
    // A volume of -1 stands for no controller 7 yet. An event exactly at the tick counts, so 200
    // gives 90. At 10 only the program change at 0 has passed. Controller 7 is set twice but kept
    // once, hence two controllers and not three.
    const Case cases[] = {{150, 70, 4, 2, 1}, {200, 90, 4, 2, 1}, {1000, 90, 9, 2, 1}, {10, -1, 4, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tick);
        const song::ChaseSet set = song::CollectChase(*t, c.tick);
        ASSERT_NE(set.Program, nullptr);
        EXPECT_EQ(set.Program->Data2, c.program);
        EXPECT_EQ(set.Controllers.size(), c.controllers);
        EXPECT_EQ(set.Rpns.size(), c.rpns);
        EXPECT_EQ(set.HasController(7), c.volume >= 0);
        for (const TEventRecord* e : set.Controllers)
            if (e->Data1 == 7) EXPECT_EQ(e->Data2, c.volume);
        EXPECT_EQ(set.PitchBend, nullptr);
    }
    // Scanning backwards meets controller 7 (at 200) before 10 (at 50).
    const song::ChaseSet all = song::CollectChase(*t, 1000);
    EXPECT_EQ(all.Controllers[0]->Data1, 7);
    EXPECT_EQ(all.Controllers[1]->Data1, 10);
}

TEST(Transport, RecordedNoteOnWithoutVelocityIsANoteOff)
{
    struct Case {
        uint8_t kind;
        int32_t velocity;
        uint8_t stored;
    };
    // Only a note-on is changed at value 0: velocity 1 stays a note-on, and a controller may well
    // hold 0.
    for (const Case c : {Case{fnd::kKindNoteOn, 0, fnd::kKindNoteOff}, Case{fnd::kKindNoteOn, 1, fnd::kKindNoteOn},
                         Case{fnd::kKindControl, 0, fnd::kKindControl}}) {
        TEventRecord e;
        e.Kind = c.kind, e.Data2 = c.velocity;
        song::RecordedForm(e);
        EXPECT_EQ(e.Kind, c.stored);
    }
}

} // namespace
