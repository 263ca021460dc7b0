#pragma once

// Helpers of the mono-family tests: a rate record that outlives the engines following it,
// block renders of an engine's own output, and the independent Python checker.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "dsp/dsp_control.h"
#include "dsp/rate_info.h"
#include "require_tools.h"
#include "test_files.h"

namespace mono_test {

inline constexpr int32_t kRate = 44100;
inline constexpr int32_t kBlock = 44;

// Engines follow the record they are given, so each test keeps one alive beside them.
struct Rate {
    TDSPRateInfo Info = MakeRateInfo(kRate, kBlock);
};

// Blocks of an engine's own output block, one after the other.
template <class Engine> std::vector<float> RenderBlocks(Engine& E, int32_t Blocks)
{
    std::vector<float> out;
    out.reserve(size_t(Blocks) * size_t(E.Info->BlockLength));
    for (int32_t b = 0; b < Blocks; ++b) {
        E.ProcessInPlace(E.OutputBlock);
        out.insert(out.end(), E.OutputBlock, E.OutputBlock + E.Info->BlockLength);
    }
    return out;
}

// Runs tests/cards/mono/spectrum_check.py on the samples; its printout goes to Report.
inline bool SpectrumCheck(const std::vector<float>& Samples, const std::vector<std::string>& Args, std::string& Report)
{
    tlv_test::TempDir dir;
    const std::string raw = dir.File("samples.f32");
    std::vector<uint8_t> bytes(Samples.size() * sizeof(float));
    std::memcpy(bytes.data(), Samples.data(), bytes.size());
    tlv_test::WriteFileBytes(raw, bytes);
    std::vector<std::string> argv = {tlv_test::kSystemPython,
                                     tlv_test::SourcePath("tests/cards/mono/spectrum_check.py"), Args.at(0), raw};
    argv.insert(argv.end(), Args.begin() + 1, Args.end());
    return tlv_test::RunProgram(argv, &Report) == 0;
}

// Runs the Python model Script (under tests/cards/mono) on a state file of State, one value a
// line, and the float32 Samples; true when it accepts them. Its printout goes to Report.
inline bool ModelCheck(const char* Script, const std::vector<double>& State, const std::vector<float>& Samples,
                       std::string& Report)
{
    tlv_test::TempDir dir;
    const std::string stateFile = dir.File("state.txt"), raw = dir.File("block.f32");
    {
        std::ofstream f(stateFile);
        f.precision(10);
        for (double x : State)
            f << x << "\n";
    }
    std::vector<uint8_t> bytes(Samples.size() * sizeof(float));
    std::memcpy(bytes.data(), Samples.data(), bytes.size());
    tlv_test::WriteFileBytes(raw, bytes);
    return tlv_test::RunProgram({tlv_test::kSystemPython,
                                 tlv_test::SourcePath(std::string("tests/cards/mono/") + Script), stateFile, raw},
                                &Report) == 0;
}

#define MONO_NEED_SCIPY()                                                                                              \
    TLV_NEED(tlv_test::HaveProgram(tlv_test::kSystemPython) &&                                                         \
                 tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import numpy, scipy"}) == 0,                    \
             "python3 with numpy and scipy")

} // namespace mono_test
