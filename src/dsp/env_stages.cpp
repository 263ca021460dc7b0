/*
 * Plays multi-stage envelopes in millisecond ticks. Setters only store values and raise pending
 * flags; Update then refreshes the level-following stages, recalculates the stages and relinks the
 * active ones, in that order. Trigger and JumpTo go through Enter to start a stage, and ticks
 * advance it until its counter reaches its length, when the linked successor is entered or the
 * envelope stops. In a moving stage Position is the raw progress and Output is that progress read
 * through a shared curve table. After a take-over or legato start, ApplyFades blends both from an
 * earlier level without disturbing the stage's own progress.
 */
#include "dsp/env_stages.h"

#include <algorithm>
#include <array>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dsp/scale_steps.h"
#include "dsp/wave_tables.h"
#include "foundation/conversions.h"

namespace dsp {

namespace {

// The plain curves fill the first nine slots and the decibel curves the next nine, so the decibel
// curve with 2 squarings sits in slot 11.
std::array<std::unique_ptr<float[]>, 2 * kStageCurveSquarings> gStageCurves;

} // namespace

const float* StageCurve(bool Decibel, int32_t Squarings)
{
    Squarings = std::clamp(Squarings, 0, kStageCurveSquarings - 1);
    std::unique_ptr<float[]>& slot = gStageCurves[size_t((Decibel ? kStageCurveSquarings : 0) + Squarings)];
    if (!slot) {
        auto table = std::make_unique<float[]>(kStageCurvePoints);
        for (int32_t i = 0; i < kStageCurvePoints; ++i) {
            // The division is by the point count, so the last entry stands for 4095/4096 and a
            // plain curve ends just short of 1.
            float v = float(i) / float(kStageCurvePoints);
            if (Decibel) v = DbCurveValue(v);
            // Each pass doubles the exponent: three squarings give the 8th power, which takes 0.5
            // down to about 0.0039.
            for (int32_t s = 0; s < Squarings; ++s)
                v *= v;
            table[size_t(i)] = v;
        }
        slot = std::move(table);
    }
    return slot.get();
}

// Pointers handed out by StageCurve die here, and an envelope keeps one in CurveTable, so no
// envelope that has cached a table may tick afterwards.
void FreeStageCurves()
{
    for (auto& t : gStageCurves)
        t.reset();
}

} // namespace dsp

using dsp::TEnvRoutine;
using dsp::TStageRoutine;

// ---- one stage ----

void TEnvStage::Mark()
{
    // The owner's flag is the one that gets Update past its early return; without it a changed
    // stage would keep its old length and routine.
    RecalcPending = true;
    if (Owner) Owner->RecalcPending = true;
}

// Writes the fields directly and marks once at the end. LevelsPending is raised too, because in a
// level-following stage the start and end given here are only placeholders that the next Update
// replaces from Level.
void TEnvStage::Setup(uint8_t NewKind, bool NewLevelFollowing, bool NewDescending, float Start, float End,
                      int16_t NewMinimumTicks)
{
    Kind = NewKind;
    LevelFollowing = NewLevelFollowing;
    Descending = NewDescending;
    StartValue = Start;
    StartPosition = Start;
    EndValue = End;
    MinimumTicks = NewMinimumTicks;
    Mark();
    if (Owner) Owner->LevelsPending = true;
}

// Store marks only on a real change, so an owner may set the same length again and again without
// causing a recalculation.
void TEnvStage::SetLength(int32_t Ticks) { Store(Length, Ticks); }

void TEnvStage::SetTimeScale(float Value) { Store(TimeScale, Value); }

void TEnvStage::SetEnabled(bool Value) { Store(Enabled, Value); }

void TEnvStage::SetLongMode(bool Value) { Store(LongMode, Value); }

