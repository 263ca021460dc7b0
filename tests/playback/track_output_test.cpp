// What a song's tracks and its metronome send out, through the output the play clock lends
// its sequencer.
#include <gtest/gtest.h>

#include "../song/support/song_fixtures.h"
#include "../song/support/song_setup.h"
#include "playback/midi_output.h"
#include "playback/play_clock.h"
#include "support/short_sink.h"

using namespace song_test;

namespace {

struct Click {
    int32_t tick;
    SentShort message;
};

// Runs the metronome over ticks 0..last while stopped, with clicks allowed then.
std::vector<Click> RunMidi(TMetronome& m, int32_t last)
{
    ShortSink sink;
    std::vector<Click> clicks;
    m.Reset(0);
    for (int32_t t = 0; t <= last; ++t) {
        const size_t before = sink.sent.size();
        m.Tick(t);
        for (size_t i = before; i < sink.sent.size(); ++i)
            clicks.push_back({t, sink.sent[i]});
    }
    return clicks;
}

// A metronome sending MIDI notes while stopped.
TMetronome& MidiMetronome(SongSetup& song)
{
    TMetronome& m = song.seq.Metronome();
    m.OnWhenNotPlaying = 1;
    m.UseMidiNote = 1;
    return m;
}

// A song that plays, with its metronome sending MIDI notes while stopped.
struct MidiClicks {
    SongSetup setup;
    song::PlayClock clock{setup.seq};
    TMetronome& metronome = MidiMetronome(setup);
};

} // namespace

TEST(SequencerTrack, ProgramChangeSendsClampedBankAndPatch)
{
    SongSetup song;
    song::PlayClock clock{song.seq};
    ShortSink sink;
    TSequencerTrack* t = song.AddTrack(ttMidi, 2, 1);
    t->Patch = -1;
    t->SendProgramChange();
    EXPECT_TRUE(sink.sent.empty());
    t->Bank = -1;
    t->Patch = 5;
    t->BankSelectMode = 1;
    t->SendProgramChange();
    EXPECT_EQ(sink.sent, (std::vector<SentShort>{{2, 0xB1, 0, 0}, {2, 0xC1, 5, 0}}));

    CaptureCard* card = song.rack.Add(3);
    TSequencerTrack* s = song.AddTrack(ttSynth, 3, 4);
    s->Bank = 300;
    s->Patch = 9;
    s->SendProgramChange();
    ASSERT_EQ(card->events.size(), 1u);
    EXPECT_EQ(card->events[0].Kind, 192);
    EXPECT_EQ(card->events[0].Number, 300);
    EXPECT_EQ(card->events[0].Value, 9);
    EXPECT_EQ(card->events[0].Channel, 4);
    EXPECT_TRUE(card->lockedDuringEvent[0]);
}

TEST(SequencerTrack, ValuesThatDoNotFitSendNothing)
{
    SongSetup song;
    song::PlayClock clock{song.seq};
    ShortSink sink;
    TSequencerTrack* t = song.AddTrack(ttMidi, 1, 0);
    t->SendShortMessage(0xB0, 300, 1);
    t->SendNoteOn(128, 100, -1);
    EXPECT_TRUE(sink.sent.empty());
    CaptureCard* card = song.rack.Add(1);
    TSequencerTrack* s = song.AddTrack(ttSynth, 1, 0);
    s->SendCardEvent(176, 7, 40000, 0);
    EXPECT_TRUE(card->events.empty());
}

TEST(SequencerTracks, PassesOverASmallSong)
{
    SongSetup song;
    song::PlayClock clock{song.seq};
    ShortSink sink;
    TSequencerTrack* midi = song.AddTrack(ttMidi, 2, 1);
    midi->Patch = 4;
    song.seq.EditCounter = 1;
    TSequencerTrack* synth = song.AddTrack(ttSynth, 7, 0);
    song.seq.EditCounter = 0;
    synth->Patch = 8;
    CaptureCard* card = song.rack.Add(7);
    song.seq.Tracks().ResolveOutputs();
    EXPECT_EQ(synth->Plugin, card);
    song.seq.Tracks().SendProgramChanges();
    song.seq.Tracks().AllTracksNotesOff();
    EXPECT_EQ(sink.sent, (std::vector<SentShort>{{2, 0xB1, 0, 0}, {2, 0xC1, 4, 0}, {2, 0xB1, 123, 0}}));
    ASSERT_EQ(card->events.size(), 1u);
    EXPECT_EQ(card->events[0].Value, 8);
    EXPECT_EQ(card->notesOff, std::vector<int32_t>{0});
    sink.sent.clear();
    SendTrackVolumePan(song.seq.Tracks());
    EXPECT_EQ(sink.sent, (std::vector<SentShort>{{2, 0xB1, 7, 100}, {2, 0xB1, 10, 64}}));
}

