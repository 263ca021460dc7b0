/*
 * Plays single events through the MIDI output code and compares what comes out with literal bytes.
 * A track's settings and the sequencer's global ones shape the event in PlayEvent. The result then
 * lands in a ShortSink for port tracks or in a CaptureCard for synth tracks. The sink or card has
 * to exist before the event is played, since the checks read what it collected. The last tests
 * call the bank, thru and program name helpers directly, with no song around them.
 */
#include <gtest/gtest.h>

#include "foundation/midi_utils.h"
#include "../song/support/song_fixtures.h"
#include "../song/support/song_setup.h"
#include "playback/midi_output.h"
#include "support/short_sink.h"

using namespace song_test;

namespace {
TEventRecord Event(uint8_t kind, int32_t d1, int32_t d2)
{
    TEventRecord e;
    e.Kind = kind;
    e.Data1 = d1;
    e.Data2 = d2;
    return e;
}
} // namespace

TEST(MidiOutput, PortEventsAsBytes)
{
    struct Case {
        const char* name;
        TEventRecord event;
        int16_t transpose, velAdd;
        int16_t velocityPercent;
        std::vector<SentShort> want;
    };
    // Velocity is scaled before the track's offset is added: 100 at 50 percent is 50, plus 10
    // gives 60, where the other order would give 55. Values above 127 go out as two 7-bit halves,
    // so 300 becomes 2 and 44 (2 * 128 + 44). A note off takes the transpose but drops its
    // velocity, and a meta event sends nothing.
    const Case cases[] = {
        {"key clamped up", Event(144, 120, 100), 12, 0, 100, {{2, 0x93, 127, 100}}},
        {"key clamped down", Event(144, 2, 100), -12, 0, 100, {{2, 0x93, 0, 100}}},
        {"velocity scaled", Event(144, 60, 100), 0, 10, 50, {{2, 0x93, 60, 60}}},
        {"note off", Event(128, 60, 77), 1, 0, 100, {{2, 0x83, 61, 0}}},
        {"controller", Event(176, 7, 99), 0, 0, 100, {{2, 0xB3, 7, 99}}},
        {"bend centre", Event(224, 0, 0), 0, 0, 100, {{2, 0xE3, 0, 64}}},
        {"rpn",
         Event(20, 2, 300),
         0,
         0,
         100,
         {{2, 0xB3, 101, 0}, {2, 0xB3, 100, 2}, {2, 0xB3, 6, 2}, {2, 0xB3, 38, 44}}},
        {"program bank 300", Event(192, 300, 5), 0, 0, 100, {{2, 0xB3, 0, 2}, {2, 0xB3, 32, 44}, {2, 0xC3, 5, 0}}},
        {"meta", Event(81, 0, 0), 0, 0, 100, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SongSetup song;
        ShortSink sink;
        TSequencerTrack* t = song.AddTrack(ttMidi, 2, 3);
        t->TransPose = c.transpose;
        t->VelAdd = c.velAdd;
        t->BankSelectMode = 0;
        song.seq.SetVelocityPercent(c.velocityPercent);
        PlayEvent(*t, c.event, song.seq);
        EXPECT_EQ(sink.sent, c.want);
    }
}

TEST(MidiOutput, CardsTakeKeysDownToMinusTwentyFour)
{
    SongSetup song;
    CaptureCard* card = song.rack.Add(1);
    TSequencerTrack* t = song.AddTrack(ttSynth, 1, 6);
    t->TransPose = -12;
    // With the transpose of -12 these keys become -10, -42 and 188. Cards accept negative keys, so
    // the first passes unchanged, while the others stop at the limits -24 and 127.
    for (int32_t key : {2, -30, 200})
        PlayEvent(*t, Event(144, key, 100), song.seq);
    ASSERT_EQ(card->events.size(), 3u);
    EXPECT_EQ(card->events[0].Number, -10);
    EXPECT_EQ(card->events[1].Number, -24);
    EXPECT_EQ(card->events[2].Number, 127);
    EXPECT_EQ(card->events[0].Channel, 6);
    EXPECT_TRUE(card->lockedDuringEvent[0]);
}

TEST(MidiOutput, MutedOrUnsoloedTracksAreSilent)
{
    SongSetup song;
    ShortSink sink;
    TSequencerTrack* t = song.AddTrack(ttMidi, 1, 0);
    t->Mute = 1;
    PlayEvent(*t, Event(144, 60, 100), song.seq);
    t->Mute = 0;
    // With a solo active somewhere in the song, an unmuted track stays silent until its own Solo
    // is set.
    song.seq.SoloActive = true;
    PlayEvent(*t, Event(144, 60, 100), song.seq);
    EXPECT_TRUE(sink.sent.empty());
    t->Solo = 1;
    PlayEvent(*t, Event(144, 60, 100), song.seq);
    EXPECT_EQ(sink.sent.size(), 1u);
}

TEST(MidiOutput, GlobalTransposeSparesDrumTracks)
{
    SongSetup song;
    ShortSink sink;
    TSequencerTrack* t = song.AddTrack(ttMidi, 1, 9);
    song.seq.SetGlobalTranspose(5);
    PlayEvent(*t, Event(144, 36, 100), song.seq);
    t->DrumTrack = 1;
    PlayEvent(*t, Event(144, 36, 100), song.seq);
    EXPECT_EQ(sink.sent[0].data1, 41);
    EXPECT_EQ(sink.sent[1].data1, 36);
}

TEST(MidiOutput, BankMethods)
{
    struct Case {
        int32_t method;
        std::vector<SentShort> want;
    };
    // Bank 300 splits into 2 and 44. Method 0 sends both halves, methods 1 and 2 send just the 44
    // on controller 0 or 32, and method 3 sends the bank as a program change limited to 127. The
    // unknown method 9 behaves like method 1.
    const Case cases[] = {
        {0, {{1, 0xB0, 0, 2}, {1, 0xB0, 32, 44}, {1, 0xC0, 7, 0}}},
        {1, {{1, 0xB0, 0, 44}, {1, 0xC0, 7, 0}}},
        {2, {{1, 0xB0, 32, 44}, {1, 0xC0, 7, 0}}},
        {3, {{1, 0xC0, 127, 0}, {1, 0xC0, 7, 0}}},
        {9, {{1, 0xB0, 0, 44}, {1, 0xC0, 7, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        ShortSink sink;
        SendBankAndProgram(1, 7, 300, c.method, 0);
        EXPECT_EQ(sink.sent, c.want);
    }
}

TEST(MidiOutput, ThruConversion)
{
    std::array<uint32_t, 4> m{};
    // Starting from -1 shows that the call itself writes the count.
    int32_t count = -1;
    // Both sums pass the top and are limited: key 125 + 5 and velocity 120 + 20 each become 127.
    EventToShortMsgs(Event(144, 125, 120), 2, 5, count, m, 20);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(m[0], MakeShortMessage(0x92, 127, 127));
    EventToShortMsgs(Event(192, 1, 1), 2, 0, count, m, 0);
    EXPECT_EQ(count, 0);
    // The parameter number 129 is split as 1 * 128 + 1, so controllers 99 and 98 both carry 1.
    EventToShortMsgs(Event(21, 129, 1), 0, 0, count, m, 0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(m[0], MakeShortMessage(0xB0, 99, 1));
    EXPECT_EQ(m[1], MakeShortMessage(0xB0, 98, 1));
}

TEST(MidiOutput, EmptyProgramNames)
{
    std::vector<std::string> names{"x"};
    // The list grows from one name to 128 and the name already there is replaced too. A null list,
    // passed at the end, is accepted.
    FillEmptyProgramNames(&names);
    ASSERT_EQ(names.size(), 128u);
    EXPECT_EQ(names.front(), "0-empty");
    EXPECT_EQ(names.back(), "127-empty");
    FillEmptyProgramNames(nullptr);
}
