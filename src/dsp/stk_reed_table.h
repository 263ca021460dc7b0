#pragma once

#include <algorithm>

#include "dsp/stk_table_steps.h"

// The reed of a woodwind as a straight line of the pressure difference: slope x + offset,
// kept to -1..1.
class TDSPSTK_ReedTabl : public dsp::TStkTableSteps<TDSPSTK_ReedTabl> {
public:
    void SetOffset(float Value) { Offset = Value; }
    void SetSlope(float Value) { Slope = Value; }

    float Shape(float X) const { return std::max(std::min(Offset + Slope * X, 1.0f), -1.0f); }

    float Offset = 0.6f;
    float Slope = -0.8f;
};
