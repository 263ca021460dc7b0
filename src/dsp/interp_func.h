#pragma once

#include <cmath>
#include <cstdint>

#include "foundation/conversions.h"

// Parameters of one block of linearly interpolated wave-table samples.
struct TInterpFunc32Params {
    int32_t Count;
    int32_t TableLength;
    float Phase; // table points; updated by InterpFunc32
    float Increment;
    float Amplitude;
    const float* Table;
    float* Destination;
};

// Phase wrapped into 0..Length (Length excluded). A non-finite phase restarts at 0, so no
// index is ever taken from NaN or from an overflowed integer part.
inline float WrapTablePhase(float x, int32_t Length)
{
    const float l = static_cast<float>(Length);
    if (x >= 0.0f && x < l) return x;
    if (!std::isfinite(x) || Length < 1) return 0.0f;
    float r;
    if (x >= 0.0f) {
        r = x - static_cast<float>(FloorF(x / l)) * l;
    } else {
        const float a = -x;
        r = l - (a - static_cast<float>(FloorF(a / l)) * l);
    }
    // The integer part is off by one at exact odd quotients and overflows for huge phases.
    if (r >= l) r -= l;
    if (r < 0.0f) r += l;
    if (!(r >= 0.0f && r < l)) r = std::fmod(std::fabs(x), l);
    return r >= 0.0f && r < l ? r : 0.0f;
}

// Table value at a phase already inside 0..Length; the point after the last is point 0.
inline float InterpolateTable(const float* Table, int32_t Length, float Phase)
{
    const int32_t i = FloorF(Phase);
    const int32_t j = i + 1 == Length ? 0 : i + 1;
    const float a = Table[i];
    return a + (Table[j] - a) * (Phase - static_cast<float>(i));
}

// Writes Count samples of Amplitude x table value, advancing the phase by Increment after
// each and keeping it inside the table in both directions.
inline void InterpFunc32(TInterpFunc32Params& P)
{
    const int32_t length = P.TableLength;
    const float l = static_cast<float>(length);
    float phase = WrapTablePhase(P.Phase, length);
    for (int32_t k = 0; k < P.Count; ++k) {
        P.Destination[k] = P.Amplitude * InterpolateTable(P.Table, length, phase);
        phase += P.Increment;
        if (phase >= l) phase -= l;
        if (!(phase >= 0.0f && phase < l)) phase = WrapTablePhase(phase, length);
    }
    P.Phase = phase;
}
