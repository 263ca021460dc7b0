/*
 * Runs the include check and the reader of the layer table as separate programs and judges them by
 * exit code and printed text. The check is run on the real source tree, then on copies in which
 * one extra include has been planted. The table reader is run through a small generated cmake
 * script over nearly empty trees, once to see which folders it accepts and once to see which
 * subsystem it gives a path. Each planted tree lives in its own temporary folder, so the real
 * sources are only read.
 */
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
    // The table comes from the build folder whatever root is, so a planted copy is judged by the
    // same layers as the real tree.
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
    // Only the planted file is written, not the header it names, so a row tests the two paths
    // against the table. Direction matters: src/playback may include song/sequencer.h, but
    // src/song may not include playback/play_clock.h.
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
        // Card families are subsystems of their own, one level down.
        {"src/cards/effects/planted.cpp", "cards/zrp/planted.h", false},
        {"src/song/planted.cpp", "seqtools/planted.h", false},
        {"src/foundation/planted.cpp", "song/planted.h", false},
        // The song model stays below its playback.
        {"src/song/planted.cpp", "playback/play_clock.h", false},
        {"tests/song/planted_test.cpp", "playback/transport.h", false},
        {"src/playback/planted.cpp", "song/sequencer.h", true},
        {"src/playback/planted.cpp", "views/arrangement.h", false},
        {"src/vstcore/planted.cpp", "soundengine/sound_engine.h", false},
        {"src/cards/mono/planted.cpp", "cards/zrp/planted.h", false},
        {"src/cards/pam/planted.cpp", "cards/midi/planted.h", false},
        {"src/cards/zrp/planted.cpp", "cards/nofamily/planted.h", false},
        {"src/cards/nofamily/planted.cpp", "plugins/param_info.h", false},
        {"tests/cards/nofamily/planted_test.cpp", "plugins/param_info.h", false},
        {"src/cards/effects/planted.cpp", "cards/effects/ui/planted.h", false},
        {"src/cards/effects/planted.cpp", "song/planted.h", false},
        {"src/cards/zrp/planted.cpp", "plugins/param_info.h", true},
        {"src/cards/pam/planted.cpp", "cards/zrp/planted.h", true},
        {"src/cards/effects/ui/planted.cpp", "cards/effects/ui/planted.h", true},
        {"src/waveapp/planted.cpp", "cards/effects/effect_family.h", true},
        {"tests/cards/effects/planted_test.cpp", "synthengine/planted.h", true},
        {"src/rack/planted.cpp", "cards/midi/planted.h", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " <- " + c.include);
        // Each row gets a fresh copy, since a forbidden include left from an earlier row would
        // make every later allowed row fail.
        tlv_test::TempDir copy;
        for (const char* part : {"src", "tests"})
            fs::copy(tlv_test::SourcePath(part), copy.File(part), fs::copy_options::recursive);
        // Rows may name a folder the tree does not have, such as src/cards/nofamily, and opening
        // the stream would not create it.
        fs::create_directories(fs::path(copy.File(c.file)).parent_path());
        // Appending keeps the content of a file that is already in the copy and creates one that
        // is not. The leading newline keeps the directive on a line of its own even if the file
        // does not end in one.
        std::ofstream(copy.File(c.file), std::ios::app) << "\n#include \"" << c.include << "\"\n";
        std::string output;
        const int rc = RunCheck(copy.Path(), &output);
        // An allowed row needs exit code 0 for the whole copy, so a forbidden include anywhere in
        // the real sources fails these rows as well as the test above.
        EXPECT_EQ(rc == 0, c.allowed) << output;
        if (!c.allowed) {
            // A script that could not run would also exit with an error, so the output must name
            // the planted file.
            EXPECT_NE(output.find(std::string(c.file) + ":"), std::string::npos) << output;
        }
    }
}

