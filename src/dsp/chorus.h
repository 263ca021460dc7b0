#pragma once

#include <cstdint>

#include "dsp/stereo_effect.h"

namespace dsp {

// Stereo chorus and flanger without its LFOs: two modulated taps per channel on a line with
// feedback and cross-feed. The LFO targets (ms) of the last and the current block are set
// by ChorusEngine, which owns the LFOs.
class ChorusCore : public TDSPStereoEffect {
public:
    static constexpr int32_t kCapacityMs = 1050;
    static constexpr int32_t kLfoCount = 4;

    void BuffersChanged() override;
    void ReleaseBuffers() override;
    void Recalculate() override;
    void TempoChanged() override;
    void Clear() override;

    void SetLengthLeft(float Value);
    void SetLengthRight(float Value);
    void SetSizeLeft(float Value);
    void SetSizeRight(float Value);
    void SetFeedbackLeft(float Value);
    void SetFeedbackRight(float Value);
    void SetCrossLeftToRight(float Value);
    void SetCrossRightToLeft(float Value);
    void UpdateLengths();

    bool FirstBlock = true;
    float Targets[kLfoCount] = {};
    float CrossLeftToRight = 0.1f;
    float CrossRightToLeft = 0.1f;
    float FeedbackLeft = 0.1f;
    float FeedbackRight = 0.1f;
    float PreviousTargets[kLfoCount] = {};
    float LfoOutputs[kLfoCount] = {};
    float LengthLeft = 5.0f;
    float LengthRight = 5.0f;
    int32_t LineLengthLeft = 2;
    int32_t LineLengthRight = 2;
    int32_t WritePosLeft = 0;
    int32_t WritePosRight = 0;
    int32_t AllocatedLength = 0;
    float BaseDelayLeft = 0.0f;
    float BaseDelayRight = 0.0f;
    float SizeLeft = 0.0f;
    float SizeRight = 0.0f;

protected:
    // One engine block from PreviousTargets to Targets.
    void Render(float* Left, float* Right);

private:
    dsp::OwnedBlock FLineLeft;
    dsp::OwnedBlock FLineRight;
};

// The chorus with its four LFOs (1 and 2 drive the left taps, 3 and 4 the right). They run
// on the shared control-rate record and are stepped once per block, so a frequency setting f
// gives f/10 Hz; amplitudes are milliseconds. Lfo needs SetInfo, Process, OutputValue,
// GetAmplitude and ResetPhase.
template <class Lfo> class ChorusEngine : public ChorusCore {
public:
    void SetInfo(TDSPRateInfo& Record) override
    {
        ChorusCore::SetInfo(Record);
        for (Lfo& l : Lfos)
            l.SetInfo(LFORateInfo);
        Recalculate();
    }
    void Restart() override
    {
        for (Lfo& l : Lfos)
            l.ResetPhase();
    }
    void ProcessStereo(float* Left, float* Right) override
    {
        if (FirstBlock) {
            StepLfos();
            FirstBlock = false;
        }
        for (int32_t j = 0; j < kLfoCount; ++j)
            PreviousTargets[j] = Targets[j];
        StepLfos();
        Render(Left, Right);
    }

    Lfo Lfos[kLfoCount];

private:
    void StepLfos()
    {
        for (int32_t j = 0; j < kLfoCount; ++j) {
            Lfos[j].Process();
            LfoOutputs[j] = Lfos[j].OutputValue;
            Targets[j] = Lfos[j].GetAmplitude() + 0.25f * LfoOutputs[j];
        }
    }
};

} // namespace dsp
