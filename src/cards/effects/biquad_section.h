#pragma once

// A second-order section in single precision with one state per channel, as the equaliser and
// Butterworth cards run it (direct form I, a0 already divided out).

#include <array>
#include <cmath>

namespace efx {

struct BiquadCoefficients {
    float B0 = 0, B1 = 0, B2 = 0, A1 = 0, A2 = 0;
};

struct BiquadState {
    float X1 = 0, X2 = 0, Y1 = 0, Y2 = 0;

    // Values below Flush become 0 so that decaying tails end instead of turning denormal.
    float Run(const BiquadCoefficients& C, float X, float Flush = 0.0f)
    {
        float y = C.B0 * X + C.B1 * X1 + C.B2 * X2 - C.A1 * Y1 - C.A2 * Y2;
        if (std::fabs(y) < Flush) y = 0;
        X2 = X1;
        X1 = X;
        Y2 = Y1;
        Y1 = y;
        return y;
    }
};

using StereoBiquadState = std::array<BiquadState, 2>;

} // namespace efx
