#pragma once

// What the card window's Random button does, written out: each parameter that carries the
// randomize flag, in index order, takes the next draw of a generator seeded as the card's own;
// a switch lands on the end the draw is nearer. Returns every normalised value afterwards.

#include <cstdint>
#include <vector>

#include "dsp/card_random.h"
#include "foundation/conversions.h"
#include "plugins/dsp_plugin_x.h"

namespace inst_test {

inline std::vector<float> NormalizedValues(const TDSPPLuginX& C)
{
    std::vector<float> v;
    for (int32_t i = 0; i < C.ParameterCount; ++i)
        v.push_back(C.GetParameterNormalized(i));
    return v;
}

inline std::vector<float> PressRandom(TDSPPLuginX& C, uint64_t Seed)
{
    dsp::CardRandom random(Seed);
    for (int32_t i = 0; i < C.ParameterCount; ++i) {
        const TParamInfo& d = C.ParamInfo(i);
        if (!d.Randomizable) continue;
        const float r = random.NextFloat();
        C.SetParameterNormalized(i, RoundF(d.Max - d.Min) == 1 ? (r < 0.5f ? 0.0f : 1.0f) : r);
    }
    return NormalizedValues(C);
}

} // namespace inst_test
