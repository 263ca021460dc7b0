#pragma once

// The greatest absolute value of a rendered signal, over [From, To) of it.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace tlv_test {

inline float Peak(const std::vector<float>& Signal, size_t From = 0, size_t To = std::numeric_limits<size_t>::max())
{
    float peak = 0.0f;
    for (size_t i = From; i < std::min(To, Signal.size()); ++i)
        peak = std::max(peak, std::fabs(Signal[i]));
    return peak;
}

} // namespace tlv_test
