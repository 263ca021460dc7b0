#pragma once

// Pins of a card's parameter descriptors: one hash of every descriptor's kind, range, step,
// default, texts and control, so a reshaped table that moves or alters one fails.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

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

// Pin of what an upgrade makes of a program whose every value was set apart by a pattern: one
// hash of all its values after Upgrade ran, so an upgrade that resets, moves or keeps one value
// more or less fails.
template <class Upgrade> uint64_t UpgradePin(std::vector<float>& Values, Upgrade&& Run)
{
    for (size_t p = 0; p < Values.size(); ++p)
        Values[p] = float(p % 97) / 97.0f + 0.001f;
    Run();
    Fnv h;
    h.Add(int64_t(Values.size()));
    for (float v : Values)
        h.AddReal(v);
    return h.Value();
}

// Stored programs of every version load as they always have: Of(Version), what an upgrade from
// Version makes of a program (UpgradePin), is pinned for each {version, pin}.
template <class Pin> void ExpectUpgradePins(std::initializer_list<std::pair<int32_t, uint64_t>> Pins, Pin&& Of)
{
    for (const auto& [version, pin] : Pins) {
        SCOPED_TRACE(version);
        EXPECT_EQ(Of(version), pin);
    }
}

} // namespace tlv_test
