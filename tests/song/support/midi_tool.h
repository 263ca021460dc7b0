/*
 * Launches the helper under the system Python and turns a non-zero exit code into a test failure
 * that carries its output.
 */
#pragma once

// The mido-based helper script of the MIDI file tests.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_files.h"

namespace song_test {

inline int RunMidiTool(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {tlv_test::kSystemPython, tlv_test::SourcePath("tests/song/midi_files.py")};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string output;
    const int rc = tlv_test::RunProgram(argv, &output);
    if (rc != 0) ADD_FAILURE() << output;
    return rc;
}

// Importing the module in a separate interpreter shows whether the helper can load it.
inline bool HaveMido() { return tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import mido"}) == 0; }

} // namespace song_test