void TEnvStage::Recalculate()
{
    RecalcPending = false;
    Ramps = false;
    // A hold needs no length because it has no end; the other kinds drop out of the chain at
    // length 0. The test uses the raw Length, so a minimum tick count doesn't bring a zero-length
    // stage back.
    const bool active = Enabled && (Kind == kHold || Length > 0);
    if (active != Active && Owner) Owner->RelinkPending = true;
    Active = active;
    int32_t len = TimeScale == 1.0f ? Length : RoundF(float(Length) * TimeScale);
    // The minimum applies after scaling: 10 ticks at a time scale of 0.1 give 1, which a minimum
    // of 2 raises to 2.
    len = std::max(len, int32_t(MinimumTicks));
    EffectiveLength = std::max(len, 0);
    Reciprocal = EffectiveLength > 0 ? 1.0f / float(EffectiveLength) : 0.0f;
    Increment = EffectiveLength > 0 ? (EndValue - StartValue) / float(EffectiveLength) : 0.0f;
    // The unscaled length decides: 1500 ticks at a time scale of 2 last 3000 ticks and still ramp
    // the block.
    const bool perTick = Length > kMaxRampTicks || LongMode;
    if (!Active)
        Routine = TStageRoutine::Silent;
    else if (Kind == kStep)
        Routine = TStageRoutine::Step;
    else if (Kind == kHold)
        Routine = TStageRoutine::Hold;
    else if (Kind == kLinearCurve)
        Routine = perTick ? TStageRoutine::LinearTick : TStageRoutine::LinearRamp;
    else if (Kind == kEaseOut)
        Routine = perTick ? TStageRoutine::EaseTick : TStageRoutine::EaseRamp;
    else
        Routine = TStageRoutine::Silent;
    Ramps = Routine == TStageRoutine::LinearRamp || Routine == TStageRoutine::EaseRamp;
}

// ---- layout and parameters ----

void TEnvStages::SetRateInfo(const TDSPRateInfo& Record)
{
    // Only the address is kept, so the record must outlive its use by this envelope.
    Info = &Record;
    RecalcPending = true;
    for (TEnvStage& s : Stages)
        s.RecalcPending = true;
}

void TEnvStages::SetStageCount(int32_t Count)
{
    Count = std::max(Count, 0);
    // An unchanged count keeps the stages with their lengths and settings; a different one
    // discards them, and they need Setup again.
    if (Count == StageCount()) return;
    Stop();
    Stages.clear();
    Stages.resize(size_t(Count));
    for (TEnvStage& s : Stages) {
        // The back pointer lets a stage flag its owner. It stays valid because the envelope can be
        // neither copied nor assigned.
        s.Owner = this;
        s.LongMode = LongMode;
    }
    CurrentStage = -1;
    RelinkPending = true;
    LevelsPending = true;
    RecalcPending = true;
}

void TEnvStages::SetLongMode(bool Value)
{
    LongMode = Value;
    for (TEnvStage& s : Stages)
        s.SetLongMode(Value);
}

void TEnvStages::SetLevel(float Value)
{
    if (Value == Level) return;
    Level = Value;
    LevelsPending = true;
    RecalcPending = true;
}

void TEnvStages::SetCurve(int32_t Curve)
{
    // Curve 1 picks the decibel table unsquared. Higher numbers pick plain tables with one
    // squaring fewer than the number, so 4 gives three squarings, and from 9 upwards the result
    // stays at eight. Zero and negative numbers give the straight line.
    const bool flag = Curve == 1;
    const int32_t squarings = std::min(Curve > 1 ? Curve - 1 : 0, dsp::kStageCurveSquarings - 1);
    if (CurveTable && flag == CurveFlag && squarings == CurveSquarings) return;
    CurveFlag = flag;
    CurveSquarings = squarings;
    // Dropping the pointer makes Update fetch the new table; until then CurveAt looks it up on
    // each call.
    CurveTable = nullptr;
    RecalcPending = true;
}

