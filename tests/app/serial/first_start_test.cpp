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
};

TEST_F(FirstStart, AsksOnceThenStartsStraightAway)
{
    const pid_t first = Start();
    KillAtEnd guard{first};

    // The data folder is missing: a box, then the chooser on the proposal, made for it.
    ASSERT_TRUE(Answer("Information", "Return", [&] {
        EXPECT_FALSE(fs::exists(proposal));
        EXPECT_EQ(screen.Questions(), std::vector<std::string>{"Information"});
    }));
    ASSERT_TRUE(Answer("Select Directory", "Return", [&] {
        EXPECT_TRUE(fs::is_directory(proposal));
        EXPECT_EQ(StoredPath(), "");
    }));
    // No MIDI devices and none chosen: nothing to say about them. New sound devices: the box, then the set-up window
    // behind it, closed with its defaults.
    ASSERT_TRUE(Answer("Information", "Return", [&] { EXPECT_EQ(StoredPath(), proposal); }));
    ASSERT_TRUE(Answer("Media Server", "alt+o"));
    ASSERT_TRUE(WaitUntil([&] { return screen.MainWindowShown(); })) << screen.Listing();

    EXPECT_EQ(StoredPath(), proposal);
    for (const char* sub :
         {"Images", "Midi", "Plugins", "Projects", "SamplerBanks", "Synth", "SynthConfig", "Waves", "system/Config"})
        EXPECT_TRUE(fs::is_directory(proposal + sub)) << sub;
    EXPECT_EQ(StopStudio(std::exchange(guard.wrapper, 0), SIGTERM), 0);
    EXPECT_EQ(ReadFileText(proposal + "system/session.prev"), "SESSION1");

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

// Escape at the chooser takes the proposal, says so in one line and goes on.
TEST_F(FirstStart, ACancelledChooserTakesTheProposal)
{
    const pid_t wrapper = Start();
    KillAtEnd guard{wrapper};
    ASSERT_TRUE(Answer("Information", "Return"));
    ASSERT_TRUE(Answer("Select Directory", "Escape"));
    ASSERT_TRUE(Answer("Information", "Return", [&] { EXPECT_EQ(StoredPath(), ""); }));
    // The chooser does not come back: the next box is the sound devices' one.
    ASSERT_TRUE(Answer("Information", "Return", [&] {
        EXPECT_EQ(StoredPath(), proposal);
        EXPECT_TRUE(screen.Windows("Select Directory").empty());
    }));
    EXPECT_TRUE(fs::is_directory(proposal + "system/Config"));
}

// An end request while the chooser is open ends the studio at once.
TEST_F(FirstStart, AnEndRequestAtTheChooserEndsTheStudio)
{
    const pid_t wrapper = Start();
    KillAtEnd guard{wrapper};
    ASSERT_TRUE(Answer("Information", "Return"));
    ASSERT_FALSE(screen.Await("Select Directory").empty()) << screen.Listing();
    EXPECT_EQ(StopStudio(std::exchange(guard.wrapper, 0), SIGTERM), 0);
}

} // namespace
} // namespace app
