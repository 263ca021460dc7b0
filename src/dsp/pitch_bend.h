#pragma once

// A two-head delay-line pitch shifter: the heads read the ring at the shifted speed and jump
// back once per window cycle while the crossfade keeps them silent.

#include <cstdint>
#include <vector>

#include "dsp/dsp_control.h"

class TDSPPitchBend1 : public TDSPControl {
public:
    static constexpr int32_t kRingLength = 22050;

    TDSPPitchBend1();

    void ClearBuffers() override;
    void Process() override { OutputValue = Step(InputValue); }
    void ProcessInPlace(float* Buffer) override;
    void SetBend(float Semitones, float Window);
    virtual void SetWindowRate(float Hz);
    virtual void SetBendAmount(float Value);
    virtual void SetBendModulation(float Value);

    float Ratio = 1.0f;
    float WindowPhase = 0.0f;
    float DelayA = 0.0f;
    float DelayB = 0.0f;
    float StepA = 0.0f;
    float StepB = 0.0f;
    bool RestartedA = false;
    bool RestartedB = false;
    std::vector<float> Ring;
    float WindowRate = 1.0f;
    float PhaseIncrement = 0.0f;
    float Bend = 0.0f;
    float BendMod = 0.0f;
    float CycleLength = 0.0f;
    int32_t WritePos = 0;

private:
    void UpdateRatio();
    void SetIncrement(float Increment);
    float Read(float Delay) const;
    float Step(float X);
    // One sample; Sine(Phase) gives sin(2 pi Phase) of the advanced window phase.
    template <class SineOf> float Mix(float X, SineOf&& Sine);
};
