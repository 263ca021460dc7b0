#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "foundation/folders.h"
#include "platform/ini_file.h"
#include "scripted_user_interface.h"
#include "soundengine/engine_hooks.h"
#include "soundengine/engine_settings.h"
#include "soundengine/sound_engine.h"
#include "test_files.h"

namespace tlv_test {

// Notifications one client received, in order.
inline std::vector<int32_t> gNotices;
inline int32_t RecordNotice(TSoundEngineMessage* m)
{
    gNotices.push_back(m->Code);
    return 1;
}

// An engine whose settings live in a temporary folder; the first start finds no settings
// file and says so.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedConfig_ = ConfigFolder;
        ConfigFolder = dir_.Path() + "/";
        AnotherInstanceRunning = false;
        gNotices.clear();
    }
    void TearDown() override
    {
        if (attached_) DetachSoundEngine(&client_);
        engine::Hooks().CreateMidiDriver = nullptr;
        engine::SetSoundEngineWithMidi(true);
        ConfigFolder = savedConfig_;
    }
    // Prompts of the start go to ui when given.
    void Attach(ScriptedUserInterface* ui = nullptr)
    {
        std::optional<ScriptedUserInterface> own;
        if (!ui) ui = &own.emplace();
        ASSERT_EQ(AttachSoundEngine(&client_, RecordNotice), 0);
        attached_ = true;
    }
    void Detach()
    {
        DetachSoundEngine(&client_);
        attached_ = false;
    }
    std::string SettingsFile() const { return engine::SoundEngineSettingsFile(); }
    void WriteSetting(const std::string& section, const std::string& key, int32_t value)
    {
        std::filesystem::create_directories(dir_.Path() + "/CONFIG");
        plat::IniFile(dir_.Path() + "/CONFIG/SoundEngine.CFG").WriteInteger(section, key, value);
    }

    TempDir dir_;
    TSoundEngineClient client_{};
    bool attached_ = false;
    std::string savedConfig_;
};

} // namespace tlv_test
