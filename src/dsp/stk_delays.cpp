#include "dsp/stk_delays.h"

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
    if (std::isnan(NewDelay)) NewDelay = 0.0f;
    if (NewDelay > float(Length - 1)) {
        OutPoint = InPoint + 1;
        Delay = float(Length - 1);
    } else if (NewDelay < 0.0f) {
        OutPoint = InPoint;
        Delay = 0.0f;
    } else {
        OutPoint = InPoint - RoundF(NewDelay);
        Delay = NewDelay;
    }
    while (OutPoint < 0)
        OutPoint += Length;
    if (OutPoint >= Length) OutPoint -= Length;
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
        p = InPoint;
        Delay = 0.0f;
    }
    p = WrapUp(p, Length);
    OutPoint = static_cast<int32_t>(p);
    Alpha = float(p - OutPoint);
    OmAlpha = 1.0f - Alpha;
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
        p = InPoint - double(NewDelay) + 1.0;
        Delay = NewDelay;
    } else {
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
    Coeff = float((1.0 - alpha) / (1.0 + alpha));
}
