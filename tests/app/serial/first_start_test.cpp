#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

#include "jack_server.h"
#include "platform/ini_file.h"
#include "platform/path_lookup.h"
#include "platform/registry_store.h"
#include "platform/xdg_folders.h"
#include "program_process.h"
#include "studio_screen.h"
#include "require_tools.h"
#include "test_files.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using tlv_test::ReadFileText;
using tlv_test::StopStudio;
using tlv_test::WaitUntil;

using Screen = tlv_test::StudioScreen;

// A studio still running when the test ends is killed; a test that ended it clears wrapper.
struct KillAtEnd {
    pid_t wrapper;
    ~KillAtEnd()
    {
        if (wrapper > 0) StopStudio(wrapper, SIGKILL);
    }
};

// A user's first start: a fresh home, no sound hardware (ALSA's default is the null device),
// a private JACK server and nobody having set anything up.
struct FirstStart : testing::Test {
    tlv_test::FakeHome home;
    tlv_test::ScopedEnv alsa{"ALSA_CONFIG_PATH", home.File("alsa.conf")};
    std::optional<tlv_test::JackServer> jack;
    std::string program = tlv_test::BuiltProgram("tolvane");
    std::string displayFile = home.File("display");
    Screen screen{displayFile};
    std::string proposal = plat::XdgDataHome() + "/Quillmark/";

    void SetUp() override
    {
        TLV_NEED_TOOLS("xvfb-run", "jackd", "xdotool", "xprop");
        TLV_NEED(access(program.c_str(), X_OK) == 0, "the studio program " + program);
        tlv_test::WriteFileText(home.File("alsa.conf"), "pcm.!default { type null }\n");
        jack.emplace();
        ASSERT_TRUE(jack->Ready());
    }
    pid_t Start()
    {
        std::remove(displayFile.c_str());
        const pid_t wrapper = tlv_test::StartOnDisplay(program, displayFile);
        EXPECT_GT(wrapper, 0);
        return wrapper;
    }
    // Waits for the window and answers it; false (the test failed) when it did not come or
    // did not close.
    bool Answer(const std::string& title, const std::string& keys, const std::function<void()>& whileShown = {})
    {
        const std::string id = screen.Await(title);
        EXPECT_FALSE(id.empty()) << "no \"" << title << "\" window; " << screen.Listing();
        if (id.empty()) return false;
        if (whileShown) whileShown();
        const bool closed = screen.Answer(title, id, keys);
        EXPECT_TRUE(closed) << "\"" << title << "\" stayed open; " << screen.Listing();
        return closed;
    }
    std::string StoredPath() { return plat::RegistryStore::ReadString(plat::kQuillmarkKey, "Path"); }
    // A data folder an earlier start stored, since moved away.
    void StoreMovedFolder() { ASSERT_TRUE(plat::RegistryStore::WriteString(plat::kQuillmarkKey, "Path", home.File("moved/"))); }
};

TEST_F(FirstStart, AsksOnceThenStartsStraightAway)
{
    const pid_t first = Start();
    KillAtEnd guard{first};

    // The data folder is made in its place unasked; the one question is the sound set-up, and
    // Return takes what it offers.
    ASSERT_TRUE(Answer("Media Server", "Return", [&] {
        EXPECT_EQ(screen.Questions(), std::vector<std::string>{"Media Server"});
        EXPECT_EQ(StoredPath(), proposal);
        EXPECT_TRUE(fs::is_directory(proposal + "system/Config"));
    }));
    ASSERT_TRUE(WaitUntil([&] { return screen.MainWindowShown(); })) << screen.Listing();

    EXPECT_EQ(StoredPath(), proposal);
    for (const char* sub :
         {"Images", "Midi", "Plugins", "Projects", "SamplerBanks", "Synth", "SynthConfig", "Waves", "system/Config"})
        EXPECT_TRUE(fs::is_directory(proposal + sub)) << sub;
    EXPECT_EQ(StopStudio(std::exchange(guard.wrapper, 0), SIGTERM), 0);
    EXPECT_EQ(ReadFileText(proposal + "system/session.prev"), "SESSION1");
    // A JACK server ran, so JACK was the driver offered and taken.
    const plat::IniFile sound(plat::FindPathNoCase(proposal + "system/CONFIG/SoundEngine.CFG"));
    EXPECT_EQ(sound.ReadInteger("AUDIO", "DRIVERINDEX", -1), 2);

    // The second start asks nothing on its way to the main window.
    const pid_t second = Start();
    guard.wrapper = second;
    std::set<std::string> asked;
    const bool shown = WaitUntil([&] {
        for (const std::string& title : screen.Questions())
            asked.insert(title);
        return screen.MainWindowShown();
    });
    EXPECT_TRUE(shown) << screen.Listing();
    EXPECT_TRUE(asked.empty()) << "asked: " << *asked.begin();
    EXPECT_EQ(StopStudio(std::exchange(guard.wrapper, 0), SIGTERM), 0);
    EXPECT_EQ(ReadFileText(proposal + "system/session.prev"), "SESSION1");
}

// A stored data folder that went away is asked for; Escape at the chooser takes the proposal,
// says so in one line and goes on.
TEST_F(FirstStart, ACancelledChooserTakesTheProposal)
{
    StoreMovedFolder();
    const pid_t wrapper = Start();
    KillAtEnd guard{wrapper};
    ASSERT_TRUE(Answer("Information", "Return"));
    ASSERT_TRUE(Answer("Select Directory", "Escape"));
    ASSERT_TRUE(Answer("Information", "Return", [&] { EXPECT_EQ(StoredPath(), home.File("moved/")); }));
    // The chooser does not come back: the next window is the sound set-up.
    ASSERT_TRUE(Answer("Media Server", "Return", [&] {
        EXPECT_EQ(StoredPath(), proposal);
        EXPECT_TRUE(screen.Windows("Select Directory").empty());
    }));
    EXPECT_TRUE(fs::is_directory(proposal + "system/Config"));
}

// An end request while the chooser is open ends the studio at once.
TEST_F(FirstStart, AnEndRequestAtTheChooserEndsTheStudio)
{
    StoreMovedFolder();
    const pid_t wrapper = Start();
    KillAtEnd guard{wrapper};
    ASSERT_TRUE(Answer("Information", "Return"));
    ASSERT_FALSE(screen.Await("Select Directory").empty()) << screen.Listing();
    EXPECT_EQ(StopStudio(std::exchange(guard.wrapper, 0), SIGTERM), 0);
}

} // namespace
} // namespace app
