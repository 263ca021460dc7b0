#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

#include "platform/lock_file.h"
#include "platform/registry_store.h"
#include "program_process.h"
#include "waveapp/editor_startup.h"
#include "require_tools.h"
#include "test_files.h"
#include "support/tone_file.h"

namespace {

// A fresh home with the editor's data folder and the engine's settings as a first start leaves
// them, so nothing is asked; ALSA's default output is the null device behind a file tap, so
// what is played can be read back.
struct EditorProcess : testing::Test {
    std::string program = tlv_test::BuiltProgram("ferrolyn");
    tlv_test::FakeHome home;
    tlv_test::ScopedEnv alsa{"ALSA_CONFIG_PATH", home.File("alsa.conf")};
    std::string data = home.File("studio/"), system = data + "system/";
    std::string a = home.File("a.wav"), b = home.File("b.wav"), history = data + "FERROLYNHISTORY.TXT";
    std::string played = home.File("played.raw");

    void SetUp() override
    {
        TLV_NEED_TOOLS("xvfb-run");
        TLV_NEED(access(program.c_str(), X_OK) == 0, "the editor program " + program);
        tlv_test::WriteFileText(home.File("alsa.conf"), "pcm.!default { type file slave { pcm { type null } } file \"" +
                                                            played + "\" format \"raw\" }\n");
        std::filesystem::create_directories(system + "Config");
        ASSERT_TRUE(plat::RegistryStore::WriteString(plat::kQuillmarkKey, "Path", data));
        tlv_test::RememberSoundDevices(system, false);
        if (HasFatalFailure()) return;
        tlv_test::WriteToneFile(a);
        tlv_test::WriteToneFile(b);
    }
    std::string Recent() const
    {
        return std::filesystem::exists(history) ? tlv_test::ReadFileText(history) : std::string();
    }
    // A variable of a running process's environment.
    static std::string EnvironmentOf(pid_t pid, const std::string& name)
    {
        const std::string text = tlv_test::ReadFileText("/proc/" + std::to_string(pid) + "/environ");
        const std::string key = name + "=";
        for (size_t at = 0; at < text.size();) {
            const size_t end = std::min(text.find('\0', at), text.size());
            if (text.compare(at, key.size(), key) == 0) return text.substr(at + key.size(), end - at - key.size());
            at = end + 1;
        }
        return {};
    }
    // xdotool on the display a started copy wrote to `where`.
    static bool Xdotool(const std::string& where, std::vector<std::string> argv, std::string* out = nullptr)
    {
        std::istringstream text(tlv_test::ReadFileText(where));
        std::string display, authority;
        text >> display >> authority;
        tlv_test::ScopedEnv d("DISPLAY", display), x("XAUTHORITY", authority);
        argv.insert(argv.begin(), "xdotool");
        return tlv_test::RunProgram(argv, out) == 0;
    }
    // The id of the first shown window whose title matches the pattern, once there is one.
    static std::string WindowId(const std::string& where, const std::string& pattern)
    {
        std::string ids;
        if (!tlv_test::WaitUntil([&] { return Xdotool(where, {"search", "--onlyvisible", "--name", pattern}, &ids); }))
            return {};
        return ids.substr(0, ids.find('\n'));
    }
    // Ends the first copy as the system would and checks it let everything go.
    void EndCleanly(pid_t wrapper)
    {
        const pid_t editor = tlv_test::Child(wrapper, "(ferrolyn)");
        ASSERT_NE(editor, 0);
        kill(editor, SIGTERM);
        EXPECT_EQ(tlv_test::WaitForEnd(wrapper, editor), 0);
        EXPECT_FALSE(plat::NamedMutex::Exists(wave::EditorInstanceName()));
    }
};

// A second copy hands its file to the first and ends.
TEST_F(EditorProcess, SecondCopyHandsItsFileToTheFirst)
{
    const pid_t wrapper = plat::SpawnDetached({"xvfb-run", "-a", program, a});
    ASSERT_GT(wrapper, 0);
    ASSERT_TRUE(tlv_test::WaitUntil([&] { return Recent().find(a) != std::string::npos; })) << Recent();
    // The second copy starts in the first one's session: on its display.
    const pid_t editor = tlv_test::Child(wrapper, "(ferrolyn)");
    ASSERT_NE(editor, 0);
    const std::string display = EnvironmentOf(editor, "DISPLAY");
    ASSERT_FALSE(display.empty());
    const std::string wayland = EnvironmentOf(editor, "WAYLAND_DISPLAY");
    const tlv_test::ScopedEnv same("DISPLAY", display), sameWayland("WAYLAND_DISPLAY", wayland, wayland.empty());
    EXPECT_TRUE(plat::NamedMutex::Exists(wave::EditorInstanceName()));

    EXPECT_EQ(tlv_test::RunProgram({program, b}), 0);
    EXPECT_TRUE(tlv_test::WaitUntil([&] { return Recent().find(b) != std::string::npos; })) << Recent();
    EndCleanly(wrapper);
}

// The file given on the command line opens in its editor window, whose Play button has the
// focus: a space plays it to the output, which ends up in the tap.
TEST_F(EditorProcess, OpensAFileFromTheCommandLineAndPlaysIt)
{
    TLV_NEED_TOOLS("xdotool");
    const std::string where = home.File("display");
    const pid_t wrapper = tlv_test::StartOnDisplay(program, where, {a});
    ASSERT_GT(wrapper, 0);
    ASSERT_TRUE(tlv_test::WaitUntil([&] { return Recent().find(a) != std::string::npos; })) << Recent();
    const std::string id = WindowId(where, "^" + a);
    ASSERT_FALSE(id.empty());
    auto sound = [&] {
        std::error_code e;
        if (std::filesystem::file_size(played, e) == 0 || e) return false;
        const std::string bytes = tlv_test::ReadFileText(played);
        return bytes.find_first_not_of('\0') != std::string::npos;
    };
    EXPECT_TRUE(tlv_test::WaitUntil([&] {
        Xdotool(where, {"windowfocus", id, "key", "space"});
        return sound();
    }));
    EndCleanly(wrapper);
}

// No ALSA default device: the editor comes up without a box (one would hold the start before
// the document window shows), and Play says that nothing can be heard.
TEST_F(EditorProcess, WithoutASoundDeviceStartsWithoutABoxAndPlaySaysSo)
{
    TLV_NEED_TOOLS("xdotool");
    tlv_test::WriteFileText(home.File("alsa.conf"), "pcm.other { type null }\n");
    const std::string where = home.File("display");
    const pid_t wrapper = tlv_test::StartOnDisplay(program, where, {a});
    ASSERT_GT(wrapper, 0);
    const std::string id = WindowId(where, "^" + a);
    ASSERT_FALSE(id.empty()) << "the start stopped before the document window";
    std::string boxes;
    EXPECT_TRUE(tlv_test::WaitUntil([&] {
        Xdotool(where, {"windowfocus", id, "key", "space"});
        return Xdotool(where, {"search", "--onlyvisible", "--name", "^Information$"}, &boxes);
    }));
    if (!boxes.empty()) Xdotool(where, {"windowfocus", boxes.substr(0, boxes.find('\n')), "key", "Return"});
    EndCleanly(wrapper);
}

// A first start: nothing stored, so the editor stops at its one start-up question (the sound
// set-up) when the end request comes, whether the data folder was known or made. The request is
// kept and honoured: the editor ends cleanly, and it did not stop listening for signals.
struct EditorEndRequest : testing::TestWithParam<std::tuple<bool, int>> {
    std::string program = tlv_test::BuiltProgram("ferrolyn");
    tlv_test::FakeHome home;
    tlv_test::ScopedEnv alsa{"ALSA_CONFIG_PATH", home.File("alsa.conf")};
};

TEST_P(EditorEndRequest, AtAStartUpBoxEndsTheEditor)
{
    const auto [folderKnown, signal] = GetParam();
    TLV_NEED_TOOLS("xvfb-run", "xwininfo");
    TLV_NEED(access(program.c_str(), X_OK) == 0, "the editor program " + program);
    tlv_test::WriteFileText(home.File("alsa.conf"), "pcm.!default { type null }\n");
    if (folderKnown) {
        std::filesystem::create_directories(home.File("studio/system/Config"));
        ASSERT_TRUE(plat::RegistryStore::WriteString(plat::kQuillmarkKey, "Path", home.File("studio/")));
    }
    const std::string where = home.File("display");
    const pid_t wrapper = tlv_test::StartOnDisplay(program, where);
    ASSERT_GT(wrapper, 0);
    auto shown = [&](const std::string& title) {
        std::istringstream text(tlv_test::ReadFileText(where));
        std::string display, authority, tree;
        if (!(text >> display >> authority)) return false;
        tlv_test::ScopedEnv x("XAUTHORITY", authority);
        return tlv_test::RunProgram({"xwininfo", "-display", display, "-root", "-tree"}, &tree) == 0 &&
               tree.find("\"" + title + "\"") != std::string::npos;
    };
    pid_t editor = 0;
    EXPECT_TRUE(tlv_test::WaitUntil([&] { return shown("Media Server"); }));
    ASSERT_TRUE(tlv_test::WaitUntil([&] { return (editor = tlv_test::Child(wrapper, "(ferrolyn)")) != 0; }));
    kill(editor, signal);
    EXPECT_EQ(tlv_test::WaitForEnd(wrapper, editor), 0);
    EXPECT_FALSE(plat::NamedMutex::Exists(wave::EditorInstanceName()));
}

INSTANTIATE_TEST_SUITE_P(Signals, EditorEndRequest,
                         testing::Combine(testing::Bool(), testing::Values(SIGTERM, SIGINT)));

} // namespace
