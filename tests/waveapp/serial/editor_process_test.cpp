#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "../../app/serial/studio_process.h"
#include "foundation/folders.h"
#include "platform/lock_file.h"
#include "platform/registry_store.h"
#include "soundengine/alsa_drivers.h"
#include "soundengine/jack_audio_driver.h"
#include "soundengine/sound_engine.h"
#include "waveapp/editor_startup.h"
#include "require_tools.h"
#include "scripted_user_interface.h"
#include "test_files.h"
#include "support/tone_file.h"

namespace {

std::string EditorProgram()
{
    std::error_code e;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", e);
    return (self.parent_path().parent_path() / "ferrolyn").string();
}

// The real program: a first copy under a virtual display opens its file, a second copy hands
// its file to the first and ends, and an end signal closes the first cleanly.
TEST(EditorProcess, SecondCopyHandsItsFileToTheFirst)
{
    const std::string program = EditorProgram();
    TLV_NEED_TOOLS("xvfb-run");
    TLV_NEED(access(program.c_str(), X_OK) == 0, "the editor program " + program);
    tlv_test::FakeHome home;
    tlv_test::ScopedEnv alsa{"ALSA_CONFIG_PATH", home.File("alsa.conf")};
    tlv_test::WriteFileText(home.File("alsa.conf"), "pcm.!default { type null }\n");
    const std::string data = home.File("studio/"), system = data + "system/";
    std::filesystem::create_directories(system + "Config");
    ASSERT_TRUE(plat::RegistryStore::WriteString(plat::kQuillmarkKey, "Path", data));
    {
        // The engine's settings as a first start leaves them: nothing is asked.
        const std::string saved = ConfigFolder;
        ConfigFolder = system;
        engine::RegisterAlsaDrivers();
        engine::RegisterJackAudioDriver();
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("System sound devices have changed", mrOk);
        TSoundEngineClient client{};
        ASSERT_EQ(AttachSoundEngine(&client, nullptr), 0);
        DetachSoundEngine(&client);
        ConfigFolder = saved;
    }
    const std::string a = home.File("a.wav"), b = home.File("b.wav"), history = data + "FERROLYNHISTORY.TXT";
    tlv_test::WriteToneFile(a);
    tlv_test::WriteToneFile(b);
    auto recent = [&] { return std::filesystem::exists(history) ? tlv_test::ReadFileText(history) : std::string(); };

    const pid_t wrapper = plat::SpawnDetached({"xvfb-run", "-a", program, a});
    ASSERT_GT(wrapper, 0);
    ASSERT_TRUE(app::WaitUntil([&] { return recent().find(a) != std::string::npos; })) << recent();
    EXPECT_TRUE(plat::NamedMutex::Exists(EditorInstanceMutexName));

    EXPECT_EQ(tlv_test::RunProgram({program, b}), 0);
    EXPECT_TRUE(app::WaitUntil([&] { return recent().find(b) != std::string::npos; })) << recent();

    const pid_t editor = app::Child(wrapper, "(ferrolyn)");
    ASSERT_NE(editor, 0);
    kill(editor, SIGTERM);
    EXPECT_EQ(app::WaitForEnd(wrapper, editor), 0);
    EXPECT_FALSE(plat::NamedMutex::Exists(EditorInstanceMutexName));
}

} // namespace
