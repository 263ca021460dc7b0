// A musician's unsaved song when the studio is killed, through the real start-up and windows.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "app/project.h"
#include "app/ui/main_window.h"
#include "song/sequencer.h"
#include "soundengine/engine_hooks.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"
#include "ui/journey/journey_rig.h"

namespace {

namespace fs = std::filesystem;

bool Autosaved(const std::string& data, fs::file_time_type after = fs::file_time_type::min())
{
    return journey::AutosavedAfter(data, after);
}

// The home after an earlier start, with the shortest autosave interval there is: every status
// tick that finds the song changed autosaves. The studio's data folder.
std::string AutosavingAtEachTick(journey::Home& home)
{
    home.AsAfterFirstStart();
    const std::string data = home.File("studio/");
    tlv_test::WriteFileText(data + "system/KVSCONFIG.INI", "[SEQ]\r\nAutoSaveTime=0\r\n");
    return data;
}

// The start after the kill or the session's end: the work is offered back and Yes brings the
// track back into the studio's song; answered, the work left behind is gone.
void StartOffersTheTrackBack(const std::string& data)
{
    JOURNEY_STEP("the start after the end");
    // The run leaves the engine's setup windows installed; the tests after this one meet the
    // engine as they would without it.
    const engine::EngineHooks engineHooks = engine::Hooks();
    journey::Answers ui;
    // Ended after the sound engine's start: no question about the sound system.
    ui.ExpectMessage("Restore unsaved work from ", mrYes, mtConfirmation)
        .ExpectMessage("Save changes to project", mrNo);
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        ASSERT_TRUE(main);
        TSequencer& song = *main->Project().Sequencer();
        ASSERT_EQ(song.Tracks().Count(), 1) << "the track put in before the end";
        EXPECT_EQ(song.Tracks().GetTrack(0)->Clips.Count(), 1);
        EXPECT_TRUE(song.Modified) << "the restored work is not in a file yet";
    });
    engine::Hooks() = engineHooks;
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(ui.AllAnswered());
    // The user let the restored song go at the end.
    EXPECT_FALSE(Autosaved(data));
}

// The first half of the journey below, in a process of its own so that it can be killed as a
// crash ends the studio (a fork of the test process would inherit Qt's thread pools without
// their threads). Disabled: only the journey runs it, with its home in the environment.
TEST(JourneyAutosave, DISABLED_TheStudioThatIsKilled)
{
    const char* data = std::getenv("TLV_JOURNEY_DATA");
    ASSERT_NE(data, nullptr);
    journey::Answers ui;
    journey::RunStudio(ui, [&] {
        JOURNEY_STEP("a synth track with a clip, then the autosave interval");
        TAForm_Main* main = journey::StudioMain();
        ASSERT_TRUE(main);
        ASSERT_TRUE(journey::ChooseMenu(main, "Track/RX451"));
        ASSERT_TRUE(journey::ChooseMenu(main, "Track/Put Blank MIDI Clip"));
        ASSERT_EQ(main->Project().Sequencer()->Tracks().Count(), 1);
        // A status tick may have autosaved the song before the clip was in it; the kill waits for
        // a copy written after. The song stays unsaved, so every tick writes one.
        const fs::file_time_type clipPut = fs::file_time_type::clock::now();
        ASSERT_TRUE(journey::PumpUntil([&] { return Autosaved(data, clipPut); }, 10000));
        kill(getpid(), SIGKILL);
    });
    ADD_FAILURE() << "the studio ended before it was killed";
}

// The first half of the session-end journey below, in a process of its own: a changed song,
// then the session's end request. Nobody may be asked (the strict script fails any prompt).
TEST(JourneyAutosave, DISABLED_TheStudioWhoseSessionEnds)
{
    journey::Answers ui;
    const int rc = journey::RunStudio(ui, [&] {
        JOURNEY_STEP("a synth track with a clip, then the session ends");
        TAForm_Main* main = journey::StudioMain();
        ASSERT_TRUE(main);
        ASSERT_TRUE(journey::ChooseMenu(main, "Track/RX451"));
        ASSERT_TRUE(journey::ChooseMenu(main, "Track/Put Blank MIDI Clip"));
        ASSERT_TRUE(main->Project().Sequencer()->HasUnsavedChanges());
        kill(getpid(), SIGTERM);
        EXPECT_TRUE(journey::PumpUntil([&] { return !main->isVisible(); }, 20000)) << "the studio stayed";
    });
    EXPECT_EQ(rc, 0);
}

// The session ends (a logout) with a changed song: the studio asks nothing, leaves the recovery
// copy and ends; the next start offers the work back.
TEST(JourneyAutosave, ASessionEndLeavesTheChangedSongForTheNextStart)
{
    journey::Home home;
    home.AsAfterFirstStart();
    const std::string data = home.File("studio/");
    {
        std::string out;
        const int rc = tlv_test::RunProgram({"/proc/self/exe", "--gtest_also_run_disabled_tests",
                                             "--gtest_filter=JourneyAutosave.DISABLED_TheStudioWhoseSessionEnds"},
                                            &out);
        ASSERT_EQ(rc, 0) << out;
        ASSERT_TRUE(Autosaved(data)) << "no recovery copy\n" << out;
    }
    StartOffersTheTrackBack(data);
}

// A synth track with a clip put into the song, the autosave interval passed, the studio killed:
// the next start offers the work back and Yes brings the track back into the studio's song.
TEST(JourneyAutosave, AKilledStudiosUnsavedSongIsOfferedBackAtTheNextStart)
{
    journey::Home home;
    const std::string data = AutosavingAtEachTick(home);
    {
        tlv_test::ScopedEnv where("TLV_JOURNEY_DATA", data);
        std::string out;
        const int rc = tlv_test::RunProgram({"/proc/self/exe", "--gtest_also_run_disabled_tests",
                                             "--gtest_filter=JourneyAutosave.DISABLED_TheStudioThatIsKilled"},
                                            &out);
        ASSERT_EQ(rc, -1) << "the studio was to be killed:\n" << out;
        ASSERT_TRUE(Autosaved(data)) << out;
        EXPECT_EQ(journey::ChildFailures(out), "");
    }

    StartOffersTheTrackBack(data);
}

// A restart at once, while the killed studio is not yet reaped, offers the work back too.
TEST(JourneyAutosave, ARestartAtOnceAfterAKillOffersTheWorkBack)
{
    journey::Home home;
    const std::string data = AutosavingAtEachTick(home);
    tlv_test::ScopedEnv where("TLV_JOURNEY_DATA", data);
    const journey::UnreapedTest killedStudio("JourneyAutosave.DISABLED_TheStudioThatIsKilled");
    ASSERT_GT(killedStudio.Pid(), 0);
    ASSERT_TRUE(killedStudio.Killed()) << "the studio was to be killed";
    ASSERT_TRUE(Autosaved(data));
    ASSERT_EQ(kill(killedStudio.Pid(), 0), 0) << "the killed studio is gone already: the restart would not meet it";
    StartOffersTheTrackBack(data);
}

} // namespace
