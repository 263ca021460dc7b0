#pragma once

// Hands float buffers to a numpy/scipy script run by Debian's Python and reports its verdict:
// the script exits 0 when the check holds and prints what it measured.

#include <cstdio>
#include <string>
#include <vector>

#include "test_files.h"

namespace efx_test {

inline void WriteFloats(const std::string& Path, const std::vector<float>& V)
{
    if (FILE* f = std::fopen(Path.c_str(), "wb")) {
        std::fwrite(V.data(), sizeof(float), V.size(), f);
        std::fclose(f);
    }
}

// Runs Script with the arguments; the output is appended to Output. True when it exited 0.
inline bool RunNumpy(const std::string& Script, const std::vector<std::string>& Args, std::string& Output)
{
    std::vector<std::string> argv = {tlv_test::kSystemPython, "-c", Script};
    argv.insert(argv.end(), Args.begin(), Args.end());
    return tlv_test::RunProgram(argv, &Output) == 0;
}

// numpy and scipy as Debian's Python sees them.
inline bool HaveScipy()
{
    if (!tlv_test::HaveProgram(tlv_test::kSystemPython)) return false;
    std::string out;
    return RunNumpy("import numpy, scipy.signal", {}, out);
}

} // namespace efx_test
