/*
 * Checks the sequencer's tempo calculator, its playback globals, program change texts and the
 * song's project info without opening a window. The calculator and text tests work on plain
 * values, while the others build a ProjectSong and read back what the tool wrote into song.seq.
 * The project info fixture also opens a settings file in a temporary folder and closes it
 * afterwards. Message boxes and file choosers are answered by a scripted interface, whose
 * expectations must be set before the call that triggers them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "../song/support/project_song.h"
#include "foundation/settings.h"
#include "scripted_user_interface.h"
#include "seqtools/beat_calculator.h"
#include "seqtools/program_change.h"
#include "seqtools/project_info.h"
#include "seqtools/sequencer_globals.h"
#include "song/sequencer.h"
#include "test_files.h"

using song_test::ProjectSong;

namespace {

TEST(BeatCalculator, DefaultsAndTheRulesAgree)
{
    tools::BeatCalculator c;
    c.Defaults(120);
    // 120 beats a minute are 2 a second and 500 ms each. Over 120 ticks that is 4.1667 ms a tick,
    // a quarter of the beat is the 125 ms sixteenth, and four beats fill the 2000 ms bar.
    EXPECT_DOUBLE_EQ(c.Frequency, 2);
    EXPECT_NEAR(c.TickLength, 4.1667, 1e-4);
    EXPECT_DOUBLE_EQ(c.Sixteenth, 125);
    EXPECT_DOUBLE_EQ(c.BarLength, 2000);

    c.Defaults(96);
    c.SetTempo(125);
    // At 125 the beat lasts 480 ms, so 96 ticks take 5 ms each and a bar 1920 ms.
    EXPECT_DOUBLE_EQ(c.TickLength, 5);
    EXPECT_DOUBLE_EQ(c.Sixteenth, 120);
    EXPECT_DOUBLE_EQ(c.BarLength, 1920);

    // Each input leads back to the same tempo.
    struct Case {
        const char* what;
        void (tools::BeatCalculator::*set)(double);
        double value;
    };
    const Case cases[] = {{"frequency", &tools::BeatCalculator::SetFrequency, 125.0 / 60},
                          {"tick", &tools::BeatCalculator::SetTickLength, 5},
                          {"bar", &tools::BeatCalculator::SetBarLength, 1920}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        tools::BeatCalculator x;
        x.Defaults(96);
        (x.*k.set)(k.value);
        EXPECT_NEAR(x.Tempo, 125, 1e-9);
        EXPECT_NEAR(x.BarLength, 1920, 1e-9);
        EXPECT_NEAR(x.Sixteenth, 120, 1e-9);
    }

    c.SetBeatValue(8);
    c.SetBeatsPerMeasure(6);
    // Six eighths hold 6 * 16 / 8 = 12 sixteenths. The sixteenth keeps its 120 ms, so the bar
    // shrinks to 1440 ms.
    EXPECT_EQ(c.N16(), 12);
    EXPECT_DOUBLE_EQ(c.BarLength, 12 * 120);

    // Lengths of zero, and a resolution too fine for a sixteenth, change nothing.
    c.SetTickLength(0);
    c.SetBarLength(-1);
    EXPECT_DOUBLE_EQ(c.Tempo, 125);
    // With two ticks to a quarter, a sixteenth is half a tick, so the bar length gives no tempo
    // and the 120 set by Defaults stays.
    c.Defaults(2);
    c.SetBarLength(1000);
    EXPECT_TRUE(std::isfinite(c.Tempo));
    EXPECT_DOUBLE_EQ(c.Tempo, 120);
}

TEST(SequencerGlobals, TransposingDuringPlaybackStopsTheSoundingNotes)
{
    song_test::DataFolderScope folders;
    ProjectSong song;
    song_test::CaptureCard card(1, "Synth");
    TSequencerTrack* t = song.AddTrack("Lead", ttSynth, 0, {{0, 60}});
    t->Plugin = &card;
    t->MIDIChannel = 2;
    tools::SequencerGlobals g(song.seq, nullptr);

    g.SetTranspose(5);
    EXPECT_EQ(song.seq.GlobalTranspose.load(), 5);
    EXPECT_TRUE(card.notesOff.empty());
    song.seq.Playing = true;
    // Playing is what makes this transpose silence the track's channel, 2; the one before it sent
    // nothing. The value is clamped from -40 to -36.
    g.SetTranspose(-40);
    EXPECT_EQ(g.Transpose(), -36);
    EXPECT_EQ(card.notesOff, std::vector<int32_t>{2});
    EXPECT_EQ(g.TransposeText(), "-36 semi-tones");
    song.seq.Playing = false;

    g.SetVelocity(40);
    // The percentage is stored as a factor, 40 / 100 = 0.4. The time adjustment below is limited
    // instead, from -600 to -512.
    EXPECT_FLOAT_EQ(song.seq.VelocityFactor.load(), 0.4f);
    EXPECT_EQ(g.VelocityText(), "40%");
    g.SetTimeAdjust(-600);
    EXPECT_FLOAT_EQ(song.seq.MidiTimeAdjust, -512);
    EXPECT_EQ(g.TimeAdjustText(), "-512");
    // Locals are destroyed in reverse order, card before song, so the track must drop its pointer
    // here or it would dangle while the song is torn down.
    t->Plugin = nullptr;
}

TEST(ProgramChange, TextsGiveNumbersInRange)
{
    struct Case {
        const char* text;
        int32_t bank, patch;
    };
    // Bank and patch come from the same leading number but have different limits: 20000 is cut to
    // 16383 for the bank and to 127 for the patch, while 300 fits the bank. Text without a number
    // and negative numbers give 0.
    const Case cases[] = {{"20000=Name", 16383, 127}, {"---", 0, 0},    {"", 0, 0},
                          {" 12=Strings ", 12, 12},   {"-5=Bad", 0, 0}, {"300", 300, 127}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tools::ProgramChangeBank(c.text), c.bank);
        EXPECT_EQ(tools::ProgramChangePatch(c.text), c.patch);
    }
}

TEST(ProjectInfo, CommaTextsRoundTrip)
{
    // A line with a blank, comma or quote is quoted, and quotes inside it are doubled. The empty
    // line becomes a bare pair of quotes, so it is not lost on the way back.
    const std::vector<std::string> lines = {"plain", "two words", "a,b", "say \"hi\"", ""};
    EXPECT_EQ(tools::LinesToCommaText(lines), "plain,\"two words\",\"a,b\",\"say \"\"hi\"\"\",\"\"");
    EXPECT_EQ(tools::CommaTextToLines(tools::LinesToCommaText(lines)), lines);
}

// The folders member exists before SetUp runs and is destroyed after TearDown, so the settings
// file is closed while its folder is still there.
struct ProjectInfoTest : ::testing::Test {
    song_test::DataFolderScope folders;
    void SetUp() override
    {
        std::filesystem::create_directories(ConfigFolder);
        OpenGlobalConfig(folders.home.File("settings.ini"));
    }
    void TearDown() override { CloseGlobalConfig(); }
};

TEST_F(ProjectInfoTest, AnEmptyMemoKeepsTheNotesAndTheInfoIsSavedWithTheSong)
{
    ProjectSong song;
    song.Fill();
    tools::ProjectInfo info(song.seq);
    info.Prepare();
    EXPECT_EQ(info.Fields[tools::kInfoTitle], "Night Drive");
    // The song holds its notes without quotes, so the blanks split them as well as the comma, and
    // two lines come out as four.
    EXPECT_EQ(info.Notes, (std::vector<std::string>{"first", "line", "second", "line"}));
    info.Notes.clear();
    info.Fields[tools::kInfoFax] = "555-0100";
    info.Fields[tools::kInfoWebsite] = std::string(300, 'w');
    info.ShowOnLoad = true;
    info.StoreInfo();
    EXPECT_EQ(std::string(song.seq.SongInfo.Notes.begin(), song.seq.SongInfo.Notes.end()), "first line,second line");
    EXPECT_EQ(song.seq.SongInfo.Strings[tools::kInfoWebsite].size(), 255u);

    // These lines hold blanks and a comma, so they come back as two lines only because storing
    // quotes them.
    info.Notes = {"Mix at -6 dB", "bridge, again"};
    info.StoreInfo();
    const std::string path = folders.home.File("info.cmc");
    ASSERT_TRUE(song.seq.WriteProjectFile(path, true));
    ProjectSong opened;
    ASSERT_TRUE(opened.seq.LoadProject(path));
    tools::ProjectInfo again(opened.seq);
    again.Prepare();
    EXPECT_EQ(again.Fields[tools::kInfoFax], "555-0100");
    EXPECT_TRUE(again.ShowOnLoad);
    EXPECT_EQ(again.Notes, (std::vector<std::string>{"Mix at -6 dB", "bridge, again"}));
}

TEST_F(ProjectInfoTest, LoadDefaultThenOkStoresTheShownValues)
{
    ProjectSong song;
    song.seq.SongInfo.Strings[tools::kInfoAuthor] = "Default Author";
    tools::ProjectInfo info(song.seq);
    ASSERT_TRUE(info.SetAsDefault());
    song.seq.SongInfo.Strings[tools::kInfoAuthor] = "Song Author";
    // Prepare copies the song's values into the fields; LoadDefault then replaces the song's
    // values but not the fields. StoreInfo therefore writes the shown Song Author back over
    // Default Author.
    info.Prepare();
    info.LoadDefault();
    EXPECT_EQ(song.seq.SongInfo.Strings[tools::kInfoAuthor], "Default Author");
    info.StoreInfo();
    EXPECT_EQ(song.seq.SongInfo.Strings[tools::kInfoAuthor], "Song Author");

    info.SetNeverShow(true);
    EXPECT_TRUE(IniReadBool("SEQ", "NEVERSHOWPROJINFO", false));
    const auto stats = info.Statistics();
    EXPECT_EQ(stats[0], "Number of Tracks = 0");
    EXPECT_EQ(stats[1], "Number Of Events = 0 : 0 bytes");
    // rfind from position 0 tests for a prefix; the seconds are left open because they depend on
    // the run.
    EXPECT_EQ(stats.back().rfind("Editing Time : 0 hours : 0 minutes : ", 0), 0u);
}

TEST_F(ProjectInfoTest, NotesFromATextFileAskBeforeReplacingTheMemo)
{
    ProjectSong song;
    tools::ProjectInfo info(song.seq);
    info.Notes = {"keep"};
    const std::string file = folders.home.File("notes.txt");
    tlv_test::WriteFileText(file, "one\r\ntwo\n");
    {
        // This interface ends with the block, so the next one starts with its own script. No file
        // answer is scripted, since a No must return before a file is asked for.
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("This will clear the current text . Continue ?", mrNo);
        EXPECT_FALSE(info.OpenNotes());
        EXPECT_EQ(info.Notes, std::vector<std::string>{"keep"});
    }
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("This will clear the current text . Continue ?", mrYes);
    ui.ExpectOpenFile(true, file);
    EXPECT_TRUE(info.OpenNotes());
    // The CR of the first line is dropped, and the final line break adds no empty third line.
    // Saving ends both lines with a bare LF.
    EXPECT_EQ(info.Notes, (std::vector<std::string>{"one", "two"}));
    ui.ExpectSaveFile(true, folders.home.File("out.txt"));
    EXPECT_TRUE(info.SaveNotes());
    EXPECT_EQ(tlv_test::ReadFileText(folders.home.File("out.txt")), "one\ntwo\n");
}

} // namespace
