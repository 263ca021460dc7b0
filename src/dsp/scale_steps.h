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

} // namespace dsp
