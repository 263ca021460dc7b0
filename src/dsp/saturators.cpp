/*
 * Applies two kinds of waveshaping: a threshold distortion with a dry/wet mix, and a saturator
 * with separate halves for positive and negative levels. The distortion reads its parameters from
 * fields in Process and from input streams, sample by sample, in Step.
 */
#include "dsp/saturators.h"

#include <algorithm>

void TDSPDistortion1::Step(int32_t Index)
{
    const float x = Inputs[0][Index];
    const float r = Replaced(x, Inputs[2][Index], Inputs[1][Index], Inputs[4][Index], Inputs[3][Index]);
    const float mix = Inputs[5][Index];
    InputValue = r;
    OutputValue = x * (1.0f - mix) + mix * r;
    OutputBlock[Index] = OutputValue;
}

void TDSPDistortion1::Process()
{
    const float x = InputValue;
    const float r = Replaced(x, LowThreshold, HighThreshold, LowLevel, HighLevel);
    // InputValue now holds the shaped signal, so it must be set afresh before the next call.
    InputValue = r;
    OutputValue = x * (1.0f - Mix) + Mix * r;
}

void TDSPDistortion1::ProcessInputBuffer()
{
    const int32_t n = RenderBlockLength();
    for (int32_t i = 0; i < n; ++i)
        Step(i);
}

void TDSPDistortion1::ProcessInputSample() { Step(CurrentSampleIndex); }

TDSPParabolicSaturator::TDSPParabolicSaturator()
    : Positive(std::make_unique<TDSPPositiveSaturator>()), Negative(std::make_unique<TDSPNegativeSaturator>())
{
}

void TDSPParabolicSaturator::SetLevel(float Value)
{
    Level = std::clamp(Value, 0.1f, 4.0f);
    Recalculate();
}

void TDSPParabolicSaturator::SetKnee(float Value)
{
    Knee = std::clamp(Value, 0.0f, 1.0f);
    Recalculate();
}

void TDSPParabolicSaturator::SetBalance(float Value)
{
    Balance = std::clamp(Value, -1.0f, 1.0f);
    Recalculate();
}

// Balance shifts level between the halves: Level 2 with Balance 0.5 gives 3 and -1, and at Balance
// 1 the negative half gets level 0.
void TDSPParabolicSaturator::Recalculate()
{
    Positive->Knee = Knee;
    Positive->SetLevel((1.0f + Balance) * Level);
    Negative->Knee = Knee;
    Negative->SetLevel(-(1.0f - Balance) * Level);
}

void TDSPParabolicSaturator::ProcessInPlace(float* Buffer)
{
    const int32_t n = MsLengthFor(Buffer);
    for (int32_t i = 0; i < n; ++i) {
        InputValue = Buffer[i];
        // The qualified name calls this class's own Process, bypassing any override.
        TDSPParabolicSaturator::Process();
        Buffer[i] = OutputValue;
    }
}
