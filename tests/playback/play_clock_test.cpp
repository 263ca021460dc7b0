/*
 * Drives the play clock by hand, mostly in blocks of one millisecond, so song time depends on the
 * number of calls and not on real time. At 120 BPM and 120 ticks per quarter a block is worth 0.24
 * ticks, and the expected positions follow from that. Most tests build a ClockSong, set loop, sync
 * or transport fields on its sequencer, run blocks, then read the positions or the MIDI bytes
 * caught by a ShortSink. Messages to views wait in the dispatcher until it is pumped, so view
 * checks come after Pump. Later tests replace the direct calls with an audio rack callback or an
 * engine timer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "../song/support/song_fixtures.h"
#include "../song/support/song_setup.h"
#include "foundation/post_back.h"
#include "hung_card.h"
#include "platform/dispatcher.h"
#include "playback/play_clock.h"
#include "support/short_sink.h"
#include "render_scope.h"
#include "song/track_master.h"
#include "soundengine/sound_engine_types.h"

using namespace song_test;

namespace {

// Keeps the message codes in order of arrival so tests can count them. The destructor cancels what
// the dispatcher still holds for this view, because a later pump would otherwise deliver to a
// destroyed object.
class RecordingView : public song::SequencerView {
public:
    ~RecordingView() override { plat::Dispatcher::Instance().CancelOwner(this); }
    void ViewMessage(uint32_t m, intptr_t, intptr_t) override { got.push_back(m); }
    int64_t CountOf(uint32_t m) const { return std::ranges::count(got, m); }
    std::vector<uint32_t> got;
};

void Pump()
{
    // Repeats until a pass handles nothing, so messages posted by the handlers themselves are
    // delivered as well.
    while (plat::Dispatcher::Instance().Pump() > 0) {
    }
}

// A playing song with its track master and clock, at a tempo in BPM x 100.
struct ClockSong {
    // The order matters: messages left by an earlier test are dropped first, the tempo list is
    // normalized before its first event is written, and the tempo map is rebuilt before Locate
    // reads it. Playing is set last, when the clock already stands at tick 0.
    explicit ClockSong(int32_t tempo = 12000)
    {
        plat::Dispatcher::Instance().Clear();
        song.seq.MeterKeys()->EnsureFirstBar();
        song.seq.TempoList().Normalize();
        song.seq.TempoList().Event(0)->Data1 = tempo;
        song.seq.RebuildTempoMap();
        clock.Locate(0);
        song.seq.Playing = true;
        song.seq.Stopped = false;
    }
    void Blocks(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            clock.ProcessBlock(1.0f);
    }
    void SendSync(bool on) { song.seq.ProjectSettings.SetByte(1, on ? 1 : 0); }
    // A one-quarter loop wrapped once (at 500 ms) while the GUI has not acknowledged the last wrap.
    void WrapUnacknowledged(bool safeLoop)
    {
        // LoopEnd 120 is 500 blocks at 120 BPM, so block 501 runs just after the wrap. Nothing
        // pumps the dispatcher here, so the acknowledgement stays false unless the test pumps
        // later.
        song.seq.SafeLoop = safeLoop;
        song.seq.LoopEnd = 120;
        song.seq.LoopEnabled = true;
        song.seq.GuiAcknowledged = false;
        Blocks(501);
    }
    int32_t Tick() const { return clock.PlayPosition.Tick; }

    // Master and clock keep working on this song's sequencer, so the song is declared first and is
    // destroyed last.
    SongSetup song;
    TTrackMaster master{song.seq};
    song::PlayClock clock{song.seq};
};

std::vector<uint8_t> Statuses(const ShortSink& sink)
{
    std::vector<uint8_t> s;
    for (const SentShort& m : sink.sent)
        s.push_back(m.status);
    return s;
}

} // namespace

TEST(PlayClock, ThousandBlocksAt120BpmAdvance240TicksWithTheFractionBelowOne)
{
    ClockSong s;
    for (int32_t i = 0; i < 1000; ++i) {
        s.clock.ProcessBlock(1.0f);
        // The part of a tick not yet played is carried to the next block. Five blocks make 1.2
        // ticks, which is tick 1 with a fraction of 0.2; a fraction of one or more would mean a
        // tick was not counted.
        ASSERT_GE(s.clock.PlayPosition.Fraction, 0.0f);
        ASSERT_LT(s.clock.PlayPosition.Fraction, 1.0f);
    }
    EXPECT_EQ(s.Tick(), 240);
    EXPECT_EQ(s.song.seq.PlayTick, 240);
    EXPECT_EQ(s.song.seq.MidiOutTick, 240);
    EXPECT_EQ(s.clock.PlayPosition.Milliseconds, 1000);
    EXPECT_FALSE(s.clock.InCallback());
}

TEST(PlayClock, TheClockFollowsTempoChangesOfTheSong)
{
    ClockSong s;
    // The tempo event sits at tick 240, one second into the song. The map is rebuilt before
    // Locate, so the clock starts out with the new map.
    s.song.seq.TempoList().Add(Ev(fnd::kKindTempo, 240, 6000));
    s.song.seq.RebuildTempoMap();
    s.clock.Locate(0);
    s.Blocks(1000);
    ASSERT_EQ(s.Tick(), 240);
    // From tick 240 on, 60 BPM: 1000 more ms carry 120 ticks.
    s.Blocks(1000);
    EXPECT_NEAR(s.Tick(), 360, 1);
    EXPECT_FLOAT_EQ(s.clock.TimeInfo.Vst.tempo, 60.0);
}

TEST(PlayClock, TheLoopWrapsInTheBlockThatReachesItsEndWithoutALoopMessage)
{
    ClockSong s;
    RecordingView view;
    s.song.seq.AttachView(&view);
    s.song.seq.LoopStart = 0;
    s.song.seq.LoopEnd = 480;
    s.song.seq.LoopEnabled = true;
    int32_t wraps = 0;
    int32_t last = 0;
    for (int32_t i = 0; i < 2100; ++i) {
        s.clock.ProcessBlock(1.0f);
        ASSERT_LT(s.Tick(), 480);
        // A tick lower than the last one means a wrap. It has to land on 0 within the same block
        // that reaches 480, so no block ever ends on tick 480 itself.
        if (s.Tick() < last) {
            ++wraps;
            EXPECT_EQ(s.Tick(), 0);
            // 480 ticks at 120 BPM are 2000 ms.
            EXPECT_EQ(i + 1, 2000);
        }
        last = s.Tick();
    }
    EXPECT_EQ(wraps, 1);
    Pump();
    EXPECT_EQ(view.CountOf(song::kViewLoopChanged), 0);
    EXPECT_GT(view.CountOf(song::kViewPosition), 0);
    // The view is destroyed before the song because it was declared later, so it has to be
    // detached here.
    s.song.seq.DetachView(&view);
}

// The loop button and the loop range are set on the window thread while the audio thread
// plays; the play position always follows the loop as last set.
TEST(PlayClock, TheLoopSetWhilePlayingIsTakenByTheAudioThread)
{
    ClockSong s;
    TSequencer& seq = s.song.seq;
    seq.LoopStart = 0;
    seq.LoopEnd = 240;
    std::atomic<bool> done{false};
    std::thread audio([&] {
        while (!done.load()) {
            // No GUI answers in this test, so the audio thread acknowledges the wraps itself and
            // keeps the watchdog from changing the loop.
            seq.GuiAcknowledged = true;
            s.clock.ProcessBlock(1.0f);
        }
    });
    for (int32_t i = 0; i < 20000; ++i) {
        // The two patterns have periods of 2 and 3, so all combinations of loop on or off with end
        // 240 or 360 come up while blocks run.
        seq.LoopEnabled = i % 2 == 0;
        seq.LoopEnd = i % 3 == 0 ? 360 : 240;
    }
    seq.LoopEnd = 240;
    seq.LoopEnabled = true;
    done = true;
    audio.join();
    // The position may be beyond 240 when the thread ends, for example at 300, and the first block
    // must already bring it back. The 2100 blocks are 504 ticks, enough for two more passes.
    for (int32_t i = 0; i < 2100; ++i) {
        s.clock.ProcessBlock(1.0f);
        ASSERT_LT(s.Tick(), 240) << "block " << i;
    }
}

TEST(PlayClock, TheWindowsReadTheSongPositionWhileTheAudioThreadMovesIt)
{
    ClockSong s;
    TSequencer& seq = s.song.seq;
    std::atomic<bool> done{false};
    std::thread audio([&] {
        for (int32_t i = 0; i < 5000; ++i)
            s.clock.ProcessBlock(1.0f);
        done = true;
    });
    // There is no loop here, so the position may only rise. A drop seen by this thread would mean
    // it read a value that was never the song's position.
    int32_t last = 0;
    while (!done.load()) {
        const int32_t tick = seq.PlayTick;
        ASSERT_GE(tick, last) << "the position went back";
        ASSERT_GE(seq.MidiOutTick + 0, 0);
        last = tick;
    }
    // The final positions are compared after the join, when no block can still move them: 5000
    // blocks of 0.24 ticks are 1200.
    audio.join();
    EXPECT_EQ(seq.PlayTick, s.Tick());
    EXPECT_EQ(s.Tick(), 1200);
}

TEST(PlayClock, MidiOutPositionWaitsItsStartDelayAfterStartAndAfterEveryWrap)
{
    ClockSong s;
    s.clock.MidiOutPosition.StartDelay = 50;
    s.song.seq.LoopEnd = 480;
    s.song.seq.LoopEnabled = true;
    // After 49 blocks the play position is at 11 ticks (11.76) while the MIDI output is still
    // inside its 50 ms delay. Ten more blocks carry the output about 9 ms past it, which is
    // roughly two ticks.
    s.Blocks(49);
    EXPECT_EQ(s.clock.MidiOutPosition.Tick, 0);
    EXPECT_GT(s.Tick(), 10);
    s.Blocks(10);
    EXPECT_GT(s.clock.MidiOutPosition.Tick, 0);
    // Up to the wrap at 2000 ms, then 49 more blocks.
    s.Blocks(2000 - 59 + 49);
    EXPECT_EQ(s.clock.MidiOutPosition.Tick, 0);
    EXPECT_GT(s.Tick(), 10);
    s.Blocks(10);
    EXPECT_GT(s.clock.MidiOutPosition.Tick, 0);
}

TEST(PlayClock, MidiClockLeavesOneTickAfterEachStepOfTicksPerQuarterBy24)
{
    struct Case {
        int16_t tpq;
        std::vector<int32_t> ticks;
    };
    // The clocks are 120 / 24 = 5 or 96 / 24 = 4 ticks apart. In both cases the first one comes
    // two ticks after the first full step, at 7 and at 6.
    const Case cases[] = {{120, {7, 12, 17, 22}}, {96, {6, 10, 14, 18}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tpq);
        ClockSong s;
        s.song.seq.SetTicksPerQuarter(c.tpq);
        s.SendSync(true);
        ShortSink sink;
        std::vector<int32_t> at;
        for (int32_t t = 0; t <= c.ticks.back(); ++t) {
            // The sink's growth during a call tells whether that tick sent a clock, so the ticks
            // are offered one by one from 0.
            const size_t before = sink.sent.size();
            s.clock.SendMidiClock(t);
            if (sink.sent.size() > before) at.push_back(t);
        }
        EXPECT_EQ(at, c.ticks);
        ASSERT_FALSE(sink.sent.empty());
        EXPECT_EQ(sink.sent[0], (SentShort{1, song::kMidiClock, 0, 0}));
    }
}

TEST(PlayClock, MidiClockGoesOutAt24PerQuarterWhilePlayingAndNothingWithoutSendSync)
{
    ClockSong s;
    ShortSink sink;
    s.Blocks(2000); // four quarter notes
    EXPECT_TRUE(sink.sent.empty());
    s.SendSync(true);
    s.clock.Locate(0);
    // The song has been playing for 2000 blocks already. Clearing WasPlaying makes the next block
    // count as a start, which is what puts the start message ahead of the clocks.
    s.song.seq.WasPlaying = false;
    s.Blocks(2000);
    const auto clocks = std::ranges::count(Statuses(sink), song::kMidiClock);
    EXPECT_NEAR(clocks, 4 * 24, 2);
    EXPECT_EQ(sink.sent.front().status, song::kMidiStart);
}

TEST(PlayClock, ExternalClocksAt120BpmAdvanceFiveTicksEach)
{
    ClockSong s;
    s.song.seq.ProjectSettings.SetByte(kPsClockSource, 1);
    s.song.seq.SyncRunning = true;
    // The block clock does nothing under MIDI sync.
    s.Blocks(100);
    EXPECT_EQ(s.Tick(), 0);
    // One clock lasts 60000 / 120 / 24 = 20.83 ms and stands for 120 / 24 = 5 ticks. The step is
    // exact for the first clock too, although no earlier one exists to measure an interval from.
    const double interval = 60000.0 / 120.0 / 24.0;
    for (int32_t i = 0; i < 48; ++i) {
        const int32_t before = s.Tick();
        s.clock.ExternalClockTickAt(1000.0 + i * interval);
        ASSERT_EQ(s.Tick() - before, 5) << "clock " << i;
    }
    EXPECT_NEAR(s.song.seq.ExternalBpm, 120.0f, 0.01f);
    EXPECT_NEAR(s.clock.PlayPosition.EffectiveBpm, 120.0f, 0.01f);
}

TEST(PlayClock, ExternalClocksDoNotMoveAStoppedOrPausedSong)
{
    ClockSong s;
    s.song.seq.ProjectSettings.SetByte(kPsClockSource, 1);
    s.song.seq.SyncRunning = true;
    s.song.seq.Paused = true;
    s.clock.ExternalClockTickAt(0);
    s.clock.ExternalClockTickAt(0); // a zero interval is taken as 100 BPM
    EXPECT_EQ(s.Tick(), 0);
    // The tempo is still measured from the incoming clocks while the song is paused; just the
    // position is held.
    EXPECT_FLOAT_EQ(s.song.seq.ExternalBpm, 100.0f);
}

TEST(PlayClock, LoopSettersKeepTheirMinimumLength)
{
    struct Case {
        const char* name;
        bool playing;
        int32_t start, end;
        int32_t newStart; // applied after the range when not 1
        int32_t expectStart, expectEnd;
    };
    // A stopped song keeps at least 120 ticks in SetLoopRange, a playing one 480, so 100 to 200
    // becomes 100 to 580. SetLoopStart gives way to the end instead: 470 against 480 moves back to
    // 480 - 119 = 361. Ends given in the wrong order are exchanged.
    const Case cases[] = {
        {"negative range while stopped", false, -10, 100, 1, 0, 120},
        {"then a negative start", false, -10, 100, -5, 0, 119},
        {"swapped ends", false, 600, 200, 1, 200, 600},
        {"short range while playing", true, 100, 200, 1, 100, 580},
        {"start too close to the end", false, 0, 480, 470, 361, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClockSong s;
        s.song.seq.Playing = c.playing;
        s.clock.SetLoopRange(c.start, c.end);
        if (c.newStart != 1) s.clock.SetLoopStart(c.newStart);
        EXPECT_EQ(s.song.seq.LoopStart, c.expectStart);
        EXPECT_EQ(s.song.seq.LoopEnd, c.expectEnd);
    }
}

TEST(PlayClock, LoopSettersPostTheLoopMessageOnlyWhenTheyStore)
{
    ClockSong s;
    RecordingView view;
    s.song.seq.AttachView(&view);
    // Of these four calls the first and the last change something. Repeating the range, or setting
    // the end it already has, posts nothing, which gives the count of two.
    s.clock.SetLoopRange(0, 480);
    s.clock.SetLoopRange(0, 480);
    s.clock.SetLoopEnd(480);
    s.clock.SetLoopEnd(960);
    Pump();
    EXPECT_EQ(view.CountOf(song::kViewLoopChanged), 2);
    EXPECT_EQ(s.song.seq.LoopEnd, 960);
    s.song.seq.DetachView(&view);
}

TEST(PlayClock, LocatingBlocksTickTheMetronomeButDoNotMoveTheSong)
{
    ClockSong s;
    ShortSink sink;
    TMetronome& m = s.song.seq.Metronome();
    m.UseMidiNote = 1;
    m.OnForPlayback = 1;
    s.clock.Locate(130);
    s.song.seq.StartOnNextBeat = false;
    // While Locating is set, time runs for the metronome alone: 100 ms bring one note on channel
    // 9, counted from 0, and the song stays at 130. Once it is cleared, the same 100 blocks move
    // the song by about 24 ticks.
    s.song.seq.Locating = 1;
    s.Blocks(100);
    EXPECT_EQ(s.Tick(), 130);
    EXPECT_EQ(std::ranges::count(Statuses(sink), uint8_t(fnd::kKindNoteOn + 9)), 1);
    s.song.seq.Locating = 0;
    s.Blocks(100);
    EXPECT_GT(s.Tick(), 130);
}

TEST(PlayClock, TimeInfoCarriesTheTempoPercentageAndTheTransport)
{
    ClockSong s(10000);
    s.song.seq.SetTempoPercent(150);
    s.song.seq.LoopEnabled = true;
    s.clock.Locate(240);
    // This is a reference to the clock's own record, so the later checks see what Locate and
    // RefreshTimeInfo write into it.
    const song::HostTimeRecord& t = s.clock.TimeInfo;
    EXPECT_DOUBLE_EQ(t.Vst.tempo, 150.0);
    EXPECT_FLOAT_EQ(t.EffectiveBpm, 150.0f);
    EXPECT_FLOAT_EQ(t.TempoPercent, 150.0f);
    // 100 BPM at 150 percent is 150 BPM, so a quarter lasts 400 ms and is divided by its 120
    // ticks.
    EXPECT_FLOAT_EQ(t.MsPerQuarterBy120, 400.0f / 120.0f);
    EXPECT_EQ(t.Numerator, 4);
    EXPECT_EQ(t.Denominator, 4);
    EXPECT_DOUBLE_EQ(t.Vst.ppqPos, 2.0);
    EXPECT_EQ(t.Vst.timeSigNumerator, 4);
    EXPECT_EQ(t.Vst.flags,
              kVstPpqPosValid | kVstTempoValid | kVstTimeSigValid | kVstBarsValid | kVstTransportPlaying | 4);
    EXPECT_DOUBLE_EQ(t.Vst.barStartPos, 0.0);
    // Bars are 480 ticks in 4/4, so tick 1000 lies in the bar that starts at 960, and 960 / 120
    // gives 8 quarters.
    s.clock.Locate(1000); // in the third bar, from tick 960
    EXPECT_DOUBLE_EQ(t.Vst.barStartPos, 8.0);
    s.song.seq.Playing = false;
    s.song.seq.LoopEnabled = false;
    // Setting the fields directly does not touch the record, so it is refreshed by hand. A stopped
    // song reports position 0 and no valid bar start.
    s.clock.RefreshTimeInfo();
    EXPECT_EQ(t.Vst.flags, kVstPpqPosValid | kVstTempoValid | kVstTimeSigValid);
    EXPECT_DOUBLE_EQ(t.Vst.ppqPos, 0.0);
}

TEST(PlayClock, ThePositionMessageGoesOutOncePerQuarterNote)
{
    ClockSong s;
    RecordingView view;
    s.song.seq.AttachView(&view);
    // Messages from the setup are delivered and dropped first, so that the count covers the 10000
    // blocks alone.
    Pump();
    view.got.clear();
    s.Blocks(10000); // 20 quarter notes at 120 BPM
    Pump();
    EXPECT_EQ(view.CountOf(song::kViewPosition), 20);
    s.song.seq.DetachView(&view);
}

TEST(PlayClock, TheDelayedStartWaitsInLaterBlocksWithTheSongHeld)
{
    ClockSong s;
    ShortSink sink;
    s.SendSync(true);
    s.song.seq.ProjectSettings.SetByte(3, 1); // song position with delay
    // The start is held back for 20 ms, which is 20 blocks: one that sends the song position, 18
    // silent ones, and the one that sends the continue message.
    s.song.seq.ProjectSettings.SetInt16(4, 20);
    s.clock.Locate(240);
    s.Blocks(1);
    ASSERT_EQ(sink.sent.size(), 1u);
    // Song position counts in sixteenth notes: tick 240 is two quarters, hence 8.
    EXPECT_EQ(sink.sent[0], (SentShort{1, song::kMidiSongPosition, 8, 0}));
    s.Blocks(18);
    EXPECT_EQ(sink.sent.size(), 1u);
    EXPECT_EQ(s.Tick(), 240);
    s.Blocks(1);
    ASSERT_EQ(sink.sent.size(), 2u);
    EXPECT_EQ(sink.sent[1].status, song::kMidiContinue);
    s.Blocks(100);
    EXPECT_GT(s.Tick(), 240);
    s.song.seq.Playing = false;
    // The stop message is sent by the next block that finds the song no longer playing, so one
    // more block has to run.
    s.Blocks(1);
    EXPECT_EQ(sink.sent.back().status, song::kMidiStop);
}

TEST(PlayClock, StoppedBlocksRunTheFreeRunCountAndKeepTheSongStill)
{
    ClockSong s;
    s.song.seq.Playing = false;
    // Free-running time advances at the song's tempo, 1000 ms giving 240 ticks, in its own pair of
    // fields beside the unmoved song position.
    s.Blocks(1000);
    EXPECT_EQ(s.Tick(), 0);
    EXPECT_EQ(s.clock.PlayPosition.FreeRunTick, 240);
    EXPECT_EQ(s.clock.PlayPosition.FreeRunMilliseconds, 1000);
}

TEST(PlayClock, TheWatchdogStopsOrLengthensALoopTheGuiCannotFollow)
{
    for (bool safe : {true, false}) {
        SCOPED_TRACE(safe);
        ClockSong s;
        s.WrapUnacknowledged(safe);
        EXPECT_EQ(s.Tick() < 120, true);
        // A safe loop asks for a stop and keeps its end at 120. Otherwise the loop is lengthened
        // to 480, four times as long, and play goes on. Neither case counts as an acknowledgement,
        // which is left to the GUI.
        EXPECT_EQ(s.song.seq.DispatchStopped.load(), safe);
        EXPECT_EQ(s.song.seq.LoopExtended.load(), !safe);
        EXPECT_EQ(s.song.seq.LoopEnd, safe ? 120 : 480);
        EXPECT_FALSE(s.song.seq.GuiAcknowledged);
    }
}

namespace {
// Wrapped milliseconds of the steady clock, as the VST host stamps an automation.
uint32_t SteadyMsAgo(uint32_t ago)
{
    using namespace std::chrono;
    // The subtraction is unsigned and wraps with the counter, so the distance between two stamps
    // stays right when the 32-bit millisecond count passes zero.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count()) - ago;
}

// Kept at namespace scope so the callback can read it through a lambda without captures.
uint32_t gAutomationStamp = 0;
} // namespace

// A plug-in that automated within the last 20 s keeps the loop playing as it is.
TEST(PlayClock, TheWatchdogLeavesALoopAloneWhileAPlugInAutomates)
{
    // Ages of 0 and 15000 ms fall within the 20 seconds and keep the watchdog quiet; 25000 ms lies
    // outside and lets it act as it would without any automation.
    const struct Case {
        uint32_t Ago;
        bool Acts;
    } cases[] = {{0, false}, {15000, false}, {25000, true}};
    for (const Case& c : cases)
        for (bool safe : {true, false}) {
            SCOPED_TRACE(std::to_string(c.Ago) + (safe ? " safe" : ""));
            ClockSong s;
            gAutomationStamp = SteadyMsAgo(c.Ago);
            s.clock.LastAutomationMs = [] { return gAutomationStamp; };
            s.WrapUnacknowledged(safe);
            EXPECT_EQ(s.song.seq.DispatchStopped.load(), c.Acts && safe);
            EXPECT_EQ(s.song.seq.LoopExtended.load(), c.Acts && !safe);
            EXPECT_EQ(s.song.seq.LoopEnd, c.Acts && !safe ? 480 : 120);
        }
}

TEST(PlayClock, TheGuiAcknowledgesTheWrapAndStopsOnTheWatchdogsRequest)
{
    // Posting back is set up before the song exists and shut down after the inner scope has
    // destroyed song and view.
    InitPostBack();
    {
        ClockSong s;
        RecordingView view;
        s.song.seq.AttachView(&view);
        s.WrapUnacknowledged(false);
        // Pumping runs the GUI's half: it acknowledges the wrap, takes back the LoopExtended flag
        // and tells the views once that the loop changed.
        Pump();
        EXPECT_TRUE(s.song.seq.GuiAcknowledged);
        EXPECT_FALSE(s.song.seq.LoopExtended);
        EXPECT_EQ(view.CountOf(song::kViewLoopChanged), 1);

        s.song.seq.SafeLoop = true;
        s.song.seq.GuiAcknowledged = false;
        // The loop now ends at 480, which is 2000 ms, so 2001 blocks are sure to contain a wrap.
        // The audio side just raises its request; play ends when the pump handles it.
        s.Blocks(2001);
        Pump();
        EXPECT_FALSE(s.song.seq.Playing);
        EXPECT_FALSE(s.song.seq.DispatchStopped);
        s.song.seq.DetachView(&view);
    }
    FinalizePostBack();
}

TEST(PlayClock, BlocksAllocateNothingAcrossALoopWrap)
{
    ClockSong s;
    CaptureCard* card = s.song.rack.Add(1);
    TSequencerTrack* t = s.song.AddTrack(ttSynth, 1);
    TPattern* p = s.master.Patterns().AddPattern(-1);
    p->Add(Ev(fnd::kKindNoteOn, 60, 60, 100, 60));
    p->RebuildNoteOffs();
    TTrackClip* c = t->AddClip();
    c->BeginUpdate();
    c->SetPattern(p);
    c->SetPosition(0);
    c->SetDuration(480);
    c->EndUpdate();
    // The capture card's records must not grow inside the scope.
    card->events.reserve(1000);
    card->lockedDuringEvent.reserve(1000);
    card->notesOff.reserve(1000);
    card->audioRequests.reserve(100000);
    s.song.seq.LoopEnd = 480;
    s.song.seq.LoopEnabled = true;
    s.song.seq.SafeLoop = false;
    s.clock.Locate(0);
    s.SendSync(true);
    ShortSink sink;
    sink.sent.reserve(10000);
    // The first block handles the start of play and is left outside the counted scope, which
    // covers the running song, its MIDI clocks and the wraps.
    s.Blocks(1); // the first block of play
    {
        tlv_test::RenderScope scope;
        s.Blocks(4500);
        EXPECT_EQ(scope.Allocations(), 0u);
    }
    // The note plays once per pass of the loop.
    EXPECT_EQ(std::ranges::count_if(card->events, [](const TCardMidiEvent& e) { return e.Kind == fnd::kKindNoteOn; }),
              3);
}

TEST(PlayClock, TheRackRunsTheClockOncePerBlock)
{
    // Stores the callback instead of running audio, so the test decides when a block happens and
    // how many slices it holds.
    struct ClockRack : FakeRack {
        void SetBlockCallback(void (*r)(void*, int32_t), void* d) override { routine = r, data = d; }
        void ClearBlockCallback() override { routine = nullptr; }
        void (*routine)(void*, int32_t) = nullptr;
        void* data = nullptr;
    } rack;
    // Song time is the frames played over the rate: at 44.1 kHz a 44-frame slice is 0.9977 ms,
    // so a thousand of them make 997 ms (239.4 ticks at 120 BPM), not a second.
    struct Case {
        int32_t rate, slices, calls, ms, tick;
    };
    // The same frames give the same time whether they come as 1000 calls of one slice or 250 of
    // four. The last two cases test for drift over a minute: 60136 slices of 44 frames are 59999.6
    // ms, still tick 14399, and one more slice reaches 60000 ms and tick 14400.
    for (const Case& c :
         {Case{48000, 1, 1000, 1000, 240}, Case{48000, 4, 250, 1000, 240}, Case{44100, 1, 1000, 997, 239},
          Case{44100, 4, 250, 997, 239}, Case{44100, 1, 60136, 59999, 14399}, Case{44100, 1, 60137, 60000, 14400}}) {
        SCOPED_TRACE(testing::Message() << c.rate << " " << c.slices << " " << c.calls);
        TDSPRateInfo info = MakeRateInfo(c.rate, 64);
        rack.Info = &info;
        TSequencer seq(&rack);
        {
            // The clock has its own scope so that its destructor runs before the check that the
            // callback was cleared.
            song::PlayClock clock(seq);
            seq.TempoList().Normalize();
            seq.TempoList().Event(0)->Data1 = 12000;
            clock.Locate(0);
            clock.RegisterClock(true);
            ASSERT_NE(rack.routine, nullptr);
            seq.Playing = true;
            for (int32_t i = 0; i < c.calls; ++i)
                rack.routine(rack.data, c.slices);
            EXPECT_EQ(clock.PlayPosition.Milliseconds, c.ms);
            EXPECT_EQ(clock.PlayPosition.Tick, c.tick);
        }
        EXPECT_EQ(rack.routine, nullptr);
        // The rack outlives this round's rate record, so it is pointed back at the default one
        // before the record goes away.
        rack.Info = &DefaultRateInfo;
    }
}

TEST(PlayClock, OfflineAdvanceMovesBothPositionsAndIgnoresTheLoop)
{
    ClockSong s;
    s.song.seq.LoopEnd = 120;
    s.song.seq.LoopEnabled = true;
    // The 1000 calls run to tick 240, straight through the loop end at 120. MIDI output and the
    // track master's block count advance with them.
    for (int32_t i = 0; i < 1000; ++i)
        s.clock.AdvanceOffline(1.0f);
    EXPECT_EQ(s.Tick(), 240);
    EXPECT_EQ(s.clock.MidiOutPosition.Tick, 240);
    EXPECT_EQ(s.master.BlockCounter, 1000);
}

namespace {
// The engine's side of the timer registration: what was asked and what the timer would call.
struct TimerLog {
    static inline TSPCallbackProc proc = nullptr;
    static inline void* data = nullptr;
    static inline int32_t removed = 0;
    static int32_t Request(TSoundEngineMessage* m)
    {
        if (m->Code == SE_ADDTIMERCALLBACK) {
            proc = reinterpret_cast<TSPCallbackProc>(m->Value1);
            data = m->UserData;
            // An arbitrary id; the clock has to store it and hand the same one back on removal.
            return 7;
        }
        if (m->Code == SE_REMOVETIMERCALLBACK) removed = int32_t(m->Value1);
        return 0;
    }
};
} // namespace

// A playing song whose clock the engine's timer runs.
struct TimerSong {
    // The client must be complete and attached before RegisterClock, which sends its request
    // through it. Passing false selects the engine timer where true selects the rack callback.
    TimerSong()
    {
        client.Request = &TimerLog::Request;
        s.song.seq.EngineClient = &client;
        s.clock.RegisterClock(false);
    }
    void Tick(int32_t Elapsed)
    {
        TMMTimerTick tick{};
        tick.Elapsed = decltype(tick.Elapsed)(Elapsed);
        TSPCallbackArg arg{TimerLog::data, &tick};
        TimerLog::proc(&arg);
    }
    // Declared before the song so that it is still alive when the clock's destructor asks for the
    // timer to be removed.
    TSoundEngineClient client{};
    ClockSong s;
};

TEST(PlayClock, WithoutAudioTheEngineTimerRunsTheClockByItsElapsedMilliseconds)
{
    {
        TimerSong t;
        ASSERT_NE(TimerLog::proc, nullptr);
        EXPECT_EQ(t.s.clock.TimerId, 7);
        t.Tick(0); // the first tick has nothing elapsed
        EXPECT_EQ(t.s.clock.PlayPosition.Milliseconds, 0);
        // 333 ticks of 3 ms are 999 ms, or 239.76 ticks, of which 239 are complete.
        for (int32_t i = 0; i < 333; ++i)
            t.Tick(3);
        EXPECT_EQ(t.s.clock.PlayPosition.Milliseconds, 999);
        EXPECT_EQ(t.s.Tick(), 239);
    }
    // Checked after the inner scope because the removal is sent when the clock is destroyed.
    EXPECT_EQ(TimerLog::removed, 7);
}

TEST(PlayClock, ATimerTickWhileTheWindowHoldsTheLockWaitsNotAndItsTimeIsPlayedAtTheNextTick)
{
    TimerSong t;
    ASSERT_NE(TimerLog::proc, nullptr);
    t.Tick(0);
    // Declared outside the lock's scope: the destructor of a future from std::async waits for its
    // task, and inside the scope it could wait while the lock is still held.
    std::future<void> ticks;
    {
        // The window's edit holds the lock as long as a hung card would.
        const tlv_test::HungCard window("window");
        // The ticks run on another thread, so one that blocks on the lock shows up as a timeout
        // and does not hang the test.
        ticks = std::async(std::launch::async, [&] {
            for (int32_t i = 0; i < 40; ++i)
                t.Tick(5);
        });
        EXPECT_EQ(ticks.wait_for(std::chrono::seconds(10)), std::future_status::ready)
            << "a timer tick waited for the window";
    }
    ticks.get();
    EXPECT_EQ(t.s.clock.PlayPosition.Milliseconds, 0) << "the clock moved without the lock";
    // The first tick that gets the lock plays the stored time with its own: 40 * 5 + 5 = 205 ms.
    t.Tick(5);
    EXPECT_EQ(t.s.clock.PlayPosition.Milliseconds, 205) << "the held ticks' time was lost";
}

TEST(PlayClock, ABlockLeftByAnExceptionDoesNotFreezeTheClock)
{
    ClockSong s;
    s.song.seq.LoopEnd = 120;
    s.song.seq.LoopEnabled = true;
    // The loop ends after 500 ms, so the wrap within the 600 blocks sets the position and throws
    // from the middle of a block.
    s.clock.PlayPosition.OnPositionSet = [](TSequencerPosition&) { throw std::runtime_error("relocate failed"); };
    EXPECT_THROW(s.Blocks(600), std::runtime_error);
    // The flag has to be cleared on the way out of the exception too; WaitForTimer below must
    // likewise find no block still running.
    EXPECT_FALSE(s.clock.InCallback());
    s.clock.PlayPosition.OnPositionSet = nullptr;
    const int32_t at = s.Tick();
    s.Blocks(10);
    // Ten blocks are 2.4 ticks, enough to change the tick. Inequality is tested because a wrap may
    // also take the position back.
    EXPECT_NE(s.Tick(), at);
    EXPECT_TRUE(s.clock.WaitForTimer());
}

TEST(PlayClock, FastForwardMovesEightQuartersWithinTheLimits)
{
    struct Case {
        int32_t from;
        bool loop;
        int32_t loopEnd, want;
    };
    const int32_t top = song::kMaxTick;
    // Eight quarters are 960 ticks. Near the top the target is limited to 1920 ticks below
    // kMaxTick, and an enabled loop limits it to its end, so 500 stops the jump while 5000 leaves
    // it at 960.
    for (const Case& c : {Case{0, false, 0, 960}, Case{100, false, 0, 1060}, Case{top - 100, false, 0, top - 1920},
                          Case{0, true, 500, 500}, Case{0, true, 5000, 960}}) {
        SCOPED_TRACE(c.from);
        ClockSong s;
        CaptureCard* card = s.song.rack.Add(1);
        TSequencerTrack* t = s.song.AddTrack(ttSynth, 1, 2);
        ASSERT_EQ(t->Plugin, card);
        s.song.seq.LoopEnabled = c.loop;
        s.song.seq.LoopEnd = c.loopEnd;
        s.clock.Locate(c.from);
        // Cleared after Locate, so that the entries checked below come from FastForward.
        card->notesOff.clear();
        EXPECT_TRUE(s.clock.FastForward());
        EXPECT_EQ(s.Tick(), c.want);
        EXPECT_EQ(s.clock.MidiOutPosition.Tick, c.want);
        // The held notes of the track's channel are silenced.
        EXPECT_FALSE(card->notesOff.empty());
        EXPECT_EQ(std::ranges::count(card->notesOff, 2), std::ssize(card->notesOff));
    }
}

// Cards ask for the song's time on the audio thread while the GUI edits the song: during an
// edit the clock leaves the meter map alone (a read would work out the change the edit is
// making, on the list the edit is rebuilding) and keeps the bar it last found; after the edit it
// reads the new meter.
TEST(PlayClock, TimeInfoDuringAnEditKeepsTheLastBarAndLeavesTheMeterMapAlone)
{
    ClockSong s;
    s.song.seq.Playing = false;
    // Refreshed before the edit so the clock has a 4/4 bar to fall back on while the meter map is
    // off limits.
    s.clock.RefreshTimeInfo();
    ASSERT_EQ(s.clock.TimeInfo.Numerator, 4);
    TMeterKeys& meters = *s.song.seq.MeterKeys();
    const int32_t perBar = meters.GetMeterKey(0)->TicksPerBar;
    ASSERT_TRUE(s.master.BeginEdit());
    meters.BeginUpdate();
    meters.GetMeterKey(0)->Numerator = 3;
    meters.Changed();
    s.clock.RefreshTimeInfo();
    EXPECT_EQ(s.clock.TimeInfo.Numerator, 4);
    // Had the clock read the map, the bar length would already have been worked out for three
    // beats; the old value shows that the pending change was left untouched.
    EXPECT_EQ(meters.GetMeterKey(0)->TicksPerBar, perBar) << "the clock worked out the edit's change";
    // The list finishes its update while the edit is still open, so the first refresh after
    // EndEdit finds the new bar length worked out: 480 / 4 * 3 = 360 ticks.
    meters.EndUpdate();
    s.master.EndEdit();
    s.clock.RefreshTimeInfo();
    EXPECT_EQ(s.clock.TimeInfo.Numerator, 3);
    EXPECT_EQ(meters.GetMeterKey(0)->TicksPerBar, perBar / 4 * 3);
}