float TEnvStages::CurveAt(float P) const
{
    const float* t = CurveTable ? CurveTable : dsp::StageCurve(CurveFlag, CurveSquarings);
    // Position 1 rounds to index 4096, one past the table, so the clamp is needed in ordinary use
    // and not just for stray values.
    return t[std::clamp(RoundF(P * float(dsp::kStageCurvePoints)), 0, dsp::kStageCurvePoints - 1)];
}

void TEnvStages::Update()
{
    if (!RecalcPending && !LevelsPending && !RelinkPending) return;
    RecalcPending = false;
    if (!CurveTable) CurveTable = dsp::StageCurve(CurveFlag, CurveSquarings);
    // Levels come before the recalculation because a stage's Increment is worked out from the
    // start and end values set here.
    if (LevelsPending) {
        LevelsPending = false;
        for (TEnvStage& s : Stages) {
            if (!s.LevelFollowing) continue;
            if (s.Kind == TEnvStage::kStep || s.Kind == TEnvStage::kHold) {
                // Steps and holds output StartValue as it stands, so it must already be curved,
                // while StartPosition keeps the raw level for a later release to fall from.
                s.StartValue = CurveAt(Level);
                s.EndValue = s.StartValue;
                s.StartPosition = Level;
            } else if (s.Descending) {
                // Moving stages keep raw values, as the curve is applied on each tick. A fall to
                // level 0.25 over 100 ticks gets an increment of -0.0075.
                s.StartValue = 1.0f;
                s.EndValue = Level;
                s.StartPosition = 1.0f;
            } else {
                s.StartValue = Level;
                s.EndValue = 1.0f;
                s.StartPosition = Level;
            }
            s.RecalcPending = true;
        }
    }
    for (TEnvStage& s : Stages)
        s.Recalculate();
    // Tested after the loop because Recalculate raises this flag when a stage becomes active or
    // inactive, and the chain must be right within the same Update.
    if (RelinkPending) {
        RelinkPending = false;
        FirstActive = -1;
        int32_t last = -1;
        for (int32_t i = 0; i < StageCount(); ++i) {
            TEnvStage& s = Stages[size_t(i)];
            s.Next = -1;
            if (!s.Active) continue;
            if (FirstActive < 0) FirstActive = i;
            // Links skip inactive stages: if stage 2 has length 0, stage 1 points straight to
            // stage 3. They point only forward.
            if (last >= 0) Stages[size_t(last)].Next = i;
            last = i;
        }
        // Cutting the link after the release stage makes the envelope stop there, whatever active
        // stages come later in the layout.
        if (ReleaseStage >= 0 && ReleaseStage < StageCount()) Stages[size_t(ReleaseStage)].Next = -1;
    }
}

// ---- notes ----

void TEnvStages::Enter(int32_t Index)
{
    // Nothing is left to fall from at position 0, so the envelope ends at once instead of running
    // a silent release.
    if (Index == ReleaseStage && Position == 0.0f) {
        Stop();
        return;
    }
    while (Index >= 0 && Index < StageCount() && !Stages[size_t(Index)].Active)
        ++Index;
    if (Index < 0 || Index >= StageCount()) {
        Stop();
        return;
    }
    TEnvStage& s = Stages[size_t(Index)];
    CurrentStage = Index;
    s.Counter = 0;
    Routine = TEnvRoutine::Stage;
    if (Index == ReleaseStage) {
        State = kReleasing;
        // Falls from wherever the envelope is to 0 over the stage's length.
        s.StartValue = Position;
        s.StartPosition = Position;
        s.EndValue = 0.0f;
        // The increment depends on the start value just set and must be ready for the next tick,
        // so it can't wait for Update. From position 0.5 over 100 ticks it becomes -0.005.
        s.Recalculate();
        Output = CurveAt(Position);
    } else {
        Output = s.StartValue;
        Position = s.StartPosition;
    }
    // The accumulator carries a linear stage's progress apart from Position, which ApplyFades
    // overwrites with blended values.
    Accumulator = Position;
    // A ramping stage multiplies its level into the block, so Gain reads 1; for the others Gain
    // carries the level.
    Gain = s.Ramps ? 1.0f : Output;
}

