// A plug-in that takes the studio down on its first note, through the real start-up and
// windows: loaded against its probe's verdict, it makes the studio autosave each change a few
// seconds after it, so the crash costs seconds of work; the next start brings the work back
// with the plug-in as a stand-in that keeps its link.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include <unistd.h>

#include "app/project.h"
#include "app/ui/main_window.h"
#include "foundation/global_section.h"
#include "hung_card.h"
#include "platform/crash_marker.h"
#include "rack/synth.h"
#include "song/pattern.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"
#include "song/track_clip.h"
#include "soundengine/engine_hooks.h"
#include "ui/journey/journey_rig.h"
#include "ui/journey/song_steps.h"

namespace {

namespace fs = std::filesystem;

const std::string kPlugin = std::string(TLV_VST_FIXTURES) + "/notecrash.so";

using journey::AutosavedAfter;

// Runs the disabled first half of a journey in a process of its own with the home's data folder,
// ended after two minutes at most (timeout's code 124 then); its exit code, -1 when a signal
// ended it.
int RunFirstHalf(const std::string& data, const std::string& test, std::string& out)
{
    tlv_test::ScopedEnv where("TLV_JOURNEY_DATA", data);
    // Under the address checker the plug-in's fault must still end the process by its signal,
    // as it does a user's studio, not as the checker's report.
    const char* asan = std::getenv("ASAN_OPTIONS");
    tlv_test::ScopedEnv bySignal("ASAN_OPTIONS", std::string(asan ? asan : "") + ":handle_segv=0");
    return tlv_test::RunProgram({"timeout", "120", fs::read_symlink("/proc/self/exe").string(),
                                 "--gtest_also_run_disabled_tests", "--gtest_filter=JourneyPluginCrash." + test},
                                &out);
}

// The first half, in a process of its own that the plug-in ends. Disabled: only the journey
// runs it, with its home in the environment.
TEST(JourneyPluginCrash, DISABLED_TheStudioThatPlaysThePlugin)
{
    const char* data = std::getenv("TLV_JOURNEY_DATA");
    ASSERT_NE(data, nullptr);
    journey::Answers ui;
    ui.ExpectOpenFile(true, kPlugin).ExpectMessage("crashed while processing a test signal", mrYes);
    journey::RunStudio(ui, [&] {
        JOURNEY_STEP("the plug-in from Open VST..., loaded anyway, with a track and a clip");
        TAForm_Main* main = journey::StudioMain();
        ASSERT_TRUE(main);
        // Its offer of a track is declined: the card's own menu makes it.
        TRizudUdivRecord* record = journey::AddFromRackMenu(main, "Open VST...");
        ASSERT_TRUE(record);
        TSequencerTrack* track = journey::CreateTrackForCard(main, *record);
        ASSERT_TRUE(track);
        TTrackClip* clip = journey::PutBlankClip(main, *track);
        ASSERT_TRUE(clip);
        JOURNEY_STEP("a note drawn, then the seconds an autosave takes to follow it");
        TAForm_TrackEditor* editor = journey::EditClip(*track, *clip);
        ASSERT_TRUE(editor);
        {
            // Drawing sounds the note from the mouse's press to its release; a block between the
            // two would hand the plug-in its first note before the autosave. Held by the rack's
            // lock, no block runs then: the card gets the note-on and note-off together.
            std::lock_guard rack(GlobalSection);
            journey::DrawNotes(*editor, {{0, 60}});
        }
        const fs::file_time_type drawn = fs::file_time_type::clock::now();
        ASSERT_TRUE(journey::PumpUntil([&] { return AutosavedAfter(data, drawn); }, 10000))
            << "no autosave followed the note";
        JOURNEY_STEP("play: the note reaches the plug-in");
        ASSERT_TRUE(journey::ChooseMenu(main, "Transport/Play"));
        journey::PumpUntil([] { return false; }, 20000);
    });
    ADD_FAILURE() << "the plug-in did not take the studio down";
}

TEST(JourneyPluginCrash, APluginThatCrashesOnItsFirstNoteCostsSecondsOfWork)
{
    journey::Home home;
    home.AsAfterFirstStart();
    const std::string data = home.File("studio/");
    {
        std::string out;
        ASSERT_EQ(RunFirstHalf(data, "DISABLED_TheStudioThatPlaysThePlugin", out), -1)
            << "the plug-in was to end the studio:\n" << out;
        ASSERT_TRUE(AutosavedAfter(data)) << out;
        EXPECT_EQ(journey::ChildFailures(out), "");
    }

    JOURNEY_STEP("the start after the crash");
    const engine::EngineHooks engineHooks = engine::Hooks();
    journey::Answers ui;
    // The plug-in died while playing, not in the engine's start: the sound set-up is not asked for.
    ui.ExpectMessage("Restore unsaved work from ", mrYes, mtConfirmation)
        .ExpectMessage("The studio stopped last time while the VST plug-in \"" + kPlugin + "\" was running.", mrNo)
        .ExpectMessage("Save changes to project", mrNo);
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        ASSERT_TRUE(main);
        TSequencer& song = *main->Project().Sequencer();
        ASSERT_EQ(song.Tracks().Count(), 1) << "the track made seconds before the crash";
        ASSERT_EQ(song.Tracks().GetTrack(0)->Clips.Count(), 1);
        const TPattern* notes = song.Tracks().GetTrack(0)->Clips.GetClip(0)->Pattern();
        ASSERT_TRUE(notes);
        EXPECT_GT(notes->Count(), 0) << "the note drawn seconds before the crash";
        const std::vector<std::string> standIns = main->Project().Synth()->MissingCards();
        EXPECT_EQ(standIns.size(), 1u) << "the plug-in as a stand-in";
        TSynth& rack = *main->Project().Synth();
        for (int32_t i = 0; i < rack.Cards.Count(); ++i)
            if (rack.Cards.RecordAt(i)->Missing) EXPECT_EQ(rack.Cards.RecordAt(i)->LibraryName, kPlugin);
    });
    engine::Hooks() = engineHooks;
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(ui.AllAnswered());
}

} // namespace

