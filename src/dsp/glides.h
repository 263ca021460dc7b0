#pragma once

// The glide engines: the smoother follows its input with a linear glide whenever the input
// jumps; the slide runs a linear ramp from a start to an end value each time its gate opens.

#include <cstdint>

#include "dsp/math_nodes.h"

// Which inputs a glide engine reads from its input pointers while rendering: bit k for input
// k. The others keep the values pushed to the setters (or those of an unconnected input).
using TGlideReads = uint32_t;

class TDSPSmoother : public TDSPControl {
public:
    void SetTarget(float Value);
    void SetTime(float Ms);
    void CopyVoiceState(const TDSPSmoother& From)
    {
        GlideStart = From.GlideStart;
        Target = From.Target;
        Position = From.Position;
        OutputValue = From.OutputValue;
    }
    // A new voice's glide: from 0, its target and time kept.
    void ResetState() override
    {
        GlideStart = OutputValue = 0.0f;
        Position = 0;
    }
    void Process() override;
    void ProcessBlock() override;
    void ProcessInputBuffer() override;
    void ProcessInputSample() override;

    float GlideStart = 0.0f;
    float StepCount = 0.0f;
    float Target = 0.0f;
    float Time = 0.0f;
    int32_t Position = 0;
    TGlideReads Reads = 0;
};

class TDSPSlide : public TDSPMathControlTwoOperands {
public:
    void SetGate(float Value);
    void SetTime(float Ms);
    void SetStart(float Value);
    void SetEnd(float Value);
    void CopyVoiceState(const TDSPSlide& From)
    {
        Gate = From.Gate;
        GateOff = From.GateOff;
        Position = From.Position;
        OutputValue = From.OutputValue;
    }
    // A new voice's ramp: from its start, its settings kept.
    void ResetState() override
    {
        OutputValue = 0.0f;
        Position = 0;
    }
    void Process() override;
    void ProcessBlock() override;
    // With live inputs: a gate sample restarts the ramp only when it differs from the last
    // one; time, start and end follow inputs 1..3.
    void ProcessInputBuffer() override;
    void ProcessInputSample() override;

    float Start() const { return OperandA; }
    float End() const { return OperandB; }

    float Reciprocal = 0.0f;
    float StepCount = 0.0f;
    int32_t Position = 0;
    bool GateOff = false;
    float Time = 0.0f;
    float Gate = 0.0f;
    TGlideReads Reads = 0;

private:
    void ReadInputs(int32_t Index);
};
