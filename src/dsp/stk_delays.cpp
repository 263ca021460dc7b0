/*
 * Places the read index of circular delay lines a requested distance behind the write index. The
 * distance is rounded to whole samples, split into an entry and a fraction, or split between whole
 * entries and an all-pass coefficient. Peek with Commit, and TickBlock, handle many samples at
 * once by cutting the work into runs that end at the buffer's edge.
 */
#include "dsp/stk_delays.h"

#include <algorithm>
#include <cmath>

#include "foundation/conversions.h"

namespace {

constexpr int32_t kDefaultMaximum = 4096;
constexpr float kDefaultDelay = 2000.0f;
constexpr int32_t kAllPassMaximum = 200;
constexpr float kAllPassDelay = 100.0f;
// Below half a sample the all-pass coefficient leaves its stable, flat-phase range.
constexpr float kAllPassMinDelay = 0.5f;

// Whole positions are kept in double so long lines do not lose the fraction.
double WrapUp(double Position, int32_t Length)
{
    while (Position < 0.0)
        Position += Length;
    return Position;
}

} // namespace

TDSPSTK_DElay::TDSPSTK_DElay() { SetMaximumDelay(kDefaultMaximum, kDefaultDelay); }

void TDSPSTK_DElay::SetDelay(float NewDelay)
{
    // A NaN would fail both comparisons below and reach the rounding.
    if (std::isnan(NewDelay)) NewDelay = 0.0f;
    if (NewDelay > float(Length - 1)) {
        // The entry after the newest is the oldest, Length - 1 samples back once wrapped.
        OutPoint = InPoint + 1;
        Delay = float(Length - 1);
    } else if (NewDelay < 0.0f) {
        OutPoint = InPoint;
        Delay = 0.0f;
    } else {
        // Only the index is rounded: for a request of 2.4 the line reads 2 entries back while
        // Delay still reports 2.4.
        OutPoint = InPoint - RoundF(NewDelay);
        Delay = NewDelay;
    }
    while (OutPoint < 0)
        OutPoint += Length;
    if (OutPoint >= Length) OutPoint -= Length;
}

// Writes N + 1 values: the current output, then what the next N ticks will read. N must not exceed
// the whole-sample delay, or the copy passes InPoint into entries that Commit has yet to fill.
void TDSPSTK_DElay::Peek(float* Out, int32_t N) const
{
    Out[0] = OutputValue;
    const float* s = InputHistory.data();
    int32_t p = OutPoint;
    for (int32_t k = 1; k <= N;) {
        if (++p >= Length) p = 0;
        // With Length 10, OutPoint 7 and N 4, the first run copies entries 8 and 9, the second 0
        // and 1. Adding run - 1 leaves p on the last entry copied, since the loop steps before it
        // reads.
        const int32_t run = std::min(N + 1 - k, Length - p);
        std::copy_n(s + p, run, Out + k);
        k += run;
        p += run - 1;
    }
}

void TDSPSTK_DElay::Commit(const float* In, int32_t N)
{
    float* s = InputHistory.data();
    for (int32_t k = 0; k < N;) {
        if (++InPoint >= Length) InPoint = 0;
        const int32_t run = std::min(N - k, Length - InPoint);
        std::copy_n(In + k, run, s + InPoint);
        k += run;
        InPoint += run - 1;
    }
    // Both indices move on by N, so the delay is kept, and for an N that Peek allows OutputValue
    // becomes the last value Peek gave.
    OutPoint = int32_t((int64_t(OutPoint) + N) % Length);
    OutputValue = s[OutPoint];
}

TDSPSTK_DelayL::TDSPSTK_DelayL() { SetMaximumDelay(kDefaultMaximum, kDefaultDelay); }

void TDSPSTK_DelayL::SetDelay(float NewDelay)
{
    if (NewDelay == LastRequestedDelay) return;
    LastRequestedDelay = NewDelay;
    double p;
    if (NewDelay > float(Length - 1)) {
        p = InPoint + 1.0;
        Delay = float(Length - 1);
    } else if (NewDelay >= 0.0f) {
        p = InPoint - double(NewDelay);
        Delay = NewDelay;
    } else {
        // A NaN also ends here, as a delay of 0.
        p = InPoint;
        Delay = 0.0f;
    }
    p = WrapUp(p, Length);
    // With InPoint 5 and a delay of 2.25, p is 2.75: OutPoint 2 and Alpha 0.75, three quarters of
    // the way to entry 3.
    OutPoint = static_cast<int32_t>(p);
    Alpha = float(p - OutPoint);
    OmAlpha = 1.0f - Alpha;
    // p can equal Length, as when InPoint is the last entry and the request is too long.
    if (OutPoint >= Length) OutPoint -= Length;
}

TDSPSTK_DElayA::TDSPSTK_DElayA() { SetMaximumDelay(kAllPassMaximum, kAllPassDelay); }

void TDSPSTK_DElayA::SetDelay(float NewDelay)
{
    double p;
    if (NewDelay > float(Length - 1)) {
        p = InPoint + 1.0;
        Delay = float(Length - 1);
    } else if (NewDelay >= kAllPassMinDelay) {
        // InPoint is the slot the next input goes to, and the all-pass adds alpha samples of its
        // own, hence the 1. With InPoint 10 and a delay of 2.3, p is 8.7 and alpha 0.3; the step
        // below makes them entry 9 and 1.3, and one entry plus 1.3 is 2.3 again.
        p = InPoint - double(NewDelay) + 1.0;
        Delay = NewDelay;
    } else {
        // Gives an alpha of 0.501, just over the limit below, so OutPoint stays on the slot about
        // to be written instead of moving to the oldest sample.
        p = InPoint + 0.499;
        Delay = kAllPassMinDelay;
    }
    p = WrapUp(p, Length);
    OutPoint = static_cast<int32_t>(p);
    double alpha = OutPoint + 1.0 - p;
    if (alpha < 0.5) {
        OutPoint += 1;
        alpha += 1.0;
    }
    while (OutPoint >= Length)
        OutPoint -= Length;
    Alpha = float(alpha);
    // Alpha lies between 0.5 and 1.5 here, so the coefficient runs from 1/3 down to -0.2, well
    // inside the stable range.
    Coeff = float((1.0 - alpha) / (1.0 + alpha));
}

void TDSPSTK_DElayA::TickBlock(const float* In, float* Out, int32_t N)
{
    float* s = InputHistory.data();
    const float c = Coeff;
    float y = OutputValue;
    float ap = ApInput;
    int32_t in = InPoint, out = OutPoint;
    for (int32_t k = 0; k < N;) {
        // A run in which neither index reaches the end of the buffer.
        const int32_t run = std::min({N - k, Length - in, Length - out});
        for (int32_t j = 0; j < run; ++j) {
            // Written before the read, because at the shortest delays both indices name the same
            // entry.
            s[in + j] = In[k + j];
            const float a = s[out + j];
            // On the right y is still the previous output and ap the previous sample read, which
            // makes this a first-order all-pass.
            y = -c * y + ap + c * a;
            ap = a;
            Out[k + j] = y;
        }
        k += run;
        in += run;
        out += run;
        if (in >= Length) in = 0;
        if (out >= Length) out = 0;
    }
    // The indices and both all-pass memories go back to the fields, so the next block continues
    // without a step.
    InPoint = in;
    OutPoint = out;
    OutputValue = y;
    ApInput = ap;
}