void TEnvStages::Trigger()
{
    State = kRunning;
    // FirstActive dates from the last Update. With no active stage the stage count is passed
    // instead, which Enter treats as out of range and answers with Stop.
    Enter(FirstActive < 0 ? StageCount() : FirstActive);
    if (Routine == TEnvRoutine::Stage) State = kRunning;
}

void TEnvStages::Stop()
{
    Routine = TEnvRoutine::Silent;
    State = kStopped;
    Output = 0.0f;
    Position = 0.0f;
    Accumulator = 0.0f;
    Gain = 0.0f;
}

void TEnvStages::SetFull()
{
    Routine = TEnvRoutine::Full;
    Output = 1.0f;
    Position = 1.0f;
    Gain = 1.0f;
}

// Fades are cancelled first but the blended Position is kept, so the release falls from the level
// last reached. Without an active release stage, or from zero, it stops at once.
void TEnvStages::Release()
{
    LegatoCountdown = 0;
    SecondaryCountdown = -1;
    const bool haveRelease = ReleaseStage >= 0 && ReleaseStage < StageCount() && Stages[size_t(ReleaseStage)].Active;
    if (Output != 0.0f && Position != 0.0f && haveRelease)
        Enter(ReleaseStage);
    else
        Stop();
}

void TEnvStages::FastRelease()
{
    if (State == kStopped) return;
    // Levels this small are cut off directly, as there is nothing worth fading.
    if (Output <= 0.0f || Output < 0.000001f || Position < 0.000001f) {
        Stop();
        return;
    }
    Routine = TEnvRoutine::FastFade;
    // Both values reach zero together after 36 ticks: an output of 0.72 loses 0.02 a tick. Another
    // call during the fade starts a new 36 ticks from the level then reached.
    FastOutputStep = Output / float(kFastReleaseTicks);
    FastPositionStep = Position / float(kFastReleaseTicks);
    Gain = 1.0f;
}

int32_t TEnvStages::StageTicks(int32_t Index) const
{
    // Index -1 means no stage and counts as 0 ticks. An inactive stage still reports its effective
    // length, which may be its minimum.
    if (Index < 0 || Index >= StageCount()) return 0;
    return Stages[size_t(Index)].EffectiveLength;
}

// Joins a note that is still held by jumping to the elapsed time and fading over from this
// envelope's own level. If the earlier envelope is releasing or stopped, the work is only noted
// here and done by ApplyTakeOver.
void TEnvStages::StartFrom(TEnvStages* Previous, int32_t ElapsedMs, const TVoiceNoteStart& TriggerRecord)
{
    if (!Previous) return;
    if (Previous->State == kReleasing || Previous->State == kStopped) {
        TakeOver(Previous, TriggerRecord);
        return;
    }
    RestartPending = false;
    TakeOverPending = false;
    if (Previous == this) return;
    SecondaryCountdown = -1;
    LegatoLength = kLegatoFadeTicks;
    LegatoCountdown = kLegatoFadeTicks;
    LegatoStep = 1.0f / float(kLegatoFadeTicks);
    // The present level must be saved before Stop clears it, or the fade would start from silence.
    LegatoStartPosition = Position;
    LegatoStartOutput = Output;
    Stop();
    Trigger();
    // Trigger may have used an outdated chain. JumpTo needs current links and lengths, so Update
    // runs before it.
    Update();
    JumpTo(ElapsedMs);
}

