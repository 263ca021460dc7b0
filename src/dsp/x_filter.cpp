/*
 * Runs up to four filters per channel in parallel, fades each by its own window over a repeating
 * cycle, then mixes in the dry signal and sends both channels through the offset lines.
 * UpdateSegments turns slot lengths, tempo state and sample rate into weights, start phases and
 * phase steps; ProcessStereo uses these and moves the phases on sample by sample. A change of
 * filter count, segment length, tempo or rate goes back through UpdateSegments, which also rewinds
 * the cycle. BuffersChanged has to give the offset lines storage before ProcessStereo does any
 * work.
 */
#include "dsp/x_filter.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "foundation/conversions.h"
#include "foundation/signal_blocks.h"

namespace {

// The ramp includes both ends, so it has 4001 entries; with the padding the table holds 1000 +
// 4001 + 2000 = 7001.
constexpr int32_t kEaseSteps = 4000;
constexpr int32_t kEaseBelow = 1000;
constexpr int32_t kEaseAbove = 2000;

// e(k) = 1 - (1 - k/4000)^5 with zeros below and ones above, so rounding never reads outside.
const std::array<float, kEaseBelow + kEaseSteps + 1 + kEaseAbove>& EaseTable()
{
    static const auto table = [] {
        std::array<float, kEaseBelow + kEaseSteps + 1 + kEaseAbove> t{};
        for (int32_t k = 0; k <= kEaseSteps; ++k)
            t[kEaseBelow + k] = static_cast<float>(1.0 - std::pow(1.0 - static_cast<double>(k) / kEaseSteps, 5.0));
        for (int32_t k = kEaseBelow + kEaseSteps + 1; k < static_cast<int32_t>(t.size()); ++k)
            t[k] = 1.0f;
        return t;
    }();
    return table;
}

} // namespace

TVORNXFilter::TVORNXFilter()
{
    // Builds the table now, so the first audio block does not pay for 4001 pow calls.
    EaseTable();
    for (auto& side : Slots)
        for (TSlot& s : side)
            s.Filter.FollowSharedInfo();
    UpdateSegments();
}

void TVORNXFilter::SetInfo(TDSPRateInfo& Record)
{
    TDSPStereoEffect::SetInfo(Record);
    for (auto& side : Slots)
        for (TSlot& s : side)
            s.Filter.SetInfo(*Info);
    UpdateSegments();
}

void TVORNXFilter::BuffersChanged()
{
    TDSPStereoEffect::BuffersChanged();
    // Storage has to exist before Recalculate sets the offset on it; Clear then follows on the new
    // lines.
    FOffsets.Allocate(Info->SamplesPerMs);
    Recalculate();
    Clear();
}

void TVORNXFilter::ReleaseBuffers()
{
    FOffsets.Free();
    TDSPStereoEffect::ReleaseBuffers();
}

void TVORNXFilter::Recalculate()
{
    TDSPStereoEffect::Recalculate();
    FOffsets.SetOffset(StereoOffset, Info->SamplesPerMs);
}

void TVORNXFilter::TempoChanged()
{
    TDSPStereoEffect::TempoChanged();
    UpdateSegments();
}

// Rewinding needs no code of its own, because UpdateSegments gives each active slot its starting
// phase again.
void TVORNXFilter::Restart() { UpdateSegments(); }

void TVORNXFilter::Clear() { FOffsets.Clear(); }

void TVORNXFilter::SetFilterCount(int32_t Value)
{
    Value = std::clamp(Value, 0, FilterCapacity);
    // An unchanged count returns early, since UpdateSegments would otherwise jump the running
    // cycle back to its start.
    if (Value == FilterCount) return;
    FilterCount = Value;
    UpdateSegments();
}

void TVORNXFilter::SetSegmentLength(int32_t Side, int32_t Index, int32_t Length)
{
    // The limit is the capacity, not FilterCount, so a slot that is not in use yet can be given
    // its length in advance.
    if (Index < 0 || Index >= FilterCapacity) return;
    TSlot& s = Slots[Side == 0 ? 0 : 1][Index];
    if (s.SegmentLength == Length) return;
    s.SegmentLength = Length;
    UpdateSegments();
}

void TVORNXFilter::SetStereoOffset(float Value)
{
    if (Value == StereoOffset) return;
    StereoOffset = Value;
    Recalculate();
}

