#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include <jack/jack.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/project_list.h"
#include "foundation/dde_server.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "song/sequencer.h"
#include "jack_server.h"
#include "soundengine/jack_client.h"
#include "foundation/file_associations.h"
#include "platform/process.h"
#include "platform/registry_store.h"
#include "program_process.h"
#include "studio_screen.h"
#include "require_tools.h"
#include "test_files.h"

namespace {

using namespace std::chrono_literals;
using tlv_test::Child;
using tlv_test::ReadFileText;
using tlv_test::WaitUntil;

struct StudioRun : testing::Test {
    // Off: the engine meets this machine's devices for the first time and says so in a box.
    bool rememberDevices = true;
    tlv_test::FakeHome home;
    // No sound hardware is needed: the system's default output is ALSA's null device.
    tlv_test::ScopedEnv a{"ALSA_CONFIG_PATH", home.File("alsa.conf")};
    // MIDI devices for the studio to find: a keyboard-like program on a private JACK server.
    std::optional<tlv_test::JackServer> jack;
    std::optional<tlv_test::JackPeer> keyboard;
    // Off: no JACK server runs, a name no server has is the default.
    bool withJack = true;
    std::optional<tlv_test::ScopedEnv> noServer;
    std::string system = home.File("studio/system/");
    std::string program = tlv_test::BuiltProgram("tolvane");

