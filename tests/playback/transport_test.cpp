/*
 * Drives the transport without an audio engine or real MIDI ports and checks song state, recorded
 * clips and sent messages. Pure planning functions get literal ticks, while the larger tests build
 * a TransportSong, whose sequencer, track master, clock and transport share one song. Play can
 * block for a count-in or for a sync master, and it calls the replaceable Pump while it waits, so
 * the tests use Pump to advance the clock, act as the master or cancel. Work meant for the GUI
 * thread sits in the process-wide dispatcher until a test pumps it. Messages sent to MIDI are
 * caught by a ShortSink that must exist before the call under test.
 */
#include <gtest/gtest.h>

#include <thread>

#include <array>
#include <vector>

#include "../song/support/project_song.h"
#include "../song/support/song_setup.h"
#include "platform/dispatcher.h"
#include "playback/play_clock.h"
#include "support/short_sink.h"
#include "playback/track_recording.h"
#include "playback/transport.h"
#include "song/track_master.h"

namespace {

using song_test::ProjectSong;

// The count-in is planned so that its end has the same phase against the beat as the play tick.
// The remainder r of the play tick over 120 is added to the counted beats when it is below half a
// beat; otherwise the distance to the following beat is taken off. Tick 1100 leaves 20, so 240 +
// 20 = 260; tick 1070 leaves 110, ten short of a beat, so 240 - 10 = 230.
TEST(Transport, CountInEndsAtTheNearerBeatOfTheSongPhase)
{
    // freeRun matters when running is true. At 250 the next beat is 360, which is where counting
    // starts: the next mark is one beat later at 480, and the end is 360 + 4 * 120 = 840. When the
    // metronome is not running, counting starts from 0.
    struct Case {
        int32_t beats, playTick;
        bool running;
        int32_t freeRun, nextMark, end;
    };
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

// Both moves cover 960 ticks, eight quarters of 120, and are then limited. From 300 a rewind would
// go below zero, so it lands on the loop start 240, or on 0 without a loop; from 2000 it reaches
// 1040, which is still after the loop start.
TEST(Transport, RewindAndFastForwardStayInTheLoop)
{
    EXPECT_EQ(song::RewindTarget(300, 120, true, 240), 240);
    EXPECT_EQ(song::RewindTarget(300, 120, false, 240), 0);
    EXPECT_EQ(song::RewindTarget(2000, 120, true, 240), 1040);
    // 900 + 960 would be 1860, which the loop end cuts to 960.
    EXPECT_EQ(song::FastForwardTarget(900, 120, song::kMaxTick, true, 960), 960);
    EXPECT_EQ(song::FastForwardTarget(900, 120, song::kMaxTick, false, 960), 1860);
    // Near the end of the tick range the target is held 1920 ticks, sixteen quarters, before
    // kMaxTick, so this move forward ends on an earlier tick than it began.
    EXPECT_EQ(song::FastForwardTarget(song::kMaxTick - 10, 120, song::kMaxTick, false, 0), song::kMaxTick - 1920);
}

// Chasing rebuilds the state a listener would have heard by the play tick: the last program, the
// last value per controller and the RPNs. An event exactly on the tick counts, so volume is 70 at
// tick 150 but already 90 at 200.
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
    // The events were added out of time order. The chase scans backwards, so its picks and the
    // controller order checked at the end depend on this sort.
    p->Sort();
    struct Case {
        int32_t tick;
        int32_t volume, program;
        size_t controllers, rpns;
    };
    // A volume of -1 means controller 7 must be missing. At tick 10 just the program change at 0
    // has passed: the RPN comes at 20 and the first controller at 50.
    const Case cases[] = {{150, 70, 4, 2, 1}, {200, 90, 4, 2, 1}, {1000, 90, 9, 2, 1}, {10, -1, 4, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tick);
        const song::ChaseSet set = song::CollectChase(*t, c.tick);
        ASSERT_NE(set.Program, nullptr);
        EXPECT_EQ(set.Program->Data2, c.program);
        EXPECT_EQ(set.Controllers.size(), c.controllers);
        EXPECT_EQ(set.Rpns.size(), c.rpns);
        // The loop below checks nothing when controller 7 is absent, so its presence is tested
        // separately here.
        EXPECT_EQ(set.HasController(7), c.volume >= 0);
        for (const TEventRecord* e : set.Controllers)
            if (e->Data1 == 7) {
                EXPECT_EQ(e->Data2, c.volume);
            }
        EXPECT_EQ(set.PitchBend, nullptr);
    }
    // Scanning backwards meets controller 7 (at 200) before 10 (at 50).
    const song::ChaseSet all = song::CollectChase(*t, 1000);
    EXPECT_EQ(all.Controllers[0]->Data1, 7);
    EXPECT_EQ(all.Controllers[1]->Data1, 10);
}

// MIDI allows a note-on with velocity 0 to stand for a note-off, and recording stores it as a real
// note-off. Velocity 1 is still a note, and a controller with value 0 keeps its kind because 0 is
// an ordinary controller value.
TEST(Transport, RecordedNoteOnWithoutVelocityIsANoteOff)
{
    struct Case {
        uint8_t kind;
        int32_t velocity;
        uint8_t stored;
    };
    for (const Case c : {Case{fnd::kKindNoteOn, 0, fnd::kKindNoteOff}, Case{fnd::kKindNoteOn, 1, fnd::kKindNoteOn},
                         Case{fnd::kKindControl, 0, fnd::kKindControl}}) {
        TEventRecord e;
        e.Kind = c.kind, e.Data2 = c.velocity;
        song::RecordedForm(e);
        EXPECT_EQ(e.Kind, c.stored);
    }
}

// A song with one track, its track master, its clock (no engine: blocks are run by hand) and
// the transport; the count-in's pump runs one block of 1 ms.
struct TransportSong {
    // Sets up the bar, the tempo list and the tempo map before a track is added, so the clock has
    // a usable time base when the first block runs.
    TransportSong()
    {
        // The dispatcher is one instance for the whole process; clearing it keeps work queued by
        // an earlier test from running against this song.
        plat::Dispatcher::Instance().Clear();
        song.seq.MeterKeys()->EnsureFirstBar();
        song.seq.TempoList().Normalize();
        song.seq.RebuildTempoMap();
        song.AddTrack();
        transport.Pump = [this] {
            clock.ProcessBlock(1.0f);
            // Returning false cancels the wait. A count-in that never finished would therefore end
            // at the 100000th call, after 100 seconds of clock time, instead of hanging the test
            // run.
            return ++pumped < kPumpLimit;
        };
    }
    static constexpr int kPumpLimit = 100000;
    // Declaration order matters: the master, the clock and the transport hold on to what is
    // declared above them, so the song has to be built first and destroyed last.
    song_test::SongSetup song;
    TTrackMaster master{song.seq};
    song::PlayClock clock{song.seq};
    song::Transport transport{song.seq, clock, master};
    int pumped = 0;
};

// Play acts as a toggle and returns whether the song is playing afterwards, so the second call
// stops it and returns false. The later moves run with the loop from 240 to 960 enabled.
TEST(Transport, PlayStopPauseAndMovesWithALoop)
{
    TransportSong s;
    TSequencer& seq = s.song.seq;
    seq.LoopStart = 240;
    seq.LoopEnd = 960;
    seq.LoopEnabled = true;
    ASSERT_TRUE(s.transport.Play());
    EXPECT_TRUE(seq.Playing);
    EXPECT_FALSE(seq.Stopped);
    EXPECT_FALSE(s.transport.Play()) << "play while playing stops";
    EXPECT_FALSE(seq.Playing);
    ASSERT_TRUE(s.transport.Play());
    EXPECT_TRUE(s.transport.TogglePause());
    EXPECT_TRUE(seq.Paused);
    EXPECT_TRUE(s.transport.TogglePause());
    EXPECT_FALSE(seq.Paused);

    struct Case {
        int32_t from;
        bool rewind;
        int32_t to;
    };
    for (const Case& c : {Case{300, true, 240}, Case{900, false, 960}, Case{2000, true, 1040}}) {
        SCOPED_TRACE(c.from);
        // Each case starts from its own tick, so the result of one move does not feed the next.
        s.transport.Locate(false, c.from);
        EXPECT_EQ(seq.PlayTick, c.from);
        c.rewind ? s.transport.Rewind() : s.transport.FastForward();
        EXPECT_EQ(seq.PlayTick, c.to);
        // The MIDI output position has to follow the play position; if it stayed behind, output
        // would go on from the old place.
        EXPECT_EQ(seq.MidiOutTick, c.to);
    }
    EXPECT_TRUE(s.transport.ReturnToStart());
    EXPECT_TRUE(seq.Stopped);
    // With the loop enabled the start is the loop start, 240, and not tick 0.
    EXPECT_EQ(seq.PlayTick, 240);
    EXPECT_FALSE(s.transport.Stop()) << "nothing was playing";
    // A negative target is held at 0.
    s.transport.Locate(false, -50);
    EXPECT_EQ(seq.PlayTick, 0);
}

TEST(Transport, NoTracksNoPlay)
{
    TransportSong s;
    // Takes away the track the fixture added, which leaves Play nothing to start.
    s.song.seq.ClearSongData();
    EXPECT_FALSE(s.transport.Play());
    EXPECT_FALSE(s.song.seq.Playing);
}

// Play does not return until the count is done, so the flag for counting in can be observed just
// from inside Pump. A finished count leaves the song playing with StartOnNextBeat set; a cancelled
// one leaves both off.
TEST(Transport, CountInRunsTheFreeCountThenPlays)
{
    struct Case {
        int32_t beats, playTick;
        bool cancel;
    };
    for (const Case& c : {Case{2, 1000, false}, Case{1, 1070, false}, Case{2, 0, true}}) {
        SCOPED_TRACE(c.playTick);
        TransportSong s;
        TSequencer& seq = s.song.seq;
        seq.Metronome().CountInForPlayback = 1;
        seq.Metronome().CountInPlayBeats = int16_t(c.beats);
        s.transport.Locate(false, c.playTick);
        bool sawCountingIn = false;
        // Replaces the fixture's pump with one that notes the flag before it runs a block. In the
        // cancel case it returns false on its first call, which makes Play return false.
        s.transport.Pump = [&] {
            sawCountingIn = sawCountingIn || seq.CountingIn;
            s.clock.ProcessBlock(1.0f);
            return !c.cancel;
        };
        // Uses the same planner as the transport, with the metronome not running and a free count
        // from 0, to know how far the free-running tick must have come before playback.
        const song::CountInPlan plan = song::PlanCountIn(c.beats, seq.TicksPerQuarter(), false, 0, c.playTick);
        EXPECT_EQ(s.transport.Play(), !c.cancel);
        EXPECT_TRUE(sawCountingIn);
        EXPECT_FALSE(seq.CountingIn);
        EXPECT_EQ(bool(seq.Playing), !c.cancel);
        EXPECT_EQ(bool(seq.StartOnNextBeat), !c.cancel);
        if (!c.cancel) {
            EXPECT_GE(s.clock.PlayPosition.FreeRunTick, plan.End);
        }
    }
}

// Gives "?" for a null clip or a clip without a pattern, so a failed lookup shows up as a name
// mismatch and not as a crash.
std::string PatternName(const TTrackClip* clip) { return clip && clip->Pattern() ? clip->Pattern()->Name : "?"; }

// Take names come from a counter that wraps after its last number. Preparing uses up three
// numbers, 32768, 0 and 1, which leaves the counter at 2; the fourth recording finds no prepared
// take, makes "Take 2" and moves the counter to 3.
TEST(Transport, PreparedTakesServeThreeTakesThenANewClipIsMade)
{
    TransportSong s;
    TSequencerTrack& track = *s.song.seq.Tracks().GetTrack(0);
    s.master.TakeCounter = song::kLastTakeNumber;
    song::TrackTakes takes(track, s.master);
    takes.PrepareTakes(0);
    EXPECT_EQ(s.master.TakeCounter, 2) << "32768 wraps to 0";
    EXPECT_EQ(track.Clips.Count(), 0) << "prepared takes stay off the track";
    for (const char* name : {"Take 32768", "Take 0", "Take 1", "Take 2"}) {
        SCOPED_TRACE(name);
        TTrackClip* clip = takes.RecordClip(480);
        EXPECT_EQ(PatternName(clip), name);
        EXPECT_EQ(clip->Position(), 480);
        // While a take is open, asking at another position returns the same clip, and the clip
        // stays at 480.
        EXPECT_EQ(takes.RecordClip(960), clip) << "one clip per take";
        // Ending the take is what lets the next RecordClip move on to the next one.
        takes.StopRecording(false);
    }
    EXPECT_EQ(track.Clips.Count(), 4);
    EXPECT_EQ(s.master.TakeCounter, 3);
}

// Live MIDI from the input's own thread: the song, which a save reads on the GUI thread, is
// changed only there, and a note handed over after its recording ended stays out.
TEST(Transport, AnEventRecordedOnAnotherThreadJoinsTheTakeOnTheGuiThread)
{
    TransportSong s;
    TSequencer& seq = s.song.seq;
    TSequencerTrack& track = *seq.Tracks().GetTrack(0);
    // Arms the track so that StartRecording has somewhere to record.
    track.RecordArm = 1;
    track.TrackNumber = 3;
    ASSERT_TRUE(s.transport.StartRecording());
    const auto fromInputThread = [&](int32_t key) {
        TEventRecord on;
        on.Kind = fnd::kKindNoteOn, on.Data1 = key, on.Data2 = 100, on.Time = seq.PlayTick;
        // The join makes sure the event has been handed over before the test looks. An empty take
        // afterwards then shows that it is waiting in the dispatcher, not that the thread was
        // late.
        std::thread([&] { s.transport.RecordEvent(&track, on); }).join();
    };
    // Collects the note-on keys from the patterns of the track's clips and skips clips without a
    // pattern. With no clip yet the list is empty.
    const auto keys = [&] {
        std::vector<int32_t> held;
        for (int32_t c = 0; c < track.Clips.Count(); ++c) {
            const TPattern* p = track.Clips.GetClip(c)->Pattern();
            for (int32_t i = 0; p && i < p->Count(); ++i)
                if (p->Event(i)->Kind == fnd::kKindNoteOn) held.push_back(p->Event(i)->Data1);
        }
        return held;
    };
    fromInputThread(60);
    EXPECT_EQ(keys(), std::vector<int32_t>{}) << "the take changed on the input's thread";
    plat::Dispatcher::Instance().Pump();
    EXPECT_EQ(keys(), std::vector<int32_t>{60});

    fromInputThread(62);
    // Recording ends between the hand-over and the pump, so key 62 is delivered too late and must
    // be dropped.
    s.transport.StopRecording();
    plat::Dispatcher::Instance().Pump();
    EXPECT_EQ(keys(), std::vector<int32_t>{60}) << "a note of an ended recording came in";
}

// Events arrive with song ticks and are stored relative to the clip. With the clip at 960, the
// note at 960 is stored at 0 and its end at 1020 is stored at 60. Nothing pumps the dispatcher
// here, so events recorded on this thread must be in the take by the time Stop returns.
TEST(Transport, RecordedMidiLandsInATakeAtThePlayPositionAsOneUndoStep)
{
    TransportSong s;
    TSequencer& seq = s.song.seq;
    TSequencerTrack& track = *seq.Tracks().GetTrack(0);
    track.RecordArm = 1;
    s.master.TakeCounter = 7;
    TEventRecord on;
    on.Kind = fnd::kKindNoteOn, on.Data1 = 60, on.Data2 = 100;
    s.transport.RecordEvent(&track, on);
    EXPECT_EQ(track.Clips.Count(), 0) << "not recording";

    s.transport.Locate(false, 960);
    // Counted before recording starts, so the check at the end shows that the new clip and its
    // events together make one undo step.
    const int32_t stepsBefore = s.master.UndoManager().Count();
    ASSERT_TRUE(s.transport.StartRecording());
    EXPECT_TRUE(seq.Recording);
    EXPECT_TRUE(seq.Playing);
    EXPECT_EQ(s.transport.RecordStartTick, 960);
    on.Time = 960;
    s.transport.RecordEvent(&track, on);
    TEventRecord off = on;
    off.Time = 1020, off.Data2 = 0; // a note-on without velocity ends the note
    // The card event below carries no time of its own and takes the play tick: 1020 - 960 puts it
    // at 60 in the clip.
    seq.PlayTick = 1020;
    s.transport.RecordEvent(&track, off);
    // A card event names its track by number, so the number has to match the 5 passed next.
    track.TrackNumber = 5;
    s.transport.RecordCardEvent(5, fnd::kKindControl, 7, 90);
    EXPECT_EQ(s.song.rack.recordingsStopped, 0);
    EXPECT_TRUE(s.transport.Stop());
    EXPECT_FALSE(seq.Recording);
    EXPECT_EQ(s.song.rack.recordingsStopped, 1) << "the rack hears that recording stopped";

    ASSERT_EQ(track.Clips.Count(), 1);
    const TTrackClip* clip = track.Clips.GetClip(0);
    EXPECT_EQ(clip->Position(), 960);
    EXPECT_EQ(PatternName(clip), "Take 7");
    const TPattern& p = *clip->Pattern();
    int notesOn = 0, notesOff = 0, controls = 0;
    for (int32_t i = 0; i < p.Count(); ++i) {
        const TEventRecord& e = *p.Event(i);
        notesOn += e.Kind == fnd::kKindNoteOn;
        notesOff += e.Kind == fnd::kKindNoteOff;
        controls += e.Kind == fnd::kKindControl && e.Time == 60 && e.Data2 == 90;
        if (e.Kind == fnd::kKindNoteOn) {
            EXPECT_EQ(e.Time, 0);
        }
    }
    EXPECT_EQ(notesOn, 1);
    EXPECT_EQ(notesOff, 1);
    EXPECT_EQ(controls, 1);
    EXPECT_EQ(s.master.UndoManager().Count(), stepsBefore + 1);
}

// Play sends the chased state, so a start in the middle of a song sounds as if it had been played
// from the beginning. From 1000 that is program 9, set at 960, and volume 90, set at 200. No pan
// event exists in the clip, yet controller 10 is sent as 64.
TEST(Transport, PlaySendsTheChasedStateOfMidiTracks)
{
    struct Case {
        int32_t from;
        std::vector<std::array<int, 3>> expected; // status, data 1, data 2 after the program and volume/pan
    };
    const Case cases[] = {
        {150, {{0xC0, 4, 0}, {0xB0, 7, 70}, {0xB0, 10, 64}}},
        {200, {{0xC0, 4, 0}, {0xB0, 7, 90}, {0xB0, 10, 64}}},
        {1000, {{0xC0, 9, 0}, {0xB0, 7, 90}, {0xB0, 10, 64}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        TransportSong s;
        TSequencerTrack& t = *s.song.seq.Tracks().GetTrack(0);
        // The clip starts at tick 0, so pattern times and song ticks are the same here.
        TTrackClip* clip = t.AddClipAt(0, -1);
        for (auto [kind, time, d1, d2] : {std::array<int, 4>{fnd::kKindControl, 100, 7, 70},
                                          {fnd::kKindControl, 200, 7, 90},
                                          {fnd::kKindProgram, 0, 0, 4},
                                          {fnd::kKindProgram, 960, 0, 9}}) {
            TEventRecord* e = NewEventRecord();
            e->Kind = uint8_t(kind), e->Time = time, e->Data1 = d1, e->Data2 = d2;
            clip->Pattern()->Add(e);
        }
        clip->Pattern()->Sort();
        s.transport.Locate(false, c.from);
        // Created after Locate, so messages sent by the move itself are not caught.
        song_test::ShortSink sink;
        ASSERT_TRUE(s.transport.Play());
        // The chase comes last in the start's preparation.
        ASSERT_GE(sink.sent.size(), c.expected.size());
        // Play sends other messages before the chase, so the comparison covers just as many
        // messages from the end as the case expects.
        std::vector<std::array<int, 3>> tail;
        for (size_t i = sink.sent.size() - c.expected.size(); i < sink.sent.size(); ++i)
            tail.push_back({sink.sent[i].status, sink.sent[i].data1, sink.sent[i].data2});
        EXPECT_EQ(tail, c.expected);
    }
}

// With the external clock source, Play waits in Pump until the master starts, continues or the
// wait is cancelled. A start goes to tick 0 whatever the located position, a song position moves
// there first, and a cancel leaves the song at 300.
TEST(Transport, MidiSyncWaitsForTheMaster)
{
    enum class Master { Start, SongPositionThenContinue, Cancel };
    struct Case {
        Master master;
        bool plays;
        int32_t tick;
    };
    for (const Case& c : {Case{Master::Start, true, 0}, Case{Master::SongPositionThenContinue, true, 490},
                          Case{Master::Cancel, false, 300}}) {
        SCOPED_TRACE(int(c.master));
        TransportSong s;
        TSequencer& seq = s.song.seq;
        seq.ProjectSettings.SetByte(kPsClockSource, 1);
        seq.ProjectSettings.SetInt16(36, 10); // song position offset
        s.transport.Locate(false, 300);
        int polls = 0;
        s.transport.Pump = [&] {
            EXPECT_TRUE(seq.SyncWaiting);
            // Two polls pass without a master, which proves that Play keeps waiting; the third one
            // acts.
            if (++polls < 3) return true; // the master is not there yet
            switch (c.master) {
            case Master::Start:
                s.transport.MasterStart();
                break;
            case Master::SongPositionThenContinue:
                // The offset of 10 set above is added to the 480 ticks, which gives the expected
                // 490. The position alone does not start the song; the continue does.
                s.transport.SongPositionReceived(16); // 16 sixteenths: 480 ticks
                s.transport.MasterContinue();
                break;
            case Master::Cancel:
                return false;
            }
            return true;
        };
        EXPECT_EQ(s.transport.Play(), c.plays);
        EXPECT_EQ(bool(seq.Playing), c.plays);
        EXPECT_EQ(bool(seq.SyncRunning), c.plays);
        EXPECT_FALSE(seq.SyncWaiting);
        EXPECT_EQ(seq.PlayTick, c.tick);
        if (c.plays) {
            // A master stop waits again; cancelling that wait stops the song.
            s.transport.Pump = [] { return false; };
            s.transport.MasterStop();
            EXPECT_TRUE(seq.SyncCancelled);
            EXPECT_FALSE(seq.Playing);
            EXPECT_TRUE(seq.Stopped);
        }
    }
}

} // namespace

namespace {

// Playback stops by itself once it is more than 32 quarters past the end of the last clip. Exactly
// 32 is not enough, 33 is, and looping or recording prevents it.
TEST(Transport, PlaybackFarPastTheSongEndStopsUnlessItLoopsOrRecords)
{
    struct Case {
        int32_t quartersPast;
        bool loop, record, stops;
    };
    const Case cases[] = {
        {32, false, false, false}, {33, false, false, true}, {33, true, false, false}, {33, false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quartersPast);
        TransportSong s;
        TSequencer& seq = s.song.seq;
        TTrackClip* clip = seq.Tracks().GetTrack(0)->AddClipAt(480, -1);
        clip->SetDuration(960);
        ASSERT_TRUE(c.record ? s.transport.StartRecording() : s.transport.Play());
        // Set after the start, so the loop affects the stop decision and not where playback
        // begins.
        seq.LoopEnabled = c.loop;
        seq.PlayTick = clip->End + c.quartersPast * seq.TicksPerQuarter();
        // The clock's notice of the quarter note, as the GUI thread receives it.
        seq.PostToViews(song::kViewPosition);
        plat::Dispatcher::Instance().Pump();
        EXPECT_EQ(bool(seq.Playing), !c.stops);
        // Covers both outcomes: after a stop there is nothing left to do, and in the other cases
        // the condition still does not hold.
        EXPECT_FALSE(s.transport.AutoStop()) << "stopped, or still not due";
    }
}

} // namespace

namespace {

// Mode 0 echoes nothing, mode 2 uses the track's port and channel, and mode 1 uses the echo
// settings. In mode 1, port 0 falls back to the track's port, and channel 0 keeps the incoming
// channel while 1 to 16 count from one, so 16 gives status 0x9F.
TEST(Transport, IncomingEventsEchoByTheMidiThruMode)
{
    struct Case {
        const char* name;
        uint8_t mode;
        int16_t echoPort;
        uint8_t echoChannel;
        int8_t transpose, velocity;
        uint8_t kind;
        std::vector<std::array<int, 4>> sent; // port, status, data 1, data 2
    };
    // The third case adds transpose and velocity: 60 + 2 = 62 and 100 - 10 = 90. A program change
    // goes out as three messages, with bank 1 split into controller 0 with value 0 and controller
    // 32 with value 1.
    const Case cases[] = {
        {"none", 0, 7, 0, 0, 0, fnd::kKindNoteOn, {}},
        {"tracks", 2, 7, 0, 0, 0, fnd::kKindNoteOn, {{3, 0x95, 60, 100}}},
        {"manual", 1, 7, 0, 2, -10, fnd::kKindNoteOn, {{7, 0x92, 62, 90}}},
        {"manual channel", 1, 7, 16, 0, 0, fnd::kKindNoteOn, {{7, 0x9F, 60, 100}}},
        {"manual track port", 1, 0, 1, 0, 0, fnd::kKindNoteOn, {{3, 0x90, 60, 100}}},
        {"manual program", 1, 7, 1, 0, 0, fnd::kKindProgram, {{7, 0xB0, 0, 0}, {7, 0xB0, 32, 1}, {7, 0xC0, 9, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransportSong s;
        TSequencer& seq = s.song.seq;
        TSequencerTrack& track = *seq.Tracks().GetTrack(0);
        track.Port = 3;
        track.MIDIChannel = 5;
        seq.ProjectSettings.SetByte(kPsMidiThru, c.mode);
        seq.ProjectSettings.SetInt16(38, c.echoPort);
        seq.ProjectSettings.SetByte(41, c.echoChannel);
        seq.ProjectSettings.SetByte(42, uint8_t(c.transpose));
        // Settings are stored as unsigned bytes, so -10 is written as 246 and has to be read back
        // as signed.
        seq.ProjectSettings.SetByte(43, uint8_t(c.velocity));
        TEventRecord e;
        // Channels in events count from zero, so 2 appears as the low digit of 0x92 when it is
        // kept.
        e.Kind = c.kind, e.Channel = 2, e.Data1 = c.kind == fnd::kKindProgram ? 1 : 60; // bank 1
        e.Data2 = c.kind == fnd::kKindProgram ? 9 : 100;
        song_test::ShortSink sink;
        s.transport.RecordEvent(&track, e);
        std::vector<std::array<int, 4>> sent;
        for (const auto& m : sink.sent)
            sent.push_back({m.port, m.status, m.data1, m.data2});
        EXPECT_EQ(sent, c.sent);

        seq.CountingIn = true;
        sink.sent.clear();
        s.transport.RecordEvent(&track, e);
        EXPECT_TRUE(sink.sent.empty()) << "nothing passes while counting in";
    }
}

// A keyboard note sounds on the current track and is also handed to StepInsert when three things
// hold: key recording is enabled, the second argument is true and the song is not playing. Four
// notes are sent and just the first meets them all, so the list keeps one entry.
TEST(Transport, KeyboardNotesGoToTheCurrentTrackAndKeyRecordWhileStopped)
{
    TransportSong s;
    TSequencer& seq = s.song.seq;
    // Thru by track is needed for the note to reach the sink; mode 0 would keep it silent.
    seq.ProjectSettings.SetByte(kPsMidiThru, 2);
    std::vector<int32_t> stepped;
    s.transport.StepInsert = [&](TSequencerTrack&, const TEventRecord& note) { stepped.push_back(note.Data1); };
    TEventRecord on;
    on.Kind = fnd::kKindNoteOn, on.Data1 = 64, on.Data2 = 80;
    song_test::ShortSink sink;
    s.transport.KeyRecordEnabled = true;
    s.transport.KeyboardEvent(on, true);
    EXPECT_FALSE(sink.sent.empty()) << "the current track sounds";
    EXPECT_EQ(stepped, std::vector<int32_t>{64});
    s.transport.KeyboardEvent(on, false); // the on-screen keyboard does not step
    s.transport.KeyRecordEnabled = false;
    s.transport.KeyboardEvent(on, true);
    ASSERT_TRUE(s.transport.Play());
    s.transport.KeyRecordEnabled = true;
    s.transport.KeyboardEvent(on, true); // not while the song plays
    EXPECT_EQ(stepped, std::vector<int32_t>{64});
}

} // namespace
