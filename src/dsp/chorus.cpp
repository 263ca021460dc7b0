#include "dsp/chorus.h"

#include <algorithm>

#include "dsp/delay_lines.h"
#include "dsp/float4.h"
#include "foundation/signal_blocks.h"

namespace dsp {
namespace {

// The four taps (two on each line) at read points behind the write positions, brought into
// their lines however far the LFOs pushed them, each as a + (b - a) * f: the loop reader's
// weighted form rounds differently. Points within a line length of it wrap with one
// addition or subtraction in all lanes at once; others take WrapInto lane by lane.
Float4 Taps(const float* LineL, const float* LineR, Float4 Behind, Float4 Length, Int4 LengthI)
{
    const auto below = Behind < 0.0f;
    const auto above = Behind >= Length;
    Float4 r = below ? Behind + Length : Behind;
    r = above ? Behind - Length : r;
    const auto inside = (r >= 0.0f) & (r < Length) & (Behind >= -Length);
    if (__builtin_expect((inside[0] & inside[1] & inside[2] & inside[3]) == 0, 0)) {
        for (int j = 0; j < 4; ++j)
            r[j] = dsp::WrapInto(Behind[j], Length[j]);
    }
    const Int4 i = __builtin_convertvector(r, Int4);
    const Int4 next = i + 1 >= LengthI ? Int4{} : i + 1;
    const Float4 frac = r - __builtin_convertvector(i, Float4);
    const Float4 a{LineL[i[0]], LineL[i[1]], LineR[i[2]], LineR[i[3]]};
    const Float4 b{LineL[next[0]], LineL[next[1]], LineR[next[2]], LineR[next[3]]};
    return a + (b - a) * frac;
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
    const Float4 length{float(lenL), float(lenL), float(lenR), float(lenR)};
    const Int4 lengthI{lenL, lenL, lenR, lenR};
    const Float4 stepV = Load4(step);
    Float4 delay = Load4(d);
    int32_t wl = WritePosLeft;
    int32_t wr = WritePosRight;
    // Locals: the stores into the lines could otherwise alias the settings and the inputs.
    const float inputLevel = InputLevel, feedbackL = FeedbackLeft, feedbackR = FeedbackRight;
    const float crossLR = CrossLeftToRight, crossRL = CrossRightToLeft;
    const float wetLevelL = WetLeft, wetLevelR = WetRight, dryLevelL = DryLeft, dryLevelR = DryRight;
    const bool wetOnly = DryNegligible;
    for (int32_t i = 0; i < n; ++i) {
        const float dryL = Left[i], dryR = Right[i];
        const float inL = dryL * inputLevel + z[i];
        const float inR = dryR * inputLevel + z[i];
        delay += stepV;
        const float fl = static_cast<float>(wl), fr = static_cast<float>(wr);
        const Float4 taps = Taps(lineL, lineR, Float4{fl, fl, fr, fr} - delay, length, lengthI);
        const float wetL = (taps[0] + taps[1]) * 0.5f;
        const float wetR = (taps[2] + taps[3]) * 0.5f;
        const float toL = wetL * feedbackL + inL;
        const float toR = wetR * feedbackR + inR;
        if (wetOnly) {
            Left[i] = wetL * wetLevelL;
            Right[i] = wetR * wetLevelR;
        } else {
            Left[i] = wetL * wetLevelL + dryL * dryLevelL;
            Right[i] = wetR * wetLevelR + dryR * dryLevelR;
        }
        lineL[wl] = toL + toR * crossRL;
        lineR[wr] = toR + toL * crossLR;
        if (++wl >= lenL) wl = 0;
        if (++wr >= lenR) wr = 0;
    }
    WritePosLeft = wl;
    WritePosRight = wr;
}

} // namespace dsp
