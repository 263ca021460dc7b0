#pragma once

// Small shared pieces of the physical models.

#include "dsp/dsp_base_control.h"
#include "dsp/stk_filters.h"

namespace physical::models {

// A raw control value 0..127 as the models read it: v / 127, held to 0..1 (not a number: 0).
inline float NormalControl(float V)
{
    const float n = V * (1.0f / 127.0f);
    return !(n > 0.0f) ? 0.0f : (n > 1.0f ? 1.0f : n);
}

// A raw control value held to 0..127 (not a number: 0), for the models that compute with it.
inline float RawControl(float V) { return !(V > 0.0f) ? 0.0f : (V > 127.0f ? 127.0f : V); }

// A child refers to its model's record, so a rate change reaches it without the child copying
// the rate into the record it was created with.
inline void HandRecord(TDSPBaseControl& Child, TDSPRateInfo& Record)
{
    Child.FollowSharedInfo();
    Child.SetInfo(Record);
}

// A two-pole filter's coefficients and histories in locals for one block, so a block loop keeps
// them in registers. The step is the filter's own formula: the block and the filter's single
// step give the same samples.
struct BiQuadLocal {
    double B0, B1, B2, A1, A2;
    float Gain, X1, X2, Y1, Y2, In;

    void Load(const TDSPSTK_BiQuad& F)
    {
        B0 = F.B[0];
        B1 = F.B[1];
        B2 = F.B[2];
        A1 = F.A[1];
        A2 = F.A[2];
        Gain = F.Gain;
        X1 = F.InputHistory[1];
        X2 = F.InputHistory[2];
        Y1 = F.OutputHistory[1];
        Y2 = F.OutputHistory[2];
        In = F.InputValue;
    }
    float Tick(float Input)
    {
        In = Input;
        const float x = Gain * Input;
        const float y = float(B0 * x + B1 * X1 + B2 * X2 - A2 * Y2 - A1 * Y1);
        X2 = X1;
        X1 = x;
        Y2 = Y1;
        Y1 = y;
        return y;
    }
    void Store(TDSPSTK_BiQuad& F) const
    {
        F.InputHistory[0] = X1;
        F.InputHistory[1] = X1;
        F.InputHistory[2] = X2;
        F.OutputHistory[0] = Y1;
        F.OutputHistory[1] = Y1;
        F.OutputHistory[2] = Y2;
        F.InputValue = In;
        F.OutputValue = Y1;
    }
};

} // namespace physical::models
