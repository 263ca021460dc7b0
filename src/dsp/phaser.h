#pragma once

#include <cmath>
#include <cstdint>

#include "dsp/stereo_effect.h"

namespace dsp {

// Stereo phaser without its LFOs: a chain of first-order all-pass stages per channel with a
// common coefficient, feedback, cross-feed and a stereo offset. PhaserEngine owns the LFOs
// and hands their values in.
class PhaserCore : public TDSPStereoEffect {
public:
    static constexpr int32_t kMaxStages = 64;
    static constexpr int32_t kStateCount = 101;
    // Up to this bound on the feedback loop's gain, and this many stages, the stages take their
    // fused form.
    static constexpr float kFusedLoopGain = 0.6f;
    static constexpr int32_t kFusedStages = 16;

    PhaserCore();

    void BuffersChanged() override;
    void ReleaseBuffers() override;
    void Recalculate() override;
    void Clear() override;

    void SetStagesLeft(int32_t Value);
    void SetStagesRight(int32_t Value);
    void SetFeedbackLeft(float Value);
    void SetFeedbackRight(float Value);
    void SetCrossLeftToRight(float Value);
    void SetCrossRightToLeft(float Value);
    void SetPhaseLeft(float Value);
    void SetPhaseRight(float Value);
    void SetDepthLeft(float Value);
    void SetDepthRight(float Value);
    void SetStereoOffset(float Value);

    // Coefficient for an LFO value l of one side.
    static float Coefficient(float Phase, float Depth, float L);
    bool FusedForm() const;
    // The feedbacks the loop runs with: the set ones while their loop stays damped enough, pulled in
    // where feedback and cross-feed together would hold or grow the loop's signal.
    void LoopFeedback(float& Left, float& Right) const;
    // The loop's largest gain at any frequency, for the set feedbacks and cross-feeds.
    double WorstLoopGain() const;

    float PhaseLeft = 0.0f;
    float PhaseRight = 0.0f;
    float DepthLeft = 0.0f;
    float DepthRight = 0.0f;
    float PreviousLeft = 0.0f;
    float PreviousRight = 0.0f;
    float FeedbackStateLeft = 0.0f;
    float FeedbackStateRight = 0.0f;
    float CrossLeftToRight = 0.1f;
    float CrossRightToLeft = 0.1f;
    float FeedbackLeft = 0.1f;
    float FeedbackRight = 0.1f;
    float LoopFeedbackLeft = 0.1f;
    float LoopFeedbackRight = 0.1f;
    float LoopKey[4] = {NAN, NAN, NAN, NAN}; // what they were worked out for
    int32_t StagesLeft = 4;
    int32_t StagesRight = 4;
    float StatesLeft[kStateCount] = {};
    float StatesRight[kStateCount] = {};
    float StereoOffset = 0.0f;
    dsp::OffsetLines Offsets;

protected:
    // One engine block with the LFO values lL and lR of this block.
    void Render(float* Left, float* Right, float LfoLeft, float LfoRight);
    // The sample-by-sample path, taken when the sides have different stage counts (or a cross
    // amount is NaN, or the processor has no fused multiply-add). Render's two-lane path must
    // give exactly its samples.
    void RenderPerSample(float* Left, float* Right, float LfoLeft, float LfoRight);

private:
    void UpdateLoopFeedback();
    template <bool WithDry, bool Fused> void RenderBothSides(float* Left, float* Right, float NewL, float NewR);
    template <bool Fused> void PerSample(float* Left, float* Right, float NewL, float NewR);
};

// The phaser with its two LFOs on the shared control-rate record, stepped once per block (a
// frequency setting f gives f/10 Hz). Lfo needs SetInfo, Process, OutputValue, GetAmplitude
// and ResetPhase.
template <class Lfo> class PhaserEngine : public PhaserCore {
public:
    void SetInfo(TDSPRateInfo& Record) override
    {
        PhaserCore::SetInfo(Record);
        Clear();
        LfoLeft.SetInfo(LFORateInfo);
        LfoRight.SetInfo(LFORateInfo);
        Recalculate();
    }
    void Restart() override
    {
        LfoLeft.ResetPhase();
        LfoRight.ResetPhase();
    }
    void ProcessStereo(float* Left, float* Right) override
    {
        LfoLeft.Process();
        LfoRight.Process();
        Render(Left, Right, LfoLeft.GetAmplitude() + 0.25f * LfoLeft.OutputValue,
               LfoRight.GetAmplitude() + 0.25f * LfoRight.OutputValue);
    }

    Lfo LfoLeft;
    Lfo LfoRight;
};

} // namespace dsp
