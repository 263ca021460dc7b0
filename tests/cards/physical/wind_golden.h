#pragma once

// The first 64 samples from the onset of the card's default note at 44.1 kHz, seed 1,
// amplitude 0.8. The models' output is stored sound: a change here is a change of sound.

#include <cstddef>
#include <stdexcept>
#include <string>

namespace wind_golden {

struct Start {
    const char* Name;
    float Hz;
    size_t First;
    float Samples[64];
};

inline constexpr Start kStarts[] = {
#include "wind_golden.inc"
};

inline const Start& StartOf(const std::string& Name, float Hz)
{
    for (const Start& s : kStarts)
        if (Name == s.Name && Hz == s.Hz) return s;
    throw std::invalid_argument(Name);
}

} // namespace wind_golden
