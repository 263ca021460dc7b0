#include "dsp/pitch_bend.h"

#include <algorithm>
#include <cmath>

#include "foundation/conversions.h"

namespace {

constexpr float kMaxBend = 48.0f;
// A shrinking head stops this many samples behind the write position.
constexpr float kHeadGap = 10.0f;

} // namespace

TDSPPitchBend1::TDSPPitchBend1() : Ring(size_t(kRingLength), 0.0f) {}

void TDSPPitchBend1::ClearBuffers()
{
    TDSPControl::ClearBuffers();
    std::fill(Ring.begin(), Ring.end(), 0.0f);
}

void TDSPPitchBend1::UpdateRatio()
{
    const float c = (Bend + BendMod) * kInv12F;
    Ratio = c != 0.0f ? float(std::exp(double(c * kLn2F))) : 1.0f;
}

void TDSPPitchBend1::SetIncrement(float Increment)
{
    PhaseIncrement = Increment;
    CycleLength = Increment != 0.0f ? 1.0f / Increment : 0.0f;
}

void TDSPPitchBend1::SetBend(float Semitones, float Window)
{
    Bend = std::clamp(Semitones, -kMaxBend, kMaxBend);
    BendMod = 0.0f;
    UpdateRatio();
    Window = std::clamp(Window, 0.0f, 1.0f);
    SetIncrement((Window * 105.0f + 15.0f) * Info->InvSampleRate);
}

void TDSPPitchBend1::SetWindowRate(float Hz)
{
    WindowRate = std::clamp(Hz, 15.0f, 100.0f);
    SetIncrement(FreqToIncrement(WindowRate));
}

void TDSPPitchBend1::SetBendAmount(float Value)
{
    Bend = Value;
    UpdateRatio();
}

void TDSPPitchBend1::SetBendModulation(float Value)
{
    BendMod = Value;
    UpdateRatio();
}

// Delays of any size wrap around the ring; the index always stays inside it.
inline float TDSPPitchBend1::Read(float Delay) const
{
    const int32_t d = FloorF(Delay);
    const float f = Delay - float(d);
    int64_t i = int64_t(WritePos) - d;
    // Most reads land inside the ring: the division only for those that do not.
    if (i < 0 || i >= kRingLength) {
        i %= kRingLength;
        if (i < 0) i += kRingLength;
    }
    const int64_t before = i == 0 ? kRingLength - 1 : i - 1;
    const float at = Ring[size_t(i)];
    return at + f * (Ring[size_t(before)] - at);
}

template <class SineOf> float TDSPPitchBend1::Mix(float X, SineOf&& Sine)
{
    Ring[size_t(WritePos)] = X;
    WindowPhase += PhaseIncrement;
    if (WindowPhase > 1.0f) WindowPhase -= float(FloorF(WindowPhase));
    if (WindowPhase < 0.25f) RestartedA = RestartedB = false;
    const bool up = Ratio > 1.0f;
    const float start = up ? (Ratio - 1.0f) * CycleLength + kHeadGap : 0.0f;
    if (!RestartedA && WindowPhase > 0.25f) {
        StepA = 1.0f - Ratio;
        DelayA = start;
        RestartedA = true;
    }
    if (!RestartedB && WindowPhase > 0.75f) {
        StepB = 1.0f - Ratio;
        DelayB = start;
        RestartedB = true;
    }
    DelayA += StepA;
    DelayB += StepB;
    const float a = Read(DelayA);
    const float b = Read(DelayB);
    const float g = (1.0f + Sine(WindowPhase)) * 0.5f;
    if (++WritePos >= kRingLength) WritePos = 0;
    return (1.0f - g) * a + g * b;
}

float TDSPPitchBend1::Step(float X)
{
    return Mix(X, [](float Phase) { return std::sin(kTwoPiF * Phase); });
}

// The window phase moves by a fixed step per sample, so the crossfade's sine turns by a fixed
// angle: a rotation per sample instead of a sin, restarted from the true phase every block.
void TDSPPitchBend1::ProcessInPlace(float* Buffer)
{
    const int32_t n = MsLengthFor(Buffer);
    const double turn = 2.0 * M_PI * double(PhaseIncrement);
    const double turnSin = std::sin(turn), turnCos = std::cos(turn);
    double s = std::sin(2.0 * M_PI * double(WindowPhase)), c = std::cos(2.0 * M_PI * double(WindowPhase));
    for (int32_t i = 0; i < n; ++i)
        Buffer[i] = Mix(Buffer[i], [&](float) {
            const double next = s * turnCos + c * turnSin;
            c = c * turnCos - s * turnSin;
            s = next;
            return float(s);
        });
}
