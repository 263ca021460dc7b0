/*
 * Starts the wave editor without real windows and checks what a first and a second instance do.
 * The window steps are replaced by functions that write to one list, so the order of window,
 * commands, title and message loop can be compared as a whole. Files on the command line travel as
 * open commands through the DDE server, whether this instance opens them itself or hands them to a
 * running one. A named mutex tells the instances apart, and its name depends on the user's
 * session.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/dde_server.h"
#include "foundation/file_utils.h"
#include "platform/dispatcher.h"
#include "platform/lock_file.h"
#include "platform/registry_store.h"
#include "soundengine/engine_client_calls.h"
#include "soundengine/sound_engine.h"
#include "waveapp/editor_startup.h"
#include "scripted_user_interface.h"
#include "test_files.h"

namespace {

TEST(EditorCommands, OnlyOpenAndPlayNameAFile)
{
    // The verb is matched with its case, so "[OPEN(" names no file. The file is whatever stands
    // between the quotes, at its full length, and a command cut off before its closing part yields
    // an empty name.
    const struct {
        std::string command;
        std::string file;
    } cases[] = {
        {"[open(\"/home/u/a.wav\")]", "/home/u/a.wav"},
        {"[play(\"/home/u/a.wav\")]", "/home/u/a.wav"}, // play only opens
        {"[OPEN(\"/home/u/a.wav\")]", ""},
        {"[save(\"/home/u/a.wav\")]", ""},
        {"[open(\"a\")]", "a"},
        {"[open(\"\")]", ""},
        {"[open(\"a", ""}, // too short: no slicing out of range
        {"[open", ""},
        {"", ""},
        {"[open(\"" + std::string(300, 'x') + "\")]", std::string(300, 'x')}, // never cut to another name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(wave::DdeCommandFile(c.command), c.file);
    }
}

// Each test gets a home folder of its own. The member order matters: home must exist before the
// initializer of data asks it for a path.
struct EditorStartupTest : testing::Test {
    tlv_test::FakeHome home;
    tlv_test::ScriptedUserInterface ui;
    std::string data = home.File("studio") + "/";
    std::vector<std::string> steps;

    // The data folder is created and entered in the registry store first, so that the editor
    // modules already find it there when they are initialized.
    void SetUp() override
    {
        ASSERT_TRUE(fnd::ForceFolders(data));
        ASSERT_TRUE(plat::RegistryStore::WriteString(plat::kQuillmarkKey, "Path", data));
        wave::InitializeEditorModules();
    }
    void TearDown() override { wave::FinalizeEditorModules(); }

    // Builds steps that record their calls and return at once. The message loop ends immediately
    // with 0, and that becomes the result of RunWaveEditor.
    wave::WaveEditorSteps WindowSteps()
    {
        wave::WaveEditorSteps windows;
        windows.CreateMainWindow = [this] {
            steps.push_back("main window");
            // The handler has to be in place before FlushPending, which delivers the commands that
            // have been waiting. In the other order they would arrive with nobody recording them.
            DdeFileServer->OnCommand = [this](TDDEFileServer&, const std::string& c) { steps.push_back(c); };
            DdeFileServer->FlushPending();
        };
        windows.SetTitle = [this](const std::string& t) { steps.push_back("title " + t); };
        windows.RunMessageLoop = [this] {
            // The instance mutex must be held for as long as the loop runs, since a second start
            // looks for it.
            EXPECT_TRUE(plat::NamedMutex::Exists(wave::EditorInstanceName()));
            steps.push_back("loop");
            return 0;
        };
        return windows;
    }
};

TEST_F(EditorStartupTest, FirstInstanceOpensItsOwnFilesThroughTheQueueInOrder)
{
    // A command that came before the main window waits, ahead of the command line's files.
    DdeFileServer->HandleCommand("[open(\"/early.wav\")]");
    ASSERT_EQ(wave::RunWaveEditor(WindowSteps(), {"/x/a.wav", "/x/b.wav"}), 0);
    EXPECT_EQ(steps, (std::vector<std::string>{"main window", "[open(\"/early.wav\")]", "[open(\"/x/a.wav\")]",
                                               "[open(\"/x/b.wav\")]", "title Ferrolyn", "loop"}));
    EXPECT_FALSE(AnotherInstanceRunning);
    // The mutex is gone once the editor has returned, so the next start counts as the first
    // instance again.
    EXPECT_FALSE(plat::NamedMutex::Exists(wave::EditorInstanceName()));
}

// The editor's engine has no MIDI driver and never starts its timer; an engine made after the
// editor ended has MIDI again.
TEST_F(EditorStartupTest, TheEditorsEngineRunsWithoutMidiAndWithoutItsTimer)
{
    // Each flag starts with the opposite of the expected value, so a window step that was not
    // called would fail the test.
    bool attached = false, withMidi = true, timerRuns = true;
    wave::WaveEditorSteps windows = WindowSteps();
    // The engine is examined from inside this step because it exists only while the editor runs;
    // after the return the pointer is null.
    windows.CreateMainWindow = [&] {
        attached = SoundEngine != nullptr;
        if (!attached) return;
        withMidi = SoundEngine->WithMidi();
        // Registering a callback is what could set the timer going, so the check for a running
        // timer comes after it.
        SEAddTimerCallback(&EditorEngineClient, [](TSPCallbackArg*) {}, nullptr);
        timerRuns = SoundEngine->Timer() && SoundEngine->Timer()->Active();
        EXPECT_EQ(SoundEngine->MidiDriver(), nullptr);
    };
    ASSERT_EQ(wave::RunWaveEditor(windows, {}), 0);
    ASSERT_TRUE(attached);
    EXPECT_FALSE(withMidi);
    EXPECT_FALSE(timerRuns);
    EXPECT_EQ(SoundEngine, nullptr);
    // A new client brings up a new engine, which shows that going without MIDI was bound to the
    // editor's run. The detach below pairs with this attach.
    TSoundEngineClient studio{};
    ASSERT_EQ(AttachSoundEngine(&studio, nullptr), 0);
    EXPECT_TRUE(SoundEngine->WithMidi());
    DetachSoundEngine(&studio);
}

TEST_F(EditorStartupTest, AFolderOnTheCommandLineIsSaidToBeOneAndTheFilesStillOpen)
{
    const std::string folder = home.File("takes");
    ASSERT_TRUE(fnd::ForceFolders(folder));
    ui.ExpectMessage(folder + " is a folder, not an audio file", mrOk, mtError);
    ASSERT_EQ(wave::RunWaveEditor(WindowSteps(), {folder, "/x/a.wav"}), 0);
    // The folder produces a message but no open command, and the file after it is still passed on.
    EXPECT_EQ(steps, (std::vector<std::string>{"main window", "[open(\"/x/a.wav\")]", "title Ferrolyn", "loop"}));
}

TEST_F(EditorStartupTest, SecondInstanceHandsItsFilesOverAndEnds)
{
    ASSERT_TRUE(DdeFileServer->Registered());
    std::vector<std::string> received;
    DdeFileServer->OnCommand = [&](TDDEFileServer&, const std::string& c) { received.push_back(c); };
    // The test holds the mutex itself, so RunWaveEditor takes this process for the running
    // instance. The server of the same process receives the commands.
    CreateEditorInstanceMutex(); // the running one
    EXPECT_EQ(wave::RunWaveEditor(WindowSteps(), {"/x/a.wav", "/x/b c.wav"}), 0);
    // The commands are delivered by the dispatcher, so they are pumped through before the list is
    // checked.
    plat::Dispatcher::Instance().Pump();
    EXPECT_TRUE(steps.empty()); // no window, no loop
    EXPECT_TRUE(AnotherInstanceRunning);
    EXPECT_EQ(received, (std::vector<std::string>{"[open(\"/x/a.wav\")]", "[open(\"/x/b c.wav\")]"}));
    // Nobody listens: the files could not be handed over.
    FreeDdeFileServer();
    EXPECT_EQ(wave::RunWaveEditor(WindowSteps(), {"/x/a.wav"}), 1);
    // The mutex and the flag outlive the test object and are reset by hand, or the next test would
    // start as a second instance.
    CloseEditorInstanceMutex();
    AnotherInstanceRunning = false;
}

TEST_F(EditorStartupTest, AnEditorOfAnotherSessionOfTheUserIsNotHandedTheFiles)
{
    // With no Wayland display in the way, the session names follow DISPLAY, which is what the test
    // varies.
    const tlv_test::ScopedEnv noWayland("WAYLAND_DISPLAY", "", true);
    std::string one, oneService;
    {
        const tlv_test::ScopedEnv x("DISPLAY", ":1");
        // Both names are read inside the block, because the variable gets its former value back
        // when the block ends.
        one = wave::EditorInstanceName();
        oneService = wave::EditorDdeService();
    }
    plat::NamedMutex running(one); // the editor of the session on display :1
    ASSERT_TRUE(running.Create());
    const tlv_test::ScopedEnv x("DISPLAY", ":2");
    EXPECT_NE(wave::EditorInstanceName(), one);
    EXPECT_NE(wave::EditorDdeService(), oneService);
    // Starts at a value that a successful handover does not give, so the 0 expected below must
    // have been written by the call.
    int rc = -1;
    EXPECT_FALSE(wave::HandOverToRunningEditor({}, rc)) << "display :2 runs an editor of its own";
    {
        const tlv_test::ScopedEnv x1("DISPLAY", ":1");
        EXPECT_TRUE(wave::HandOverToRunningEditor({}, rc)) << "a start on display :1 finds its editor";
        EXPECT_EQ(rc, 0);
        // The display is :1 again, the same as the running editor's, so the home folder alone
        // makes the difference here.
        const tlv_test::ScopedEnv otherHome("HOME", home.File("other"));
        EXPECT_NE(wave::EditorInstanceName(), one) << "another home on the same display is another session";
    }
    CloseEditorInstanceMutex();
    AnotherInstanceRunning = false;
}

} // namespace