namespace {

// The first half of the hang journey below: a song, then a card that never returns on the
// audio thread, then the session's end. Disabled: only the journey runs it.
TEST(JourneyPluginCrash, DISABLED_TheStudioWhoseCardHangs)
{
    const char* data = std::getenv("TLV_JOURNEY_DATA");
    ASSERT_NE(data, nullptr);
    journey::Answers ui;
    // The save of the recovery copy at the end asks nobody; a message about it may show.
    journey::RunStudio(ui, [&] {
        JOURNEY_STEP("a synth track with a clip, then its card hangs");
        TAForm_Main* main = journey::StudioMain();
        ASSERT_TRUE(main);
        TSynth& rack = *main->Project().Synth();
        rack.LastAdded = nullptr;
        ASSERT_TRUE(journey::ChooseMenu(main, "Track/RX451"));
        ASSERT_TRUE(rack.LastAdded);
        ASSERT_TRUE(journey::ChooseMenu(main, "Track/Put Blank MIDI Clip"));
        static std::string library = rack.LastAdded->LibraryName;
        static tlv_test::HungCard hung(library.c_str(), true);
        ASSERT_TRUE(journey::PumpUntil([&] { return plat::HungPlugin() == library; }, 10000)) << "not marked";
        const fs::file_time_type hungAt = fs::file_time_type::clock::now();
        ASSERT_TRUE(journey::PumpUntil([&] { return AutosavedAfter(data, hungAt); }, 20000))
            << "no autosave followed the song while the card hung";
        JOURNEY_STEP("the session ends");
        kill(getpid(), SIGTERM);
        journey::PumpUntil([] { return false; }, 60000);
    });
    ADD_FAILURE() << "the studio ended its journey and went on";
}

// A card hangs on the audio thread and the session ends: the studio ends within its bound,
// the autosave of the song (written while the card hung, with the card's last stored state)
// stays, and the session marker names the card for the next start.
TEST(JourneyPluginCrash, ASessionEndWithAHungCardEndsTheStudioAndKeepsItsWork)
{
    journey::Home home;
    home.AsAfterFirstStart();
    const std::string data = home.File("studio/");
    std::string out;
    EXPECT_EQ(RunFirstHalf(data, "DISABLED_TheStudioWhoseCardHangs", out), 1)
        << "the studio was to end without waiting for the card:\n" << out;
    EXPECT_TRUE(AutosavedAfter(data)) << out;
    EXPECT_EQ(journey::ChildFailures(out), "");
    const std::string marker = tlv_test::ReadFileText(data + "system/session.prev");
    EXPECT_EQ(marker.rfind("SESSION0\n", 0), 0u) << "not ended cleanly: " << marker;
    EXPECT_NE(plat::PluginNamedInMarker(marker), "") << marker;
}

} // namespace
