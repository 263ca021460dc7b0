/*
 * Tests reading and writing of standard MIDI files. Helper functions build files byte by byte, so
 * that a test can place a defect exactly; the bytes are loaded into TMidiData, and the tracks are
 * compared as Flat values or as saved bytes. The Python library mido supplies sample files and
 * acts as a second reader of what was saved. Further tests cover the RIFF wrapper around such
 * files, the growth of the virtual memory stream and failed saves.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/streams.h"
#include "fuzz_files.h"
#include "require_tools.h"
#include "song/midi_file_stream.h"
#include "support/midi_tool.h"
#include "test_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

using song_test::HaveMido;
using song_test::RunMidiTool;

// Standard MIDI files store numbers with the high byte first: 96 becomes 0, 0, 0, 96.
void Put32(Bytes& out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(uint8_t(v >> s));
}

// The length is only declared: six bytes of data follow whatever it says. A test can thus claim 5,
// or claim 8 and append two bytes itself.
Bytes Header(int format, int tracks, int division, uint32_t length = 6)
{
    Bytes b = {'M', 'T', 'h', 'd'};
    Put32(b, length);
    for (int w : {format, tracks, division})
        b.push_back(uint8_t(w >> 8)), b.push_back(uint8_t(w));
    return b;
}

// The declared length is the true one. No end of track is added, so the body has to bring its own
// 0xFF 0x2F 0 where a test wants it.
Bytes Track(const Bytes& body)
{
    Bytes b = {'M', 'T', 'r', 'k'};
    Put32(b, uint32_t(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// The track count goes into the header only; one track is written in any case, so 2 gives a file
// that promises more than it holds.
Bytes File(const Bytes& body, int tracks = 1)
{
    Bytes b = Header(1, tracks, 96);
    const Bytes t = Track(body);
    b.insert(b.end(), t.begin(), t.end());
    return b;
}

// Exceptions from the load pass through to the caller, which the damage tests rely on.
void LoadBytes(TMidiData& data, const Bytes& bytes)
{
    TMemoryStream in(bytes);
    data.Clear();
    data.LoadFromStream(in);
}

// An empty result means that the bytes loaded without an exception.
std::string LoadError(const Bytes& bytes)
{
    TMidiData data;
    try {
        LoadBytes(data, bytes);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// Reading a file back through our save and load, with the channel-message fields that matter.
struct Flat {
    int32_t time;
    int status, d1, d2;
    // The defaulted comparison also supplies ==, which the comparisons of whole vectors need.
    auto operator<=>(const Flat&) const = default;
};

std::vector<Flat> Flatten(const TMidiTrackStream& t)
{
    std::vector<Flat> out;
    for (int i = 0; i < t.Count(); ++i) {
        const TMidiEvent& e = *t.EventAt(i);
        const auto data = t.EventData(e);
        // Channel messages give their two data bytes. Other events give the first byte, or -1 if
        // there is none, and the number of bytes; a difference further inside such data does not
        // show.
        out.push_back({e.Time, e.Status, e.IsChannelMessage() ? e.Data[0] : (data.empty() ? -1 : data[0]),
                       e.IsChannelMessage() ? e.Data[1] : int(data.size())});
    }
    return out;
}

TEST(MidiFileStream, MidoFilesSurviveLoadAndSave)
{
    TLV_NEED(HaveMido(), "python3-mido");
    tlv_test::TempDir dir;
    struct Case {
        int format, division;
        bool rmid;
    };
    for (const Case c : {Case{0, 96, false}, Case{1, 120, false}, Case{1, 480, false}, Case{1, 96, true}}) {
        SCOPED_TRACE(std::to_string(c.format) + "/" + std::to_string(c.division) + (c.rmid ? " rmid" : ""));
        const std::string smf = dir.File("in.mid"), rmid = dir.File("in.RMI"), out = dir.File("out.mid");
        ASSERT_EQ(RunMidiTool({"make", smf, std::to_string(c.format), std::to_string(c.division)}), 0);
        if (c.rmid) {
            ASSERT_EQ(RunMidiTool({"rmid", smf, rmid}), 0);
        }
        TMidiData data;
        data.FileName = c.rmid ? rmid : smf;
        // Activating the object loads the file named just before.
        data.SetActive(true);
        ASSERT_TRUE(data.Active());
        EXPECT_EQ(data.PPQN(), c.division);
        EXPECT_EQ(data.TrackCount(), c.format == 0 ? 1 : 3);
        if (c.format == 1) {
            EXPECT_EQ(data.GetTrack(1)->GetTrackName(), "Lead");
            EXPECT_EQ(data.GetTrack(1)->Program(), 5);
            EXPECT_EQ(data.GetTrack(2)->Channel(), 9);
        }
        // A new name on an active object keeps the loaded tracks and only sets where Save writes.
        data.FileName = out;
        data.Save();
        // For the RMI case too the comparison is with the plain file, since the wrapper adds no
        // music of its own.
        EXPECT_EQ(RunMidiTool({"same", smf, out}), 0);

        TMidiData again;
        again.FileName = out;
        again.Load();
        ASSERT_EQ(again.TrackCount(), data.TrackCount());
        for (int t = 0; t < data.TrackCount(); ++t)
            EXPECT_EQ(Flatten(*again.GetTrack(t)), Flatten(*data.GetTrack(t)));
    }
}

// Channel messages of a track as (time, status, data 1, data 2).
std::vector<Flat> ChannelMessages(const TMidiTrackStream& t)
{
    std::vector<Flat> out;
    // Status bytes from 0xF0 up are system exclusive and meta events, among them the end of track.
    for (const Flat& f : Flatten(t))
        if (f.status < 0xF0) out.push_back(f);
    return out;
}

TEST(MidiFileStream, TrackEdgeCases)
{
    // Running status across a meta event: the data bytes after it are a note-on again.
    {
        TMidiData d;
        // The last note has no status byte of its own: delta 10 is followed directly by 62 and 90,
        // which take over the earlier 0x90.
        LoadBytes(d, File({0, 0x90, 60, 100, 0, 0xFF, 0x01, 1, 'x', 10, 62, 90, 0, 0xFF, 0x2F, 0}));
        const auto m = ChannelMessages(*d.GetTrack(0));
        EXPECT_EQ(m, (std::vector<Flat>{{0, 0x90, 60, 100}, {10, 0x90, 62, 90}}));
        // The text event of type 1 serves as the name here, as the track has no name event of type
        // 3.
        EXPECT_EQ(d.GetTrack(0)->GetTrackName(), "x");
    }
    // No end of track: one is added at the last event's time, and saving writes it.
    {
        TMidiData d;
        LoadBytes(d, File({0, 0x90, 60, 100, 30, 0x80, 60, 0}));
        const TMidiTrackStream& t = *d.GetTrack(0);
        // Two events were in the body; the third is the added end.
        ASSERT_EQ(t.Count(), 3);
        EXPECT_TRUE(t.IsEndOfTrack(*t.EventAt(2)));
        EXPECT_EQ(int32_t{t.EventAt(2)->Time}, 30);
        const Bytes saved = d.SaveToBytes();
        const Bytes tail(saved.end() - 3, saved.end());
        EXPECT_EQ(tail, (Bytes{0xFF, 0x2F, 0}));
    }
    // Insertion at the end's tick goes before it; a later one moves the end along.
    {
        TMidiData d;
        // A new track already holds its end event, which is why three insertions make four events.
        d.AddTrack(0);
        TMidiTrackStream& t = *d.GetTrack(0);
        t.InsertEvent(0, 0x90, {60, 100, 0, 0});
        t.InsertEvent(0, 0x90, {61, 100, 0, 0});
        t.InsertEvent(50, 0x80, {60, 0, 0, 0});
        const auto f = Flatten(t);
        ASSERT_EQ(f.size(), 4u);
        EXPECT_EQ(f[0].d1, 60);
        EXPECT_EQ(f[1].d1, 61);
        EXPECT_EQ(f[2].time, 50);
        EXPECT_TRUE(t.IsEndOfTrack(*t.EventAt(3)));
        EXPECT_EQ(int32_t{t.EventAt(3)->Time}, 50);
        // Two events share tick 0 and the index of the later one is returned. Past the end of the
        // track the result is -1.
        EXPECT_EQ(t.FindEvent(0), 1);
        EXPECT_EQ(t.FindEvent(51), -1);
    }
    // Header of length 8 keeps its two extra bytes.
    {
        Bytes b = Header(0, 1, 96, 8);
        b.push_back(0xAB), b.push_back(0xCD);
        const Bytes t = Track({0, 0xFF, 0x2F, 0});
        b.insert(b.end(), t.begin(), t.end());
        TMidiData d;
        LoadBytes(d, b);
        EXPECT_EQ(d.ExtraHeader(), (Bytes{0xAB, 0xCD}));
        // Saving must give back the very same bytes, the declared length of 8 included.
        EXPECT_EQ(d.SaveToBytes(), b);
    }
    // Programs: 5 inserts a program change at tick 0 on the track's channel, ahead of the notes
    // there so that they sound with it; 0 changes nothing.
    struct ProgramCase {
        int program;
        std::vector<Flat> expected;
    };
    for (const ProgramCase& c :
         {ProgramCase{5, {{0, 0xC3, 5, 0}, {0, 0x93, 60, 100}}}, ProgramCase{0, {{0, 0x93, 60, 100}}}}) {
        SCOPED_TRACE(c.program);
        TMidiData d;
        LoadBytes(d, File({0, 0x93, 60, 100, 0, 0xFF, 0x2F, 0}));
        // The channel comes from the note: 0x93 is channel 3, so the program change is written as
        // 0xC3.
        d.GetTrack(0)->SetProgram(c.program);
        EXPECT_EQ(ChannelMessages(*d.GetTrack(0)), c.expected);
        EXPECT_EQ(d.GetTrack(0)->Modified(), c.program != 0);
    }
    // Channel and name setters rewrite what is there.
    {
        TMidiData d;
        LoadBytes(d, File({0, 0xFF, 0x03, 2, 'a', 'b', 0, 0x90, 60, 100, 0, 0xC0, 7, 0, 0xFF, 0x2F, 0}));
        TMidiTrackStream& t = *d.GetTrack(0);
        // Only the low half of each status byte changes: 0x90 becomes 0x94 and 0xC0 becomes 0xC4.
        t.SetChannel(4);
        t.SetTrackName("Longer name");
        EXPECT_EQ(ChannelMessages(t), (std::vector<Flat>{{0, 0x94, 60, 100}, {0, 0xC4, 7, 0}}));
        EXPECT_EQ(t.GetTrackName(), "Longer name");
        // The count is still four: the longer name replaced the old event instead of joining it.
        EXPECT_EQ(t.Count(), 4);
    }
}

// A status byte where a data byte belongs ends the message there (its missing data 0) and
// starts the next one at the same time; what is saved then reads the same, here and in mido.
// Files we saved, read by mido as an independent reader.
void ExpectMidoReads(const std::vector<std::string>& saved)
{
    TLV_NEED(HaveMido(), "python3-mido");
    // Each file gets a Python process of its own; an exception in mido ends it with a nonzero exit
    // code.
    for (const std::string& path : saved)
        EXPECT_EQ(
            tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import mido,sys; mido.MidiFile(sys.argv[1])", path}),
            0)
            << path;
}

TEST(MidiFileStream, AStatusByteInADataByteEndsTheMessage)
{
    struct Case {
        const char* what;
        Bytes body;
        std::vector<Flat> expected;
    } cases[] = {
        {"second data byte", {0, 0x90, 60, 0x90, 62, 90, 0, 0xFF, 0x2F, 0}, {{0, 0x90, 60, 0}, {0, 0x90, 62, 90}}},
        {"first data byte", {5, 0xC0, 0xB0, 7, 100, 0, 0xFF, 0x2F, 0}, {{5, 0xC0, 0, 0}, {5, 0xB0, 7, 100}}},
        {"before a meta event", {0, 0x90, 60, 0xFF, 0x2F, 0}, {{0, 0x90, 60, 0}}},
    };
    tlv_test::TempDir dir;
    std::vector<std::string> saved;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMidiData d;
        LoadBytes(d, File(c.body));
        // In the first case the second 0x90 stands where the velocity of key 60 belongs, so that
        // velocity becomes 0. No delta is read before the new status, which leaves both notes at
        // tick 0.
        EXPECT_EQ(ChannelMessages(*d.GetTrack(0)), c.expected);
        TMidiData again;
        // The shortened message has to be saved with its missing byte and the next one with a
        // delta, or a second load would read something else.
        LoadBytes(again, d.SaveToBytes());
        EXPECT_EQ(ChannelMessages(*again.GetTrack(0)), c.expected);
        saved.push_back(dir.File("saved" + std::to_string(saved.size()) + ".mid"));
        tlv_test::WriteFileBytes(saved.back(), d.SaveToBytes());
    }
    ExpectMidoReads(saved);
}

// A track that loads, however damaged, saves as one that loads again, here and in mido.
TEST(MidiFileStream, AnOpenSysExIsClosedWhenSaved)
{
    struct Case {
        const char* what;
        Bytes body;
    } cases[] = {
        {"open at the end of a track without its end", {0, 0xF0, 2, 0x7E, 0x7F}},
        {"empty at the end", {0, 0x90, 60, 1, 0, 0xF0, 0}},
        {"open continuation at the end", {0, 0xF0, 1, 0x7E, 0, 0xF7, 1, 0x7F}},
    };
    tlv_test::TempDir dir;
    std::vector<std::string> saved;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMidiData d;
        LoadBytes(d, File(c.body));
        // The last entry is the end of track, which loading adds where the body has none.
        const std::vector<Flat> loaded = Flatten(*d.GetTrack(0));
        TMidiData again;
        ASSERT_NO_THROW(LoadBytes(again, d.SaveToBytes()));
        // The same events, the closing byte after them, the end last.
        std::vector<Flat> expected = loaded;
        // The closing byte appears as a continuation event, status 0xF7 with the single data byte
        // 0xF7, at the time of the end event and just ahead of it.
        expected.insert(expected.end() - 1, Flat{loaded.back().time, 0xF7, 0xF7, 1});
        EXPECT_EQ(Flatten(*again.GetTrack(0)), expected);
        saved.push_back(dir.File("closed" + std::to_string(saved.size()) + ".mid"));
        tlv_test::WriteFileBytes(saved.back(), d.SaveToBytes());
    }
    ExpectMidoReads(saved);
}

// A gap longer than a delta can hold is written in steps: the events after it keep their ticks.
TEST(MidiFileStream, AGapBeyondTheLongestDeltaKeepsTheLaterEventsInPlace)
{
    TMidiData d;
    d.AddTrack(0);
    TMidiTrackStream& t = *d.GetTrack(0);
    // A delta holds at most 0x0FFFFFFF, four groups of seven bits. This gap is twice that plus
    // 1000, so one extra step would not do, yet it still fits into 32 signed bits.
    const int32_t far = 0x0FFFFFFF * 2 + 1000;
    t.InsertEvent(0, 0x90, {60, 100, 0, 0});
    t.InsertEvent(far, 0x80, {60, 0, 0, 0});
    t.InsertEvent(far + 10, 0x90, {61, 100, 0, 0});
    TMidiData again;
    LoadBytes(again, d.SaveToBytes());
    // Only channel messages are compared, because whatever carries the steps in between is an
    // event too.
    EXPECT_EQ(ChannelMessages(*again.GetTrack(0)),
              (std::vector<Flat>{{0, 0x90, 60, 100}, {far, 0x80, 60, 0}, {far + 10, 0x90, 61, 100}}));
}

TEST(MidiFileStream, DamagedFilesAreRefusedAndLeaveTheObjectEmpty)
{
    // Seven bits per byte: 4 * 16384 + 34 * 128 + 112 = 70000.
    Bytes meta70000 = {0, 0xFF, 0x01, 0x84, 0xA2, 0x70}; // 70000 as a quantity
    meta70000.resize(meta70000.size() + 70000, 'a');
    struct Case {
        const char* what;
        Bytes bytes;
        const char* error;
    };
    // The body has four bytes, so the fifth byte from the end is the last one of the track length.
    // The value 0x40 claims 64 bytes where four follow.
    Bytes beyond = File({0, 0xFF, 0x2F, 0});
    beyond[beyond.size() - 5] = 0x40; // the track length's low byte
    const Case cases[] = {
        {"not a MIDI file", {'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 0, 0, 0}, "Invalid MIDI file ID"},
        {"header 5", Header(0, 1, 96, 5), "Invalid MIDI header size"},
        {"more tracks than the file holds", File({0, 0xFF, 0x2F, 0}, 2), "tracks"},
        {"chunk length beyond the file", beyond, "beyond the end of the file"},
        {"track id",
         [] {
             Bytes b = File({0, 0xFF, 0x2F, 0});
             // The header takes 14 bytes, so index 14 is the first letter of the track id.
             b[14] = 0;
             return b;
         }(),
         "Invalid track start ID"},
        {"quantity of 5 bytes", File({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 1}), "variable-length"},
        {"data byte before any status", File({0, 60, 100}), "Error in Running Status"},
        {"SysEx beyond the chunk", File({0, 0xF0, 0x20, 1, 2, 0xF7}), "beyond the end of the track"},
        {"unterminated SysEx", File({0, 0xF0, 2, 1, 2, 0, 0x90, 60, 1}), "Error in Sysex"},
        {"meta of 70000 bytes", File(meta70000), "in track 0"},
        {"note cut short", File({0, 0x90, 60}), "end of track"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMidiData data;
        data.AddTrack(1);
        try {
            LoadBytes(data, c.bytes);
            ADD_FAILURE() << "accepted";
        } catch (const std::exception& e) {
            // The expected text is just a part of the message, so the words around it are free to
            // change.
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
        data.Clear();
        EXPECT_EQ(data.TrackCount(), 0);
    }
    // Load from a file clears the object on failure.
    tlv_test::TempDir dir;
    // This file has a valid header and one valid track, but its header promises a second.
    tlv_test::WriteFileBytes(dir.File("bad.mid"), cases[2].bytes);
    TMidiData data;
    data.FileName = dir.File("bad.mid");
    EXPECT_THROW(data.Load(), EMidiData);
    EXPECT_FALSE(data.Active());
    EXPECT_EQ(data.TrackCount(), 0);
    EXPECT_EQ(data.Format(), 1);
    // The division must be the default again after the failed load.
    EXPECT_EQ(data.PPQN(), TMidiData::kDefaultDivision);
}

TEST(MidiFileStream, SeededDamageNeverCrashes)
{
    TLV_NEED(HaveMido(), "python3-mido");
    tlv_test::TempDir dir;
    ASSERT_EQ(RunMidiTool({"make", dir.File("in.mid"), "1", "96"}), 0);
    const Bytes good = tlv_test::ReadFileBytes(dir.File("in.mid"));
    // Every cut point first, then seeded damage.
    for (size_t cut = 0; cut < good.size(); ++cut)
        EXPECT_FALSE(LoadError(Bytes(good.begin(), good.begin() + int64_t(cut))).empty()) << cut;
    // The function returns true if the input was handled properly. Refusal by one of the three
    // listed exception types counts as that; input that loads must also survive saving and loading
    // with the same number of tracks.
    tlv_test::FuzzInChild(good, 78, tlv_test::FuzzRounds(400), [](const Bytes& bytes) {
        TMidiData data;
        try {
            LoadBytes(data, bytes);
        } catch (const EMidiData&) {
            return true;
        } catch (const EMidiTrackStream&) {
            return true;
        } catch (const EVirtualMemory&) {
            return true;
        }
        // What was read saves as a file that reads again.
        TMidiData again;
        try {
            LoadBytes(again, data.SaveToBytes());
        } catch (const std::exception&) {
            return false;
        }
        return again.TrackCount() == data.TrackCount();
    });
}

TEST(MidiFileStream, RiffDescendAndVirtualMemoryLimits)
{
    // A RIFF with a LIST before the RMID data: the reader finds "data" and reads only inside it.
    Bytes smf = File({0, 0xFF, 0x2F, 0});
    // The file inside has 14 + 8 + 4 = 26 bytes, so the low byte is enough for its size and the
    // other three stay 0.
    Bytes riff = {'R',
                  'I',
                  'F',
                  'F',
                  0,
                  0,
                  0,
                  0,
                  'R',
                  'M',
                  'I',
                  'D',
                  'L',
                  'I',
                  'S',
                  'T',
                  4,
                  0,
                  0,
                  0,
                  'I',
                  'N',
                  'F',
                  'O',
                  'd',
                  'a',
                  't',
                  'a',
                  uint8_t(smf.size()),
                  0,
                  0,
                  0};
    riff.insert(riff.end(), smf.begin(), smf.end());
    riff.push_back(0xEE); // a stray byte after the chunk
    // A RIFF size leaves out the id and the size field, hence the 8. Here it is 59 - 8 = 51, which
    // again fits into one byte.
    riff[4] = uint8_t(riff.size() - 8);
    TMemoryStream source(riff);
    TRiffStream stream(source);
    // The form type does not match, so the call throws. The next line shows that the stream can
    // still be used from the same place.
    EXPECT_THROW(stream.Descend("RMI", "RIFF"), ERiffError);
    stream.Descend("RMID", "RIFF");
    stream.Descend("data");
    // Reading is confined to the data chunk: the stray 0xEE behind it is not counted.
    EXPECT_EQ(stream.Remaining(), int64_t(smf.size()));
    TMidiData data;
    data.LoadFromStream(stream);
    EXPECT_EQ(data.TrackCount(), 1);
    EXPECT_THROW(stream.Descend("none"), ERiffError);

    EXPECT_THROW(TRiffFileStream("/nonexistent/x.rmi", fmOpenRead), ERiffError);

    TVirtualMemoryStream memory(3000);
    const Bytes block(10, 1);
    memory.Write(block.data(), 10);
    EXPECT_EQ(memory.Size(), TVirtualMemoryStream::kGrowStep);
    // The argument is the total size wanted, not an amount to add. A request of 2600 ends at the
    // capacity of 3000, and one of 3001 throws.
    memory.Grow(2500);
    EXPECT_EQ(memory.Size(), 2500);
    memory.Grow(2600); // a whole step more would pass the capacity
    EXPECT_EQ(memory.Size(), 3000);
    EXPECT_THROW(memory.Grow(3001), EVirtualMemory);
}

// RIFF bytes: little-endian sizes, as the container has them.
void PutLe32(Bytes& out, uint32_t v)
{
    for (int s = 0; s < 32; s += 8)
        out.push_back(uint8_t(v >> s));
}

// The declared size is independent of the body, so a test can make the two disagree. No padding
// byte is added after a body of odd length.
Bytes Chunk(const char* id, uint32_t declared, const Bytes& body = {})
{
    Bytes b(id, id + 4);
    PutLe32(b, declared);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

TEST(MidiFileStream, DamagedRiffChunksEndTheDescentWithAClearError)
{
    const Bytes smf = File({0, 0xFF, 0x2F, 0});
    Bytes zeroSized;
    // 5000 empty chunks of eight bytes each, none of them "data": the search must step over every
    // header and stop at the end of the form.
    for (int i = 0; i < 5000; ++i) {
        const Bytes junk = Chunk("JUNK", 0);
        zeroSized.insert(zeroSized.end(), junk.begin(), junk.end());
    }
    struct Case {
        const char* what;
        Bytes body;        // after "RMID"
        int64_t formSlack; // added to the form's true size
    };
    // The first chunk declares 126 bytes where 26 follow; the second form claims 64 bytes more
    // than the file has.
    const Case cases[] = {
        {"data past its form", Chunk("data", uint32_t(smf.size() + 100), smf), 0},
        {"a form past the file", Chunk("data", uint32_t(smf.size()), smf), 64},
        {"zero-size chunks only", zeroSized, 0},
    };
    tlv_test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The form size counts the four letters "RMID" as well as the body.
        Bytes riff = Chunk("RIFF", uint32_t(4 + c.body.size() + c.formSlack), Bytes{'R', 'M', 'I', 'D'});
        riff.insert(riff.end(), c.body.begin(), c.body.end());
        const std::string file = dir.File("damaged.rmi");
        tlv_test::WriteFileBytes(file, riff);
        TMidiData data;
        data.FileName = file;
        try {
            data.Load();
            ADD_FAILURE() << "a damaged RIFF loaded";
        } catch (const ERiffError& e) {
            EXPECT_NE(std::string(e.what()).find("Unable to descend into"), std::string::npos) << e.what();
        }
        EXPECT_EQ(data.TrackCount(), 0);
    }
}

TEST(MidiFileStream, SaveFailureKeepsTheOldFile)
{
    tlv_test::TempDir dir;
    TMidiData data;
    // NewFile supplies one track and AddTrack a second, which explains the size checked at the
    // end: a header of 14 bytes, then two tracks with eight bytes of chunk header and a four-byte
    // end event each.
    data.NewFile();
    data.AddTrack(1);
    data.FileName = dir.File("song.mid");
    data.Save();
    const Bytes before = tlv_test::ReadFileBytes(data.FileName);
    // Save does not create the folders, so it has to throw.
    data.FileName = dir.File("missing/folder/song.mid");
    EXPECT_THROW(data.Save(), EMidiData);
    EXPECT_EQ(tlv_test::ReadFileBytes(dir.File("song.mid")), before);
    EXPECT_EQ(before.size(), 14u + 2 * 12u);
}

} // namespace
