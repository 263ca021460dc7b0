#pragma once

#include <cstdint>

#include "dsp/stk_bases.h"

namespace dsp {

// Gives a memoryless table its per-sample and block paths from one inline Shape(x), so the
// block loop makes no virtual call per sample.
template <class Derived> class TStkTableSteps : public TDSPSTK_Stk {
public:
    void Process() override { OutputValue = Self().Shape(InputValue); }
    void ProcessInputBuffer() override
    {
        const float* in = Inputs[0];
        const int32_t n = RenderBlockLength();
        for (int32_t i = 0; i < n; ++i)
            OutputBlock[i] = Self().Shape(in[i]);
        if (n > 0) OutputValue = OutputBlock[n - 1];
    }

private:
    const Derived& Self() const { return static_cast<const Derived&>(*this); }
};

} // namespace dsp
