#pragma once

#include <memory>
#include <random>
#include <vector>

#include "dsp/rate_info.h"
#include "foundation/signal_blocks.h"

namespace dsp_test {

// A node with its own rate record and its own blocks.
template <class T> std::unique_ptr<T> MakeBuffered(int32_t Rate = 44100, int32_t Block = 64)
{
    InitSignalBlocks();
    auto n = std::make_unique<T>();
    n->CreatePrivateInfo();
    n->SetBuffered(true);
    n->SetSampleRate(Rate, Block);
    return n;
}

// Random samples in Low..High, as long as a shared block so any block length fits.
inline std::vector<float> RandomBlock(std::mt19937& Gen, float Low, float High)
{
    std::uniform_real_distribution<float> d(Low, High);
    std::vector<float> v(kSignalBlockLength);
    for (auto& x : v)
        x = d(Gen);
    return v;
}

} // namespace dsp_test
