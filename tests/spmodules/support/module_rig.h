#pragma once

// What the module catalogue's tests share: a constant whose value is pushed, a live or
// pushed source for an input, the left channel of an output over whole blocks, and the bytes
// a stream holds.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/streams.h"
#include "live_value.h"
#include "spmodules/math_modules.h"
#include "test_design.h"

namespace spm_test {

inline TSPConstant& PushedValue(TestDesign& D, float Value)
{
    auto& c = D.Add<TSPConstant>();
    c.ValueText = std::to_string(Value);
    c.PropertiesChanged();
    return c;
}

// A source of Value for an input: live (computed every block) or a pushed constant.
inline TSPBAse& ValueSource(TestDesign& D, float Value, bool Live)
{
    if (Live) return D.Add<LiveValue>(Value);
    return PushedValue(D, Value);
}

// Renders whole blocks until Samples left-channel samples of Out are collected.
inline std::vector<float> RenderLeft(TestDesign& D, TOutPutChannelSum& Out, int32_t Samples)
{
    const int32_t block = D.RateInfo().BlockLength;
    std::vector<float> v;
    while (int32_t(v.size()) < Samples) {
        D.Render();
        for (int32_t i = 0; i < block; ++i)
            v.push_back(Out.StereoBlock()[2 * i]);
    }
    v.resize(size_t(Samples));
    return v;
}

inline std::vector<uint8_t> StreamBytes(TMemoryStream& S)
{
    std::vector<uint8_t> v(size_t(S.Size()));
    S.Seek(0, soBeginning);
    S.Read(v.data(), int64_t(v.size()));
    S.Seek(0, soBeginning);
    return v;
}

} // namespace spm_test
