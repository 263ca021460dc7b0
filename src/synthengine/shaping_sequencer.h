#pragma once

// The part that the gate and the 64-step sequencers share beyond the step clock: the
// repeating space envelope, the gain block they render each millisecond and the four
// modulation outputs.

#include <algorithm>
#include <cstdint>

#include "dsp/wave_tables.h"
#include "synthengine/step_patterns.h"

namespace synth {

// Out[i] := Sample(i) for i < N, four at a time so that the compiler keeps the four in one
// register; the same operations per sample as a plain loop.
template <class F> inline void FillSamples(float* Out, int32_t N, F&& Sample)
{
    int32_t i = 0;
    for (; i + 4 <= N; i += 4) {
        float four[4];
        for (int32_t k = 0; k < 4; ++k)
            four[k] = Sample(i + k);
        std::copy_n(four, 4, Out + i);
    }
    for (; i < N; ++i)
        Out[i] = Sample(i);
}

inline constexpr int32_t kNoDelay = -1000;
inline constexpr int32_t kNotYet = -1016;

class ShapingSequencer : public SequencerCore {
public:
    explicit ShapingSequencer(int32_t StepCapacity);

    void SetPower(int32_t V) { Power = int16_t(V); }
    void SetGateOnLevel(float V) { Store(GateOnLevel, V); }
    void SetGateOffLevel(float V) { Store(GateOffLevel, V); }
    void SetPitchSource(int32_t V) { PitchSource = V; }
    void SetLevelSource(int32_t V) { LevelSource = V; }
    // Starts the sequence over: at a new note, or a legato one when RetriggerAlways is set.
    void Restart();

    void SetEnvCurve(int32_t Value);
    void SetGateEnvAmount(float V) { GateEnvAmount = std::clamp(V, -4.0f, 4.0f); }
    void SetLevelEnvAmount(float V) { LevelEnvAmount = std::clamp(V, -4.0f, 4.0f); }
    void SetPitchEnvAmount(float V) { PitchEnvAmount = std::clamp(V, -4.0f, 4.0f); }
    void SetGateEnvBase(float V) { GateEnvBase = std::clamp(V, -2.0f, 2.0f); }
    void SetLevelEnvBase(float V) { LevelEnvBase = std::clamp(V, -2.0f, 2.0f); }
    void SetPitchEnvBase(float V) { PitchEnvBase = std::clamp(V, -2.0f, 2.0f); }

    int16_t Power = 1;
    float GateOnLevel = 1.0f, GateOffLevel = 0.0f, OffStepGate = 0.0f;
    float GateAmount = 0.0f, LevelAmount = 0.0f;
    int32_t LevelSource = 0;
    float EnvDelay = 0.0f, EnvAttack = 0.0f, EnvPeak = 0.0f, EnvRelease = 0.0f, EnvSpace = 0.0f;
    bool SpaceRandom = false;
    float Cycles = 0.0f;
    bool ResetOnNewNote = true;
    bool RetriggerAlways = false;
    int16_t EnvCurve = 0;
    float GateEnvBase = 0.0f, GateEnvAmount = 0.0f;
    float LevelEnvBase = 0.0f, LevelEnvAmount = 0.0f;
    float PitchEnvBase = 0.0f, PitchEnvAmount = 0.0f;
    float LevelOutScale = 1.0f, PitchOutScale = 1.0f, GateOutScale = 1.0f;

    int32_t PitchTarget = 0, LevelTarget = 0;
    float PitchFrom = 0.0f, LevelFrom = 0.0f, PitchNow = 0.0f, LevelNow = 0.0f;
    float GatePrev = 0.0f, GateTarget = 0.0f, LevelPrev = 0.0f, BlockLevelTarget = 0.0f;
    float EnvTime = 0.0f, EnvLevel = 1.0f;
    int32_t DelayCounter = 0, SampleCounter = 0, ReleaseStart = kNotYet, SpaceStart = kNotYet;
    int32_t CycleCount = 0;
    float SpaceTime = 0.0f;

    float LevelOut = 0.0f, GateOut = 0.0f, PitchOut = 0.0f, EnvOut = 0.0f;
    bool CurrentOff = false, Active = false;
    // The last envelope block holds one value throughout.
    bool EnvFlat = false;
    // Set by a voice whose gain stage will not read this block: an idle millisecond then only
    // moves the state on and leaves the block as it is.
    bool BlockUnread = false;

protected:
    // The effective value of step I, source of the pitch and level targets.
    virtual int32_t StepValue(int32_t I) const = 0;
    void ComputeStepTargets();
    // Legato take-over: the play state both engines carry from another voice.
    void CopyPlayState(const ShapingSequencer& Other);
    bool CyclesSpent() const { return Cycles != 0.0f && float(CycleCount) >= Cycles; }
    void ComputeSpaceTime();
    void RestartEnvelope();
    // Idle: the gate opens to GateOnLevel and the level falls to 0 within the millisecond.
    void FillIdle();
    // Envelope values into the output block; ramp lengths are times x RampScale samples.
    void FillEnvelope(float RampScale);
    // Gain block and outputs from the envelope block; then EnvTime moves on by Ticks.
    void MixAndOutput(float Ticks);
    int32_t SamplesPerMs() const { return Info->SamplesPerMs; }
    float Ramp(int32_t I) const { return float(I) / float(Info->SamplesPerMs); }

    TCurveRoutine CurveRoutine;
};

} // namespace synth
