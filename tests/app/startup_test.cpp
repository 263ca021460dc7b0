/*
 * Runs the studio's start-up and ending inside the test process, with recorded callbacks in place
 * of real windows, and checks what is left behind. Each fixture test gets a fake home, a scripted
 * user interface and a data folder named in the registry store. InitializeModules comes before
 * RunStudio and FinalizeModules after it; checks of the live state sit in the message-loop
 * callback, since that is the point where the studio is up. What outlives a run is read from
 * files: the session marker, the INI file and the work folders.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "app/startup.h"
#include "audiofiles/codec_libraries.h"
#include "foundation/application.h"
#include "foundation/audio_folder.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/settings.h"
#include "platform/crash_marker.h"
#include "platform/ini_file.h"
#include "platform/lock_file.h"
#include "platform/path_lookup.h"
#include "platform/registry_store.h"
#include "platform/xdg_folders.h"
#include "soundengine/sound_engine_types.h"
#include "widgets/kit_look.h"
#include "scripted_user_interface.h"
#include "test_files.h"
#include "require_tools.h"

namespace {

using tlv_test::ReadFileText;
using tlv_test::WriteFileText;

TEST(CodecWarning, ListsExactlyTheMissingLibraries)
{
    {
        tlv_test::ScriptedUserInterface ui; // nothing missing: no prompt at all
        CheckCodecLibraries(TCodecLoadFlags{});
    }
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("You need the shared libraries required for these audio formats to run the program "
                     "properly.\r\n\r\nThe libraries needed are \r\nlibmp3lame - For encoding MP3\r\n\r\nYou "
                     "can get them from your distribution's packages (libmpg123-0, libvorbisenc2, libmp3lame0).",
                     mrOk, mtInformation);
    // The flags come from the codec-availability table.
    CodecLibraries().Lame = false;
    // Called without flags, the check reads the table changed just above. That table is shared by
    // the whole process, so the entry is set back right after.
    CheckCodecLibraries();
    CodecLibraries().Lame = true;
    // With the first two flags false and the third true, the MP3 decoder and OGG lines must follow
    // each other directly. The blank line closing the text ends the list there, leaving no room
    // for an encoder entry.
    EXPECT_EQ(MissingCodecWarning({false, false, true})
                  .find("libmpg123 - For decoding MP3...\r\nlibvorbis - "
                        "For en/decoding OGG\r\n\r\n"),
              MissingCodecWarning({false, false, true}).find("libmpg123"));
}

// Member order matters: data is built from home, so home has to be declared first.
struct StartupTest : testing::Test {
    tlv_test::FakeHome home;
    tlv_test::ScriptedUserInterface ui;
    // The slash at the end is needed because the tests append names such as "system/session.prev"
    // directly.
    std::string data = home.File("studio") + "/";
    std::vector<std::string> steps;

    void SetUp() override
    {
        ASSERT_TRUE(fnd::ForceFolders(data));
        ASSERT_TRUE(plat::RegistryStore::WriteString(plat::kQuillmarkKey, "Path", data));
        // The studio's wiring fills these before its start-up.
        app::ConnectApplicationHooks();
    }

    // The callbacks hold a pointer to the fixture and append to steps. A test may replace single
    // callbacks before the run; one that replaces RunMessageLoop gets no "loop" entry.
    app::StudioSteps WindowSteps()
    {
        app::StudioSteps windows;
        // Keeping only the pointer is enough, because the names passed in are string literals.
        auto note = [this](const char* step) { return [this, step] { steps.push_back(step); }; };
        windows.SetTitle = [this](const std::string& t) { steps.push_back("title " + t); };
        // The project is really begun and ended by these two callbacks; a step is recorded once
        // its call has returned.
        windows.StartSingleProject = [this] {
            app::BeginSingleProject();
            steps.push_back("project");
        };
        windows.StopSingleProject = [this] {
            app::EndSingleProject();
            steps.push_back("stop project");
        };
        windows.PrepareWorkFolder = note("work folder");
        windows.CreatePCKeyMap = note("key map");
        windows.RunMessageLoop = [this] {
            steps.push_back("loop");
            return 0;
        };
        return windows;
    }
    // Can be called several times in one test, each call being a full session on the same data
    // folder. Tests with callbacks of their own make the three calls themselves, in this order.
    int RunOnce()
    {
        InitializeModules();
        const int rc = app::RunStudio(WindowSteps());
        FinalizeModules();
        return rc;
    }
};

TEST_F(StartupTest, StudioComesUpInOrderAndLeavesTheCleanMarker)
{
    ASSERT_EQ(RunOnce(), 0);
    EXPECT_EQ(steps,
              (std::vector<std::string>{"title Tolvane", "work folder", "project", "key map", "loop", "stop project"}));
    EXPECT_EQ(ui.StepDepth(), 0);
    EXPECT_EQ(ReadFileText(data + "system/session.prev"), "SESSION1");
    EXPECT_EQ(plat::IniFile(data + "system/KVSCONFIG.INI").ReadString("CPU", "CPUOverloadRatio", ""), "1500");
    EXPECT_FALSE(plat::NamedMutex::Exists(InstanceMutexName));
}

// At namespace scope, so that the EngineNotify lambda reaches it without a capture.
std::vector<int32_t> gEngineCodes;

TEST_F(StartupTest, ApplicationReachesTheEngineAndTheKitThroughTheStudio)
{
    // Starts as false so that the true seen after InitializeModules must come from that call.
    PlainDrawing = false;
    bool suspended = false;
    app::StudioSteps windows = WindowSteps();
    windows.EngineNotify = [](TSoundEngineMessage* message) -> int32_t {
        gEngineCodes.push_back(message->Code);
        return 1;
    };
    windows.RunMessageLoop = [&] {
        // Drops the codes sent during start-up, so the counts cover only what follows.
        gEngineCodes.clear();
        TheApplication->Settings.SuspendOnLoad = true;
        TheApplication->SuspendAudioForDiskOp();
        // Counted here, before the resume and the studio's ending can add codes.
        suspended = std::count(gEngineCodes.begin(), gEngineCodes.end(), SE_STOPPED) == 1;
        TheApplication->ResumeAudioAfterDiskOp();
        return 0;
    };
    InitializeModules();
    EXPECT_TRUE(PlainDrawing);
    EXPECT_EQ(app::RunStudio(windows), 0);
    // The ended studio's client names no engine: nothing made later reaches the freed one.
    EXPECT_EQ(ApplicationEngineClient.Engine, nullptr);
    EXPECT_EQ(ApplicationEngineClient.Ports, nullptr);
    FinalizeModules();
    EXPECT_TRUE(suspended);
    EXPECT_EQ(std::count(gEngineCodes.begin(), gEngineCodes.end(), SE_RESTARTED), 1);
}

TEST_F(StartupTest, AnEndWithoutWindowsLetsGoOfEverythingOnce)
{
    app::StudioSteps windows = WindowSteps();
    bool mutexGone = false;
    windows.RunMessageLoop = [&] {
        TheApplication->Settings.WaveXZoomValue = 1.5f;
        app::EndStudioWithoutWindows(); // the display is gone: the process ends from here
        // Looked up while the loop still runs, which shows that the call above released the mutex
        // and not the normal return from RunStudio.
        mutexGone = !plat::NamedMutex::Exists(InstanceMutexName);
        app::EndStudioWithoutWindows();
        return 0;
    };
    InitializeModules();
    EXPECT_EQ(app::RunStudio(windows), 0);
    FinalizeModules();
    EXPECT_TRUE(mutexGone);
    // The project's settings were saved without its windows, and nothing ended twice.
    EXPECT_EQ(plat::IniFile(data + "system/KVSCONFIG.INI").ReadString("SEQ", "WaveXZoomValue", ""), "1.5");
    // No "stop project" here: this ending does not go through the window callbacks.
    EXPECT_EQ(steps, (std::vector<std::string>{"title Tolvane", "work folder", "project", "key map"}));
    EXPECT_EQ(ReadFileText(data + "system/session.prev"), "SESSION1");
}

// A session that died inside a plug-in named it in its marker: the next start knows it while
// the studio runs, so that the song holding it opens with a stand-in.
TEST_F(StartupTest, TheStartAfterADeathInsideAPluginKnowsThePlugin)
{
    ASSERT_EQ(RunOnce(), 0);
    const std::string plugin = data + "plugs/Broken.so";
    // Replaces the clean marker of the first run with a running one, the plug-in's path on its
    // second line.
    WriteFileText(data + "system/session.prev", "SESSION0\n" + plugin + "\n");
    bool known = false, clean = true;
    app::StudioSteps windows = WindowSteps();
    windows.RunMessageLoop = [&] {
        known = plat::CrashedIn(plugin);
        clean = TheApplication->LastSessionClean;
        return 0;
    };
    InitializeModules();
    EXPECT_EQ(app::RunStudio(windows), 0);
    FinalizeModules();
    // Keeps the remembered plug-in from reaching later tests in this process.
    plat::ForgetCrashedPlugin();
    EXPECT_TRUE(known);
    EXPECT_FALSE(clean);
    EXPECT_EQ(ReadFileText(data + "system/session.prev"), "SESSION1");
}

TEST_F(StartupTest, SecondInstanceKeepsTheSharedFolders)
{
    ASSERT_EQ(RunOnce(), 0); // makes the audio folders
    ASSERT_TRUE(fnd::ForceFolders(data + "Work/UndoRedo"));
    WriteFileText(data + "Work/UndoRedo/u.tmp", "x");
    const std::string temp = plat::XdgCacheHome() + "/tolvane/Wave/temp/a.wav";
    WriteFileText(temp, "x");
    // Holding both mutexes makes this process look like a studio already running. The next run
    // must leave both files alone; the one after the mutexes are closed clears them.
    plat::NamedMutex first(InstanceMutexName), firstAudio(AudioPathMutexName);
    ASSERT_TRUE(first.Create());
    ASSERT_TRUE(firstAudio.Create());
    ASSERT_EQ(RunOnce(), 0);
    EXPECT_TRUE(plat::FileExists(data + "Work/UndoRedo/u.tmp"));
    EXPECT_TRUE(plat::FileExists(temp));
    first.Close();
    firstAudio.Close();
    ASSERT_EQ(RunOnce(), 0);
    EXPECT_FALSE(plat::FileExists(data + "Work/UndoRedo/u.tmp"));
    EXPECT_FALSE(plat::FileExists(temp));
}

TEST_F(StartupTest, NumbersKeepTheirPointUnderACommaLocale)
{
    tlv_test::TempDir locales;
    TLV_NEED_TOOLS("localedef");
    // The result is not looked at, as the setlocale call below decides whether the locale can be
    // used. LOCPATH has to be set before that call for the new folder to be searched.
    tlv_test::RunProgram({"localedef", "-i", "de_DE", "-f", "UTF-8", locales.File("de_DE.UTF-8")});
    tlv_test::ScopedEnv path("LOCPATH", locales.Path());
    TLV_NEED(std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr, "the de_DE locale sources (locales)");
    char text[16];
    std::snprintf(text, sizeof text, "%g", 1.5);
    EXPECT_STREQ(text, "1,5"); // the locale is really in force
    InitializeModules();
    TheApplication->Settings.WaveXZoomValue = 1.5f;
    // Saved while printf writes 1.5 as "1,5"; the INI file must still hold "1.5".
    TheApplication->SaveSettings();
    EXPECT_EQ(plat::IniFile(data + "system/KVSCONFIG.INI").ReadString("SEQ", "WaveXZoomValue", ""), "1.5");
    FinalizeModules();
    FixDecimalSeparator();
    std::snprintf(text, sizeof text, "%g", 1.5);
    EXPECT_STREQ(text, "1.5");
    // The locale belongs to the whole process, so later tests need it put back.
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace
