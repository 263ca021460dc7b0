/*
 * Writes the samples as raw 32-bit floats to a temporary file, runs the Python script on it with
 * the rate, and converts the captured output to a double.
 */
#pragma once

// The strongest frequency of a mono signal, measured by peak_frequency.py beside this file.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "test_files.h"

namespace tlv_test {

inline double PeakFrequency(const std::vector<float>& signal, int32_t rate)
{
    TempDir dir;
    const std::string raw = dir.File("tone.f32");
    WriteFileBytes(raw, std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(signal.data()),
                                             reinterpret_cast<const uint8_t*>(signal.data() + signal.size())));
    std::string measured;
    EXPECT_EQ(RunProgram({kSystemPython, SourcePath("tests/sampler/peak_frequency.py"), raw, std::to_string(rate)},
                         &measured),
              0)
        << measured;
    // Empty output gives 0.0 because std::stod throws when it finds no number.
    return measured.empty() ? 0.0 : std::stod(measured);
}

} // namespace tlv_test
