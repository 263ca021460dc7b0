/*
 * Designs second-order filters in double precision and hands the normalised result to Biquad as
 * floats. The base step maps the cutoff to a clamped frequency, SetAngle derives the angle from
 * it, and each response then fills b0..b2 and a0..a2 before calling Normalize. That order matters,
 * since every stage reads members written by the one before. The intermediate classes stop short
 * of Normalize, so only the final responses update Biquad.
 */
#include "dsp/filter_rbj.h"

#include <algorithm>
#include <cmath>

namespace {

// Highest reachable frequency as a fraction of the rate.
constexpr double kTopFraction = 0.245;
constexpr double kLn2 = 0.6931472;

} // namespace

TRBJFilter::TRBJFilter()
{
    SetCutoffRange(0.001f, 22500.0f);
    SetResonanceRange(0.001f, 0.999f);
    SetBandwidthRange(0.001f, 0.999f);
}

void TRBJFilter::Recalculate()
{
    if (UpdateLock != 0) return;
    const double top = kTopFraction * Info->SampleRate;
    CutoffHigh = static_cast<float>(top);
    double f = (double(FCutoff) * CutoffScale + CutoffOffset) / kCutoffTop * (kTopFraction * kTunedRate);
    // The clamp keeps the angle above 0 and below a quarter turn, so SinW0 stays positive for the
    // divisions by it. At a rate of 32000 the top is 7840 Hz.
    f = std::clamp(f, 0.001, top);
    WorkingCutoff = static_cast<float>(f);
    UpdateWorkingResonance();
    UpdateWorkingBandwidth();
}

void TRBJFilter::SetAngle()
{
    W0 = 2.0 * M_PI * double(WorkingCutoff) / Info->SampleRate;
    SinW0 = std::sin(W0);
    CosW0 = std::cos(W0);
}

void TRBJFilter::Normalize()
{
    // A zero a0 would spread infinities or NaN into the history; zero coefficients give silence
    // instead.
    if (a0 == 0) {
        Biquad.a0 = Biquad.a1 = Biquad.a2 = Biquad.b1 = Biquad.b2 = 0.0f;
        return;
    }
    const double inv = 1.0 / a0;
    // The letters swap here: Biquad's a terms are the numerator and its b terms the denominator,
    // with the denominator's signs unchanged.
    Biquad.a0 = static_cast<float>(b0 * inv);
    Biquad.a1 = static_cast<float>(b1 * inv);
    Biquad.a2 = static_cast<float>(b2 * inv);
    Biquad.b1 = static_cast<float>(a1 * inv);
    Biquad.b2 = static_cast<float>(a2 * inv);
}

void TRBJFilterLH::Recalculate()
{
    if (UpdateLock != 0) return;
    TRBJFilter::Recalculate();
    SetAngle();
    // Equals SinW0 / (2Q) with Q = 32 times the working resonance, so 0.5 gives a Q of 16. The
    // resonance must not be 0.
    Alpha = SinW0 / (64.0 * WorkingResonance);
}

void TRBJFilterLP::Recalculate()
{
    if (UpdateLock != 0) return;
    TRBJFilterLH::Recalculate();
    b0 = (1 - CosW0) * 0.5;
    b1 = 1 - CosW0;
    b2 = (1 - CosW0) * 0.5;
    a0 = 1 + Alpha;
    a1 = -2 * CosW0;
    a2 = 1 - Alpha;
    Normalize();
}

void TRBJFilterHP::Recalculate()
{
    if (UpdateLock != 0) return;
    TRBJFilterLH::Recalculate();
    b0 = (1 + CosW0) / 2;
    b1 = -(1 + CosW0);
    b2 = (1 + CosW0) / 2;
    a0 = 1 + Alpha;
    a1 = -2 * CosW0;
    a2 = 1 - Alpha;
    Normalize();
}

TLowLP2::TLowLP2()
{
    // Applied before the division by kCutoffTop, so these are cutoff units, not hertz: a cutoff of
    // 16000 becomes 1340.
    CutoffScale = 0.0625f;
    CutoffOffset = 340.0f;
}

void TRBJFilterBTP::Recalculate()
{
    if (UpdateLock != 0) return;
    TRBJFilter::Recalculate();
    SetAngle();
    const double octaves = double(WorkingBandwidth) * BandwidthFactor;
    // W0 / SinW0 makes up for the bilinear transform's squeezing of bandwidth near the top. One
    // octave at a low cutoff gives sinh(0.3466) = 0.3536, a Q of about 1.41.
    Alpha = SinW0 * std::sinh(kLn2 * 0.5 * octaves * W0 / SinW0);
    a0 = 1 + Alpha;
    a1 = -2 * CosW0;
    a2 = 1 - Alpha;
}

