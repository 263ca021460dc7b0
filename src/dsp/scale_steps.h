#pragma once

#include <cstdint>

#include "foundation/conversions.h"

namespace dsp {

// Steps of a crossfade whose length follows Length x Factor but never drops below Minimum;
// a Factor below 0.01 asks for a nearly instant change and scales Minimum + 1 down instead.
inline int32_t ScaleStepCount(int32_t Minimum, float Factor, float Length)
{
    const int32_t steps = RoundF(Length * Factor);
    if (steps >= Minimum) return steps;
    if (Factor < 0.01f) return RoundF(Factor / 0.01f * float(Minimum + 1));
    return Minimum;
}

// Pitch class of the tonic of the major key with Key sharps (negative: flats).
inline int32_t KeyTonic(int32_t Key) { return ((Key * 7) % 12 + 12) % 12; }

inline bool InMajorKey(int32_t Key, int32_t Note)
{
    constexpr uint16_t kMajorSteps = (1u << 0) | (1u << 2) | (1u << 4) | (1u << 5) | (1u << 7) | (1u << 9) | (1u << 11);
    const int32_t degree = ((Note - KeyTonic(Key)) % 12 + 12) % 12;
    return (kMajorSteps >> degree) & 1u;
}

// Semitones from Note to the Steps-th note of the key above it (below for negative Steps),
// counting only notes of the key and not Note itself.
inline int32_t ScaleStepOffset(int32_t Key, int32_t Steps, int32_t Note)
{
    if (Steps == 0) return 0;
    const int32_t dir = Steps > 0 ? 1 : -1;
    int32_t left = Steps > 0 ? Steps : -Steps;
    int32_t offset = 0;
    while (left > 0) {
        offset += dir;
        if (InMajorKey(Key, Note + offset)) --left;
    }
    return offset;
}

} // namespace dsp
