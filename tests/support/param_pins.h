#pragma once

// Pins of a card's parameter descriptors: one hash of every descriptor's kind, range, step,
// default, texts and control, so a reshaped table that moves or alters one fails.

#include <cmath>
#include <cstdint>
#include <string>

#include "plugins/dsp_base_plugin.h"
#include "plugins/param_info.h"

namespace tlv_test {

class Fnv {
public:
    void Add(int64_t X)
    {
        for (int i = 0; i < 8; ++i) {
            h_ ^= uint64_t(X >> (8 * i)) & 0xff;
            h_ *= 1099511628211ull;
        }
    }
    void Add(const std::string& S)
    {
        Add(int64_t(S.size()));
        for (char c : S)
            Add(int64_t(c));
    }
    // Kept to 1e-4: the last bits of a libm result do not count.
    void AddReal(float V) { Add(int64_t(std::lround(double(V) * 1e4))); }
    uint64_t Value() const { return h_; }

private:
    uint64_t h_ = 1469598103934665603ull;
};

inline uint64_t DescriptorPin(TDSPBasePlugin& C)
{
    Fnv h;
    h.Add(C.ParameterCount);
    for (int32_t i = 0; i < C.ParameterCount; ++i) {
        const TParamInfo& d = C.ParamInfo(i);
        for (int64_t x : {int64_t(d.Kind), int64_t(d.IntMin), int64_t(d.IntMax), int64_t(d.Randomizable),
                          int64_t(d.ProgramIndependent), int64_t(d.ControlTop), int64_t(d.ControlLeft),
                          int64_t(d.ControlKind), int64_t(d.ControlPanel), int64_t(d.ControlStyle)})
            h.Add(x);
        for (float x : {d.Min, d.Max, d.Step, d.DefaultValue})
            h.AddReal(x);
        h.Add(d.Name);
        h.Add(d.Hint);
        h.Add(d.ControlLabel);
    }
    return h.Value();
}

} // namespace tlv_test