TEST(SequencerTracks, ControllersToTracks)
{
    struct Case {
        int32_t controller;
        std::vector<SentShort> midi;       // what the MIDI track sends
        std::vector<int32_t> cardNotesOff; // channels the synth track's card silences
        int32_t rackNotesOff;
    };
    const Case cases[] = {
        {123, {{2, 0xB1, 123, 0}}, {4}, 1},
        {120, {{2, 0xB1, 120, 0}}, {4}, 1},
        {7, {{2, 0xB1, 7, 0}}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.controller);
        SongSetup song;
        song::PlayClock clock{song.seq};
        ShortSink sink;
        CaptureCard* card = song.rack.Add(7);
        song.AddTrack(ttMidi, 2, 1);
        song.AddTrack(ttSynth, 7, 4);
        song.AddTrack(ttMixer, 2, 3);
        // One track: the synth track only acts on its own.
        song.seq.SendControllerToTrack(*song.seq.Tracks().GetTrack(1), c.controller);
        EXPECT_EQ(card->notesOff, c.cardNotesOff);
        EXPECT_TRUE(sink.sent.empty());
        card->notesOff.clear();
        // All tracks: the MIDI ones send, the rack silences its cards for 120 and 123.
        song.seq.SendControllerToTracks(c.controller);
        EXPECT_EQ(sink.sent, c.midi);
        EXPECT_TRUE(card->notesOff.empty());
        EXPECT_EQ(song.rack.rackNotesOff, c.rackNotesOff);
    }
}

TEST(RackInterface, ResetAllTracksRebindsThenResetsControllers)
{
    SongSetup song;
    song::PlayClock clock{song.seq};
    ShortSink sink;
    // Read from a file before its card exists: the track keeps the port.
    song.seq.EditCounter = 1;
    TSequencerTrack* t = song.AddTrack(ttSynth, 4, 2);
    song.seq.EditCounter = 0;
    CaptureCard* card = song.rack.Add(4);
    EXPECT_EQ(t->Plugin, nullptr);
    song.AddTrack(ttMidi, 3, 1);
    ResetAllTracks(song.seq);
    EXPECT_EQ(t->Plugin, card);
    ASSERT_EQ(card->events.size(), 2u);
    EXPECT_EQ(card->events[0].Number, 120);
    EXPECT_EQ(card->events[1].Number, 121);
    EXPECT_EQ(sink.sent, (std::vector<SentShort>{{3, 0xB1, 120, 0}, {3, 0xB1, 121, 0}}));
}

TEST(Metronome, MidiClicksOnTheBeatGrid)
{
    MidiClicks clicks;
    TMetronome& m = clicks.metronome;
    const std::vector<Click> c = RunMidi(m, 250);
    ASSERT_GE(c.size(), 4u);
    EXPECT_EQ(c[0].tick, 1);
    EXPECT_EQ(c[0].message, (SentShort{1, 153, 42, 100}));
    EXPECT_EQ(c[1].tick, 11);
    EXPECT_EQ(c[1].message, (SentShort{1, 137, 42, 0}));
    EXPECT_EQ(c[2].tick, 121);
    EXPECT_EQ(c[2].message.status, 153);
}

TEST(Metronome, LongDurationEndsBeforeTheNextBeat)
{
    MidiClicks clicks;
    TMetronome& m = clicks.metronome;
    m.Duration = 200;
    const std::vector<Click> c = RunMidi(m, 130);
    ASSERT_GE(c.size(), 2u);
    EXPECT_EQ(c[1].tick - c[0].tick, 110);
    EXPECT_EQ(c[1].message.status, 137);
}

TEST(Metronome, AccentedVelocityIsClamped)
{
    MidiClicks clicks;
    TMetronome& m = clicks.metronome;
    m.Accent = 1;
    m.Velocity = 110;
    const std::vector<Click> c = RunMidi(m, 130);
    EXPECT_EQ(c[0].message.data2, 127);
    EXPECT_EQ(c[2].message.data2, 110);
}

// The note is signed, -24..127 by name: stored as its byte and read back signed; a note below 0
// sends nothing (a byte above 127 is no MIDI data).
TEST(Metronome, ANoteBelowZeroIsKeptAndSendsNothing)
{
    MidiClicks clicks;
    TMetronome& m = clicks.metronome;
    m.Note = -24;
    EXPECT_TRUE(RunMidi(m, 300).empty());
    TMemoryStream s;
    m.WriteChunk(s);
    s.SetPosition(0);
    TMetronome back;
    back.ReadChunk(s);
    EXPECT_EQ(back.Note, -24);
    m.Note = 0;
    const std::vector<Click> c = RunMidi(m, 300);
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c[0].message.data1, 0);
}

TEST(Metronome, SilentWhenInactive)
{
    SongSetup song;
    song::PlayClock clock{song.seq};
    TMetronome& m = song.seq.Metronome();
    m.UseMidiNote = 1;
    EXPECT_TRUE(RunMidi(m, 300).empty());
    song.seq.Playing = true;
    song.seq.Recording = true;
    EXPECT_FALSE(RunMidi(m, 10).empty());
}

// A song's tracks send out only while a play clock stands behind it; the clock takes its output
// back when it goes, so nothing reaches a freed clock.
TEST(TrackOutput, TheClockLendsItsOutputForItsLifeOnly)
{
    SongSetup song;
    TSequencerTrack* t = song.AddTrack(ttMidi, 2, 1);
    t->Patch = 5;
    ShortSink sink;
    EXPECT_EQ(song.seq.Playback(), nullptr);
    {
        song::PlayClock clock{song.seq};
        EXPECT_NE(song.seq.Playback(), nullptr);
        t->SendProgramChange();
        EXPECT_FALSE(sink.sent.empty());
    }
    EXPECT_EQ(song.seq.Playback(), nullptr);
    sink.sent.clear();
    t->SendProgramChange();
    t->TrackAllNotesOff();
    song.seq.SendControllerToTracks(123);
    EXPECT_TRUE(sink.sent.empty());
}
