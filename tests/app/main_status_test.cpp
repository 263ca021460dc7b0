// The main window's rules without the window: the autosave count of the status tick, the
// transport bar's texts, the level meter, the engine restart reset and the files handed over.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "app/main_status.h"
#include "foundation/settings.h"
#include "scripted_user_interface.h"
#include "test_files.h"

namespace {

constexpr uint32_t kMinute = 60000;

// Autosave is on with a 7 minute interval and no prompt, and the count starts at 1000 rather than
// 0, so a clock that used the absolute time instead of the difference would be noticed.
struct Autosave : testing::Test {
    Autosave()
    {
        settings.Autosave = true;
        settings.AutoSaveTime = 7;
        settings.AutoSavePrompt = false;
        clock.Reset(1000);
    }
    bool Tick(uint32_t now, bool playing = false)
    {
        // The prompt callback counts the question and then returns answer through the comma
        // operator. The result tells whether this tick saved.
        return clock.Tick(
            now, settings, playing, [this] { return ++prompts, answer; }, [this] { ++saves; });
    }
    fnd::MirelSettings settings;
    app::AutosaveClock clock;
    int saves = 0, prompts = 0;
    bool answer = true;
};

TEST_F(Autosave, ComesAtTheFirstTickAfterTheTimeAndWaitsForTheStop)
{
    // Exactly 7 minutes is not yet enough; the interval must be exceeded, which the next tick does
    // by 500 ms.
    EXPECT_FALSE(Tick(1000 + 7 * kMinute));
    EXPECT_TRUE(Tick(1000 + 7 * kMinute + 500));
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(clock.Elapsed(), 0u);
    // The count restarted at the save, so this tick is 7 minutes 59.5 seconds later and already
    // due. Playing holds the save back without losing it, and the first stopped tick makes it.
    EXPECT_FALSE(Tick(1000 + 15 * kMinute, true)) << "not while playing";
    EXPECT_FALSE(Tick(1000 + 15 * kMinute + 500, true));
    EXPECT_TRUE(Tick(1000 + 15 * kMinute + 1000)) << "the first tick after the stop";
    EXPECT_EQ(saves, 2);
}

TEST_F(Autosave, NoToThePromptRestartsTheCountAndAutosaveOffCountsNothing)
{
    settings.AutoSavePrompt = true;
    answer = false;
    // Eight minutes is past the interval, so the question is asked. Refusing restarts the count as
    // a save would, which keeps the prompt from returning at the next tick.
    EXPECT_FALSE(Tick(1000 + 8 * kMinute));
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(clock.Elapsed(), 0u);
    settings.Autosave = false;
    // Twelve more minutes pass with autosave off and the elapsed time is still 0.
    EXPECT_FALSE(Tick(1000 + 20 * kMinute));
    EXPECT_EQ(clock.Elapsed(), 0u);
}

// Following a risky card: a change is written once it is kFollowMs old, later changes in that
// time go with it, a busy song delays it, and with nothing new nothing is written.
TEST_F(Autosave, FollowWritesEachChangeSecondsAfterItOnce)
{
    constexpr uint32_t kWait = app::AutosaveClock::kFollowMs;
    struct Step {
        uint32_t now, changes;
        bool busy, writes;
    };
    // The count of changes is a running total, and a rise begins a wait only if none is under way:
    // the rise from 1 to 4 does not move the due time. A wait of exactly kFollowMs is enough, as
    // the last row shows, unlike the interval of Tick.
    const Step steps[] = {
        {1000, 0, false, false},               // nothing changed yet
        {1500, 1, false, false},               // a change: its wait begins
        {1500 + kWait / 2, 4, false, false},   // more steps of the drag
        {1500 + kWait, 5, true, false},        // due, but the song is being rebuilt
        {2000 + kWait, 5, false, true},        // the drag's copy
        {2500 + kWait, 5, false, false},       // nothing new
        {9000 + kWait, 5, false, false},
        {10000 + kWait, 6, false, false},      // the next change waits its own time
        {10000 + 2 * kWait, 6, false, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.now);
        const int before = saves;
        EXPECT_EQ(clock.Follow(step.now, settings, step.busy, step.changes, [this] { ++saves; }), step.writes);
        EXPECT_EQ(saves - before, step.writes ? 1 : 0);
    }
    settings.Autosave = false;
    EXPECT_FALSE(clock.Follow(60000, settings, false, 9, [this] { ++saves; })) << "autosave off";
}

TEST(MainStatus, TransportTexts)
{
    // Tempo is stored in hundredths: 120.5 becomes 12050, and 99.994 gives 9999. The time is in
    // milliseconds and its hundredths are cut, not rounded: 3723456 is 1 h 2 min 3.456 s and ends
    // in .45.
    EXPECT_EQ(app::TempoEventValue(120.5), 12050);
    EXPECT_EQ(app::TempoEventValue(99.994), 9999);
    EXPECT_EQ(app::TimeText(3723456.0), "0001:02:03.45");
    EXPECT_EQ(app::RateText(44100), "32bit 44.1K");
    EXPECT_EQ(app::RateText(48000), "32bit 48.0K");
    EXPECT_EQ(app::CpuText(12.34f), "12.3%");
    // The output volume's gain, 20 log10 of its fraction: the 20 % a first start has is 14 dB down.
    for (const auto& [percent, text] : {std::pair{100, "0.0 dB"}, std::pair{50, "-6.0 dB"},
                                        std::pair{20, "-14.0 dB"}, std::pair{1, "-40.0 dB"}, std::pair{0, "-inf dB"}})
        EXPECT_EQ(app::VolumeText(percent), text) << percent << " %";
    const app::UndoCaptions none = app::MakeUndoCaptions("", "", 0);
    EXPECT_EQ(none.Undo, "Nothing to undo");
    EXPECT_EQ(none.Redo, "Redo");
    EXPECT_EQ(none.Clear, "Clear Undos ( 0 )");
    EXPECT_FALSE(none.CanUndo || none.CanRedo || none.CanClear);
    const app::UndoCaptions some = app::MakeUndoCaptions("Put Clip", "Delete", 3);
    EXPECT_EQ(some.Undo, "Undo Put Clip");
    EXPECT_EQ(some.Redo, "Redo Delete");
    EXPECT_TRUE(some.CanClear);
}

TEST(MainStatus, LevelBarsTurnRedAboveHalfScale)
{
    constexpr int32_t h = 100;
    struct Case {
        float level;
        int32_t top;
        bool red;
    };
    // The top is measured downwards, so a louder level gives a smaller number: with a height of
    // 100, silence is at 100 and 0.5 at 25. From 0.7 on it stays at 0 instead of leaving the
    // meter. Red means strictly above the limit, which therefore lies below the 10 of level 0.6
    // and no higher than the 25 of level 0.5.
    const Case cases[] = {{0.0f, 100, false}, {0.5f, 25, false}, {0.6f, 10, true}, {0.7f, 0, true}, {2.0f, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        const int32_t top = app::LevelBarTop(c.level, h);
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(top < app::LevelRedLimit(h), c.red);
    }
}

TEST(MainStatus, EngineRestartResetsOnlyAfterALoad)
{
    // A load arms the watch and a stop disarms it, so a restart is reported only when no stop came
    // between it and the load.
    app::EngineRestartWatch watch;
    EXPECT_FALSE(watch.EngineRestarted());
    watch.SongLoaded();
    watch.EngineStopped();
    EXPECT_FALSE(watch.EngineRestarted()) << "stop then restart";
    watch.SongLoaded();
    EXPECT_TRUE(watch.EngineRestarted()) << "restart alone after a load";
}

TEST(MainStatus, ProjectInfoPromptOnlyForTitledLoadedSongs)
{
    EXPECT_TRUE(app::ShowProjectInfoAfterLoad(false, false, true, false));
    EXPECT_FALSE(app::ShowProjectInfoAfterLoad(false, true, true, false)) << "untitled";
    EXPECT_FALSE(app::ShowProjectInfoAfterLoad(true, false, true, false)) << "imported";
    EXPECT_FALSE(app::ShowProjectInfoAfterLoad(false, false, true, true)) << "never show";
}

TEST(MainStatus, FilesHandedOver)
{
    // A path with a space arrives as two arguments and is joined again with a single space.
    EXPECT_EQ(app::JoinCommandLine({"/home/a/My", "Song.cmc"}), "/home/a/My Song.cmc");
    EXPECT_EQ(app::JoinCommandLine({}), "");
    struct Case {
        const char* name;
        app::HandedFileKind kind;
    };
    // The kind follows from the extension of the last path component, whatever its case. In
    // dir.cmc/file the extension belongs to the folder, so the file has no kind.
    const Case cases[] = {{"a.CMC", app::HandedFileKind::Song},   {"b.mid", app::HandedFileKind::Midi},
                          {"c.Wav", app::HandedFileKind::Audio},  {"d.wbf", app::HandedFileKind::SamplerBank},
                          {"e.scd", app::HandedFileKind::Design}, {"f.txt", app::HandedFileKind::None},
                          {"", app::HandedFileKind::None},        {"dir.cmc/file", app::HandedFileKind::None}};
    for (const Case& c : cases)
        EXPECT_EQ(app::ClassifyHandedFile(c.name), c.kind) << c.name;

    const auto open = app::ParseDdeCommand("[open(\"/tmp/x y.mid\")]");
    ASSERT_TRUE(open);
    EXPECT_EQ(open->FileName, "/tmp/x y.mid");
    EXPECT_FALSE(open->Play);
    EXPECT_TRUE(app::ParseDdeCommand("[play(\"/a.cmc\")]")->Play);
    // An unknown verb, an empty text, a missing closing part and an empty file name all give no
    // command.
    for (const char* bad : {"[edit(\"/a.cmc\")]", "", "[open", "[open(\"\")]"})
        EXPECT_FALSE(app::ParseDdeCommand(bad)) << bad;
}

TEST(MainStatus, ReopenSkipsDeletedFilesAndNonSongs)
{
    tlv_test::TempDir dir;
    const std::string song = dir.File("a.cmc"), old = dir.File("b.CMW"), gone = dir.File("c.cmc"),
                      midi = dir.File("d.mid");
    for (const std::string& f : {song, old, midi})
        std::ofstream(f) << "x";
    // The missing file and the existing MIDI file are dropped for different reasons. The songs
    // keep their order, and .CMW counts as a song in capitals too.
    EXPECT_EQ(app::ReopenEntries({song, gone, midi, old}), (std::vector<std::string>{song, old}));
}

TEST(MainStatus, LayoutValueRoundTripsAndDamagedFilesGiveTheDefault)
{
    tlv_test::TempDir dir;
    const std::string file = dir.File("envLayout.env");
    EXPECT_EQ(app::ReadLayoutValue(file), app::kDefaultLayoutValue) << "missing";
    ASSERT_TRUE(app::WriteLayoutValue(file, -2));
    EXPECT_EQ(std::filesystem::file_size(file), 2u);
    EXPECT_EQ(app::ReadLayoutValue(file), -2);
    // Both contents are shorter than the two bytes of a value, so neither is read in part.
    for (const std::string& bytes : {std::string(), std::string("\x07")}) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        EXPECT_EQ(app::ReadLayoutValue(file), app::kDefaultLayoutValue) << bytes.size() << " bytes";
    }
    // The length is given because the text holds a zero byte, at which a plain literal would end.
    // The low byte comes first: 10 00 in hex is 16.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string("\x10\x00 and more", 11);
    EXPECT_EQ(app::ReadLayoutValue(file), 16) << "the first two bytes count";
    EXPECT_FALSE(app::WriteLayoutValue(dir.File("no/such/folder/envLayout.env"), 1));
}

TEST(MainStatus, TheWaveEditorStartsFromTheProgramsFolderOrIsReportedMissing)
{
    tlv_test::TempDir dir;
    tlv_test::ScriptedUserInterface ui;
    // The expected message is set up before the launch, which finds no editor in the still empty
    // folder.
    ui.ExpectMessage(app::kWaveEditorMissing, mrOk);
    EXPECT_FALSE(app::LaunchWaveEditor(dir.Path()));

    const std::string marker = dir.File("started");
    const std::string editor = dir.File("ferrolyn");
    // A small script takes the editor's name and leaves a marker file, which proves that it was
    // run. It needs the execute permission set below to be started.
    std::ofstream(editor) << "#!/bin/sh\ntouch '" << marker << "'\n";
    std::filesystem::permissions(editor, std::filesystem::perms::owner_all);
    EXPECT_TRUE(app::LaunchWaveEditor(dir.Path() + "/"));
    // The script runs as a process of its own, so the marker may appear after the launch has
    // returned. The loop gives it up to 200 times 10 ms, about two seconds.
    for (int i = 0; i < 200 && !std::filesystem::exists(marker); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(std::filesystem::exists(marker));
}

TEST(MainStatus, ThemeMenuStartsASecondColumnAtTheTwentyFifthItem)
{
    std::vector<int32_t> breaks;
    for (int32_t i = 0; i < 30; ++i)
        if (app::StartsMenuColumn(i)) breaks.push_back(i);
    // Items are counted from 0, so the 25th has index 24, and it is the only break among the 30.
    EXPECT_EQ(breaks, std::vector<int32_t>{24});
}

} // namespace
