#pragma once

#include <cstdint>

#include "foundation/conversions.h"

// Coefficients and history of one biquad, contiguous, as the Butterworth filters hand it
// to ButterworthFlt32: y = a0 x + a1 x1 + a2 x2 - b1 y1 - b2 y2.
struct TButterworthRecord {
    float a0 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float x1 = 0.0f;
    float x2 = 0.0f;
    float y1 = 0.0f;
    float y2 = 0.0f;

    // The newest output's product comes last: a filter's run then waits on one product and one
    // difference a sample, not on two differences.
    float Step(float x)
    {
        const float y = a0 * x + a1 * x1 + a2 * x2 - b2 * y2 - b1 * y1;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
    void ClearHistory() { x1 = x2 = y1 = y2 = 0.0f; }
};
static_assert(sizeof(TButterworthRecord) == 9 * sizeof(float));

// Runs the record's biquad over In[0..Count-1] into Out (may be In), leaving the history
// in the record so that block and per-sample processing continue each other. Flush turns
// zero and denormal outputs into +0; the history keeps the unflushed values.
template <bool Flush> void RunBiquad(const float* In, float* Out, int32_t Count, TButterworthRecord& R)
{
    // A local copy, so the loop keeps its state in registers whatever Out aliases.
    TButterworthRecord r = R;
    for (int32_t i = 0; i < Count; ++i) {
        float out = r.Step(In[i]);
        if constexpr (Flush) FlushDenormal(out);
        Out[i] = out;
    }
    R = r;
}

// Filters Count samples of Buffer in place with the record's biquad. Returns 0.
int32_t ButterworthFlt32(float* Buffer, int32_t Count, TButterworthRecord* Record);
