#pragma once

// The enveloped sine voice the design tests and benchmarks play, built into a design's list.
// Failures throw: the benchmarks use it too.

#include <stdexcept>
#include <utility>

#include "spmodules/channel_modules.h"
#include "spmodules/math_modules.h"
#include "spmodules/midi_sources.h"
#include "spmodules/voice_modules.h"
#include "structure/sp_list.h"

namespace tlv_test {

inline constexpr int32_t kSineType = 92;
inline constexpr int32_t kAdsrType = 65;
inline constexpr int32_t kMultiplyType = 27;

inline TSPBAse& AddProcessor(TSPList& L, int32_t Type)
{
    TProcessorInfo info;
    info.TypeId = Type;
    info.NewProcessor = true;
    if (!L.CreateProcessor(info)) throw std::runtime_error(L.LastError);
    return *info.Processor;
}

// Note pitch -> sine -> ADSR gated by the note -> voice combiner, in L; the combiner.
inline TSPBAse& AddEnvelopedSine(TSPList& L)
{
    TSPBAse& pitch = AddProcessor(L, kNotePitchType);
    TSPBAse& gate = AddProcessor(L, kGateType);
    TSPBAse& osc = AddProcessor(L, kSineType);
    TSPBAse& env = AddProcessor(L, kAdsrType);
    TSPBAse& mul = AddProcessor(L, kMultiplyType);
    TSPBAse& comb = AddProcessor(L, kVoiceCombinerType);
    osc.ConnectInput(0, 0, &pitch);
    env.ConnectInput(0, 0, &gate);
    // Attack, decay, sustain level and release, in milliseconds and as a level.
    for (auto [input, text] : {std::pair{1, "5"}, {2, "20"}, {3, "0.5"}, {4, "10"}}) {
        auto& c = static_cast<TSPConstant&>(AddProcessor(L, kConstantType));
        c.ValueText = text;
        c.PropertiesChanged();
        env.ConnectInput(int16_t(input), 0, &c);
    }
    mul.ConnectInput(0, 0, &osc);
    mul.ConnectInput(1, 0, &env);
    comb.ConnectInput(0, 0, &mul);
    return comb;
}

} // namespace tlv_test
