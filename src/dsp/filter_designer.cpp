/*
 * Computes the coefficients of one biquad for shelves, peaks, passes and vowel formants. Most
 * simple designs describe an analogue transfer function and leave its conversion to SetBilinear,
 * while shelves and peaks write the converted terms out themselves. The Recalculate methods turn
 * the stored cutoff and resonance into design arguments and return early while UpdateLock is held.
 * SetInfo has to run before a design, because the frequency limit and the tangents depend on the
 * rate.
 */
#include "dsp/filter_designer.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kInv120 = 0.008333334f;
// kInv120 is the reciprocal of this knee and must change with it, or the two lines of FormantCurve
// no longer meet at M.
constexpr float kFormantKnee = 120.0f;
// Lowest frequency of the peaking EQs and the resonant low-pass.
constexpr double kLowestHz = 33.0;
// A formant peak stays just below half the rate, where the peak's tan runs off to infinity.
constexpr float kHighestPeakShare = 0.4999f;

} // namespace

float FormantCurve(float P, float M, float L, float x)
{
    // Straight lines run from L at 0 through M at 120 to P at 240, and the second line goes on
    // past P. With L = 270 and M = 400, x = 60 gives 335.
    if (x < kFormantKnee) return L + (M - L) * x * kInv120;
    return M + (P - M) * (x - kFormantKnee) * kInv120;
}

TBiquadFilter1Base::TBiquadFilter1Base() { SetResonanceRange(0.01f, 265.0f); }

void TBiquadFilter1Base::SetInfo(TDSPRateInfo& Record)
{
    TDSPFilter::SetInfo(Record);
    const float rate = static_cast<float>(Info->SampleRate);
    FormantScale = rate * 0.2f;
    // At 48 kHz the limit is 19200 Hz, where the prewarping tangent is still only about 3.08.
    HighestDesignFrequency = rate * 0.4f;
}

void TBiquadFilter1Base::ClearBuffers()
{
    TDSPFilter::ClearBuffers();
    x1 = x2 = y1 = y2 = 0.0f;
}

float TBiquadFilter1Base::PrewarpTan(float F)
{
    const double f = std::min(F, HighestDesignFrequency);
    return static_cast<float>(std::tan(f * M_PI / Info->SampleRate));
}

float TBiquadFilter1Base::PrewarpCot(float F)
{
    const double f = std::min(F, HighestDesignFrequency);
    // Cotangent written as a tangent, so F = 0 gives a very large finite number instead of a
    // division by zero.
    return static_cast<float>(std::tan(M_PI / 2 - f * M_PI / Info->SampleRate));
}

void TBiquadFilter1Base::SetBilinear(double a, double b, double c, double d, double e, double f)
{
    // Substitutes s = (1 - 1/z) / (1 + 1/z) into (d s^2 + e s + f) / (a s^2 + b s + c) and divides
    // by a + b + c, so the leading denominator term becomes 1. That sum must not be zero.
    const double o = 1 / (a + b + c);
    c0 = static_cast<float>((d + e + f) * o);
    c1 = static_cast<float>(2 * (f - d) * o);
    c2 = static_cast<float>((d - e + f) * o);
    d1 = static_cast<float>(2 * (c - a) * o);
    d2 = static_cast<float>((a - b + c) * o);
}

void TBiquadFilter1Base::SetShelf(double t, double G, double Q, bool High)
{
    const double q = std::sqrt(2 * G);
    const double A = t * t;
    const double B = G * A;
    const double N = 1 / (t / Q + 1 + A);
    // With the plus sign the gain is G at 0 Hz and 1 at half the rate. Flipping the odd terms
    // swaps the two ends, which is why the high shelf passes a cotangent for t. G is a plain
    // ratio, not decibels, and must not be negative because of the square root.
    const double sign = High ? -1.0 : 1.0;
    c0 = static_cast<float>((q * t + 1 + B) * N);
    c1 = static_cast<float>(sign * (B - 1) * 2 * N);
    c2 = static_cast<float>((1 - q * t + B) * N);
    d1 = static_cast<float>(sign * (A - 1) * 2 * N);
    d2 = static_cast<float>((1 - t / Q + A) * N);
}

