#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "test_files.h"

namespace {

namespace fs = std::filesystem;

// The include check as the build runs it, with the table the build wrote.
int RunCheck(const std::string& root, std::string* output)
{
    return tlv_test::RunProgram(
        {tlv_test::SourcePath("cmake/check_layers.sh"), std::string(TLV_BUILD_DIR) + "/layers.txt", root}, output);
}

TEST(LayerCheck, TheSourceTreeKeepsItsLayers)
{
    std::string output;
    EXPECT_EQ(RunCheck(TLV_SOURCE_DIR, &output), 0) << output;
}

TEST(LayerCheck, AnIncludeAgainstTheOrderFailsTheCheck)
{
    struct Case {
        const char* file;    // planted in a copy of the source tree
        const char* include; // what it includes
        bool allowed;
    };
    const Case cases[] = {
        {"src/foundation/application.cpp", "soundengine/sound_engine.h", false},
        {"src/foundation/planted.h", "widgets/kit_look.h", false},
        {"src/dsp/planted.cpp", "audiofiles/audio_stream.h", false},
        {"src/widgets/planted.cpp", "widgets/ui/kit_form.h", false}, // Qt part from Qt-free code
        {"src/foundation/planted.cpp", "platform/qt/qt_canvas.h", false},
        {"tests/foundation/planted_test.cpp", "audiofiles/codec_libraries.h", false},
        {"src/soundengine/planted.cpp", "dsp/dsp_control.h", true},
        {"src/widgets/ui/planted.cpp", "platform/qt/qt_canvas.h", true},
        {"src/app/planted.cpp", "soundengine/sound_engine.h", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " <- " + c.include);
        tlv_test::TempDir copy;
        for (const char* part : {"src", "tests"})
            fs::copy(tlv_test::SourcePath(part), copy.File(part), fs::copy_options::recursive);
        fs::create_directories(fs::path(copy.File(c.file)).parent_path());
        std::ofstream(copy.File(c.file), std::ios::app) << "\n#include \"" << c.include << "\"\n";
        std::string output;
        const int rc = RunCheck(copy.Path(), &output);
        EXPECT_EQ(rc == 0, c.allowed) << output;
        if (!c.allowed) EXPECT_NE(output.find(std::string(c.file) + ":"), std::string::npos) << output;
    }
}

} // namespace
