#pragma once

// The fixed-order filters the physical models are built from. Each keeps the general filter's
// coefficient and history arrays (newest first; index 0 holds the current input) so the general
// setters and Clear still apply, but runs its own unrolled formula per sample.

#include "dsp/stk_bases.h"

namespace dsp {

// The unrolled formulas read kNB b and kNA a coefficients, so the general setter may not
// install another shape (it returns false and changes nothing).
template <int32_t kNB, int32_t kNA> class TStkFixedFilter : public TDSPSTK_Filter {
public:
    bool SetCoefficients(int32_t NewNB, const float* NewB, int32_t NewNA, const float* NewA) override
    {
        if (NewNB != kNB || NewNA != kNA) return false;
        return TDSPSTK_Filter::SetCoefficients(NewNB, NewB, NewNA, NewA);
    }
};

} // namespace dsp

// Two poles, two zeros; SetResonance places the poles.
class TDSPSTK_BiQuad : public dsp::TStkFixedFilter<3, 3> {
public:
    TDSPSTK_BiQuad();

    // Poles at radius r and angle 2 pi f / rate; normalise puts the zeros at +1 and -1 and
    // scales them for unity peak gain.
    void SetResonance(float Frequency, float Radius, bool Normalize);
    void Process() override;
};

// One pole, one zero.
class TDSPSTK_PoleZero : public dsp::TStkFixedFilter<2, 2> {
public:
    TDSPSTK_PoleZero();

    // A DC blocker: zero at 1, pole at p.
    void SetBlockZero(float Pole);
    void Process() override;
};

class TDSPSTK_OnePole : public dsp::TStkFixedFilter<1, 2> {
public:
    TDSPSTK_OnePole();

    // Unity gain at the pole's peak.
    void SetPole(float Pole);
    // The same coefficients, installed through the general setter (which clears the histories
    // when their sizes change).
    void ResetPole(float Pole);
    void Process() override;
};

class TDSPSTK_OneZero : public dsp::TStkFixedFilter<2, 1> {
public:
    TDSPSTK_OneZero();

    void SetZero(float Zero);
    void Process() override;
};

// Passes its input until its b coefficients or gain are changed.
class TDSPSTK_TwoZero : public dsp::TStkFixedFilter<3, 1> {
public:
    TDSPSTK_TwoZero();

    void Process() override;
};

// Per-sample steps are inline so an owning model's loop can fold them in.
inline void TDSPSTK_BiQuad::Process()
{
    float* in = InputHistory.data();
    float* out = OutputHistory.data();
    const float x = Gain * InputValue;
    const float y = float(double(B[0]) * x + double(B[1]) * in[1] + double(B[2]) * in[2] - double(A[2]) * out[2] -
                          double(A[1]) * out[1]);
    in[0] = x;
    in[2] = in[1];
    in[1] = x;
    out[0] = y;
    out[2] = out[1];
    out[1] = y;
    OutputValue = y;
}

inline void TDSPSTK_PoleZero::Process()
{
    float* in = InputHistory.data();
    float* out = OutputHistory.data();
    const float x = Gain * InputValue;
    const float y = float(double(B[0]) * x + double(B[1]) * in[1] - double(A[1]) * out[1]);
    in[0] = x;
    in[1] = x;
    out[0] = y;
    out[1] = y;
    OutputValue = y;
}

inline void TDSPSTK_OnePole::Process()
{
    float* in = InputHistory.data();
    float* out = OutputHistory.data();
    const float x = Gain * InputValue;
    const float y = float(double(B[0]) * x - double(A[1]) * out[1]);
    in[0] = x;
    out[0] = y;
    out[1] = y;
    OutputValue = y;
}

inline void TDSPSTK_OneZero::Process()
{
    float* in = InputHistory.data();
    const float x = Gain * InputValue;
    const float y = float(double(B[1]) * in[1] + double(B[0]) * x);
    in[0] = x;
    in[1] = x;
    OutputHistory[0] = y;
    OutputValue = y;
}

inline void TDSPSTK_TwoZero::Process()
{
    float* in = InputHistory.data();
    const float x = Gain * InputValue;
    const float y = float(double(B[2]) * in[2] + double(B[1]) * in[1] + double(B[0]) * x);
    in[0] = x;
    in[2] = in[1];
    in[1] = x;
    OutputHistory[0] = y;
    OutputValue = y;
}
