#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dsp/rate_info.h"
#include "dsp/voice_note_start.h"

class TEnvStages;

namespace dsp {

// What a tick of a stage does; the ramp variants also multiply the caller's block.
enum class TStageRoutine : uint8_t { Silent, Step, Hold, LinearRamp, LinearTick, EaseRamp, EaseTick };
// What a tick of the whole envelope does.
enum class TEnvRoutine : uint8_t { Silent, Stage, Full, FastFade };

inline constexpr int32_t kStageCurvePoints = 4096;
inline constexpr int32_t kStageCurveSquarings = 9;
// The stage curve for the decibel flag and 0..8 squarings; built on first use.
const float* StageCurve(bool Decibel, int32_t Squarings);
// Unit end: frees the stage curves; the next use builds them again.
void FreeStageCurves();

} // namespace dsp

// One stage of a multi-stage envelope: a length in ticks (milliseconds), a kind and its
// start and end values.
class TEnvStage {
public:
    static constexpr uint8_t kStep = 0;
    static constexpr uint8_t kSilent = 1;
    static constexpr uint8_t kHold = 2;
    static constexpr uint8_t kLinearCurve = 3;
    static constexpr uint8_t kEaseOut = 4;
    // Longer stages tick without ramping the block.
    static constexpr int32_t kMaxRampTicks = 2000;

    void Setup(uint8_t NewKind, bool LevelFollowing, bool Descending, float Start, float End, int16_t MinimumTicks);
    void SetLength(int32_t Ticks);
    void SetTimeScale(float Value);
    void SetEnabled(bool Value);
    void SetLongMode(bool Value);
    void Recalculate();

    bool RecalcPending = true;
    bool Enabled = true;
    int32_t Length = 0;
    int32_t EffectiveLength = 0;
    float Reciprocal = 0.0f;
    bool Active = false;
    float TimeScale = 1.0f;
    bool LongMode = false;
    uint8_t Kind = kStep;
    bool LevelFollowing = false;
    bool Descending = false;
    int16_t MinimumTicks = 0;
    TEnvStages* Owner = nullptr;
    bool Ramps = false;
    float Increment = 0.0f;
    float StartValue = 0.0f;
    float EndValue = 0.0f;
    float StartPosition = 0.0f;
    int32_t Counter = 0;
    int32_t Next = -1;
    dsp::TStageRoutine Routine = dsp::TStageRoutine::Silent;

private:
    void Mark();
    template <class T> void Store(T& Field, T Value)
    {
        if (Field == Value) return;
        Field = Value;
        Mark();
    }
};

// Control-rate envelope of stages run in order, one tick per millisecond of audio. In ramp
// mode a tick also multiplies the caller's 1 ms block by a straight line from the previous
// to the new output, so level changes are smooth inside the millisecond.
class TEnvStages {
public:
    static constexpr uint8_t kRunning = 0;
    static constexpr uint8_t kReleasing = 1;
    static constexpr uint8_t kStopped = 2;
    static constexpr int32_t kFastReleaseTicks = 36;
    static constexpr int32_t kLegatoFadeTicks = 8;
    static constexpr int32_t kMinimumFadeTicks = 6;

    TEnvStages() = default;
    TEnvStages(const TEnvStages&) = delete;
    TEnvStages& operator=(const TEnvStages&) = delete;

    void SetRateInfo(const TDSPRateInfo& Record);
    void SetStageCount(int32_t Count);
    void SetReleaseStage(int32_t Index) { ReleaseStage = Index; }
    void SetLoopStage(int32_t Index) { LoopStage = Index; }
    void SetLongMode(bool Value);
    void SetLevel(float Value);
    void SetCurve(int32_t Curve);
    TEnvStage& Stage(int32_t Index) { return Stages[static_cast<size_t>(Index)]; }
    int32_t StageCount() const { return static_cast<int32_t>(Stages.size()); }

    void Update();
    void Trigger();
    void Release();
    void FastRelease();
    void Stop();
    void SetFull();
    void StartFrom(TEnvStages* Previous, int32_t ElapsedMs, const TVoiceNoteStart& Trigger);
    void TakeOver(TEnvStages* Previous, const TVoiceNoteStart& Trigger);
    void ApplyTakeOver();
    void JumpTo(int32_t Ms);

    // One millisecond: Block (or Left and Right) holds samples-per-millisecond samples, or is
    // nullptr when the owner only reads the output.
    void Tick(float* Block) { Run(Block, nullptr); }
    void TickStereo(float* Left, float* Right) { Run(Left, Right); }

    float CurveAt(float Position) const;

    const float* CurveTable = nullptr;
    bool CurveFlag = false;
    int32_t CurveSquarings = 0;
    float Level = 0.0f;
    int32_t ReleaseStage = -1;
    int32_t LoopStage = -1;
    float FastOutputStep = 0.0f;
    float FastPositionStep = 0.0f;
    bool LongMode = false;
    bool LevelsPending = true;
    bool RelinkPending = true;
    bool RecalcPending = true;
    float Output = 0.0f;
    float Position = 0.0f;
    float Accumulator = 0.0f;
    float Gain = 0.0f;
    float LegatoStartPosition = 0.0f;
    float LegatoStartOutput = 0.0f;
    float SourcePosition = 0.0f;
    float SourceOutput = 0.0f;
    float LevelFactor = 1.0f;
    float TimeFactor = 1.0f;
    float SecondaryStep = 0.0f;
    float SecondaryStartPosition = 0.0f;
    float SecondaryStartOutput = 0.0f;
    int16_t TakeOverStageA = -1;
    int16_t TakeOverStageB = -1;
    int32_t LegatoLength = 0;
    int32_t LegatoCountdown = 0;
    int32_t SecondaryLength = 0;
    int32_t SecondaryCountdown = -1;
    float LegatoStep = 0.0f;
    int32_t CurrentStage = -1;
    int32_t FirstActive = -1;
    const TDSPRateInfo* Info = &DefaultRateInfo;
    std::vector<TEnvStage> Stages;
    dsp::TEnvRoutine Routine = dsp::TEnvRoutine::Silent;
    uint8_t State = kRunning;
    bool RestartPending = false;
    bool TakeOverPending = false;

private:
    void Enter(int32_t Index);
    void Run(float* Left, float* Right);
    void TickStage(float* Left, float* Right);
    void TickFastFade(float* Left, float* Right);
    void ApplyFades();
    void Ramp(float* Left, float* Right, float From, float To) const;
    int32_t StageTicks(int32_t Index) const;
};

namespace dsp {

// The two layouts in use; the owner then sets lengths, time scales, the level and the curve.
// Mono-synth voice and FM engine: delay, attack, hold, decay, sustain, release, one unused.
void SetupMonoSynthStages(TEnvStages& Envelope);
// Sampler instrument: delay, attack, hold, decay, a step, a rise to 1, a second decay, a
// step, sustain, release, one unused; LinearAttack picks a linear-curve attack.
void SetupSamplerStages(TEnvStages& Envelope, bool LinearAttack);

} // namespace dsp
