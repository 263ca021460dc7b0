/*
 * Echoes a stereo block through two circular lines whose output is fed back, filtered and crossed
 * between the channels. BuffersChanged sizes the lines, Recalculate turns the two lengths into
 * wrap points, and ProcessStereo reads and rewrites the lines from positions that carry over from
 * block to block. The wrap points depend on rate, tempo and capacity, so a change of any of these
 * ends in Recalculate.
 */
#include "dsp/stereo_delay.h"

#include <algorithm>
#include <cstring>

#include "foundation/signal_blocks.h"

TVORNDelay::TVORNDelay()
{
    FilterLeft.FollowSharedInfo();
    FilterRight.FollowSharedInfo();
    // Written straight to the field, so no Recalculate runs here; the lengths are first converted
    // at SetInfo or BuffersChanged.
    TempoSync = true;
}

void TVORNDelay::SetInfo(TDSPRateInfo& Record)
{
    TDSPStereoEffect::SetInfo(Record);
    FilterLeft.SetInfo(*Info);
    FilterRight.SetInfo(*Info);
    Recalculate();
}

void TVORNDelay::BuffersChanged()
{
    TDSPStereoEffect::BuffersChanged();
    // At 48 samples per ms this is 196800 samples. The floor of 2 leaves room for a line length of
    // at least 1.
    Capacity = std::max(2, Info->SamplesPerMs * kCapacityMs);
    FLineLeft.Allocate(Capacity + 16);
    FLineRight.Allocate(Capacity + 16);
    FFeedbackLeft.Allocate(dsp::OwnBlockSamples(*Info));
    FFeedbackRight.Allocate(dsp::OwnBlockSamples(*Info));
    Recalculate();
}

void TVORNDelay::ReleaseBuffers()
{
    FFeedbackLeft.Free();
    FFeedbackRight.Free();
    FLineLeft.Free();
    FLineRight.Free();
    TDSPStereoEffect::ReleaseBuffers();
}

int32_t TVORNDelay::LineLength(int32_t Length) const
{
    // The inner max keeps the clamp's bounds in order while Capacity is still 0.
    return std::clamp(LengthToSamples(static_cast<float>(Length)), 1, std::max(1, Capacity - 1));
}

void TVORNDelay::Recalculate()
{
    TDSPStereoEffect::Recalculate();
    LineLengthLeft = LineLength(LengthLeft);
    LineLengthRight = LineLength(LengthRight);
    // A shortened line can leave its position past the new end, so it restarts at 0. Otherwise the
    // position and the stored samples stay where they are.
    if (PositionLeft >= LineLengthLeft) PositionLeft = 0;
    if (PositionRight >= LineLengthRight) PositionRight = 0;
    LongestDelayMs = Info->SamplesPerMs > 0 ? std::max(LineLengthLeft, LineLengthRight) / Info->SamplesPerMs : 0;
}

void TVORNDelay::TempoChanged()
{
    TDSPStereoEffect::TempoChanged();
    Recalculate();
}

void TVORNDelay::Clear()
{
    dsp::ZeroLine(FLineLeft);
    dsp::ZeroLine(FLineRight);
}

void TVORNDelay::SetLengthLeft(int32_t Value)
{
    if (Value == LengthLeft) return;
    LengthLeft = Value;
    Recalculate();
}

void TVORNDelay::SetLengthRight(int32_t Value)
{
    if (Value == LengthRight) return;
    LengthRight = Value;
    Recalculate();
}

void TVORNDelay::ProcessStereo(float* Left, float* Right)
{
    const int32_t n = BlockFrames();
    float* lineL = FLineLeft.Data();
    float* lineR = FLineRight.Data();
    float* fbL = FFeedbackLeft.Data();
    float* fbR = FFeedbackRight.Data();
    if (!lineL || !lineR || !fbL || FFeedbackLeft.Samples() < n) return;
    const float* z = DenormalTable;
    // The second pass starts here again, so it overwrites exactly the slots the first pass has
    // read.
    const int32_t startL = PositionLeft;
    const int32_t startR = PositionRight;
    int32_t pl = startL;
    int32_t pr = startR;
    for (int32_t k = 0; k < n; ++k) {
        const float eL = Left[k] + z[k];
        const float dL = lineL[pl];
        // Feedback scales the new input as well as the repeats. At 0.5, with InputLevel 1 and no
        // filter or cross-feed, an input of 1 comes back as 0.5, then 0.25; with 0 on both sides
        // there is no echo at all.
        fbL[k] = (eL * InputLevel + dL) * FeedbackLeft;
        Left[k] = dL * WetLeft + eL * DryLeft;
        const float eR = Right[k] + z[k];
        const float dR = lineR[pr];
        fbR[k] = (eR * InputLevel + dR) * FeedbackRight;
        Right[k] = dR * WetRight + eR * DryRight;
        if (++pl >= LineLengthLeft) pl = 0;
        if (++pr >= LineLengthRight) pr = 0;
    }
    PositionLeft = pl;
    PositionRight = pr;
    // The filters take a whole block, which is why the lines are written in a second pass.
    if (FilterLeftEnabled) FilterLeft.ProcessInPlace(fbL);
    if (FilterRightEnabled) FilterRight.ProcessInPlace(fbR);
    pl = startL;
    pr = startR;
    for (int32_t c = 0; c < n; ++c) {
        // Both feedback blocks are finished and only read here, so neither line receives its own
        // signal back through the other within one block.
        lineL[pl] = fbR[c] * CrossRightToLeft + fbL[c];
        lineR[pr] = fbL[c] * CrossLeftToRight + fbR[c];
        if (++pl >= LineLengthLeft) pl = 0;
        if (++pr >= LineLengthRight) pr = 0;
    }
}
