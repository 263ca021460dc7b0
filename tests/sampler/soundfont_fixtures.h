#pragma once

// SoundFont files written by make_soundfont.py beside this file.

#include <sstream>
#include <string>
#include <vector>

#include "require_tools.h"
#include "test_files.h"

namespace tlv_test {

inline constexpr const char* kTimGM6mb = "/usr/share/sounds/sf2/TimGM6mb.sf2";

inline std::vector<uint8_t> SoundFontFixture(const std::string& name)
{
    TempDir dir;
    const std::string out = dir.File(name + ".sf2");
    EXPECT_EQ(RunProgram({kSystemPython, SourcePath("tests/sampler/make_soundfont.py"), out, name}), 0);
    return ReadFileBytes(out);
}

// Preset, instrument and sample header counts (terminal records included) by a python RIFF walk.
struct SoundFontCounts {
    int presets = 0, instruments = 0, samples = 0;
};
inline SoundFontCounts CountSoundFontRecords(const std::string& path)
{
    std::string counted;
    EXPECT_EQ(RunProgram({kSystemPython, SourcePath("tests/sampler/make_soundfont.py"), "--count", path}, &counted), 0);
    SoundFontCounts c;
    std::istringstream(counted) >> c.presets >> c.instruments >> c.samples;
    return c;
}

} // namespace tlv_test
