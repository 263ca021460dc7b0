/*
 * Turns cutoff, resonance and bandwidth into the coefficients of one biquad record, which the
 * inherited render paths then step. Each Recalculate here replaces the base one, so it repeats the
 * UpdateLock test to keep grouped updates working. The designs prewarp the frequency with a
 * tangent, compute in double and narrow to float when storing. They read Info, so the rate must be
 * set before they run.
 */
#include "dsp/filter_butterworth.h"

#include <algorithm>
#include <cmath>

namespace {

// The low-pass limit sits this many milliseconds of samples below half the rate.
constexpr int32_t kTopMarginMs = 5;
constexpr double kSqrt2 = 1.4142135;
// Keeps the bilinear designs off 0 Hz and half the rate, where tan(w/2) is 0 or infinite
// and the coefficients turn into NaN.
constexpr double kEdgeFraction = 1e-6;

} // namespace

TButterworthFilter1::TButterworthFilter1()
{
    SetCutoffRange(40.0f, 22050.0f);
    SetResonanceRange(0.001f, 1.3f);
}

void TButterworthFilter1::Recalculate()
{
    if (UpdateLock != 0) return;
    UpdateWorkingResonance();
    double fp = FCutoff;
    // A bandwidth of 0.5 raises the cutoff by 0.498 * 4096, about 2040 Hz; 0.002 or less adds
    // nothing.
    if (BandwidthOffsetsCutoff) fp = std::max(double(FBandwidth) - 0.002, 0.0) * 4096 + FCutoff;
    const double half = Info->HalfRate;
    double f = (fp * CutoffScale + CutoffOffset) / kCutoffTop * kTunedHalfRate;
    // The low-pass works on the complement: tan of (half the rate - f) is cot of f.
    if (Mode == 0) f = half - f;
    float fc = static_cast<float>(f);
    // In low-pass mode this limits the complement, so the upper bound sets the lowest corner. At
    // 48 kHz with 48 samples per ms the bound is 24000 - 240 = 23760, and the corner stays at or
    // above 240 Hz. WorkingCutoff then holds the complement too.
    ClampF(fc, CutoffLow, static_cast<float>(half - kTopMarginMs * Info->SamplesPerMs));
    WorkingCutoff = fc;
    // Damping falls as resonance rises. With the constructor's range it runs from about 1.298 down
    // to 0.0013, staying above zero because the stored resonance stops at 0.999.
    const double d = double(ResonanceHigh) - WorkingResonance;
    if (Mode > 1) Mode = 0;
    const double c = std::tan(fc * M_PI / Info->SampleRate);
    const double a0 = 1 / (1 + d * c + c * c);
    Biquad.a0 = static_cast<float>(a0);
    Biquad.a2 = static_cast<float>(a0);
    Biquad.b2 = static_cast<float>((1 - d * c + c * c) * a0);
    if (Mode == 0) {
        Biquad.a1 = static_cast<float>(2 * a0);
        Biquad.b1 = static_cast<float>(2 * (1 - c * c) * a0);
    } else {
        Biquad.a1 = static_cast<float>(-2 * a0);
        Biquad.b1 = static_cast<float>(2 * (c * c - 1) * a0);
    }
}

void TButterworthFilter1::ProcessInputBuffer()
{
    ApplyQueuedParameters();
    // The first samples of inputs 1 and 2 replace the stored cutoff and resonance, so queued
    // values of these two do not last.
    SetCutoff(Inputs[1][0]);
    SetResonance(Inputs[2][0]);
    RunBlock(Inputs[0], OutputBlock, RenderBlockLength(), false);
}

TButterworthFilter2::TButterworthFilter2()
{
    SetCutoffRange(0.001f, 22050.0f);
    SetBandwidthRange(0.001f, 22050.0f);
    SetResonanceRange(0.001f, 0.999f);
}

double TButterworthFilter2::DesignFrequency() const
{
    const double rate = Info->SampleRate;
    const double f = CutoffHz();
    // At 44.1 kHz the limits are 0.0441 Hz and 22049.9559 Hz.
    return std::clamp(f, kEdgeFraction * rate, (0.5 - kEdgeFraction) * rate);
}

double TButterworthFilter2::BandWidthHz()
{
    // Only the top needs a limit, as the smallest stored bandwidth, 0.001, already gives 22.05 Hz.
    const double bw = std::min(double(kTunedHalfRate) * FBandwidth, (0.5 - kEdgeFraction) * Info->SampleRate);
    WorkingBandwidth = static_cast<float>(bw);
    return bw;
}

void TButterworthFilter2LP::Recalculate()
{
    if (UpdateLock != 0) return;
    // The cotangent is 1 at a quarter of the rate, which gives b1 = 0 and a0 = 1 / 3.4142, about
    // 0.293.
    const double c = 1 / std::tan(DesignFrequency() * M_PI / Info->SampleRate);
    C = static_cast<float>(c);
    const double a0 = 1 / (1 + kSqrt2 * c + c * c);
    Biquad.a0 = static_cast<float>(a0);
    Biquad.a1 = static_cast<float>(2 * a0);
    Biquad.a2 = static_cast<float>(a0);
    Biquad.b1 = static_cast<float>(a0 * (1 - c * c) * 2);
    Biquad.b2 = static_cast<float>(a0 * (c * c + 1 - kSqrt2 * c));
}

void TButterworthFilter2HP::Recalculate()
{
    if (UpdateLock != 0) return;
    const double c = std::tan(DesignFrequency() * M_PI / Info->SampleRate);
    C = static_cast<float>(c);
    const double a0 = 1 / (1 + kSqrt2 * c + c * c);
    Biquad.a0 = static_cast<float>(a0);
    // The numerator terms sum to zero, which blocks 0 Hz.
    Biquad.a1 = static_cast<float>(-2 * a0);
    Biquad.a2 = static_cast<float>(a0);
    Biquad.b1 = static_cast<float>(a0 * (c * c - 1) * 2);
    Biquad.b2 = static_cast<float>(a0 * (c * c + 1 - kSqrt2 * c));
}

void TButterworthFilter2BP::Recalculate()
{
    if (UpdateLock != 0) return;
    const double rate = Info->SampleRate;
    // A narrower band gives a larger c and moves b2 towards 1, so the filter rings longer.
    const double c = 1 / std::tan(BandWidthHz() * M_PI / rate);
    const double d = 2 * std::cos(DesignFrequency() * 2 * M_PI / rate);
    C = static_cast<float>(c);
    D = static_cast<float>(d);
    const double a0 = 1 / (1 + c);
    Biquad.a0 = static_cast<float>(a0);
    Biquad.a1 = 0.0f;
    Biquad.a2 = static_cast<float>(-a0);
    Biquad.b1 = static_cast<float>(-a0 * c * d);
    Biquad.b2 = static_cast<float>(a0 * (c - 1));
}

void TButterworthFilter2BR::Recalculate()
{
    if (UpdateLock != 0) return;
    const double rate = Info->SampleRate;
    const double c = std::tan(BandWidthHz() * M_PI / rate);
    const double d = 2 * std::cos(DesignFrequency() * 2 * M_PI / rate);
    C = static_cast<float>(c);
    D = static_cast<float>(d);
    const double a0 = 1 / (1 + c);
    Biquad.a0 = static_cast<float>(a0);
    // These terms put the zeros on the unit circle at the design frequency, so the centre is
    // cancelled whatever the band width.
    Biquad.a1 = static_cast<float>(-d * a0);
    Biquad.a2 = static_cast<float>(a0);
    Biquad.b1 = Biquad.a1;
    Biquad.b2 = static_cast<float>(a0 * (1 - c));
}
