/*
 * Tests the metronome: the clicks it sends to the rack, and its settings as a chunk or a file.
 * Tick is called for each tick after a Reset, and the rack of the fixture records the clicks. The
 * chunk tests cover round trips, an older version and data cut short.
 */
#include <gtest/gtest.h>

#include "support/song_fixtures.h"
#include "support/song_setup.h"
#include "test_files.h"

using namespace song_test;

TEST(Metronome, RackClicksCarryAccentGains)
{
    SongSetup song;
    TMetronome& m = song.seq.Metronome();
    // Lets Tick click although the sequencer is not running.
    m.OnWhenNotPlaying = 1;
    m.Accent = 1;
    m.AccentEvery = 3;
    m.Reset(0);
    for (int32_t t = 0; t <= 4 * 120; ++t)
        m.Tick(t);
    // With an accent on every third beat the first and fourth clicks are louder. Each click is
    // also switched off again.
    EXPECT_EQ(song.rack.clicks, (std::vector<float>{1.25f, 1.0f, 1.0f, 1.25f}));
    EXPECT_EQ(song.rack.clicksOff, 4);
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
    // Set beforehand to show that loading version 2 resets the field, rather than leaving the old
    // value.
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
    // Wherever the data ends, the read must throw, keep the default note 42 and put the stream
    // back at the chunk's start.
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
    // The text length claims almost 2 GB where no bytes follow; this has to end as a read error as
    // well.
    huge.Tag("MtnM").I16(3).I32(0x7FFFFFF0);
    TMemoryStream s;
    s.WriteBuffer(huge.b.data(), int64_t(huge.b.size()));
    s.SetPosition(0);
    TMetronome m;
    EXPECT_THROW(m.ReadChunk(s), EReadError);
}
