#include "dsp/phaser.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/signal_blocks.h"

namespace dsp {
namespace {

int32_t StageCount(int32_t Value)
{
    if (Value > PhaserCore::kMaxStages) Value = PhaserCore::kMaxStages;
    if (Value % 2 != 0) --Value;
    return Value < 2 ? 2 : Value;
}

// One chain of first-order all-passes with coefficient G.
inline float Chain(float In, float* States, int32_t Stages, float G)
{
    for (int32_t s = 0; s < Stages; ++s) {
        const float u = States[s];
        const float v = G * u + In;
        In = u - G * v;
        States[s] = v;
    }
    // Tiny coefficients push the stages' products below the normal range.
    return FlushSubnormal(In);
}

} // namespace

PhaserCore::PhaserCore() { Clear(); }

void PhaserCore::BuffersChanged()
{
    TDSPStereoEffect::BuffersChanged();
    Offsets.Allocate(Info->SamplesPerMs);
    Recalculate();
    Clear();
}

void PhaserCore::ReleaseBuffers()
{
    Offsets.Free();
    TDSPStereoEffect::ReleaseBuffers();
}

void PhaserCore::Recalculate()
{
    TDSPStereoEffect::Recalculate();
    Offsets.SetOffset(StereoOffset, Info->SamplesPerMs);
}

void PhaserCore::Clear()
{
    std::fill(std::begin(StatesLeft), std::end(StatesLeft), 0.0f);
    std::fill(std::begin(StatesRight), std::end(StatesRight), 0.0f);
    FeedbackStateLeft = 0.0f;
    FeedbackStateRight = 0.0f;
    PreviousLeft = 0.0f;
    PreviousRight = 0.0f;
    Offsets.Clear();
}

void PhaserCore::SetStagesLeft(int32_t Value)
{
    Value = StageCount(Value);
    if (Value == StagesLeft) return;
    StagesLeft = Value;
    Clear();
}

void PhaserCore::SetStagesRight(int32_t Value)
{
    Value = StageCount(Value);
    if (Value == StagesRight) return;
    StagesRight = Value;
    Clear();
}

void PhaserCore::SetFeedbackLeft(float Value) { FeedbackLeft = std::clamp(Value, -1.0f, 1.0f); }
void PhaserCore::SetFeedbackRight(float Value) { FeedbackRight = std::clamp(Value, -1.0f, 1.0f); }
void PhaserCore::SetCrossLeftToRight(float Value) { CrossLeftToRight = std::clamp(Value, -1.0f, 1.0f); }
void PhaserCore::SetCrossRightToLeft(float Value) { CrossRightToLeft = std::clamp(Value, -1.0f, 1.0f); }
void PhaserCore::SetPhaseLeft(float Value) { PhaseLeft = std::clamp(Value, 0.0f, 1.0f); }
void PhaserCore::SetPhaseRight(float Value) { PhaseRight = std::clamp(Value, 0.0f, 1.0f); }
void PhaserCore::SetDepthLeft(float Value) { DepthLeft = std::clamp(Value, 0.0f, 1.0f); }
void PhaserCore::SetDepthRight(float Value) { DepthRight = std::clamp(Value, 0.0f, 1.0f); }

void PhaserCore::SetStereoOffset(float Value)
{
    Value = std::clamp(Value, -OffsetLines::kMaxOffsetMs, OffsetLines::kMaxOffsetMs);
    if (Value == StereoOffset) return;
    StereoOffset = Value;
    Recalculate();
}

float PhaserCore::Coefficient(float Phase, float Depth, float L)
{
    constexpr float kScale = static_cast<float>(1.0 / (std::numbers::e * std::numbers::e - 1.0));
    const float c = (std::exp(2.0f * L) - 1.0f) * kScale;
    const float g = 1.0f - (1.0f - Depth) * Phase - Depth * (1.0f - Phase) * c;
    // NaN from a wild LFO value falls to 0 as well.
    return g > 1.0f ? 1.0f : (g >= 0.0f ? g : 0.0f);
}

void PhaserCore::Render(float* Left, float* Right, float LfoLeft, float LfoRight)
{
    const int32_t n = BlockFrames();
    if (Offsets.Capacity() == 0 || n <= 0) return;
    const float newL = Coefficient(PhaseLeft, DepthLeft, LfoLeft);
    const float newR = Coefficient(PhaseRight, DepthRight, LfoRight);
    const float inv = 1.0f / static_cast<float>(n);
    const float stepL = (newL - PreviousLeft) * inv;
    const float stepR = (newR - PreviousRight) * inv;
    float gl = PreviousLeft;
    float gr = PreviousRight;
    const float* z = DenormalTable;
    for (int32_t i = 0; i < n; ++i) {
        gl += stepL;
        gr += stepR;
        const float inL = Chain(Left[i] * InputLevel + FeedbackStateLeft + z[i], StatesLeft, StagesLeft, gl);
        const float inR = Chain(Right[i] * InputLevel + FeedbackStateRight + z[i], StatesRight, StagesRight, gr);
        const float l = inL + inR * CrossRightToLeft;
        const float r = inR + inL * CrossLeftToRight;
        FeedbackStateLeft = l * FeedbackLeft;
        FeedbackStateRight = r * FeedbackRight;
        if (DryNegligible) {
            Left[i] = Offsets.PushLeft(l * WetLeft);
            Right[i] = Offsets.PushRight(r * WetRight);
        } else {
            Left[i] = Offsets.PushLeft(l * WetLeft + Left[i] * DryLeft);
            Right[i] = Offsets.PushRight(r * WetRight + Right[i] * DryRight);
        }
    }
    PreviousLeft = newL;
    PreviousRight = newR;
}

} // namespace dsp
