#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "foundation/dde_server.h"
#include "foundation/folders.h"
#include "scripted_user_interface.h"
#include "soundengine/alsa_drivers.h"
#include "soundengine/jack_audio_driver.h"
#include "soundengine/midi_driver.h"
#include "soundengine/sound_engine.h"
#include "jack_server.h"
#include "foundation/file_associations.h"
#include "platform/process.h"
#include "platform/registry_store.h"
#include "test_files.h"
#include "require_tools.h"

namespace {

using namespace std::chrono_literals;
using tlv_test::ReadFileText;

std::string StudioProgram()
{
    // The test programs are built in tests/ below the studio's build folder.
    std::error_code e;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", e);
    return (self.parent_path().parent_path() / "tolvane").string();
}

// The studio process that xvfb-run started (its direct child).
pid_t StudioChild(pid_t wrapper)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, comm, state;
        pid_t parent = 0;
        if (stat >> pid >> comm >> state >> parent && parent == wrapper && comm == "(tolvane)") return std::stoi(pid);
    }
    return 0;
}

template <typename Pred> bool WaitUntil(Pred pred)
{
    for (int i = 0; i < 600; ++i) {
        if (pred()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

struct StudioRun : testing::Test {
    tlv_test::FakeHome home;
    // No sound hardware is needed: the system's default output is ALSA's null device.
    tlv_test::ScopedEnv a{"ALSA_CONFIG_PATH", home.File("alsa.conf")};
    // MIDI devices for the studio to find: a keyboard-like program on a private JACK server.
    std::optional<tlv_test::JackServer> jack;
    std::optional<tlv_test::JackPeer> keyboard;
    std::string system = home.File("studio/system/");
    std::string program = StudioProgram();

    void SetUp() override
    {
        TLV_NEED_TOOLS("xvfb-run", "jackd");
        TLV_NEED(access(program.c_str(), X_OK) == 0, "the studio program " + program);
        jack.emplace();
        ASSERT_TRUE(jack->Ready());
        keyboard.emplace("keyboard");
        keyboard->AddMidiIn("in");
        keyboard->AddMidiOut("out");
        ASSERT_TRUE(keyboard->Activate());
        // A known data folder, engine settings from an earlier start and the debug log on,
        // so that nothing is asked.
        std::filesystem::create_directories(system + "Config");
        tlv_test::WriteFileText(home.File("alsa.conf"), "pcm.!default { type null }\n");
        ASSERT_TRUE(plat::RegistryStore::WriteString(plat::kQuillmarkKey, "Path", home.File("studio/")));
        RememberSoundDevices();
        tlv_test::WriteFileText(system + "KVSCONFIG.INI", "[DEBUG]\r\nDEBUGLOG=1\r\n");
    }
    std::string Log() { return ReadFileText(system + "Tolvane Log.txt"); }
    // The engine's settings as a first start leaves them, made with the devices this machine
    // offers now, so that the studio has nothing to ask.
    void RememberSoundDevices()
    {
        const std::string saved = ConfigFolder;
        ConfigFolder = system;
        plat::RegisterAlsaDrivers();
        plat::RegisterJackAudioDriver();
        plat::RegisterSystemMidiDriver();
        {
            tlv_test::ScriptedUserInterface ui;
            ui.ExpectMessage("System sound devices have changed", mrOk);
            TSoundEngineClient client{};
            ASSERT_EQ(AttachSoundEngine(&client, nullptr), 0);
            DetachSoundEngine(&client);
        }
        ConfigFolder = saved;
    }
    pid_t Start()
    {
        const pid_t wrapper = plat::SpawnDetached({"xvfb-run", "-a", program});
        EXPECT_GT(wrapper, 0);
        return wrapper;
    }
    int Stop(pid_t wrapper, int signal)
    {
        pid_t studio = 0;
        WaitUntil([&] { return (studio = StudioChild(wrapper)) != 0; });
        if (studio) kill(studio, signal);
        int status = 0;
        waitpid(wrapper, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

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

} // namespace
