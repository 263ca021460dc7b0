/*
 * Turns cutoff, resonance and bandwidth into the coefficients that the inline Step methods run on,
 * and clears their histories. SetInfo comes before Recalculate, because the smoothers' upper limit
 * and radians per hertz derive from the sample rate. Each Recalculate here returns at once while
 * UpdateLock is nonzero, which leaves the old coefficients in force. Several responses are
 * designed at the tuned rate and have their poles moved to the running one.
 */
#include "dsp/filter_simple.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kFloorHz = 10.0f;
constexpr float kPoleCutoffTop = 16384.0f;

} // namespace

void TSimpleFilter::SetInfo(TDSPRateInfo& Record)
{
    TDSPFilter::SetInfo(Record);
    HighestFrequency = static_cast<float>(Info->SampleRate * 0.125);
    RadiansPerHz = 6.28319f * Info->InvSampleRate;
}

float TSimpleFilter::SmoothingOf(float Hz) const
{
    float f = Hz;
    if (f < kFloorHz)
        f = kFloorHz;
    else
        f = std::min(f, HighestFrequency);
    return f * RadiansPerHz;
}

void TSimpleFilter::Recalculate()
{
    if (UpdateLock != 0) return;
    constexpr float kTunedHighest = static_cast<float>(kTunedRate * 0.125);
    // The sweep spans an eighth of the tuned rate at every running rate: a cutoff of 8192 gives
    // 2756.25 Hz at 44.1 kHz, so k is about 0.393.
    const float hz = std::min(FCutoff, kPoleCutoffTop) / kPoleCutoffTop * kTunedHighest;
    if (Info->SampleRate == kTunedRate) {
        CoefA = SmoothingOf(hz);
        return;
    }
    // The smoother's pole as 44.1 kHz has it, moved so that its corner keeps its hertz.
    const double tuned = double(std::clamp(hz, kFloorHz, kTunedHighest)) * 6.28319 / kTunedRate;
    CoefA = static_cast<float>(1.0 - PoleAtRunningRate(1.0 - tuned));
}

void TSimpleFilter::ClearBuffers()
{
    TDSPFilter::ClearBuffers();
    s = 0.0f;
}

void TSimpleFilter2::Recalculate()
{
    if (UpdateLock != 0) return;
    TSimpleFilter::Recalculate();
    CoefB = (1.0f - FResonance) * 2.0f;
    // Replaces the swept factor the base call has just stored, so this line must stay after that
    // call.
    CoefA = SmoothingOf(FCutoff);
}

void TSimpleFilter2::ClearBuffers()
{
    TSimpleFilter::ClearBuffers();
    s2 = 0.0f;
}

void TSimple1F2Pole::Recalculate()
{
    if (UpdateLock != 0) return;
    InputMix = FResonance * 0.4f;
    DryWeight = 1.0f - InputMix;
    const float p = std::min(FCutoff, kPoleCutoffTop) / kPoleCutoffTop;
    // Bypasses SmoothingOf, whose 10 Hz floor would flatten this 1..6 Hz range; k2 covers 10..210
    // Hz and can use it.
    k1 = (p * 5.0f + 1.0f) * RadiansPerHz;
    k2 = SmoothingOf((p * 20.0f + 1.0f) * 10.0f);
    OutputGain = 30.0f;
}

void TSimple1F2Pole::ClearBuffers()
{
    TSimpleFilter::ClearBuffers();
    s2 = 0.0f;
}

void TPoleFilter::Recalculate()
{
    if (UpdateLock != 0) return;
    p = std::min(FCutoff, kPoleCutoffTop) / kPoleCutoffTop;
}

void TPoleFilter::ClearBuffers()
{
    TDSPFilter::ClearBuffers();
    x1 = y1 = 0.0f;
}

void TPoleDCBlockFilter::Recalculate()
{
    if (UpdateLock != 0) return;
    TPoleFilter::Recalculate();
    c0 = 1.0f;
    c1 = -1.0f;
    // Negative because Step subtracts d1 * y1; p = 0.5 puts the tuned-rate pole at 0.9.
    d1 = -static_cast<float>(PoleAtRunningRate(p * 0.2f + 0.8f));
}

void TPoleAllpassFilter::Recalculate()
{
    if (UpdateLock != 0) return;
    TPoleFilter::Recalculate();
    float a = p * 2.0f - 1.0f;
    if (Info->SampleRate != kTunedRate) {
        // The corner, where the phase passes a quarter turn, keeps its hertz.
        const double w = M_PI * ShareAtRunningRate(std::atan2(double(p), 1.0 - p) / M_PI, 0.5);
        // Equals (tan w - 1) / (tan w + 1), written with sine and cosine so that p = 1, where w
        // nears a quarter turn, does not blow up.
        a = static_cast<float>((std::sin(w) - std::cos(w)) / (std::sin(w) + std::cos(w)));
    }
    c0 = a;
    c1 = 1.0f;
    d1 = a;
}

void TPinkNoiseFilter::Recalculate()
{
    if (UpdateLock != 0) return;
    WorkingCutoff = FCutoff / kCutoffTop * 4.0f;
}

void TPinkNoiseFilter::ClearBuffers()
{
    TDSPFilter::ClearBuffers();
    b0 = b1 = b2 = 0.0f;
}

TCFilterX::TCFilterX() { SetResonanceRange(1.0f, 255.0f); }

void TCFilterX::ClearBuffers()
{
    TDSPFilter::ClearBuffers();
    std::fill(std::begin(History), std::end(History), 0.0f);
    // With the coefficients cleared too, the derived filters output 0 until the next Recalculate.
    std::fill(std::begin(Coefs), std::end(Coefs), 0.0f);
}

void TCFilterXBP::Recalculate()
{
    if (UpdateLock != 0) return;
    UpdateWorkingResonance();
    const double fc = CutoffHz();
    WorkingCutoff = static_cast<float>(fc);
    const double g = PoleAtRunningRate(WorkingResonance / 256.0);
    const double d = std::cos(fc * 2 * M_PI / Info->SampleRate);
    // Cancels the resonance's gain at the cutoff, so the peak's level there stays 1 whatever the
    // pole radius g.
    Coefs[0] = static_cast<float>(std::sqrt(g * (g - 4 * d * d + 2) + 1) * (1 - g));
    Coefs[1] = static_cast<float>(2 * d * g);
    Coefs[2] = static_cast<float>(-(g * g));
}

void TCFilterXPhaser::Recalculate()
{
    if (UpdateLock != 0) return;
    // The 0.4 offset keeps the divisions by ff away from zero for resonance from 0 up; at the
    // tuned rate a resonance of 0.4 already gives radius 1.
    const double ff = PoleAtRunningRate(double(FResonance) * 1.5 + 0.4);
    ClipLevel = FBandwidth * 4.0f + 0.25f;
    const double fc = CutoffHz();
    WorkingCutoff = static_cast<float>(fc);
    const double w = 2 * M_PI * fc / Info->SampleRate;
    const double C = std::cos(w), S = std::sin(w);
    const double l = C / ff, m = S / ff;
    const double c0 = ff * ff;
    Coefs[0] = static_cast<float>(c0);
    Coefs[1] = static_cast<float>(-2 * l * c0);
    Coefs[2] = static_cast<float>(c0 * (l * l + m * m));
    Coefs[3] = static_cast<float>(2 * (ff * C));
    Coefs[4] = static_cast<float>(-(ff * S) * (ff * S) - (ff * C) * (ff * C));
}
