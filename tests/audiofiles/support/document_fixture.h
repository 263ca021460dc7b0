#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio_fixtures.h"
#include "audiofiles/wave_document.h"
#include "audiofiles/wave_options.h"
#include "foundation/audio_folder.h"
#include "foundation/folders.h"
#include "foundation/post_back.h"
#include "foundation/settings.h"
#include "platform/dispatcher.h"
#include "test_files.h"

namespace tlv_test {

// Documents in a private world: audio temp, data and settings folders in a fresh folder, the
// post-back queue running, the wave options as each test sets them.
struct DocumentFixture : ::testing::Test {
    TempDir dir;
    // Peak caches go to the user's cache folder: this one.
    ScopedEnv cache{"XDG_CACHE_HOME", dir.File("cache")};
    std::string savedTemp = AudioTempFolder, savedData = DataFolder, savedConfig = ConfigFolder;
    TVardisWaveOptions savedOptions = files::WaveOptions();

    DocumentFixture()
    {
        AudioTempFolder = dir.File("temp/");
        DataFolder = dir.File("data/");
        ConfigFolder = dir.File("data/system/");
        for (const std::string& f : {AudioTempFolder, DataFolder, ConfigFolder})
            std::filesystem::create_directories(f);
        OpenGlobalConfig(ConfigFolder + "settings.ini");
        InitPostBack();
    }
    ~DocumentFixture() override
    {
        FinalizePostBack();
        plat::Dispatcher::Instance().Clear();
        CloseGlobalConfig();
        files::WaveOptions() = savedOptions;
        AudioTempFolder = savedTemp;
        DataFolder = savedData;
        ConfigFolder = savedConfig;
    }

    // Direct editing of PCM files, or work copies of the given bits.
    static void EditMode(bool direct, int32_t offlineBits = 32)
    {
        files::WaveOptions().PCMDirect = direct;
        files::WaveOptions().OfflineBits = offlineBits;
    }

    std::vector<std::string> TempFiles() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(AudioTempFolder))
            names.push_back(e.path().filename().string());
        return names;
    }

    // The file's samples as sox reads them, as 32-bit floats.
    static std::vector<float> SoxFloats(const std::string& path)
    {
        return AsFloats(MustRun({"sox", path, "-t", "f32", "-"}));
    }
};

} // namespace tlv_test
