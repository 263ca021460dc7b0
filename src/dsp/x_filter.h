#pragma once

#include <cstdint>

#include "dsp/multi_filter.h"
#include "dsp/stereo_effect.h"

// Up to four filters per channel in parallel, each owning a segment of a repeating cycle and
// weighted by a window that peaks at the segment's centre, so the sound morphs between them.
class TVORNXFilter : public TDSPStereoEffect {
public:
    static constexpr int32_t kFilterCapacity = 4;
    enum FadeModes : int32_t { kFadeSum = 0, kFadeEased = 1 };

    struct TSlot {
        TDSPMultiFilter Filter;
        float Weight = 0.0f;
        int32_t LengthSamples = 0;
        float LengthMs = 0.0f;
        float Phase = 0.0f;
        float Centre = 0.0f;
        float Start = 0.0f;
        int32_t SegmentLength = 90;
    };

    TVORNXFilter();

    void SetInfo(TDSPRateInfo& Record) override;
    void BuffersChanged() override;
    void ReleaseBuffers() override;
    void Recalculate() override;
    void ProcessStereo(float* Left, float* Right) override;
    void TempoChanged() override;
    void Restart() override;
    void Clear() override;

    void SetFilterCount(int32_t Value);
    void SetSegmentLength(int32_t Side, int32_t Index, int32_t Length);
    void SetStereoOffset(float Value);
    void SetFadeMode(int32_t Value) { FadeMode = Value; }
    void UpdateSegments();

    // Window gain of a slot at Phase for its share Weight of the cycle.
    static float WindowGain(float Phase, float Weight, int32_t Mode);

    int32_t FadeMode = kFadeEased;
    float StereoOffset = 0.0f;
    int32_t FilterCount = kFilterCapacity;
    float CycleMs[2] = {};
    int32_t CycleSamples[2] = {1, 1};
    const int32_t FilterCapacity = kFilterCapacity;
    float PhaseStep[2] = {1.0f, 1.0f};
    TSlot Slots[2][kFilterCapacity];

private:
    dsp::OffsetLines FOffsets;
};
