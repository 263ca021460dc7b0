#pragma once

#include "dsp/stk_bases.h"

// Plain delay line of whole samples.
class TDSPSTK_DElay : public TDSPSTK_Filter {
public:
    TDSPSTK_DElay();

    void SetDelay(float NewDelay) override;
    void Process() override { OutputValue = Tick(InputValue); }

    float Tick(float X)
    {
        OutputValue = StoreAndAdvance(X)[OutPoint];
        return OutputValue;
    }

    // A run of N ticks at once, for N at most the delay in whole samples (the run's outputs then
    // only read samples stored before it): Peek gives the last output and the N outputs those
    // ticks will give (N + 1 values), Commit stores their N inputs and moves on as the ticks would.
    void Peek(float* Out, int32_t N) const;
    void Commit(const float* In, int32_t N);

protected:
    // Both indexes move on, then the input goes in at the write index; returns the buffer.
    const float* StoreAndAdvance(float X)
    {
        float* s = InputHistory.data();
        if (++InPoint >= Length) InPoint = 0;
        s[InPoint] = X;
        if (++OutPoint >= Length) OutPoint = 0;
        return s;
    }
};

// Delay line read with linear interpolation.
class TDSPSTK_DelayL : public TDSPSTK_DElay {
public:
    TDSPSTK_DelayL();

    void SetDelay(float NewDelay) override;
    void Process() override { OutputValue = Tick(InputValue); }

    float Tick(float X)
    {
        const float* s = StoreAndAdvance(X);
        const int32_t next = OutPoint + 1 >= Length ? 0 : OutPoint + 1;
        OutputValue = s[OutPoint] + Alpha * (s[next] - s[OutPoint]);
        return OutputValue;
    }
};

// Delay line read through a first-order all-pass, for fractional delays without low-pass loss.
class TDSPSTK_DElayA : public TDSPSTK_DElay {
public:
    TDSPSTK_DElayA();

    void SetDelay(float NewDelay) override;
    void Process() override { OutputValue = Tick(InputValue); }

    float Tick(float X)
    {
        float* s = InputHistory.data();
        s[InPoint] = X;
        if (++InPoint >= Length) InPoint = 0;
        const float a = s[OutPoint];
        if (++OutPoint >= Length) OutPoint = 0;
        OutputValue = -Coeff * OutputValue + ApInput + Coeff * a;
        ApInput = a;
        return OutputValue;
    }

    // N ticks, In to Out, each sample as Tick computes it; the state stays in registers and the
    // indexes wrap once per run instead of per sample. Kept for its callers: the string models
    // feed each output back into the next input, so they tick.
    void TickBlock(const float* In, float* Out, int32_t N);
};

namespace stkblock {

// The samples a block of reverb stages keeps on the stack at once.
constexpr int32_t kChunk = 64;

} // namespace stkblock
