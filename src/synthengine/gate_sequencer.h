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

    void SetPower(int32_t V) { Power = int16_t(V); }
    void SetSteps(int32_t V);
    void SetStepLength(float V);
    void SetGateLength(float V);
    void SetSwing(float V);
    void SetGateOnLevel(float V);
    void SetGateOffLevel(float V);
    void SetGlide(float V);
    void SetOctaveMode(int32_t V);
    void SetOctaveRange(int32_t V);
    void SetStepValue(int32_t Index, int32_t V);
    void SetArpMode(int32_t V);
    void SetArpChord(int32_t V);
    void SetUseTicks(bool V);
    void SetTempo(float V);
    void SetPitchSource(int32_t V) { PitchSource = V; }
    void SetLevelSource(int32_t V) { LevelSource = V; }
    // Step envelopes belong to the 64-step engine; this one accepts and ignores them.
    void SetStepAttack(float) {}
    void SetStepDecay(float) {}
    void SetStepEnvCurve(float) {}
    void SetStepEnvMode(float) {}

    void Restart();
    void CopyState(const TDSPSequencer* Other);
    void Recalculate() override;
    void Process() override;

    Step StepTable[kGateSeqSteps];
    bool UseTicks = true;

private:
    int32_t NextTie(int32_t I) const;
    void ComputeStepTargets();
    int32_t StepCount() const { return std::clamp<int32_t>(Steps, 1, kGateSeqSteps); }
};
