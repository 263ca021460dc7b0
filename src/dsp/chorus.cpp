#include "dsp/chorus.h"

#include <algorithm>

#include "dsp/delay_lines.h"
#include "foundation/signal_blocks.h"

namespace dsp {
namespace {

// The tap at a read point behind the write position, brought into the line however far the
// LFO pushed it. Kept as a + (b - a) * f: the loop reader's weighted form rounds differently.
float Tap(const float* Line, int32_t Length, float Behind)
{
    const float R = dsp::WrapInto(Behind, static_cast<float>(Length));
    const int32_t i = static_cast<int32_t>(R);
    const int32_t next = i + 1 >= Length ? 0 : i + 1;
    const float frac = R - static_cast<float>(i);
    return Line[i] + (Line[next] - Line[i]) * frac;
}

} // namespace

void ChorusCore::BuffersChanged()
{
    TDSPStereoEffect::BuffersChanged();
    AllocatedLength = std::max(4, Info->SamplesPerMs * kCapacityMs);
    FLineLeft.Allocate(AllocatedLength);
    FLineRight.Allocate(AllocatedLength);
    UpdateLengths();
    Clear();
}

void ChorusCore::ReleaseBuffers()
{
    FLineLeft.Free();
    FLineRight.Free();
    TDSPStereoEffect::ReleaseBuffers();
}

void ChorusCore::Recalculate()
{
    TDSPStereoEffect::Recalculate();
    UpdateLengths();
}

void ChorusCore::TempoChanged()
{
    TDSPStereoEffect::TempoChanged();
    Recalculate();
}

void ChorusCore::Clear()
{
    dsp::ZeroLine(FLineLeft);
    dsp::ZeroLine(FLineRight);
}

void ChorusCore::UpdateLengths()
{
    const int32_t cap = std::max(4, AllocatedLength);
    auto side = [&](float Length, float Size, int32_t& LineLength, float& Base, int32_t& Pos) {
        // Two samples at least: one to write and one to read behind it.
        LineLength = std::clamp(LengthToSamples(Length), 2, cap - 1);
        const int32_t base = std::clamp(LengthToSamples(Size), 0, LineLength - 1);
        Base = static_cast<float>(base);
        if (Pos >= LineLength) Pos = 0;
    };
    side(LengthLeft, SizeLeft, LineLengthLeft, BaseDelayLeft, WritePosLeft);
    side(LengthRight, SizeRight, LineLengthRight, BaseDelayRight, WritePosRight);
}

void ChorusCore::SetLengthLeft(float Value)
{
    LengthLeft = Value;
    UpdateLengths();
}

void ChorusCore::SetLengthRight(float Value)
{
    LengthRight = Value;
    UpdateLengths();
}

void ChorusCore::SetSizeLeft(float Value)
{
    SizeLeft = Value;
    UpdateLengths();
}

void ChorusCore::SetSizeRight(float Value)
{
    SizeRight = Value;
    UpdateLengths();
}

void ChorusCore::SetFeedbackLeft(float Value) { FeedbackLeft = std::clamp(Value, -1.0f, 1.0f); }
void ChorusCore::SetFeedbackRight(float Value) { FeedbackRight = std::clamp(Value, -1.0f, 1.0f); }
void ChorusCore::SetCrossLeftToRight(float Value) { CrossLeftToRight = std::clamp(Value, -1.0f, 1.0f); }
void ChorusCore::SetCrossRightToLeft(float Value) { CrossRightToLeft = std::clamp(Value, -1.0f, 1.0f); }

void ChorusCore::Render(float* Left, float* Right)
{
    const int32_t n = BlockFrames();
    float* lineL = FLineLeft.Data();
    float* lineR = FLineRight.Data();
    if (!lineL || !lineR) return;
    const float spm = static_cast<float>(n);
    float d[kLfoCount];
    float step[kLfoCount];
    for (int32_t j = 0; j < kLfoCount; ++j) {
        d[j] = spm * PreviousTargets[j] + (j < 2 ? BaseDelayLeft : BaseDelayRight);
        step[j] = Targets[j] - PreviousTargets[j];
    }
    const float* z = DenormalTable;
    const int32_t lenL = LineLengthLeft;
    const int32_t lenR = LineLengthRight;
    int32_t wl = WritePosLeft;
    int32_t wr = WritePosRight;
    for (int32_t i = 0; i < n; ++i) {
        const float inL = Left[i] * InputLevel + z[i];
        const float inR = Right[i] * InputLevel + z[i];
        for (int32_t j = 0; j < kLfoCount; ++j)
            d[j] += step[j];
        const float t1 = Tap(lineL, lenL, static_cast<float>(wl) - d[0]);
        const float t2 = Tap(lineL, lenL, static_cast<float>(wl) - d[1]);
        const float t3 = Tap(lineR, lenR, static_cast<float>(wr) - d[2]);
        const float t4 = Tap(lineR, lenR, static_cast<float>(wr) - d[3]);
        const float wetL = (t1 + t2) * 0.5f;
        const float wetR = (t3 + t4) * 0.5f;
        lineL[wl] = wetL * FeedbackLeft + inL;
        lineR[wr] = wetR * FeedbackRight + inR;
        if (DryNegligible) {
            Left[i] = wetL * WetLeft;
            Right[i] = wetR * WetRight;
        } else {
            Left[i] = wetL * WetLeft + Left[i] * DryLeft;
            Right[i] = wetR * WetRight + Right[i] * DryRight;
        }
        const float t = lineL[wl];
        lineL[wl] += lineR[wr] * CrossRightToLeft;
        lineR[wr] += t * CrossLeftToRight;
        if (++wl >= lenL) wl = 0;
        if (++wr >= lenR) wr = 0;
    }
    WritePosLeft = wl;
    WritePosRight = wr;
}

} // namespace dsp