void TBiquadFilter1Base::DesignLowShelf(float R, float G, float Q, float F)
{
    SetShelf(std::tan(M_PI * F / R), G, Q, false);
}

void TBiquadFilter1Base::DesignHighShelf(float R, float G, float Q, float F)
{
    SetShelf(std::tan(M_PI / 2 - M_PI * F / R), G, Q, true);
}

void TBiquadFilter1Base::DesignPeak(float P, float R, float G, float Q, float F)
{
    const double t = std::tan(M_PI * F / R);
    const double A = t * t;
    // Only this middle term differs from the denominator's t / Q, so the gain is P * G at the
    // centre and P far from it.
    const double D = double(G) * t / Q;
    const double N = 1 / (t / Q + 1 + A);
    c0 = static_cast<float>(P * N * (1 + D + A));
    c1 = static_cast<float>(P * N * (A - 1) * 2);
    c2 = static_cast<float>(P * N * (1 - D + A));
    d1 = static_cast<float>((A - 1) * 2 * N);
    d2 = static_cast<float>((1 - t / Q + A) * N);
}

void TBiquadFilter1Base::DesignLowPass1(float F)
{
    const double k = PrewarpTan(F);
    // First order, k / (s + k): the squared terms are zero.
    SetBilinear(0, 1, k, 0, 0, k);
}

void TBiquadFilter1Base::DesignHighPass1(float F)
{
    const double k = PrewarpTan(F);
    SetBilinear(0, 1, k, 0, 1, 0);
}

void TBiquadFilter1Base::DesignShelf1(float F)
{
    const double k = PrewarpTan(F);
    // Works out to (s + 1) / (2 (s + k)): gain 1/2 at half the rate and 1 / (2k) towards 0 Hz.
    SetBilinear(2, 2 * k, 0, 1, 1, 0);
}

void TBiquadFilter1Base::DesignAllPass1(float F)
{
    const double k = PrewarpTan(F);
    // Numerator and denominator differ only in the sign of the middle term, so the gain stays 1
    // and only the phase moves.
    SetBilinear(0, k, 1, 0, -k, 1);
}

void TBiquadFilter1Base::DesignAllPass2(float X, float F)
{
    const double k = PrewarpTan(F);
    const double m = k * k + double(X) * X;
    // Places the analogue poles at -k plus and minus jX, with the zeros mirrored to the right.
    SetBilinear(1, 2 * k, m, 1, -2 * k, m);
}

void TBiquadFilter1Base::DesignBandPass(float R, float W, float F)
{
    const double k = PrewarpCot(F);
    const double w = 2 * M_PI * W / R * k;
    SetBilinear(k * k, w, 1, 0, w, 0);
}

void TBiquadFilter1Base::DesignNotch(float F)
{
    const double k = PrewarpTan(F);
    SetBilinear(1, k, 1, 1, 0, 1);
}

void TBiquadFilter1Base::DesignIntegrator()
{
    c0 = 1.0f;
    c1 = c2 = d2 = 0.0f;
    // The denominator 1 - 1/z makes a running sum, so a constant input grows without limit.
    d1 = -1.0f;
}

void TBiquadFilter1Base::DesignLowPass2(float X, float F)
{
    const double k = PrewarpCot(F);
    // X must be at least 1, or the root is NaN. X = 2 gives g of about 0.866; a larger X brings g
    // nearer 1 and shrinks the damping factor 2g(1 - g).
    const double g = std::sqrt(double(X) * X - 1) / X;
    SetBilinear(g * k * k, 2 * g * (1 - g) * k, 1, 0, 0, 1);
}