// The layer table's reader as configuration runs it, in script mode over a planted tree: it
// prints what tlv_subsystem_of makes of each path given after the tree.
int RunTable(const tlv_test::TempDir& tree, const std::string& paths, std::string* output)
{
    const std::string driver = tree.File("driver.cmake");
    // Both directories are set before the include because cmake in script mode would otherwise
    // point them at the current directory. With them the reader looks at the planted tree, not at
    // the real one. PATHS is a semicolon-separated list, and an empty one makes the loop run zero
    // times.
    tlv_test::WriteFileText(driver, "cmake_minimum_required(VERSION 3.25)\n"
                                    "set(CMAKE_SOURCE_DIR \"" +
                                        tree.Path() +
                                        "\")\n"
                                        "set(CMAKE_BINARY_DIR \"" +
                                        tree.Path() +
                                        "\")\n"
                                        "include(\"" +
                                        tlv_test::SourcePath("cmake/layers.cmake") +
                                        "\")\n"
                                        "tlv_read_layers()\n"
                                        "foreach(p IN LISTS PATHS)\n"
                                        "    tlv_subsystem_of(s \"${p}\")\n"
                                        "    message(\"${p} -> ${s}\")\n"
                                        "endforeach()\n");
    // cmake reports on stderr; the shell hands it to the captured stdout.
    return tlv_test::RunProgram(
        {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", TLV_CMAKE, "-DPATHS=" + paths, "-P", driver}, output);
}

TEST(LayerCheck, EveryFolderOfCodeNeedsARowButTheCardsContainerDoesNot)
{
    struct Case {
        const char* folder; // planted under src/
        bool accepted;
    };
    // A folder directly under cards needs a row of its own, while a ui folder below a family is
    // covered by it: cards/zrp/ui passes and cards/nofamily does not. The first also shows that
    // cards itself may exist without a row.
    const Case cases[] = {
        {"song", true},          {"cards/effects", true}, {"cards/zrp/ui", true}, {"cards/nofamily", false},
        {"newsubsystem", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        tlv_test::TempDir tree;
        fs::create_directories(tree.File(std::string("src/") + c.folder));
        std::string output;
        // No paths are passed, so the exit code depends on reading the table alone.
        const int rc = RunTable(tree, "", &output);
        EXPECT_EQ(rc == 0, c.accepted) << output;
        if (!c.accepted) {
            EXPECT_NE(output.find(std::string("src/") + c.folder + " is not in the layer table"), std::string::npos)
                << output;
        }
    }
}

TEST(LayerCheck, APathBelongsToItsFamilyOrTopFolder)
{
    struct Case {
        const char* path;
        const char* subsystem; // empty: none
    };
    // The subsystem is the first folder, or the first two under cards, and deeper folders do not
    // change it. cards/loose.cpp has no family folder and so belongs to none.
    const Case cases[] = {
        {"song/tempo_map.cpp", "song"},
        {"song/ui/piano_roll.cpp", "song"},
        {"cards/effects/ui/editor.cpp", "cards/effects"},
        {"cards/zrp/zrp_synth.h", "cards/zrp"},
        {"cards/loose.cpp", ""},
        {"cards/nofamily/x.cpp", ""},
        {"support/test_main.cpp", ""},
    };
    std::string paths;
    for (const Case& c : cases)
        paths += std::string(paths.empty() ? "" : ";") + c.path;
    tlv_test::TempDir tree;
    // The src folder is left empty so that no folder can be refused and the run reaches the paths.
    fs::create_directories(tree.File("src"));
    std::string output;
    ASSERT_EQ(RunTable(tree, paths, &output), 0) << output;
    // The newline closes the match: cards/effects/ui would not pass for cards/effects, and an
    // empty subsystem must have nothing after the arrow.
    for (const Case& c : cases)
        EXPECT_NE(output.find(std::string(c.path) + " -> " + c.subsystem + "\n"), std::string::npos) << c.path << "\n"
                                                                                                     << output;
}

} // namespace
