#pragma once

#include <algorithm>
#include <cmath>

#include "dsp/stk_table_steps.h"

// Bow friction as a function of the bow-string velocity difference: (|s| + 0.75)^-4 with
// s = (x + offset) slope, capped at 1 (the bow sticks while |s| <= 0.25).
class TDSPSTK_BowTabl : public dsp::TStkTableSteps<TDSPSTK_BowTabl> {
public:
    void SetSlope(float Value) { Slope = Value; }

    float Shape(float X) const
    {
        const float s = std::fabs((X + Offset) * Slope) + 0.75f;
        const float s2 = s * s;
        return std::min(1.0f / (s2 * s2), 1.0f);
    }

    float Offset = 0.0f;
    float Slope = 0.1f;
};
