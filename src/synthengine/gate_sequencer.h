#pragma once

// The per-voice gate step sequencer: up to 32 steps of off, tie or a value -63..63, each
// millisecond a gain block and level, gate, pitch and envelope outputs.

#include <algorithm>
#include <cstdint>

#include "synthengine/shaping_sequencer.h"

inline constexpr int32_t kGateSeqSteps = 32;
inline constexpr int32_t kGateStepOff = -64;
inline constexpr int32_t kGateStepTie = 64;

class TDSPSequencer : public synth::ShapingSequencer {
public:
    TDSPSequencer();

    struct Step {
        float GateOn = 1.0f;
        float GateOff = 0.0f;
        int32_t Value = 0;
        int16_t RawValue = 0;
        bool Off = false;
        bool TieFollows = false;
    };

    void SetStepValue(int32_t Index, int32_t V);
    void SetArpChord(int32_t V);
    void SetUseTicks(bool V);
    // Step envelopes belong to the 64-step engine; this one takes the values and ignores them.
    void SetStepAttack(float) {}
    void SetStepDecay(float) {}
    void SetStepEnvCurve(float) {}
    void SetStepEnvMode(float) {}

    void CopyState(const TDSPSequencer* Other);
    void Recalculate() override;
    void Process() override;

    Step StepTable[kGateSeqSteps];
    bool UseTicks = true;

private:
    int32_t NextTie(int32_t I) const;
    int32_t StepValue(int32_t I) const override { return StepTable[I].Value; }
};