// Walks the active chain, adding up lengths until Ms falls inside a stage. With stages 0 and 1
// lasting 10 and 20 ticks, 25 ms lands in stage 1 at counter 15, so f is 0.75. The loop stage
// takes any time that reaches it; past the end of a chain without one, nothing is changed.
void TEnvStages::JumpTo(int32_t Ms)
{
    int32_t sum = 0;
    for (int32_t i = FirstActive; i >= 0 && i < StageCount(); i = Stages[size_t(i)].Next) {
        if (i == LoopStage) {
            Enter(i);
            return;
        }
        const TEnvStage& s = Stages[size_t(i)];
        if (Ms < sum + s.EffectiveLength) {
            Enter(i);
            // Enter can skip ahead to a later active stage, and the counter worked out for this
            // one wouldn't fit there.
            if (CurrentStage != i) return;
            TEnvStage& e = Stages[size_t(i)];
            e.Counter = Ms - sum;
            const float f = float(e.Counter) / float(e.EffectiveLength);
            bool curved = true;
            // The cases are stage numbers, not kinds, and rely on the layouts set up at the end:
            // moving a stage there means moving its case here.
            switch (i) {
            case 0:
                Position = 0.0f;
                Output = 0.0f;
                curved = false;
                break;
            case 1:
                Position = 1.0f - (1.0f - f) * (1.0f - f);
                break;
            case 2:
                Position = 1.0f;
                Output = 1.0f;
                curved = false;
                break;
            case 3:
            case 6:
                Position = 1.0f - f * (1.0f - Level);
                break;
            case 4:
            case 7:
                Position = Level;
                break;
            case 5:
                Position = Level + f * (1.0f - Level);
                break;
            default:
                curved = false;
                break;
            }
            if (curved) Output = CurveAt(Position);
            // A linear stage continues from the accumulator and an eased one from the counter, so
            // both are needed for the next tick to carry on from here.
            Accumulator = Position;
            Gain = e.Ramps ? 1.0f : Output;
            return;
        }
        sum += s.EffectiveLength;
    }
}

void TEnvStages::TakeOver(TEnvStages* Previous, const TVoiceNoteStart& TriggerRecord)
{
    if (!Previous || Previous->State == kStopped) {
        RestartPending = true;
        return;
    }
    // The values are copied now, so the earlier envelope may move on or be reused before
    // ApplyTakeOver runs.
    SourcePosition = Previous->Position;
    SourceOutput = Previous->Output;
    LevelFactor = TriggerRecord.LevelFactor;
    TimeFactor = TriggerRecord.TimeFactor;
    TakeOverPending = true;
}

// Sets up two fades at once: a short one from the source level itself and a longer one from the
// source level times LevelFactor. With source 0.8 and factor 0.5 the output starts at 0.8, heads
// for the path that begins at 0.4, and from there joins the new note's stages. It belongs after
// Trigger, since Enter overwrites Output and Position.
void TEnvStages::ApplyTakeOver()
{
    if (TakeOverPending) {
        const int32_t L = StageTicks(TakeOverStageA) + StageTicks(TakeOverStageB);
        const int32_t legato = dsp::ScaleStepCount(kMinimumFadeTicks, TimeFactor, float(L));
        LegatoLength = std::max(legato, 0);
        LegatoCountdown = LegatoLength;
        LegatoStep = LegatoLength > 0 ? 1.0f / float(LegatoLength) : 0.0f;
        LegatoStartPosition = SourcePosition;
        LegatoStartOutput = SourceOutput;
        // At least 6 ticks, which also keeps the division below valid when both take-over stages
        // are -1.
        SecondaryLength = std::max(L, kMinimumFadeTicks);
        SecondaryCountdown = SecondaryLength;
        SecondaryStep = 1.0f / float(SecondaryLength);
        SecondaryStartPosition = std::clamp(SourcePosition * LevelFactor, 0.0f, 1.0f);
        SecondaryStartOutput = std::clamp(LevelFactor * SourceOutput, 0.0f, 1.0f);
        // The next tick ramps its block from Output, so it must hold the source level for the join
        // to be smooth.
        Output = SourceOutput;
        Position = SourcePosition;
    } else if (RestartPending) {
        LegatoCountdown = 0;
        SecondaryCountdown = -1;
        LegatoStartPosition = LegatoStartOutput = 0.0f;
        SecondaryStartPosition = SecondaryStartOutput = 0.0f;
    }
    TakeOverPending = false;
    RestartPending = false;
}

