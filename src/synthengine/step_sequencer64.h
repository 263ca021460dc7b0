#pragma once

// The per-voice 64-step sequencer: values -128..128 with off and tie given by a length
// code per step, a step envelope that can shape gate, pitch and level, tick-multiple time
// units, and an idle state that freezes the sequence.

#include <algorithm>
#include <cstdint>

#include "synthengine/shaping_sequencer.h"

inline constexpr int32_t kSeq64Steps = 64;
inline constexpr int32_t kLengthCodeOff = 0;
inline constexpr int32_t kLengthCodeTie = 1000;

// Gate-time factor of a length code (off and tie count as 1).
float LengthCodeFactor(int32_t Code);
// The step-envelope curve: 0.5 is the identity, toward 0 late, toward 1 early.
float StepShape(float X, float C);

class TDSPSequencer64 : public synth::ShapingSequencer {
public:
    TDSPSequencer64();

    struct Step {
        float GateOn = 1.0f;
        float GateOff = 0.0f;
        float EnvRise = 0.0f;
        float EnvFall = 0.0f;
        float Curve = 0.5f;
        float Center = 0.5f;
        float Amp = 1.0f;
        int32_t LengthCode = 4;
        int32_t Value = 0;
        int16_t RawValue = 0;
        bool Off = false;
        bool TiedIn = false;
    };

    void SetArpChord(int32_t V);
    void SetStepValue(int32_t Index, int32_t V);
    void SetStepLengthCode(int32_t Index, int32_t V);
    void SetStepCenter(int32_t Index, float V);
    void SetStepCurve(int32_t Index, float V);
    void SetStepAmp(int32_t Index, float V);
    void SetStepEnvLengthMode(int32_t V);
    void SetStepEnvLengthMul(float V);
    void SetStepEnvCurveMul(float V);
    void SetStepEnvCenterMul(float V);
    void SetStepEnvAmpMul(float V);
    void SetStepEnvToGate(float V) { StepEnvToGate = std::clamp(V, 0.0f, 1.0f); }
    void SetStepEnvToPitch(float V) { StepEnvToPitch = std::clamp(V, 0.0f, 1.0f); }
    void SetStepEnvToLevel(float V) { StepEnvToLevel = std::clamp(V, 0.0f, 1.0f); }
    void SetStepEnvPlusPitch(float V) { StepEnvPlusPitch = V; }
    void SetXMode(int32_t V) { XMode = uint8_t(V); }
    void SetUnit(int32_t V);

    void Restart();
    void CopyState(const TDSPSequencer64* Other);
    void Recalculate() override;
    void Process() override;

    Step StepTable[kSeq64Steps];
    uint8_t Unit = 1;
    uint8_t XMode = 0;
    float StepEnvToGate = 0.0f, StepEnvToPitch = 0.0f, StepEnvToLevel = 0.0f, StepEnvPlusPitch = 0.0f;
    int16_t StepEnvLengthMode = 0;
    float StepEnvLengthMul = 1.0f, StepEnvCurveMul = 1.0f, StepEnvCenterMul = 1.0f, StepEnvAmpMul = 1.0f;
    uint32_t IdleCount = 0;
    float F = 1.0f;
    float UnitTickMs = 0.0f;

private:
    int32_t StepValue(int32_t I) const override { return StepTable[I].Value; }
    float StepEnvelope(const Step& S, float Elapsed) const;
};
