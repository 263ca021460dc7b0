/*
 * Builds small Standard MIDI Files, some byte by byte and some through RunMidiTool, imports them
 * into a sequencer, exports songs again and checks names, channels, timing and track counts.
 * Byte-built files come from SmfOf and go to a temporary folder, where ImportMidiFile or the
 * import dialog reads them. Export asks the ExportOptions hook for its mode; the hook outlives a
 * single test, so a test that sets it must clear it again. The failure tests check that a refused
 * file or a cancelled dialog leaves the song or the disk as it was.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "fuzz_files.h"
#include "platform/path_lookup.h"
#include "require_tools.h"
#include "scripted_user_interface.h"
#include "song/midi_file_stream.h"
#include "support/midi_tool.h"
#include "song/midi_song_file.h"
#include "support/project_song.h"
#include "test_files.h"

namespace {

using Bytes = std::vector<uint8_t>;
using song_test::ProjectSong;

using song_test::HaveMido;
using song_test::RunMidiTool;

// Sets the export mode the options dialog answers with, for the scope.
struct ExportAnswer {
    // The lambda captures the mode by value because it runs later, during the export, when the
    // constructor's argument is gone. Returning true accepts the options; a hook that returns
    // false cancels the export.
    explicit ExportAnswer(song::MidiExportMode mode)
    {
        song::MidiHooks().ExportOptions = [mode](song::MidiExportOptions& o) {
            o.Mode = mode;
            return true;
        };
    }
    // The hook goes back to empty, not to an earlier value, so only one ExportAnswer may be alive
    // at a time.
    ~ExportAnswer() { song::MidiHooks().ExportOptions = nullptr; }
};

// Joins a header chunk and one track chunk per body, with a fixed division of 96 ticks per
// quarter. Counts and lengths are big-endian: 65535 tracks become FF FF, and a 4-byte body gets
// the length 0, 0, 0, 4. Bodies are copied unchanged, so each must bring its own delta times and,
// to be complete, its end-of-track event.
Bytes SmfOf(int format, const std::vector<Bytes>& bodies)
{
    const size_t tracks = bodies.size();
    Bytes b = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, uint8_t(format), uint8_t(tracks >> 8), uint8_t(tracks), 0, 96};
    for (const Bytes& body : bodies) {
        const uint32_t n = uint32_t(body.size());
        b.insert(b.end(), {'M', 'T', 'r', 'k', uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
        b.insert(b.end(), body.begin(), body.end());
    }
    return b;
}

TEST(MidiSongFile, MidoFilesImportAndExportWithTheSameMusic)
{
    TLV_NEED(HaveMido(), "python3-mido");
    tlv_test::TempDir dir;
    struct Case {
        int format, division;
        song::MidiExportMode mode;
        int tracks;
        bool playingFirst = false; // the lead in the first track, beside the tempo map
    };
    // The last number is the track count expected in the exported file. PerChannel gives 17
    // whatever the input: the conductor and one track for each of the 16 MIDI channels.
    const Case cases[] = {
        {0, 96, song::MidiExportMode::AsTheyAre, 3},          {1, 96, song::MidiExportMode::AsTheyAre, 3},
        {1, 120, song::MidiExportMode::PerChannel, 17},       {1, 480, song::MidiExportMode::AsTheyAre, 3},
        {0, 480, song::MidiExportMode::PerChannel, 17},       {1, 96, song::MidiExportMode::AsTheyAre, 3, true},
        {1, 480, song::MidiExportMode::PerChannel, 17, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + "/" + std::to_string(c.division) + " mode " +
                     std::to_string(int(c.mode)) + (c.playingFirst ? " playing first track" : ""));
        const std::string in = dir.File("in.mid"), out = dir.File("out.mid");
        std::vector<std::string> make = {"make", in, std::to_string(c.format), std::to_string(c.division)};
        if (c.playingFirst) make.push_back("playing-first");
        ASSERT_EQ(RunMidiTool(make), 0);
        ProjectSong s;
        std::string error;
        ASSERT_TRUE(song::ImportMidiFile(s.seq, in, error)) << error;
        // The import names the song after the MIDI file but with the project extension, so a later
        // save cannot overwrite the MIDI file.
        EXPECT_EQ(s.seq.FileName, "in.cmc");
        EXPECT_TRUE(s.seq.Modified);
        EXPECT_EQ(s.seq.TicksPerQuarter(), c.division);
        // Must exist before the export below, which takes its mode from it, and ends with this
        // round so the next case can install its own.
        ExportAnswer answer(c.mode);
        ASSERT_TRUE(song::ExportMidiFile(s.seq, out, error)) << error;
        // The tool reads both files itself, so an error that import and export share cannot cancel
        // itself out unnoticed.
        EXPECT_EQ(RunMidiTool({"song", in, out, std::to_string(c.tracks)}), 0);
    }
}

struct TrackView {
    std::string name;
    int channel;
    bool drum;
};

// Copies the fields the tests compare into plain values, turning the numeric drum flag into a
// bool, so expectations need no sequencer objects.
std::vector<TrackView> Tracks(TSequencer& seq)
{
    std::vector<TrackView> out;
    for (int32_t i = 0; i < seq.Tracks().Count(); ++i) {
        const TSequencerTrack* t = seq.Tracks().GetTrack(i);
        out.push_back({t->Name, t->MIDIChannel, t->DrumTrack != 0});
    }
    return out;
}

TEST(MidiSongFile, ImportEdgeCases)
{
    tlv_test::TempDir dir;
    // Delta time 0 followed by the end-of-track meta event. As a whole body it makes an empty
    // track, used below as a conductor that holds nothing.
    const Bytes end = {0, 0xFF, 0x2F, 0};
    struct Case {
        const char* what;
        Bytes file;
        std::vector<std::string> names;
        std::vector<int> channels;
        std::vector<bool> drums;
        int32_t markers = 0;
    };
    // Channels are counted from 0, so status 0x99 is channel 9, shown to users as 10. Format 0 is
    // split into one track per channel and its channel 10 is not marked as drums, while in formats
    // 1 and 2 it is. Unnamed tracks take their index in the file: the first is skipped when it
    // only conducts, which makes the next "Track 1", but it becomes "Track 0" when it has notes.
    const Case cases[] = {
        {"format 0 on channels 1 and 10",
         SmfOf(0, {{0, 0x90, 60, 100, 10, 0x99, 36, 100, 10, 0x80, 60, 0, 0, 0x89, 36, 0, 0, 0xFF, 0x2F, 0}}),
         {"Channel 1", "Channel 10"},
         {0, 9},
         {false, false}},
        {"format 1 channel 10 is drums",
         SmfOf(1, {end,
                   {0, 0xFF, 3, 3, 'K', 'i', 't', 0, 0x99, 36, 100, 0, 0xFF, 0x2F, 0},
                   {0, 0x92, 50, 1, 0, 0xFF, 0x2F, 0}}),
         {"Kit", "Track 2"},
         {9, 2},
         {true, false}},
        {"conductor only", SmfOf(1, {{0, 0xFF, 6, 1, 'M', 0, 0xFF, 0x2F, 0}}), {}, {}, {}, 1},
        {"format 1 whose first track plays beside the tempo",
         SmfOf(1, {{0, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20, 0, 0x90, 60, 100, 10, 0x80, 60, 0, 0, 0xFF, 0x2F, 0},
                   {0, 0x91, 50, 1, 0, 0xFF, 0x2F, 0}}),
         {"Track 0", "Track 1"},
         {0, 1},
         {false, false}},
        {"format 2 whose only track plays", SmfOf(2, {{0, 0x99, 36, 100, 0, 0xFF, 0x2F, 0}}), {"Track 0"}, {9}, {true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tlv_test::WriteFileBytes(dir.File("f.mid"), c.file);
        ProjectSong s;
        std::string error;
        ASSERT_TRUE(song::ImportMidiFile(s.seq, dir.File("f.mid"), error)) << error;
        const auto tracks = Tracks(s.seq);
        // Has to stop the test on a mismatch, because the loop indexes the three expected lists by
        // the imported track number. Those lists must therefore have equal lengths in every case.
        ASSERT_EQ(tracks.size(), c.names.size());
        for (size_t i = 0; i < tracks.size(); ++i) {
            EXPECT_EQ(tracks[i].name, c.names[i]);
            EXPECT_EQ(tracks[i].channel, c.channels[i]);
            EXPECT_EQ(tracks[i].drum, c.drums[i]);
        }
        EXPECT_EQ(s.seq.Markers().Count(), c.markers) << "a format-1 file's conductor keeps its markers";
    }

    // A lone note-on keeps 20 ticks; the clip starts at the first event.
    tlv_test::WriteFileBytes(dir.File("lone.mid"), SmfOf(1, {end, {0x60, 0x90, 60, 100, 0, 0xFF, 0x2F, 0}}));
    ProjectSong s;
    std::string error;
    ASSERT_TRUE(song::ImportMidiFile(s.seq, dir.File("lone.mid"), error)) << error;
    const TTrackClip* clip = s.seq.Tracks().GetTrack(0)->Clips.GetClip(0);
    // The delta 0x60 puts the note at tick 96. That offset moves into the clip's position, and
    // event times count from the clip's start, so the event itself is at 0.
    EXPECT_EQ(clip->Position(), 0x60);
    ASSERT_EQ(clip->Pattern()->Count(), 1);
    EXPECT_EQ(clip->Pattern()->Event(0)->Time, 0);
    EXPECT_EQ(clip->Pattern()->Event(0)->Duration, 20);
    // The song has no project file yet: saving asks where, offering the file's name.
    EXPECT_TRUE(s.seq.Untitled);
    EXPECT_EQ(s.seq.FileName, "lone.cmc");
}

// The channel messages of one exported track as (tick, status, data 1, data 2).
std::vector<std::array<int, 4>> ChannelMessages(const TMidiTrackStream& t)
{
    std::vector<std::array<int, 4>> out;
    for (int i = 0; i < t.Count(); ++i)
        if (const TMidiEvent& e = *t.EventAt(i); e.IsChannelMessage())
            out.push_back({e.Time, e.Status, e.Data[0], e.Data[1]});
    return out;
}

TEST(MidiSongFile, ExportEdgeCases)
{
    // The expected messages are only the beginning of the track. Status 0x93 is a note-on and 0x83
    // a note-off on channel 3, and a 60-tick note from 960 ends at 1020. With a transpose of 70,
    // note 60 would become 130 and is held at 127; the note-off must be clamped the same way or
    // the note would never stop.
    struct Case {
        const char* what;
        int16_t patch, transpose;
        std::vector<std::array<int, 4>> expected;
    };
    // ProjectSong's "Lead" plays 60, 64 and 67 at 960 + 0/120/240 with 60-tick notes.
    const Case cases[] = {
        {"patch 0 writes no program", 0, 0, {{960, 0x93, 60, 100}, {1020, 0x83, 60, 0}}},
        {"transposed beyond 127 clamps", 0, 70, {{960, 0x93, 127, 100}, {1020, 0x83, 127, 0}}},
        {"patch 5 writes its program first", 5, 0, {{0, 0xC3, 5, 0}, {960, 0x93, 60, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectSong s;
        TSequencerTrack* t = s.AddTrack("Lead", ttMidi, 960, {{0, 60}});
        t->MIDIChannel = 3;
        t->Patch = c.patch;
        t->TransPose = c.transpose;
        s.seq.Tracks().GetTrack(0)->Patch = c.patch;
        for (auto mode : {song::MidiExportMode::AsTheyAre, song::MidiExportMode::PerChannel}) {
            TMidiData data;
            song::BuildMidiExport(s.seq, mode, data);
            ASSERT_EQ(data.TrackCount(), mode == song::MidiExportMode::PerChannel ? 17 : 2);
            // Track 0 is the conductor in both modes. Per channel, channel 3 is therefore at index
            // 3 + 1 = 4; otherwise the song's only track is at index 1.
            const TMidiTrackStream& track = *data.GetTrack(mode == song::MidiExportMode::PerChannel ? 4 : 1);
            const auto m = ChannelMessages(track);
            // Guards the line below, which would step past the end of a shorter list.
            ASSERT_GE(m.size(), c.expected.size());
            EXPECT_EQ(std::vector(m.begin(), m.begin() + int64_t(c.expected.size())), c.expected);
            EXPECT_EQ(track.GetTrackName(), "Lead");
        }
    }
}

TEST(MidiSongFile, DamagedFilesLeaveTheSongAsItWas)
{
    TLV_NEED(HaveMido(), "python3-mido");
    tlv_test::TempDir dir;
    ASSERT_EQ(RunMidiTool({"make", dir.File("in.mid"), "1", "96"}), 0);
    const Bytes good = tlv_test::ReadFileBytes(dir.File("in.mid"));
    ProjectSong s;
    s.Fill();
    const std::string before = s.seq.FileName;
    const int32_t tracks = s.seq.Tracks().Count();
    // Cuts the file at 0, 7, 14 and so on, always short of its full length, so the empty file is
    // covered too. The same filled song takes every failed import, which lets the checks after the
    // loop catch even one that changed it.
    for (size_t cut = 0; cut < good.size(); cut += 7) {
        tlv_test::WriteFileBytes(dir.File("cut.mid"), Bytes(good.begin(), good.begin() + int64_t(cut)));
        std::string error;
        EXPECT_FALSE(song::ImportMidiFile(s.seq, dir.File("cut.mid"), error)) << cut;
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    EXPECT_FALSE(song::ImportMidiFile(s.seq, dir.File("missing.mid"), error));
    EXPECT_EQ(s.seq.FileName, before);
    EXPECT_EQ(s.seq.Tracks().Count(), tracks);
    EXPECT_EQ(s.seq.Markers().Count(), 1);

    // Whatever damage: the import ends, with the song or an error.
    tlv_test::FuzzInChild(good, 142, tlv_test::FuzzRounds(200), [&](const Bytes& bytes) {
        tlv_test::WriteFileBytes(dir.File("fuzz.mid"), bytes);
        // A new song for each input keeps whatever one damaged import leaves behind from affecting
        // the next. The import's result is ignored, since some damage still leaves a readable
        // file.
        ProjectSong fresh;
        std::string e;
        song::ImportMidiFile(fresh.seq, dir.File("fuzz.mid"), e);
        return true;
    });
}

// The most tracks a file can name, every one empty: each becomes a track of the song.
TEST(MidiSongFile, AFileOfTheMostEmptyTracksImports)
{
    tlv_test::TempDir dir;
    // The header stores the track count in two bytes, so 65535 is the highest it can hold.
    constexpr int kTracks = 0xFFFF;
    const std::vector<Bytes> bodies(kTracks, Bytes{0, 0xFF, 0x2F, 0});
    tlv_test::WriteFileBytes(dir.File("many.mid"), SmfOf(1, bodies));
    ProjectSong s;
    std::string error;
    ASSERT_TRUE(song::ImportMidiFile(s.seq, dir.File("many.mid"), error)) << error;
    EXPECT_EQ(s.seq.Tracks().Count(), kTracks - 1) << "the first is the conductor";
    // The conductor is not a song track, so the last of the 65534 tracks has index 65533, yet its
    // name keeps its index in the file: "Track 65534".
    EXPECT_EQ(s.seq.Tracks().GetTrack(kTracks - 2)->Name, "Track " + std::to_string(kTracks - 1));
}

TEST(MidiSongFile, ExportCancelAndFailure)
{
    tlv_test::TempDir dir;
    ProjectSong s;
    s.Fill();
    std::string error;
    // A false answer means cancel, which must come before the output file is created.
    song::MidiHooks().ExportOptions = [](song::MidiExportOptions&) { return false; };
    EXPECT_FALSE(song::ExportMidiFile(s.seq, dir.File("x.mid"), error));
    EXPECT_FALSE(plat::FileExists(dir.File("x.mid")));
    song::MidiHooks().ExportOptions = nullptr;
    // With the hook cleared nothing cancels the export, so it gets as far as creating the file and
    // fails on the folder that does not exist.
    EXPECT_FALSE(song::ExportMidiFile(s.seq, dir.File("no/folder/x.mid"), error));
    EXPECT_NE(error.find("Unable to create"), std::string::npos);
}

} // namespace

namespace {

TEST(MidiSongFile, DialogsChooseTheFileAndReportErrors)
{
    tlv_test::TempDir dir;
    const std::string good = dir.File("tune.mid"), bad = dir.File("bad.mid");
    tlv_test::WriteFileBytes(good,
                             SmfOf(1, {{0, 0xFF, 0x2F, 0}, {0, 0x90, 60, 100, 10, 0x80, 60, 0, 0, 0xFF, 0x2F, 0}}));
    // The header announces 2 bytes of data where the format needs at least 6, which leads to the
    // message expected below.
    tlv_test::WriteFileBytes(bad, {'M', 'T', 'h', 'd', 0, 0, 0, 2});
    ProjectSong s;
    {
        // Answers are queued before each call: a bad file, a cancelled choice, then a good file.
        // The song must still have no tracks after the first two. The block ends this script
        // before the export starts its own, so each AllAnswered covers only its own steps.
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectOpenFile(true, bad).ExpectMessage("Invalid MIDI header size", mrOk);
        EXPECT_FALSE(song::ImportMidiDialog(s.seq));
        ui.ExpectOpenFile(false);
        EXPECT_FALSE(song::ImportMidiDialog(s.seq));
        EXPECT_EQ(s.seq.Tracks().Count(), 0);
        ui.ExpectOpenFile(true, good);
        EXPECT_TRUE(song::ImportMidiDialog(s.seq));
        EXPECT_EQ(s.seq.Tracks().Count(), 1);
        EXPECT_FALSE(s.seq.TemplateLoading);
        const auto& log = ui.StepLog();
        EXPECT_NE(std::find(log.begin(), log.end(), "progress 100 Done Importing File"), log.end());
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // last log entry begins with "end ", meaning the progress display was closed.
        EXPECT_EQ(log.back().rfind("end ", 0), 0u);
        EXPECT_TRUE(ui.AllAnswered());
    }
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectSaveFile(true, dir.File("out.mid"));
    EXPECT_TRUE(song::ExportMidiDialog(s.seq));
    // Loads the saved file afresh, so the count of 2, the conductor and the one imported track,
    // comes from disk and not from the song.
    TMidiData data;
    data.FileName = dir.File("out.mid");
    data.Load();
    EXPECT_EQ(data.TrackCount(), 2);
    EXPECT_TRUE(ui.AllAnswered());
}

} // namespace
