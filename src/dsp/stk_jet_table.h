#pragma once

#include <algorithm>

#include "dsp/stk_table_steps.h"

// The air jet of a flute as the cubic x (x^2 - 1), kept to plus and minus the limit. A new
// table has limit 0 and outputs 0 until SetLimit.
class TDSPSTK_JetTabl : public dsp::TStkTableSteps<TDSPSTK_JetTabl> {
public:
    void SetLimit(float Value) { Limit = Value; }

    float Shape(float X) const { return std::max(std::min(X * (X * X - 1.0f), Limit), -Limit); }

    float Limit = 0.0f;
};
