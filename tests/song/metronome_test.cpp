#include <gtest/gtest.h>

#include "support/song_fixtures.h"
#include "support/song_setup.h"
#include "test_files.h"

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

} // namespace

TEST(Metronome, MidiClicksOnTheBeatGrid)
{
    SongSetup song;
    TMetronome& m = MidiMetronome(song);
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
    SongSetup song;
    TMetronome& m = MidiMetronome(song);
    m.Duration = 200;
    const std::vector<Click> c = RunMidi(m, 130);
    ASSERT_GE(c.size(), 2u);
    EXPECT_EQ(c[1].tick - c[0].tick, 110);
    EXPECT_EQ(c[1].message.status, 137);
}

TEST(Metronome, AccentedVelocityIsClamped)
{
    SongSetup song;
    TMetronome& m = MidiMetronome(song);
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
    SongSetup song;
    TMetronome& m = MidiMetronome(song);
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

TEST(Metronome, RackClicksCarryAccentGains)
{
    SongSetup song;
    TMetronome& m = song.seq.Metronome();
    m.OnWhenNotPlaying = 1;
    m.Accent = 1;
    m.AccentEvery = 3;
    m.Reset(0);
    for (int32_t t = 0; t <= 4 * 120; ++t)
        m.Tick(t);
    EXPECT_EQ(song.rack.clicks, (std::vector<float>{1.25f, 1.0f, 1.0f, 1.25f}));
    EXPECT_EQ(song.rack.clicksOff, 4);
}

TEST(Metronome, SilentWhenInactive)
{
    SongSetup song;
    TMetronome& m = song.seq.Metronome();
    m.UseMidiNote = 1;
    EXPECT_TRUE(RunMidi(m, 300).empty());
    song.seq.Playing = true;
    song.seq.Recording = true;
    EXPECT_FALSE(RunMidi(m, 10).empty());
}

TEST(Metronome, ChunkRoundTripsAndOlderVersionsLoad)
{
    tlv_test::TempDir dir;
    TMetronome a;
    a.WaveFile = dir.File("missing.wav");
    a.Note = 37, a.Channel = 3, a.Port = 2, a.Velocity = 90, a.Duration = 33, a.WaveSpeed = 80, a.WaveVolume = 60;
    a.CountInForRecording = 1, a.Accent = 1, a.AccentEvery = 3, a.CountInPlayBeats = 2;
    TMemoryStream s;
    a.WriteChunk(s);
    s.SetPosition(0);
    TMetronome b;
    EXPECT_EQ(b.ReadChunk(s), s.Size());
    a.WaveFile.clear(); // a click file that does not exist is dropped
    TMemoryStream again, expected;
    b.WriteChunk(again);
    a.WriteChunk(expected);
    EXPECT_EQ(again.Bytes(), expected.Bytes());

    // Version 2: no count-in for recording.
    ByteWriter v2;
    v2.Tag("MtnM").I16(2).Str("").U8(1).U8(1).U8(0).U8(0).U8(0).U8(0).U8(1).I16(4).I16(4).I16(4);
    v2.U8(42).U8(10).U8(1).U8(100).I16(10).I16(100).I16(25);
    TMemoryStream in;
    in.WriteBuffer(v2.b.data(), int64_t(v2.b.size()));
    in.SetPosition(0);
    TMetronome c;
    c.CountInForRecording = 1;
    c.ReadChunk(in);
    EXPECT_EQ(c.CountInForRecording, 0);
    EXPECT_EQ(c.UseMidiNote, 1);

    const std::string file = dir.File("Config/envXMetronome.env");
    ASSERT_TRUE(b.SaveToFile(file));
    TMetronome d;
    EXPECT_TRUE(d.LoadFromFile(file));
    EXPECT_EQ(d.Note, 37);
    EXPECT_FALSE(d.LoadFromFile(dir.File("none.env")));
}

TEST(Metronome, DamagedChunkChangesNothing)
{
    TMetronome a;
    TMemoryStream whole;
    a.WaveFile = "";
    a.Note = 50;
    a.WriteChunk(whole);
    const std::vector<uint8_t> bytes = whole.Bytes();
    for (size_t cut = 5; cut < bytes.size(); cut += 3) {
        TMemoryStream s;
        s.WriteBuffer(bytes.data(), int64_t(cut));
        s.SetPosition(0);
        TMetronome m;
        EXPECT_THROW(m.ReadChunk(s), EReadError) << cut;
        EXPECT_EQ(m.Note, 42);
        EXPECT_EQ(s.Position(), 0);
    }
    ByteWriter huge;
    huge.Tag("MtnM").I16(3).I32(0x7FFFFFF0);
    TMemoryStream s;
    s.WriteBuffer(huge.b.data(), int64_t(huge.b.size()));
    s.SetPosition(0);
    TMetronome m;
    EXPECT_THROW(m.ReadChunk(s), EReadError);
}
