#include "dsp/filter_state_variable.h"

#include <algorithm>
#include <cmath>

namespace {

// Per-mode scaling of the cutoff onto the working value.
constexpr float kModeScale[] = {2.2e-5f, 4e-6f, 6e-6f, 3.6e-6f};
constexpr float kPeakingScale = 4e-6f;
constexpr float kHalfPiF = 1.5707964f;
constexpr float kClockEmphasisPerShare = 0.16f;

void SetRanges(TDSPFilter& Filter, int16_t Mode, float Low, float High)
{
    Filter.Mode = Mode;
    Filter.SetResonanceRange(Low, High);
}

} // namespace

TStateVariableFilter1::TStateVariableFilter1() { SetRanges(*this, 0, 0.03f, 0.999f); }
TStateVariableFilter1LP::TStateVariableFilter1LP() { SetRanges(*this, 0, 0.03f, 0.4f); }
TStateVariableFilter1HP::TStateVariableFilter1HP() { SetRanges(*this, 1, 0.33f, 0.55f); }
TStateVariableFilter1BP::TStateVariableFilter1BP() { SetRanges(*this, 2, 0.395f, 0.55f); }
TStateVariableFilter1NOTCH::TStateVariableFilter1NOTCH() { SetRanges(*this, 3, 0.3f, 0.65f); }

TStateVariableFilter1PEAKING::TStateVariableFilter1PEAKING()
{
    SetRanges(*this, 4, 0.7f, 0.999f);
    SetCutoffRange(3000.0f, 5000.0f);
}

// Kept in 32-bit steps throughout: the sine's argument is large, so the response follows
// the cutoff only with these roundings.
void TStateVariableFilter1::Recalculate()
{
    if (UpdateLock != 0) return;
    const float rate = static_cast<float>(kTunedRate);
    float w;
    if (Mode == 4) {
        const float m = MapRangeF(FCutoff, 0.0f, 0.48f * rate, CutoffLow, CutoffHigh);
        w = m / (3.0f * rate) * (rate * kPeakingScale);
    } else {
        const float k = Mode >= 0 && Mode <= 3 ? kModeScale[Mode] : kModeScale[0];
        w = FCutoff / (rate * 2.8f) * (rate * k);
    }
    UpdateWorkingResonance();
    Damping = ResonanceHigh + ResonanceLow - WorkingResonance;
    Passes = 2;
    float freq = static_cast<float>(std::exp(double((w * 0.0038758637f - 69.0f) * 0.0577622652f)) * (0.01f * rate));
    if (!(freq > 0.0f)) freq = 0.001f;
    const float arg = static_cast<float>(double(kPiF) * kTunedRate) / (static_cast<float>(Passes) * freq);
    f = static_cast<float>(2.0 * std::sin(double(arg)));
    // The peaking mode keeps the tuned rate's f and runs on the tuned rate's clock instead.
    TunedClock = Mode == 4 && Info->SampleRate != kTunedRate;
    ClockShare = static_cast<float>(double(kTunedRate) / Info->SampleRate);
    // Fitted so that the peak keeps its hertz at 48 and 96 kHz.
    ClockEmphasis = kClockEmphasisPerShare * ClockShare;
    if (Info->SampleRate != kTunedRate && Mode != 4) {
        // f is 2 sin(pi fc / (passes x rate)): the same fc at the running rate, never a wider
        // angle than the tuned rate has at this setting.
        const double angle = std::asin(std::clamp(0.5 * f, -1.0, 1.0));
        f = static_cast<float>(2.0 * std::sin(angle * std::min(double(kTunedRate) / Info->SampleRate, 1.0)));
    }
    g2 = static_cast<float>(2.0 * std::cos(double(PowerFastF(Damping, 0.1f) * kHalfPiF)));
    InputGain = g2 != 0.0f ? std::sqrt(0.5f * g2 + 0.01f) : 0.0f;
}

void TStateVariableFilter1::ClearBuffers()
{
    TDSPFilter::ClearBuffers();
    High = Band = Low = Peak = Notch = 0.0f;
    ClockPhase = ClockLastInput = 0.0f;
    std::fill(std::begin(Raw), std::end(Raw), 0.0f);
    std::fill(std::begin(Joined), std::end(Joined), 0.0f);
}

TIIRNotchFilter1::TIIRNotchFilter1()
{
    SetCutoffRange(10.001f, 16384.0f);
    SetResonanceRange(0.001f, 0.999f);
}

void TIIRNotchFilter1::Recalculate()
{
    if (UpdateLock != 0) return;
    const double f = CutoffHz();
    UpdateWorkingResonance();
    const double r = PoleAtRunningRate(WorkingResonance);
    const double cw = std::cos(f * 2 * M_PI / Info->SampleRate);
    const double gain = r + (1 - r) * (1 - r) / (2 * (std::fabs(cw) + 1));
    CosW = static_cast<float>(cw);
    g = static_cast<float>(gain);
    c1 = static_cast<float>(-2 * cw * gain);
    d1 = static_cast<float>(-2 * cw * r);
    d2 = static_cast<float>(r * r);
}

void TIIRNotchFilter1::ClearBuffers()
{
    TDSPFilter::ClearBuffers();
    x1 = x2 = LastOutput = y1 = y2 = 0.0f;
}

TResonatorFilter2::TResonatorFilter2()
{
    SetCutoffRange(0.001f, 22050.0f);
    SetBandwidthRange(1.0f, 22050.0f);
}

void TResonatorFilter2::Recalculate()
{
    if (UpdateLock != 0) return;
    UpdateWorkingBandwidth();
    const double rate = Info->SampleRate;
    const double f = CutoffHz();
    const double r2 = std::exp(-double(WorkingBandwidth) / rate * 2 * M_PI);
    const double r1 = std::cos(f * 2 * M_PI / rate) * (-4 * r2 / (r2 + 1));
    // Never below 0 in exact arithmetic; rounding must not make a NaN of it.
    const double gain = std::sqrt(std::max(0.0, 1 - r1 * r1 / (4 * r2))) * (1 - r2);
    b2 = static_cast<float>(r2);
    b1 = static_cast<float>(r1);
    a0 = static_cast<float>(gain);
}
