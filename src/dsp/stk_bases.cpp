/*
 * Runs an IIR filter one sample per Process call and sets up the histories that delay lines use as
 * their buffers. Coefficients and histories grow together, so Process can index both by NB and NA.
 */
#include "dsp/stk_bases.h"

#include <algorithm>
#include <cmath>

TDSPSTK_Filter::TDSPSTK_Filter() = default;

void TDSPSTK_Filter::Clear()
{
    std::fill(InputHistory.begin(), InputHistory.end(), 0.0f);
    std::fill(OutputHistory.begin(), OutputHistory.end(), 0.0f);
    ApInput = 0.0f;
    OutputValue = 0.0f;
}

void TDSPSTK_Filter::ResetHistory(std::vector<float>& History, int32_t Count)
{
    History.assign(std::max(History.size(), static_cast<size_t>(Count)), 0.0f);
}

void TDSPSTK_Filter::SetCoefficient(std::vector<float>& Coefficients, std::vector<float>& History, int32_t& Count,
                                    int32_t Index, float Value)
{
    if (Index >= Count) {
        // SetB2 on a new filter raises NB from 1 to 3 and leaves B[1] at 0. Growing also zeroes
        // the history, so the filter loses its memory at that moment.
        Count = Index + 1;
        Coefficients.resize(static_cast<size_t>(Count), 0.0f);
        ResetHistory(History, Count);
    }
    Coefficients[static_cast<size_t>(Index)] = Value;
}

void TDSPSTK_Filter::SetMaximumDelay(int32_t Maximum, float NewDelay)
{
    // The extra entry lets the longest delay coexist with the sample just written: a Maximum of
    // 4096 needs 4097 entries.
    Length = std::max(Maximum, 0) + 1;
    InputHistory.assign(static_cast<size_t>(Length + kSpareEntries), 0.0f);
    Clear();
    InPoint = 0;
    // The write index went back to 0, so even a repeated delay must be placed again.
    LastRequestedDelay = kNoDelayRequested;
    SetDelay(NewDelay);
}

bool TDSPSTK_Filter::SetCoefficients(int32_t NewNB, const float* NewB, int32_t NewNA, const float* NewA)
{
    if (NewNB < 1 || NewNA < 1 || !NewB || !NewA) return false;
    const float a0 = NewA[0];
    if (a0 == 0.0f || !std::isfinite(a0)) return false;
    // With unchanged counts the histories survive, so coefficients can be replaced while the
    // filter sounds.
    if (NewNB != NB) {
        NB = NewNB;
        B.assign(static_cast<size_t>(NB), 0.0f);
        ResetHistory(InputHistory, NB);
    }
    if (NewNA != NA) {
        NA = NewNA;
        A.assign(static_cast<size_t>(NA), 0.0f);
        ResetHistory(OutputHistory, NA);
    }
    std::copy(NewB, NewB + NB, B.begin());
    std::copy(NewA, NewA + NA, A.begin());
    // Scales A[0] to 1, which lets Process leave it out: A {2, 1} with B {4} becomes {1, 0.5} with
    // {2}.
    if (a0 != 1.0f) {
        for (float& b : B)
            b /= a0;
        for (float& a : A)
            a /= a0;
    }
    return true;
}

void TDSPSTK_Filter::Process()
{
    float* in = InputHistory.data();
    float* out = OutputHistory.data();
    float y = 0.0f;
    in[0] = Gain * InputValue;
    // Runs downwards so that each entry is used before its newer neighbour replaces it; upwards,
    // the newest sample would spread through the whole history.
    for (int32_t i = NB - 1; i > 0; --i) {
        y += B[static_cast<size_t>(i)] * in[i];
        in[i] = in[i - 1];
    }
    y += B[0] * in[0];
    // The output history must hold whole outputs, so the sum is kept in out[0] while the
    // feedback terms are taken off and the history moves on.
    out[0] = y;
    // At i = 1 the last term comes off before the copy, so out[1] receives the finished output.
    for (int32_t i = NA - 1; i > 0; --i) {
        out[0] -= A[static_cast<size_t>(i)] * out[i];
        out[i] = out[i - 1];
    }
    OutputValue = out[0];
}