// ---- ticks ----

void TEnvStages::ApplyFades()
{
    // The secondary fade goes first because the legato fade blends towards its result. Weights
    // start at 0 and stop one step short of 1: an 8-tick fade runs from 0 to 0.875, and the tick
    // after it is unblended.
    if (SecondaryCountdown > 0) {
        const float w = float(SecondaryLength - SecondaryCountdown) * SecondaryStep;
        Position = SecondaryStartPosition + (Position - SecondaryStartPosition) * w;
        Output = SecondaryStartOutput + (Output - SecondaryStartOutput) * w;
        --SecondaryCountdown;
    }
    if (LegatoCountdown > 0) {
        const float w = float(LegatoLength - LegatoCountdown) * LegatoStep;
        Position = LegatoStartPosition + (Position - LegatoStartPosition) * w;
        Output = LegatoStartOutput + (Output - LegatoStartOutput) * w;
        --LegatoCountdown;
    }
}

void TEnvStages::Ramp(float* Left, float* Right, float From, float To) const
{
    if (!Left) return;
    const int32_t n = Info->SamplesPerMs;
    // The last sample stops one step short of To, which is where the next block starts: from 0 to
    // 1 over 4 samples the gains are 0, 0.25, 0.5 and 0.75.
    const float step = (To - From) / float(n);
    int32_t j = 0;
#if defined(__SSE2__)
    // Every sampler zone and mono voice ramps each block: four samples a step, each gain the
    // same product and sum as below.
    const __m128 from = _mm_set1_ps(From), steps = _mm_set1_ps(step), four = _mm_set1_ps(4.0f);
    __m128 index = _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f);
    for (; j + 4 <= n; j += 4) {
        const __m128 g = _mm_add_ps(from, _mm_mul_ps(index, steps));
        _mm_storeu_ps(Left + j, _mm_mul_ps(_mm_loadu_ps(Left + j), g));
        if (Right) _mm_storeu_ps(Right + j, _mm_mul_ps(_mm_loadu_ps(Right + j), g));
        index = _mm_add_ps(index, four);
    }
#endif
    // Takes the samples left over from the groups of four, or the whole block where SSE2 isn't
    // available.
    for (; j < n; ++j) {
        const float g = From + float(j) * step;
        Left[j] *= g;
        if (Right) Right[j] *= g;
    }
}

void TEnvStages::Run(float* Left, float* Right)
{
    // Silent and Full leave the caller's block untouched and report their level through Gain
    // alone.
    switch (Routine) {
    case TEnvRoutine::Silent:
        Output = Position = Gain = 0.0f;
        return;
    case TEnvRoutine::Full:
        Output = Position = Gain = 1.0f;
        return;
    case TEnvRoutine::FastFade:
        TickFastFade(Left, Right);
        return;
    case TEnvRoutine::Stage:
        TickStage(Left, Right);
        return;
    }
}

void TEnvStages::TickFastFade(float* Left, float* Right)
{
    const float previous = Output;
    Position -= FastPositionStep;
    // The floor keeps a rounding undershoot from becoming a negative gain and lets the test below
    // end the fade.
    Output = std::max(Output - FastOutputStep, 0.0f);
    ApplyFades();
    Gain = 1.0f;
    Ramp(Left, Right, previous, Output);
    if (Output <= 0.0f) Stop();
}

