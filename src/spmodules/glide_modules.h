#pragma once

// Glides of a design: the smoother follows its input with a linear glide whenever the input
// jumps; the slide runs a linear ramp from a start to an end value each time its gate opens.

#include <cstdint>

#include "dsp/math_nodes.h"
#include "spmodules/midi_sources.h"

inline constexpr int32_t kSmootherType = 77;
inline constexpr int32_t kSlideType = 78;

// Which inputs a glide engine reads from its input pointers while rendering: bit k for input
// k. The others keep the values pushed to the setters (or those of an unconnected input).
using TGlideReads = uint32_t;

class TDSPSmoother : public TDSPControl {
public:
    void SetTarget(float Value);
    void SetTime(float Ms);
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

class TSPSmoother : public TSPAlwaysCritical {
public:
    TSPSmoother();
    void CreateEngine(int16_t Voice) override;
    void UpdateEngineFlags() override;
    void NonCriticalInputChanged(TSPPushRecord& Record) override;
    void SetPulledValue(int16_t Input, int16_t Voice, float Value) override;
    TDSPSmoother* SmootherEngine(int16_t Voice) const { return static_cast<TDSPSmoother*>(Engine(Voice)); }

private:
    static void Apply(TDSPSmoother& Engine, int16_t Input, float Value);
};

class TSPSlide : public TSPAlwaysCritical {
public:
    TSPSlide();
    void CreateEngine(int16_t Voice) override;
    // New engines start with the unconnected inputs' values.
    void ConfigureEngine(int16_t Voice) override;
    void UpdateEngineFlags() override;
    int32_t GetOutputSample(TSPSampleRequest& Request) override;
    void NonCriticalInputChanged(TSPPushRecord& Record) override;
    void SetPulledValue(int16_t Input, int16_t Voice, float Value) override;
    void ResetInputValue(int16_t Input) override;
    TDSPSlide* SlideEngine(int16_t Voice) const { return static_cast<TDSPSlide*>(Engine(Voice)); }

private:
    static void Apply(TDSPSlide& Engine, int16_t Input, float Value);
    static void ApplyUnconnected(TDSPSlide& Engine, int16_t Input);
};

namespace spm {
// The inputs of Module that are connected to live sources, as glide read bits.
TGlideReads LiveInputBits(const TSPBAse& Module);
} // namespace spm
