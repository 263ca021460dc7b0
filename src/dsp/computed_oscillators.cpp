#include "dsp/computed_oscillators.h"

#include <algorithm>
#include <cmath>

#include "foundation/signal_blocks.h"

namespace {

constexpr float kGenPhaseBound = 32.0f;
constexpr float kGenWrapAmount = 30.0f;
constexpr float kParabolaPitchOffset = 24.0f; // a period spans four phase units
constexpr float kLeakMin = 0.0001f;
constexpr float kLeakMax = 0.9999f;
// Longest impulse period computed: below note -100 the period would reach millions of
// samples, where the harmonic ratio rounds to 1 and the closed form divides by zero.
constexpr double kMaxPeriod = 65536.0;

} // namespace

TDSPGenOsc::TDSPGenOsc()
{
    PhaseBound = kGenPhaseBound;
    WrapAmount = kGenWrapAmount;
}

void TSawOsc1::ProcessBlock()
{
    const int32_t n = RenderBlockLength();
    for (int32_t i = 0; i < n; ++i) {
        OutputBlock[i] = (2.0f * FracF(Phase) - 1.0f) * AmplitudeBlock[i];
        Phase += IncrementBlock[i];
        WrapBlockPhase();
    }
}

TParabolaOsc1::TParabolaOsc1()
{
    PhaseBound = 2.0f;
    WrapAmount = 4.0f;
    PitchOffset = kParabolaPitchOffset;
}

void TParabolaOsc1::ProcessBlock()
{
    const int32_t n = RenderBlockLength();
    for (int32_t i = 0; i < n; ++i) {
        OutputBlock[i] = Value() * AmplitudeBlock[i];
        Phase += IncrementBlock[i];
        if (Phase > PhaseBound) Phase -= WrapAmount;
    }
}

void TSineCososc1::SetPitch(float Note)
{
    TDSPBaseOscillator::SetPitch(Note);
    Coefficient = 2.0f * std::sin(kTwoPiF * 0.5f * Increment);
}

void TSineCososc1::ResetPhase()
{
    TDSPBaseOscillator::ResetPhase();
    SineState = 0.5f;
    CosineState = 0.0f;
}

// ---- band-limited saw ----

TDSPBlitOscillator::TDSPBlitOscillator()
{
    // Stored as the settings too, so that setting only one of them keeps the other's
    // working value instead of a zero roll-off that empties the train.
    Leak = kDefaultLeak;
    RollOff = kDefaultRollOff;
    InitState(kDefaultLeak, kDefaultRollOff);
    PhaseBound = 96.0f;
    WrapAmount = 48.0f;
    Inputs[1] = ThreeBuffer;
}

void TDSPBlitOscillator::SetLeak(float Value)
{
    if (Value == Leak || std::isnan(Value)) return;
    Leak = std::clamp(Value, kLeakMin, kLeakMax);
    InitState(Leak, RollOff);
}

void TDSPBlitOscillator::SetRollOff(float Value)
{
    if (Value == RollOff || std::isnan(Value)) return;
    RollOff = std::clamp(Value, kLeakMin, kLeakMax);
    InitState(Leak, RollOff);
}

void TDSPBlitOscillator::InitState(float LeakValue, float RollOffValue)
{
    Position = 0.0f;
    RollOffInUse = RollOffValue;
    CycleIncrement = 0.0f;
    Period = 0.0f;
    InitIntegrator(LeakValue);
}

void TDSPBlitOscillator::InitIntegrator(float LeakValue)
{
    InputMemory = 0.0f;
    OutputMemory = 0.0f;
    const float t = TanF(0.5f * kTwoPiF * LeakValue);
    IntegratorCoefficient = -(1.0f - t) / (1.0f + t);
    IntegratorGain = 0.5f;
}

void TDSPBlitOscillator::StartCycle(float X)
{
    if (Position >= 1.0f) Position -= 1.0f;
    CycleIncrement = X;
    // In double: a low note's period makes u = a^(1/k) round to 1 in single precision.
    const double p = std::min(1.0 / double(X), kMaxPeriod);
    const double k = p * 0.5;
    const double m = std::trunc(k) + 1.0;
    const double u = std::pow(double(RollOffInUse), 1.0 / k);
    Period = float(p);
    HarmonicCount = float(m);
    HarmonicRatio = float(u);
    TopFactor = float(std::pow(u, m));
}

float TDSPBlitOscillator::Integrate(float V)
{
    float y = (V + InputMemory) * IntegratorGain - IntegratorCoefficient * OutputMemory;
    if (!std::isfinite(y)) { // never let one bad sample silence the voice for good
        V = 0.0f;
        y = 0.0f;
    }
    InputMemory = V;
    OutputMemory = y;
    return y;
}

float TDSPBlitOscillator::ImpulseSample(float X)
{
    if (Position >= 1.0f || CycleIncrement == 0.0f) StartCycle(X);
    const float theta = kTwoPiF * Position;
    const float m = HarmonicCount;
    const float u = HarmonicRatio;
    const float h = TopFactor;
    const float c1 = std::cos(theta);
    const float num = 1.0f - h * std::cos(m * theta) - u * (c1 - h * std::cos((m - 1.0f) * theta));
    const float den = (u * (u - 2.0f * c1) + 1.0f) * Period;
    const float v = num / den - CycleIncrement;
    Position += CycleIncrement;
    return Integrate(v);
}

void TDSPBlitOscillator::ProcessInputBuffer()
{
    FollowPitchInput(Inputs[0][0]);
    const float* amp = Inputs[1];
    const int32_t n = RenderBlockLength();
    for (int32_t i = 0; i < n; ++i) {
        OutputValue = ImpulseSample(Increment);
        OutputBlock[i] = OutputValue * amp[i] * kAmplitudeScale;
        Phase += Increment;
        WrapBlockPhase();
    }
}

void TDSPBlitOscillator::ProcessInputSample()
{
    const int32_t i = CurrentSampleIndex;
    FollowPitchInput(Inputs[0][i]);
    OutputValue = ImpulseSample(Increment);
    OutputBlock[i] = OutputValue * Inputs[1][i];
    Phase += Increment;
    WrapBlockPhase();
}

void TBlitSawOsc1::ProcessInPlace(float* Buffer)
{
    const int32_t n = MsLengthFor(Buffer);
    for (int32_t i = 0; i < n; ++i) {
        Buffer[i] = ImpulseSample(Increment) * Amplitude;
        Phase += Increment;
        if (Phase > PhaseBound) Phase -= WrapAmount;
    }
}

void TBlitSawOsc1::ProcessBlock()
{
    const int32_t n = RenderBlockLength();
    for (int32_t i = 0; i < n; ++i)
        OutputBlock[i] = ImpulseSample(Increment) * AmplitudeBlock[i];
}