void TEnvStages::TickStage(float* Left, float* Right)
{
    if (CurrentStage < 0 || CurrentStage >= StageCount()) {
        Stop();
        return;
    }
    TEnvStage& s = Stages[size_t(CurrentStage)];
    const float previous = Output;
    switch (s.Routine) {
    case TStageRoutine::Silent:
        Output = Position = Gain = 0.0f;
        return;
    case TStageRoutine::Hold:
        // Read again on each tick, so a level changed through Update takes effect while the note
        // is held.
        Output = s.StartValue;
        Position = s.StartPosition;
        ApplyFades();
        Gain = Output;
        return; // a hold never ends
    case TStageRoutine::Step:
        ++s.Counter;
        Output = s.StartValue;
        Position = s.StartPosition;
        ApplyFades();
        Gain = Output;
        break;
    case TStageRoutine::LinearRamp:
    case TStageRoutine::LinearTick:
        ++s.Counter;
        Accumulator += s.Increment;
        Position = Accumulator;
        Output = CurveAt(Position);
        ApplyFades();
        break;
    case TStageRoutine::EaseRamp:
    case TStageRoutine::EaseTick: {
        ++s.Counter;
        // Computed from the counter, so rounding doesn't build up. A quarter of the way in, the
        // position is already 1 - 0.75 * 0.75 = 0.4375.
        const float t = float(s.Counter) * s.Reciprocal;
        Position = 1.0f - (1.0f - t) * (1.0f - t);
        Output = CurveAt(Position);
        ApplyFades();
        break;
    }
    }
    if (s.Ramps) {
        Gain = 1.0f;
        Ramp(Left, Right, previous, Output);
    } else if (s.Routine != TStageRoutine::Step) {
        Gain = Output;
    }
    if (s.Counter < s.EffectiveLength) return;
    // The gain belongs to the block just rendered, not to the stage that follows.
    const float gain = Gain;
    // Links point forward, so stage 0 can't be a successor and anything below 1 means the chain
    // has ended.
    if (s.Next < 1)
        Stop();
    else
        Enter(s.Next);
    Gain = gain;
}

namespace dsp {

// SetStageCount must come first, since it creates the stages and their owner links. The release
// stage's start is filled in by Enter, and stage 6 keeps its zero length and so stays out of the
// chain.
void SetupMonoSynthStages(TEnvStages& E)
{
    E.SetStageCount(7);
    E.SetReleaseStage(5);
    E.SetLoopStage(4);
    E.TakeOverStageA = 0;
    E.TakeOverStageB = 1;
    E.Stage(0).Setup(TEnvStage::kStep, false, false, 0, 0, 0);
    E.Stage(1).Setup(TEnvStage::kEaseOut, false, false, 0, 1, 2);
    E.Stage(2).Setup(TEnvStage::kStep, false, false, 1, 1, 0);
    E.Stage(3).Setup(TEnvStage::kLinearCurve, true, true, 1, 0, 2);
    E.Stage(4).Setup(TEnvStage::kHold, true, false, 0, 0, 0);
    E.Stage(5).Setup(TEnvStage::kLinearCurve, false, false, 0, 0, 2);
}

void SetupSamplerStages(TEnvStages& E, bool LinearAttack)
{
    E.SetStageCount(11);
    E.SetReleaseStage(9);
    E.SetLoopStage(8);
    // With no take-over stages the longer fade after a take-over falls back to its 6-tick minimum.
    E.TakeOverStageA = -1;
    E.TakeOverStageB = -1;
    E.Stage(0).Setup(TEnvStage::kStep, false, false, 0, 0, 0);
    E.Stage(1).Setup(LinearAttack ? TEnvStage::kLinearCurve : TEnvStage::kEaseOut, false, false, 0, 1, 4);
    E.Stage(2).Setup(TEnvStage::kStep, false, false, 1, 1, 0);
    E.Stage(3).Setup(TEnvStage::kLinearCurve, true, true, 1, 0, 2);
    E.Stage(4).Setup(TEnvStage::kStep, true, false, 0, 0, 0);
    E.Stage(5).Setup(TEnvStage::kLinearCurve, true, false, 0, 1, 0);
    E.Stage(6).Setup(TEnvStage::kLinearCurve, true, true, 1, 0, 0);
    E.Stage(7).Setup(TEnvStage::kStep, true, false, 0, 0, 0);
    E.Stage(8).Setup(TEnvStage::kHold, true, false, 0, 0, 0);
    E.Stage(9).Setup(TEnvStage::kLinearCurve, false, false, 0, 0, 2);
}

} // namespace dsp
