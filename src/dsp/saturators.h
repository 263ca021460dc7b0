#pragma once

#include <memory>

#include "dsp/dsp_control.h"

// Replaces samples beyond two thresholds by fixed values and blends with the clean signal.
class TDSPDistortion1 : public TDSPControl {
public:
    void SetHighThreshold(float Value) { HighThreshold = Value; }
    void SetLowThreshold(float Value) { LowThreshold = Value; }
    void SetHighLevel(float Value) { HighLevel = Value; }
    void SetLowLevel(float Value) { LowLevel = Value; }
    void SetMix(float Value) { Mix = Value; }

    void Process() override;
    void ProcessInputBuffer() override;
    void ProcessInputSample() override;

    float HighThreshold = 0.0f;
    float LowThreshold = 0.0f;
    float HighLevel = 0.0f;
    float LowLevel = 0.0f;
    float Mix = 0.0f;

private:
    // The lower threshold is checked first, so crossed thresholds favour the lower value.
    static float Replaced(float X, float Low, float High, float LowValue, float HighValue)
    {
        return X < Low ? LowValue : X > High ? HighValue : X;
    }
    void Step(int32_t Index);
};

namespace dsp {

// Soft clip at Level > 0 with a parabolic knee from Knee x Level to (2 - Knee) x Level.
inline float SaturatePositive(float X, float Knee, float Level)
{
    const float kneePoint = Knee * Level;
    if (X <= kneePoint) return X;
    if (X <= (2.0f - Knee) * Level)
        return (kneePoint * kneePoint + X * (X - 2.0f * (2.0f - Knee) * Level)) / (4.0f * Level * (Knee - 1.0f));
    return Level;
}

// The mirror for the negative side (Level < 0).
inline float SaturateNegative(float X, float Knee, float Level)
{
    const float kneePoint = Knee * Level;
    if (X <= (2.0f - Knee) * Level) return Level;
    if (X <= kneePoint)
        return (kneePoint * kneePoint + X * (X - 2.0f * (2.0f - Knee) * Level)) / (4.0f * Level * (Knee - 1.0f));
    return X;
}

} // namespace dsp

class TDSPSaturator : public TDSPControl {
public:
    void SetLevel(float Value)
    {
        Level = Value;
        Recalculate();
    }
    void SetKnee(float Value)
    {
        Knee = Value;
        Recalculate();
    }
    void Recalculate() override
    {
        ClipFactor = 2.0f - Knee;
        KneePoint = Knee * Level;
    }
    void Process() override { OutputValue = dsp::SaturatePositive(InputValue, Knee, Level); }

    float ClipFactor = 2.0f;
    float KneePoint = 0.0f;
    float Knee = 0.0f;
    float Level = 0.0f;
};

class TDSPPositiveSaturator : public TDSPSaturator {
public:
    void Process() override { OutputValue = dsp::SaturatePositive(InputValue, Knee, Level); }
};

class TDSPNegativeSaturator : public TDSPSaturator {
public:
    void Process() override { OutputValue = dsp::SaturateNegative(InputValue, Knee, Level); }
};

// A positive and a negative saturator in series, with a level, a knee and a balance.
class TDSPParabolicSaturator : public TDSPControl {
public:
    TDSPParabolicSaturator();

    void SetLevel(float Value);
    void SetKnee(float Value);
    void SetBalance(float Value);
    void Recalculate() override;
    void Process() override
    {
        OutputValue = dsp::SaturateNegative(dsp::SaturatePositive(InputValue, Positive->Knee, Positive->Level),
                                            Negative->Knee, Negative->Level);
    }
    void ProcessInPlace(float* Buffer) override;

    std::unique_ptr<TDSPPositiveSaturator> Positive;
    std::unique_ptr<TDSPNegativeSaturator> Negative;
    float Balance = 0.0f;
    float Knee = 0.0f;
    float Level = 0.0f;
};
