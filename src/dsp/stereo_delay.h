#pragma once

#include <cstdint>

#include "dsp/multi_filter.h"
#include "dsp/stereo_effect.h"

// Stereo echo: one line per channel, a filter in each feedback path and cross-feed of each
// channel's feedback into the other line. Lengths are tempo units by default.
class TVORNDelay : public TDSPStereoEffect {
public:
    static constexpr int32_t kCapacityMs = 4100;

    TVORNDelay();

    void SetInfo(TDSPRateInfo& Record) override;
    void BuffersChanged() override;
    void ReleaseBuffers() override;
    void Recalculate() override;
    void ProcessStereo(float* Left, float* Right) override;
    void TempoChanged() override;
    void Clear() override;

    void SetLengthLeft(int32_t Value);
    void SetLengthRight(int32_t Value);
    void SetFeedbackLeft(float Value) { FeedbackLeft = Value; }
    void SetFeedbackRight(float Value) { FeedbackRight = Value; }
    void SetFilterLeftEnabled(bool Value) { FilterLeftEnabled = Value; }
    void SetFilterRightEnabled(bool Value) { FilterRightEnabled = Value; }
    // Only the block loop reads the cross-feed: nothing to recalculate.
    void SetCrossLeftToRight(float Value) { CrossLeftToRight = Value; }
    void SetCrossRightToLeft(float Value) { CrossRightToLeft = Value; }

    float CrossLeftToRight = 0.0f;
    float CrossRightToLeft = 0.0f;
    bool FilterRightEnabled = false;
    bool FilterLeftEnabled = false;
    int32_t Capacity = 0;
    int32_t LineLengthLeft = 1;
    int32_t LineLengthRight = 1;
    int32_t LengthLeft = 100;
    int32_t LengthRight = 100;
    int32_t PositionLeft = 0;
    int32_t PositionRight = 0;
    float FeedbackLeft = 0.1f;
    float FeedbackRight = 0.1f;
    TDSPMultiFilter FilterLeft;
    TDSPMultiFilter FilterRight;
    int32_t LongestDelayMs = 0;

private:
    int32_t LineLength(int32_t Length) const;

    dsp::OwnedBlock FFeedbackLeft;
    dsp::OwnedBlock FFeedbackRight;
    dsp::OwnedBlock FLineLeft;
    dsp::OwnedBlock FLineRight;
};