void TVORNXFilter::UpdateSegments()
{
    Recalculate();
    const float spm = static_cast<float>(Info->SamplesPerMs);
    for (int32_t side = 0; side < 2; ++side) {
        float cycle = 0.0f;
        for (int32_t i = 0; i < FilterCount; ++i) {
            TSlot& s = Slots[side][i];
            // A negative segment would turn a window inside out; it counts as empty.
            const float len = static_cast<float>(std::max(0, s.SegmentLength));
            s.LengthMs = TempoSync ? len * TempoUnitMs : len;
            s.LengthSamples = RoundF(spm * s.LengthMs);
            cycle += s.LengthMs;
        }
        CycleMs[side] = cycle;
        // At least one sample, so the divisions below stay finite with no filters or only empty
        // segments; the upper bound keeps the rounded value inside int32_t.
        CycleSamples[side] = std::max(1, RoundF(std::min(spm * cycle, 1.0e9f)));
        PhaseStep[side] = 1.0f / static_cast<float>(CycleSamples[side]);
        float start = 0.0f;
        for (int32_t i = 0; i < FilterCount; ++i) {
            TSlot& s = Slots[side][i];
            s.Weight = static_cast<float>(s.LengthSamples) / static_cast<float>(CycleSamples[side]);
            s.Start = start;
            s.Centre = start + s.Weight * 0.5f;
            // The window peaks at phase 0.5, so this start makes the peak fall Centre of a cycle
            // later. Four segments of 90 give weights of 0.25, centres 0.125, 0.375, 0.625, 0.875
            // and phases 0.375, 0.125, 0.875, 0.625.
            s.Phase = 0.5f - s.Centre;
            if (s.Phase < 0.0f) s.Phase += 1.0f;
            start += s.Weight;
        }
    }
}

// A triangle over the whole cycle, optionally eased, then narrowed as Weight grows: at 0 it is
// unchanged, from 0.5 up it is squared. Eased with Phase 0.25 and Weight 0.25: w = 0.5, k = 2000,
// the table gives 0.96875, and the result is about 0.954.
float TVORNXFilter::WindowGain(float Phase, float Weight, int32_t Mode)
{
    float w = Phase < 0.5f ? 2.0f * Phase : 2.0f * (1.0f - Phase);
    if (Mode == kFadeEased) {
        const int32_t k = std::clamp(RoundF(w * kEaseSteps), -kEaseBelow, kEaseSteps + kEaseAbove - 1);
        w = EaseTable()[kEaseBelow + k];
    }
    return w * (1.0f - (1.0f - w) * std::min(2.0f * Weight, 1.0f));
}

void TVORNXFilter::ProcessStereo(float* Left, float* Right)
{
    const int32_t n = BlockFrames();
    // Without offset storage the block is left as it came in.
    if (FOffsets.Capacity() == 0) return;
    for (int32_t side = 0; side < 2; ++side)
        for (int32_t f = 0; f < FilterCount; ++f)
            Slots[side][f].Filter.ApplyPendingType();
    const float* z = DenormalTable;
    for (int32_t i = 0; i < n; ++i) {
        const float a = Left[i] + z[i];
        const float b = Right[i] + z[i];
        const float in[2] = {a * InputLevel, b * InputLevel};
        float sum[2] = {0.0f, 0.0f};
        for (int32_t side = 0; side < 2; ++side) {
            for (int32_t f = 0; f < FilterCount; ++f) {
                TSlot& s = Slots[side][f];
                float gain = 1.0f;
                // In sum mode the phases stand still, so a later switch to a faded mode resumes
                // where the cycle stopped.
                if (FadeMode != kFadeSum) {
                    gain = WindowGain(s.Phase, s.Weight, FadeMode);
                    s.Phase += PhaseStep[side];
                    if (s.Phase > 1.0f) s.Phase -= 1.0f;
                }
                s.Filter.InputValue = in[side];
                s.Filter.Process();
                sum[side] += s.Filter.OutputValue * gain;
            }
        }
        Left[i] = FOffsets.PushLeft(sum[0] * WetLeft + a * DryLeft + z[i]);
        Right[i] = FOffsets.PushRight(sum[1] * WetRight + b * DryRight + z[i]);
    }
}
