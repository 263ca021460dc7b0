#pragma once

// A physical model set up as the card layer sets it up (buffered, following the voice's rate
// record) and rendered block by block.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dsp/rate_info.h"
#include "require_tools.h"
#include "signal_peak.h"
#include "test_files.h"

namespace physical_test {

template <class Model> struct ModelRig {
    explicit ModelRig(int32_t Rate = 44100, int32_t Block = 64) : Record(MakeRateInfo(Rate, Block))
    {
        M.SetBuffered(true);
        M.FollowSharedInfo();
        M.SetInfo(Record);
    }

    // Whole blocks through the block step, as the cards render.
    std::vector<float> Render(int32_t Samples)
    {
        std::vector<float> y;
        y.reserve(size_t(Samples) + size_t(Record.BlockLength));
        while (int32_t(y.size()) < Samples) {
            M.ProcessBlock();
            y.insert(y.end(), M.OutputBlock, M.OutputBlock + Record.BlockLength);
        }
        y.resize(size_t(Samples));
        return y;
    }

    TDSPRateInfo Record;
    Model M;
};

using tlv_test::Peak;

inline bool AllFinite(const std::vector<float>& Y)
{
    for (float v : Y)
        if (!std::isfinite(v)) return false;
    return true;
}

// The strongest spectral peak within 3 % of each frequency, measured by numpy on the signal:
// its frequency and its height in dB over the median level around it. Empty when Python failed.
struct SpectralPeak {
    double Hz = 0.0;
    double ProminenceDb = 0.0;
};

inline std::vector<SpectralPeak> MeasurePeaks(const std::vector<float>& Y, int32_t Rate,
                                              const std::vector<double>& Frequencies)
{
    tlv_test::TempDir dir;
    const std::string raw = dir.File("signal.f32");
    std::vector<uint8_t> bytes(Y.size() * sizeof(float));
    std::memcpy(bytes.data(), Y.data(), bytes.size());
    tlv_test::WriteFileBytes(raw, bytes);
    std::vector<std::string> argv = {tlv_test::kSystemPython,
                                     tlv_test::SourcePath("tests/cards/physical/spectral_peaks.py"), raw,
                                     std::to_string(Rate)};
    for (double f : Frequencies)
        argv.push_back(std::to_string(f));
    std::string out;
    if (tlv_test::RunProgram(argv, &out) != 0) return {};
    std::vector<SpectralPeak> peaks;
    const char* p = out.c_str();
    SpectralPeak k;
    int used = 0;
    while (std::sscanf(p, "%lf %lf%n", &k.Hz, &k.ProminenceDb, &used) == 2) {
        peaks.push_back(k);
        p += used;
    }
    return peaks;
}

} // namespace physical_test