void TBiquadFilter1Base::DesignHighPass2(float X, float F)
{
    const double k = PrewarpCot(static_cast<float>(Info->HalfRate / double(F)));
    const double g = std::sqrt(double(X) * X - 1) / X;
    SetBilinear(1, 2 * g * (1 - g) * k, g * k * k, 1, 0, 0);
}

double TBiquadFilter1Base::NormalisedCutoff()
{
    // Callers read WorkingResonance after this call, so it has to be refreshed here.
    UpdateWorkingResonance();
    return std::min(double(FCutoff), 16384.0) / kCutoffTop;
}

void TBiquadFilter14PoleEQ1::Recalculate()
{
    if (UpdateLock != 0) return;
    const double fc =
        std::min(std::max(NormalisedCutoff() * kTunedHalfRate, kLowestHz), double(HighestDesignFrequency));
    WorkingCutoff = static_cast<float>(fc);
    const float r = WorkingResonance;
    // The first divisor would reach zero only at r = 360, beyond the range top of 265.
    DesignPeak(0.4f / ((240.0f - r) / 120.0f + 1.0f), static_cast<float>(Info->SampleRate), r / 30.0f + 6.0f,
               1.0f + r / 12.0f, WorkingCutoff);
}

void TBiquadFilter14PoleEQ2::Recalculate()
{
    if (UpdateLock != 0) return;
    const double fc =
        std::min(std::max(NormalisedCutoff() * kTunedHalfRate, kLowestHz), double(HighestDesignFrequency));
    WorkingCutoff = static_cast<float>(fc);
    // Resonance plays no part here: the gain is 0.5 * 9 = 4.5 at the centre and 0.5 far from it.
    DesignPeak(0.5f, static_cast<float>(Info->SampleRate), 9.0f, 8.0f, WorkingCutoff);
}

void TBiquadFilter14PoleLP::Recalculate()
{
    if (UpdateLock != 0) return;
    const double fc = std::min(NormalisedCutoff() * kTunedHalfRate, double(HighestDesignFrequency));
    WorkingCutoff = static_cast<float>(fc);
    const double T = std::tan(M_PI / Info->SampleRate * std::max(fc, kLowestHz));
    const double g = 1 / T;
    // The added 1.01 keeps o * o - 1 above zero in the next line, even at the lowest resonance.
    double o = std::sqrt(double(WorkingResonance) * 14 * double(0.004166667f) + 1.01);
    o = std::sqrt(o * o - 1) / o;
    const double m = 2 * o * (1 - o) * g;
    const double G = o * g * g;
    const double n = 1 / (1 + m + G);
    c0 = static_cast<float>(n);
    c1 = static_cast<float>(2 * n);
    c2 = static_cast<float>(n);
    d1 = static_cast<float>(n * (2 - 2 * G));
    d2 = static_cast<float>(n * (G + 1 - m));
}

void TBiquadFilter1Base::DesignVowel(float Peak, float GainDivisor, float QDivisor)
{
    // This equals 0.4 times the cutoff up to its 16384 Hz limit, so 300 Hz lands on the knee at
    // 120 and 600 Hz on Peak. WorkingCutoff keeps this curve position, not the peak's frequency.
    const float x = static_cast<float>(NormalisedCutoff() * (float(kTunedRate) * 0.2f));
    WorkingCutoff = x;
    const float r = WorkingResonance;
    DesignPeak(
        0.3f, static_cast<float>(Info->SampleRate), r / GainDivisor + 6.0f, r / QDivisor + 2.0f,
        std::min(FormantCurve(Peak, 400.0f, 270.0f, x), kHighestPeakShare * static_cast<float>(Info->SampleRate)));
}

void TBiquadFilter1Vocal1::Recalculate()
{
    // At a working resonance of 240 this gives a peak gain argument of 16 and a Q of 7.
    if (UpdateLock == 0) DesignVowel(800.0f, 24.0f, 48.0f);
}

void TBiquadFilter1Vocal2::Recalculate()
{
    if (UpdateLock == 0) DesignVowel(650.0f, 16.0f, 56.0f);
}