void TRBJFilterBPFS::Recalculate()
{
    if (UpdateLock != 0) return;
    TRBJFilterBTP::Recalculate();
    // The gain at the centre is b0 / Alpha, here the working resonance; TRBJFilterBPFP leaves that
    // factor out and peaks at 1.
    b0 = WorkingResonance * Alpha;
    b1 = 0;
    b2 = -WorkingResonance * Alpha;
    Normalize();
}

void TRBJFilterBPFP::Recalculate()
{
    if (UpdateLock != 0) return;
    TRBJFilterBTP::Recalculate();
    b0 = Alpha;
    b1 = 0;
    b2 = -Alpha;
    Normalize();
}

void TRBJFilterNotch::Recalculate()
{
    if (UpdateLock != 0) return;
    TRBJFilterBTP::Recalculate();
    b0 = 1;
    b1 = -2 * CosW0;
    b2 = 1;
    Normalize();
}

void TRBJFilterAPF::Recalculate()
{
    if (UpdateLock != 0) return;
    TRBJFilterBTP::Recalculate();
    // The numerator is the denominator in reverse order, so only the phase changes.
    b0 = 1 - Alpha;
    b1 = -2 * CosW0;
    b2 = 1 + Alpha;
    Normalize();
}

void TRBJFilterPeakIngEQ::Recalculate()
{
    if (UpdateLock != 0) return;
    TRBJFilter::Recalculate();
    WorkingResonance = WorkingResonance * 1.9675f;
    // The centre gain is GainA squared, or 40 dB times the scaled resonance.
    GainA = std::pow(10.0, double(WorkingResonance));
    SetAngle();
    Alpha = SinW0 != 0 ? SinW0 * std::sinh(kLn2 * 0.5 * WorkingBandwidth * W0 / SinW0) : 0.0;
    b0 = 1 + Alpha * GainA;
    b1 = -2 * CosW0;
    b2 = 1 - Alpha * GainA;
    a0 = 1 + Alpha / GainA;
    a1 = -2 * CosW0;
    a2 = 1 - Alpha / GainA;
    Normalize();
}

void TRBJFilterShelf::Recalculate()
{
    if (UpdateLock != 0) return;
    TRBJFilter::Recalculate();
    WorkingResonance = std::max(16.0f * WorkingResonance, 0.001f);
    WorkingBandwidth = FBandwidth;
    // The shelf gain is GainA squared, so WorkingResonance now reads as decibels: 8 gives 8 dB.
    GainA = std::pow(10.0, WorkingResonance / 40.0);
    SetAngle();
    const double A = GainA;
    // A bandwidth above 0 and up to 1 keeps the radicand at 2A or more; much wider values could
    // turn it negative and Beta into NaN.
    Beta = std::sqrt((A * A + 1) / WorkingBandwidth - (A - 1) * (A - 1));
    BetaSin = Beta * SinW0;
}

void TRBJFilterLowShelf::Recalculate()
{
    if (UpdateLock != 0) return;
    TRBJFilterShelf::Recalculate();
    const double A = GainA, c = CosW0;
    b0 = A * ((A + 1) - (A - 1) * c + BetaSin);
    b1 = 2 * A * ((A - 1) - (A + 1) * c);
    b2 = A * ((A + 1) - (A - 1) * c - BetaSin);
    a0 = (A + 1) + (A - 1) * c + BetaSin;
    a1 = -2 * ((A - 1) + (A + 1) * c);
    a2 = (A + 1) + (A - 1) * c - BetaSin;
    Normalize();
}

void TRBJFilterHighShelf::Recalculate()
{
    if (UpdateLock != 0) return;
    TRBJFilterShelf::Recalculate();
    const double A = GainA, c = CosW0;
    // Mirrors the low shelf by flipping the sign of c: the gain is 1 at DC and A squared at half
    // the rate.
    b0 = A * ((A + 1) + (A - 1) * c + BetaSin);
    b1 = -2 * A * ((A - 1) + (A + 1) * c);
    b2 = A * ((A + 1) + (A - 1) * c - BetaSin);
    a0 = (A + 1) - (A - 1) * c + BetaSin;
    a1 = 2 * ((A - 1) - (A + 1) * c);
    a2 = (A + 1) - (A - 1) * c - BetaSin;
    Normalize();
}
