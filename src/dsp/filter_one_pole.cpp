/*
 * Turns cutoff and bandwidth into coefficients for the one-pole and two-pole filters. Poles are
 * worked out at the tuned rate, then moved to the running one, and the gains follow from them. An
 * override calls its parent first because it reads the CoefA, WorkingCutoff or K, R and C left
 * there. A nonzero UpdateLock leaves the coefficients as they were.
 */
#include "dsp/filter_one_pole.h"

#include <algorithm>
#include <cmath>

namespace {

// C lands on 1 as the cutoff nears 0 Hz; this floor of 2 - 2C keeps K finite there instead of
// turning the coefficients, and then the history, into NaN.
constexpr double kMinBandDenominator = 1e-7;

} // namespace

void TDSPOnePoleFilter::Recalculate()
{
    if (UpdateLock != 0) return;
    const float u = FCutoff * kInvCutoffTop;
    WorkingCutoff = static_cast<float>(kTunedHalfRate) * u;
    CoefA = 1.0f - u;
}

float TDSPOnePoleFilter::Pole(float TunedPole) const { return static_cast<float>(PoleAtRunningRate(TunedPole)); }

void TDSPOnePoleFilter::ClearBuffers()
{
    TDSPFilter::ClearBuffers();
    y1 = y2 = y3 = y4 = x1 = x2 = 0.0f;
}

void TDSPOnePoleFilterLP::Recalculate()
{
    if (UpdateLock != 0) return;
    TDSPOnePoleFilter::Recalculate();
    b1 = Pole(1.0f - CoefA);
    a0 = Info->SampleRate == kTunedRate ? CoefA : 1.0f - b1;
}

void TDSPOnePoleFilterHP::Recalculate()
{
    if (UpdateLock != 0) return;
    TDSPOnePoleFilter::Recalculate();
    b1 = Pole(CoefA);
    // Opposite gains put a zero at DC, and the half sum gives a gain of 1 at half the rate.
    a0 = (b1 + 1.0f) / 2.0f;
    a1 = -(b1 + 1.0f) / 2.0f;
}

void TDSPOnePoleFilterLP4::Recalculate()
{
    if (UpdateLock != 0) return;
    TDSPOnePoleFilter::Recalculate();
    const double a = Pole(CoefA);
    // Expands the four equal stages: a = 0.5 gives 0.0625, 2, -1.5, 0.5 and -0.0625. Step runs on
    // StagePole and StageGain instead.
    a0 = static_cast<float>((1 - a) * (1 - a) * (1 - a) * (1 - a));
    b1 = static_cast<float>(4 * a);
    b2 = static_cast<float>(-6 * a * a);
    b3 = static_cast<float>(4 * a * a * a);
    b4 = static_cast<float>(-(a * a * a * a));
    StagePole = static_cast<float>(a);
    StageGain = static_cast<float>(1 - a);
}

void TDSPOnePoleFilterB::Recalculate()
{
    if (UpdateLock != 0) return;
    TDSPOnePoleFilter::Recalculate();
    const double r = PoleAtRunningRate(1 - (double(FBandwidth) * 0.5) * 3);
    // The cutoff as a fraction of the rate: in plain Hz the cosine lands anywhere and the gain
    // reaches millions.
    const double c = std::cos(double(kTwoPiF) * WorkingCutoff / Info->SampleRate);
    // Scales the band-reject to a gain of 1 at DC, unless the floor takes over.
    const double k = (1 - c * 2 * r + r * r) / std::max(2 - 2 * c, kMinBandDenominator);
    R = static_cast<float>(r);
    C = static_cast<float>(c);
    K = static_cast<float>(k);
}

void TDSPOnePoleFilterBP::Recalculate()
{
    if (UpdateLock != 0) return;
    TDSPOnePoleFilterB::Recalculate();
    const double k = K, r = R, c = C;
    // The numerator is the denominator minus the band-reject's, so the two responses add up to the
    // input. With r = 0.85 and c = 0, k is 0.86125, a0 0.13875 and a2 -0.13875.
    a0 = static_cast<float>(1 - k);
    a1 = static_cast<float>(2 * (k - r) * c);
    a2 = static_cast<float>(r * r - k);
    b1 = static_cast<float>(2 * r * c);
    b2 = static_cast<float>(-(r * r));
}

void TDSPOnePoleFilterBR::Recalculate()
{
    if (UpdateLock != 0) return;
    TDSPOnePoleFilterB::Recalculate();
    const double k = K, r = R, c = C;
    a0 = static_cast<float>(k);
    a1 = static_cast<float>(-2 * k * c);
    a2 = static_cast<float>(k);
    b1 = static_cast<float>(2 * r * c);
    b2 = static_cast<float>(-(r * r));
}