    void SetUp() override
    {
        TLV_NEED_TOOLS("xvfb-run", "jackd");
        TLV_NEED(access(program.c_str(), X_OK) == 0, "the studio program " + program);
        if (withJack) {
            jack.emplace();
            ASSERT_TRUE(jack->Ready());
            keyboard.emplace("keyboard");
            keyboard->AddMidiIn("in");
            keyboard->AddMidiOut("out");
            ASSERT_TRUE(keyboard->Activate());
        } else {
            noServer.emplace("JACK_DEFAULT_SERVER", "tlvtest_none_" + std::to_string(getpid()));
        }
        // A known data folder, engine settings from an earlier start and the debug log on,
        // so that nothing is asked.
        std::filesystem::create_directories(system + "Config");
        tlv_test::WriteFileText(home.File("alsa.conf"), "pcm.!default { type null }\n");
        ASSERT_TRUE(plat::RegistryStore::WriteString(plat::kQuillmarkKey, "Path", home.File("studio/")));
        if (rememberDevices) tlv_test::RememberSoundDevices(system, true);
        tlv_test::WriteFileText(system + "KVSCONFIG.INI", "[DEBUG]\r\nDEBUGLOG=1\r\n");
    }
    std::string Log() { return ReadFileText(system + "Tolvane Log.txt"); }
    pid_t Start()
    {
        const pid_t wrapper = tlv_test::StartOnDisplay(program, displayFile);
        EXPECT_GT(wrapper, 0);
        return wrapper;
    }
    int Stop(pid_t wrapper, int signal) { return tlv_test::StopStudio(wrapper, signal); }
    static int Wait(pid_t wrapper, pid_t studio) { return tlv_test::WaitForEnd(wrapper, studio); }
    // True once a window of that title is on the studio's display.
    bool WindowShown(const std::string& title)
    {
        std::istringstream where(ReadFileText(displayFile));
        std::string display, authority, tree;
        if (!(where >> display >> authority)) return false;
        tlv_test::ScopedEnv xauth("XAUTHORITY", authority);
        return tlv_test::RunProgram({"xwininfo", "-display", display, "-root", "-tree"}, &tree) == 0 &&
               tree.find("\"" + title + "\"") != std::string::npos;
    }
    // Kills the X server under the running studio: the studio ends with the failure code,
    // its ending done (session marker) and nothing left running.
    void LoseTheDisplay(pid_t wrapper)
    {
        const pid_t studio = Child(wrapper, "(tolvane)");
        const pid_t server = Child(wrapper, "(Xvfb)");
        ASSERT_NE(studio, 0);
        ASSERT_NE(server, 0);
        kill(server, SIGKILL);
        EXPECT_EQ(Wait(wrapper, studio), 1);
        EXPECT_EQ(ReadFileText(system + "session.prev"), "SESSION1");
    }
    std::string displayFile = home.File("display");
    // True once a window whose title holds the text is on the studio's display.
    bool TitleShown(const std::string& text)
    {
        std::istringstream where(ReadFileText(displayFile));
        std::string display, authority, out;
        if (!(where >> display >> authority)) return false;
        tlv_test::ScopedEnv xauth("XAUTHORITY", authority);
        tlv_test::ScopedEnv screen("DISPLAY", display);
        return tlv_test::RunProgram({"xdotool", "search", "--onlyvisible", "--name", text}, &out) == 0 && !out.empty();
    }
    // A song written by a project of this process, with one track.
    std::string SongFile(const std::string& name)
    {
        const std::string saved = DataFolder;
        DataFolder = home.File("songdata/");
        fnd::ForceFolders(DataFolder);
        TMirelProjects projects;
        EXPECT_TRUE(projects.NewProject());
        const std::string path = home.File(name);
        EXPECT_TRUE(static_cast<TMirelProject*>(projects.Items(0))->Sequencer()->WriteProjectFile(path, true));
        DataFolder = saved;
        return path;
    }
};

// A studio still running when the test gives up is killed.
struct KillAtEnd {
    StudioRun& run;
    pid_t wrapper = 0;
    ~KillAtEnd()
    {
        if (wrapper > 0) run.Stop(wrapper, SIGKILL);
    }
};

TEST_F(StudioRun, ALostDisplayEndsTheStudio)
{
    const pid_t wrapper = Start();
    ASSERT_TRUE(WaitUntil([&] { return Log().find("Main window shown") != std::string::npos; })) << Log();
    LoseTheDisplay(wrapper);
}

// The first start: its one question, the sound set-up, is open when the session ends.
struct StudioFirstStart : StudioRun {
    StudioFirstStart() { rememberDevices = false; }
    void SetUp() override
    {
        StudioRun::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        TLV_NEED_TOOLS("xwininfo");
    }
};

struct StudioEndRequest : StudioFirstStart, testing::WithParamInterface<int> {};

TEST_P(StudioEndRequest, ClosesTheOpenBoxAndEndsTheStudio)
{
    const pid_t wrapper = Start();
    EXPECT_TRUE(WaitUntil([&] { return WindowShown("Media Server"); }));
    EXPECT_EQ(Stop(wrapper, GetParam()), 0);
    EXPECT_EQ(ReadFileText(system + "session.prev"), "SESSION1");
}

INSTANTIATE_TEST_SUITE_P(Signals, StudioEndRequest, testing::Values(SIGTERM, SIGINT, SIGHUP));

TEST_F(StudioFirstStart, ALostDisplayEndsTheStudio)
{
    const pid_t wrapper = Start();
    EXPECT_TRUE(WaitUntil([&] { return WindowShown("Media Server"); }));
    LoseTheDisplay(wrapper);
}

// JACK taken in the sound set-up, the studio killed: the next start plays through JACK and asks
// nothing, since the choice was written when it was made.
TEST_F(StudioFirstStart, AJackChoiceSurvivesAKill)
{
    TLV_NEED_TOOLS("xdotool", "xprop");
    // The studio's audio client on the server: present only while a studio plays through JACK.
    const auto onJack = [&] {
        const char** ports = jack_get_ports(keyboard->Client(), "^tolvane:", JACK_DEFAULT_AUDIO_TYPE, 0);
        const bool any = ports && ports[0];
        jack_free(ports);
        return any;
    };
    KillAtEnd running{*this};
    tlv_test::StudioScreen screen(displayFile);

    running.wrapper = Start();
    const std::string setup = screen.Await("Media Server");
    ASSERT_FALSE(setup.empty()) << screen.Listing() << Log();
    // From Ok to the driver list, another driver and then JACK, and Ok.
    ASSERT_TRUE(screen.Answer("Media Server", setup, "Tab Tab Home End alt+o")) << screen.Listing();
    ASSERT_TRUE(WaitUntil([&] { return screen.MainWindowShown(); })) << screen.Listing() << Log();
    ASSERT_TRUE(WaitUntil(onJack)) << Log();
    Stop(std::exchange(running.wrapper, 0), SIGKILL);
    // The server lets a dead client go at its next cycles.
    ASSERT_TRUE(WaitUntil([&] { return !onJack(); }));
    std::remove((system + "Tolvane Log.txt").c_str());

    running.wrapper = Start();
    std::set<std::string> asked;
    const bool shown = WaitUntil([&] {
        for (const std::string& title : screen.Questions())
            asked.insert(title);
        return screen.MainWindowShown();
    });
    EXPECT_TRUE(shown) << screen.Listing() << Log();
    EXPECT_TRUE(asked.empty()) << "asked: " << *asked.begin();
    // Output on JACK is an output device: the "No sound output device" line stays hidden.
    EXPECT_TRUE(WaitUntil(onJack)) << Log();
    EXPECT_EQ(Stop(std::exchange(running.wrapper, 0), SIGTERM), 0);
}

TEST_F(StudioRun, StartsTakesFilesAndEndsCleanly)
{
    const pid_t first = Start();
    ASSERT_TRUE(WaitUntil([&] { return Log().find("Main window shown") != std::string::npos; })) << Log();
    EXPECT_EQ(ReadFileText(system + "session.prev"), "SESSION0");

    // The association's command hands the file over and ends.
    const std::string song = home.File("my song.wav");
    EXPECT_EQ(tlv_test::RunProgram({program, kDdeOpenSwitch, kStudioDdeService, song}), 0);
    const std::string taken = "File service: [open(\"" + song + "\")]";
    EXPECT_TRUE(WaitUntil([&] { return Log().find(taken) != std::string::npos; })) << Log();

    // A second studio started directly comes up completely beside the first.
    std::remove((system + "Tolvane Log.txt").c_str());
    const pid_t other = Start();
    EXPECT_TRUE(WaitUntil([&] { return Log().find("Main window shown") != std::string::npos; })) << Log();
    EXPECT_EQ(Stop(other, SIGTERM), 0);

    EXPECT_EQ(Stop(first, SIGTERM), 0);
    EXPECT_EQ(ReadFileText(system + "session.prev"), "SESSION1");
    EXPECT_FALSE(std::filesystem::exists(plat::LocalSocketPath(kStudioDdeService)));

    // A killed studio leaves the running marker for the next start to notice.
    std::remove((system + "Tolvane Log.txt").c_str());
    const pid_t second = Start();
    ASSERT_TRUE(WaitUntil([&] { return Log().find("Main window shown") != std::string::npos; })) << Log();
    Stop(second, SIGKILL);
    EXPECT_EQ(ReadFileText(system + "session.prev"), "SESSION0");
}

// libjack opens its metadata store in /dev/shm, shared by every JACK program of the user, before
// it looks for a server; a program killed while making it leaves it stuck for every later open.
// With no server running the studio starts on ALSA and leaves that store alone: it runs with a
// /dev/shm of its own, in which nothing may appear.
struct StudioWithoutJack : StudioRun {
    StudioWithoutJack() { withJack = false; }
};

TEST_F(StudioWithoutJack, StartsWithoutGoingNearLibjacksSharedFiles)
{
    TLV_NEED(tlv_test::RunProgram({"unshare", "-m", "true"}) == 0, "a private mount namespace (unshare)");
    KillAtEnd running{*this};
    running.wrapper = tlv_test::StartOnDisplay(
        "unshare", displayFile,
        {"-m", "--propagation", "private", "sh", "-c", "mount -t tmpfs tmpfs /dev/shm && exec \"$0\"", program});
    ASSERT_GT(running.wrapper, 0);
    EXPECT_TRUE(WaitUntil([&] { return Log().find("Main window shown") != std::string::npos; })) << Log();
    const pid_t studio = Child(running.wrapper, "(tolvane)");
    ASSERT_NE(studio, 0);
    std::error_code e;
    const std::filesystem::path shm = "/proc/" + std::to_string(studio) + "/root/dev/shm";
    ASSERT_TRUE(std::filesystem::is_directory(shm, e));
    EXPECT_TRUE(std::filesystem::is_empty(shm, e)) << std::filesystem::directory_iterator(shm, e)->path();
    EXPECT_EQ(Stop(std::exchange(running.wrapper, 0), SIGTERM), 0);
}

// A JACK program killed while libjack opened its metadata store leaves a lock in it that every
// later open waits on for good, while the server runs on. The studio gives up on JACK after one
// deadline and comes up on ALSA, saying why in its log. It runs with a /dev/shm of its own, with
// a server of its own there and the store stuck.
TEST_F(StudioWithoutJack, ComesUpOnAlsaWhenJackDoesNotAnswer)
{
    TLV_NEED_TOOLS("jack_lsp", "strace", "setpriv");
    TLV_NEED(tlv_test::RunProgram({"unshare", "-m", "true"}) == 0, "a private mount namespace (unshare)");
    std::string jam;
    for (const std::string& word : tlv_test::JamJackStoreCommand())
        jam += " '" + word + "'";
    // The server ends with the studio, which the shell becomes.
    const std::string script =
        "mount -t tmpfs tmpfs /dev/shm || exit 90; export JACK_NO_START_SERVER=1; "
        "setpriv --pdeathsig KILL '" + tlv_test::JackServer::Program() +
        "' -n \"$JACK_DEFAULT_SERVER\" -d dummy >/dev/null 2>&1 & "
        "i=0; until '" + tlv_test::FindProgram("jack_lsp") + "' >/dev/null 2>&1; do i=$((i+1)); "
        "[ $i -ge 100 ] && exit 91; sleep 0.1; done;" + jam + " >/dev/null 2>&1; unset JACK_NO_START_SERVER; "
        "exec \"$0\" 2>\"$1\"";
    KillAtEnd running{*this};
    // The program's log lines go to its error output too, from the first; the debug log starts later.
    const std::string errors = home.File("errors.txt");
    running.wrapper = tlv_test::StartOnDisplay("unshare", displayFile,
                                               {"-m", "--propagation", "private", "sh", "-c", script, program, errors});
    ASSERT_GT(running.wrapper, 0);
    EXPECT_TRUE(WaitUntil([&] { return Log().find("Main window shown") != std::string::npos; })) << Log();
    EXPECT_NE(ReadFileText(errors).find(std::string("JACK: ") + engine::kJackUnansweredText), std::string::npos);
    const pid_t studio = Child(running.wrapper, "(tolvane)");
    ASSERT_NE(studio, 0);
    EXPECT_EQ(Stop(std::exchange(running.wrapper, 0), SIGTERM), 0);
}

// A song changed and autosaved, the studio killed: the next start offers the work back, and Yes
// brings it into the studio's song.
TEST_F(StudioRun, TheWorkOfAKilledStudioIsOfferedAtTheNextStartAndRestored)
{
    TLV_NEED_TOOLS("xdotool", "xprop");
    // Autosave at the first status tick that finds the song changed.
    tlv_test::WriteFileText(system + "KVSCONFIG.INI", "[DEBUG]\r\nDEBUGLOG=1\r\n[SEQ]\r\nAutoSaveTime=0\r\n");
    const std::string midi = home.File("night drive.mid");
    // One track, one note: a change the hand-over makes to the song.
    const unsigned char smf[] = {'M', 'T', 'h', 'd', 0,  0, 0,    6,  0,   0,  0,    1,  0,  96, 'M',  'T',  'r',
                                 'k', 0,   0,   0,   12, 0, 0x90, 60, 100, 96, 0x80, 60, 64, 0,  0xFF, 0x2F, 0};
    tlv_test::WriteFileBytes(midi, std::vector<uint8_t>(std::begin(smf), std::end(smf)));
    const auto autosaved = [&] {
        std::error_code e;
        for (const auto& entry : std::filesystem::directory_iterator(home.File("studio/Autosave"), e))
            if (entry.path().extension() == ".cmc") return true;
        return false;
    };

    KillAtEnd running{*this};
    const pid_t first = running.wrapper = Start();
    ASSERT_TRUE(WaitUntil([&] { return Log().find("Main window shown") != std::string::npos; })) << Log();
    EXPECT_FALSE(autosaved()) << "an unchanged song has nothing to autosave";
    ASSERT_EQ(tlv_test::RunProgram({program, kDdeOpenSwitch, kStudioDdeService, midi}), 0);
    {
        // The conversion offered with the file, declined: the tracks stay on the MIDI device.
        tlv_test::StudioScreen offer(displayFile);
        const std::string convert = offer.Await("Convert Midi File");
        ASSERT_FALSE(convert.empty()) << offer.Listing();
        EXPECT_TRUE(offer.Answer("Convert Midi File", convert, "Escape"));
    }
    ASSERT_TRUE(WaitUntil(autosaved)) << Log();
    Stop(first, SIGKILL);
    std::remove((system + "Tolvane Log.txt").c_str());

    const pid_t second = running.wrapper = Start();
    tlv_test::StudioScreen screen(displayFile);
    // Killed after the sound engine's start: the work's question is the first and only one.
    const std::string question = screen.Await("Confirm");
    ASSERT_FALSE(question.empty()) << screen.Listing() << Log();
    EXPECT_TRUE(screen.Answer("Confirm", question, "Return"));
    EXPECT_TRUE(WaitUntil([&] { return Log().find("Restored the unsaved work") != std::string::npos; })) << Log();
    EXPECT_TRUE(WaitUntil([&] { return TitleShown("night drive"); })) << screen.Listing() << Log();
}

TEST_F(StudioRun, OpensItsSongAndOneHandedOverAndEndsOnSigterm)
{
    TLV_NEED_TOOLS("xdotool");
    const std::string first = SongFile("first song.cmc"), second = SongFile("second song.cmc");
    // The shell split the path at its blank: the studio joins the parameters again.
    const pid_t studio = tlv_test::StartOnDisplay(program, displayFile, {home.File("first"), "song.cmc"});
    ASSERT_GT(studio, 0);
    EXPECT_TRUE(WaitUntil([&] { return TitleShown("first song"); })) << Log();

    EXPECT_EQ(tlv_test::RunProgram({program, kDdeOpenSwitch, kStudioDdeService, second}), 0);
    EXPECT_TRUE(WaitUntil([&] { return TitleShown("second song"); })) << Log();
    EXPECT_EQ(Stop(studio, SIGTERM), 0);
}

} // namespace
