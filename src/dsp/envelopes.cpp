/*
 * Runs gate-driven envelopes whose stage times become sample counts in Recalculate, which setters
 * request through RecalcPending. Position counts samples since the gate last changed and picks the
 * stage; Level is the current value, and HeldLevel is the one a release falls from. The gated
 * members render a block with one stage choice per run, while the looping envelope advances a
 * whole millisecond per Process call. Restart, ContinueLegato and TakeOver begin a note afresh,
 * inside a held note or from a released one, the last two with a crossfade that hides the jump.
 */
#include "dsp/envelopes.h"

#include <algorithm>
#include <cmath>

#include "dsp/float4.h"
#include "dsp/scale_steps.h"
#include "foundation/conversions.h"
#include "foundation/signal_blocks.h"

namespace {

constexpr int32_t kLegatoCrossfadeMs = 8;
constexpr int32_t kTakeOverMinimumMs = 6;
constexpr float kFixedReleaseMs = 8.0f;

// A stage of length 0 gets an increment of 0 instead of a division by zero.
float Reciprocal(int32_t Length) { return Length > 0 ? 1.0f / float(Length) : 0.0f; }
float NonNegative(float Value) { return Value < 0.0f ? 0.0f : Value; }

} // namespace

TDSPEnvelope::TDSPEnvelope()
{
    // Unconnected time inputs read 512 ms and an unconnected sustain reads 1 after clamping.
    for (int i = 1; i <= 7; ++i)
        Inputs[i] = Buffer512;
}

void TDSPEnvelope::SetSustain(float Value) { Store(SustainLevel, std::clamp(Value, 0.0f, 1.0f)); }

// Speed multiplies lengths, so 2 makes the stages twice as long, not twice as fast. The lower
// bound keeps it from collapsing them to nothing.
void TDSPEnvelope::SetSpeed(float Value) { Store(Speed, std::clamp(Value, 0.01f, 5.0f)); }

// A negative scale is written back as 0, which removes its stage rather than giving it a negative
// length.
void TDSPEnvelope::ClampScales()
{
    TimeScale = NonNegative(TimeScale);
    AttackScale = NonNegative(AttackScale);
    DecayScale = NonNegative(DecayScale);
    SustainScale = NonNegative(SustainScale);
    ReleaseScale = NonNegative(ReleaseScale);
    DelayScale = NonNegative(DelayScale);
}

// Samples per millisecond of stage time: 48 samples at speed 2 and time scale 0.5 give 48 again.
float TDSPEnvelope::ScaledRate(float Extra) const { return float(Info->SamplesPerMs) * Speed * Extra * TimeScale; }

void TDSPEnvelope::Recalculate()
{
    RecalcPending = false;
    ClampScales();
    EffectiveSustain = std::clamp(SustainLevel * SustainScale, 0.0f, 1.0f);
    const float f = ScaledRate(1.0f);
    const int32_t a = RoundF(AttackTime * f * AttackScale);
    // The two extra samples are added only to a real attack. At 48 samples per millisecond 10 ms
    // become 482, while 0 stays 0 and skips the stage.
    AttackLength = a > 0 ? a + 2 : 0;
    AttackIncrement = Reciprocal(AttackLength);
    // AttackScale shortens the crossfade along with the attack.
    CrossfadeLength = std::max(0, RoundF(float(CrossfadeMs) * f * AttackScale));
    CrossfadeStep = Reciprocal(CrossfadeLength);
    DecayLength = std::max(0, RoundF(DecayTime * f * DecayScale));
    DecayIncrement = Reciprocal(DecayLength);
    ReleaseLength = std::max(0, RoundF(ReleaseTime * f * ReleaseScale));
    ReleaseIncrement = Reciprocal(ReleaseLength);
}

void TDSPEnvelope::SetGate(float Value)
{
    TakePendingReset();
    // Only the change between open and closed counts, so going from 0.8 to 0.5 returns here with
    // Gate and Velocity as they were.
    if ((Gate > 0.0f) == (Value > 0.0f)) return; // velocity changes while held are ignored
    Gate = Value;
    // Both edges restart the count, as the release is measured in Position too.
    Position = 0;
    if (Value <= 0.0f) return; // the release starts from the held level
    Finished = false;
    Velocity = Value;
    HeldLevel = Level;
    NoteStartLevel = Level;
    if (HardRetrigger) {
        Level = 0.0f;
        OutputValue = 0.0f;
        Crossfading = false;
        return;
    }
    Crossfading = true;
    // The level must be saved before it is cleared below; the new attack is then blended in from
    // it, so a retrigger doesn't click.
    CrossfadeStart = Level;
    CrossfadeCounter = 0;
    OutputValue = Level * Velocity;
    Level = 0.0f;
}

// Unlike SetGate this accepts any new value, also while held, and leaves Position alone; callers
// that start or end a note reset it themselves.
void TDSPEnvelope::SetGateValue(float Value)
{
    TakePendingReset();
    if (Value == Gate) return;
    Gate = Value;
    GateChanged();
}

void TDSPEnvelope::GateChanged()
{
    // Closing the gate keeps the old Velocity, so a release is still scaled by the note that
    // started it.
    if (Gate <= 0.0f) return;
    Finished = false;
    Velocity = Gate;
}

void TDSPEnvelope::SetVelocity(float Value)
{
    // With a fixed level the note's own velocity is ignored altogether, even when it is 0. A
    // result of 0 closes the gate.
    const float v = UseFixedLevel ? FixedLevel * VelocityScale : VelocityScale * Value;
    SetGateValue(v);
}

void TDSPEnvelope::StartCrossfade(float From, int32_t Ms)
{
    CrossfadeMs = Ms;
    CrossfadeStart = From;
    CrossfadeCounter = 0;
    // A length of 0 ms switches the crossfade off. The recalculation is needed because its length
    // in samples comes from CrossfadeMs.
    Crossfading = Ms > 0;
    RecalcPending = true;
}

void TDSPEnvelope::Restart(float NewVelocity)
{
    TakePendingReset();
    FromAttackOffset = false;
    AttackOffset = 0.0f;
    Crossfading = false;
    CrossfadeMs = kLegatoCrossfadeMs;
    OutputValue = 0.0f;
    Level = 0.0f;
    HeldLevel = 0.0f;
    SetVelocity(NewVelocity);
    // SetVelocity doesn't touch Position, so the count has to be cleared here for the note to
    // begin at its first stage.
    Position = 0;
    ClearNoteState();
    OscDelayActive = OscDelayMode >= 1;
    Recalculate();
}

// Takes over the place of a held note: position, velocity and gate come from Previous, so
// NewVelocity matters only when Previous has already been released and TakeOver is used instead.
void TDSPEnvelope::ContinueLegato(TDSPEnvelope* Previous, const TVoiceNoteStart& Trigger, float NewVelocity)
{
    if (!Previous) return;
    TakePendingReset();
    Previous->TakePendingReset();
    if (Previous->Gate <= 0.0f) {
        TakeOver(Previous, Trigger, NewVelocity);
        return;
    }
    if (Previous == this) return;
    // Must come before Level is overwritten, as the fade starts from this envelope's own level.
    StartCrossfade(Level, kLegatoCrossfadeMs);
    FromAttackOffset = false;
    Position = Previous->Position;
    Level = Previous->HeldLevel;
    HeldLevel = Previous->HeldLevel;
    OutputValue = Previous->OutputValue;
    Finished = Previous->Finished;
    Velocity = Previous->Velocity;
    Gate = Previous->Gate;
    // The three note starts treat the modes differently: a fresh note delays in any mode from 1
    // up, a take-over in modes 1 and 3, and a legato start only in mode 3.
    OscDelayActive = OscDelayMode == 3;
    Recalculate();
}

void TDSPEnvelope::TakeOver(TDSPEnvelope* Previous, const TVoiceNoteStart& Trigger, float NewVelocity)
{
    if (Previous) Previous->TakePendingReset();
    // Read before Restart, which clears Level, since Previous may be this same envelope.
    const float from = Previous ? Previous->Level : 0.0f;
    Restart(NewVelocity);
    // Set after Restart, which clears both the offset and the crossfade. A level of 0.5 with
    // factor 1.5 gives an offset of 0.75; larger products stop at 1.
    AttackOffset = std::clamp(from * Trigger.LevelFactor, 0.0f, 1.0f);
    FromAttackOffset = true;
    StartCrossfade(from, dsp::ScaleStepCount(kTakeOverMinimumMs, Trigger.TimeFactor, DelayTime + AttackTime));
    OscDelayActive = OscDelayMode == 1 || OscDelayMode == 3;
    Recalculate();
}

// Fades from this envelope's own level while keeping its gate, position and crossfade length; only
// the held level and output come from Previous.
void TDSPEnvelope::TakeOverLevel(TDSPEnvelope* Previous)
{
    TakePendingReset();
    if (Previous) Previous->TakePendingReset();
    CrossfadeStart = Level;
    CrossfadeCounter = 0;
    Crossfading = true;
    if (Previous) {
        HeldLevel = Previous->HeldLevel;
        OutputValue = Previous->OutputValue;
    }
    Level = 0.0f;
}

// Copies the state of the note but not times, scales or modes, which must already match for the
// copy to sound the same.
void TDSPEnvelope::CopyVoiceState(const TDSPEnvelope& From)
{
    Level = From.Level;
    HeldLevel = From.HeldLevel;
    NoteStartLevel = From.NoteStartLevel;
    Position = From.Position;
    Gate = From.Gate;
    Velocity = From.Velocity;
    Finished = From.Finished;
    Crossfading = From.Crossfading;
    CrossfadeMs = From.CrossfadeMs;
    CrossfadeCounter = From.CrossfadeCounter;
    CrossfadeStart = From.CrossfadeStart;
    AttackOffset = From.AttackOffset;
    FromAttackOffset = From.FromAttackOffset;
    OscDelayActive = From.OscDelayActive;
    ResetFrame = From.ResetFrame;
    InputValue = From.InputValue;
    OutputValue = From.OutputValue;
    // The copied CrossfadeMs may differ from the one the present CrossfadeLength was made from.
    RecalcPending = true;
}

void TDSPEnvelope::Silence()
{
    TakePendingReset();
    OutputValue = 0.0f;
    Level = 0.0f;
    HeldLevel = 0.0f;
}

void TDSPEnvelope::Reset()
{
    // Velocity and Level survive, so with Position back at 0 the release starts from the present
    // level.
    SetGateValue(0.0f);
    Position = 0;
    Crossfading = false;
    FromAttackOffset = false;
    OscDelayActive = false;
}

void TDSPEnvelope::StepMillisecond()
{
    // A Process that leaves Position alone, or moves it a whole millisecond itself, fails the test
    // below and isn't advanced twice.
    const int32_t before = Position;
    Process();
    // The per-sample members moved one sample; the rest of the millisecond follows.
    if (Position == before + 1) Position += Info->SamplesPerMs - 1;
}

float TDSPEnvelope::LogLevel(float Level, float Velocity)
{
    // Maps level 0 to 1 and level 1 to 0.1, so the negative logarithm runs from 0 to 1; level 0.5
    // gives about 0.26. The check below guards against levels far enough above 1 to make the
    // argument zero or negative.
    const float arg = (1.0f - Level) * 0.9f + 0.1f;
    return arg > 0.0f ? -std::log10(arg) * Velocity : 0.0f;
}

void TDSPEnvelope::ProcessLog()
{
    Process();
    // Only the output is reshaped; Level stays linear, so the stages and the release aren't
    // affected.
    OutputValue = LogLevel(Level, Velocity);
}

void TDSPEnvelope::FillOutput(bool Log)
{
    TakePendingReset();
    if (RecalcPending) Recalculate();
    const int32_t n = RenderBlockLength();
    for (int32_t i = 0; i < n; ++i) {
        if (Log)
            ProcessLog();
        else
            Process();
        OutputBlock[i] = OutputValue;
    }
}

void TDSPEnvelope::ProcessInputSample()
{
    Process();
    OutputBlock[CurrentSampleIndex] = OutputValue;
}

void TDSPEnvelope::ProcessSampleLog()
{
    ProcessLog();
    OutputBlock[CurrentSampleIndex] = OutputValue;
}

// Brings the lengths up to date and writes nothing to the buffer.
void TDSPEnvelope::RenderLevels(float*)
{
    if (RecalcPending) Recalculate();
}

// ---- the gated members ----

void TDSPADSR::ReadInputs(int32_t i)
{
    SetGate(Inputs[0][i]);
    SetAttack(Inputs[1][i]);
    SetDecay(Inputs[2][i]);
    SetSustain(Inputs[3][i]);
    SetRelease(Inputs[4][i]);
}

// The same rendering as RenderLevels, but scaled by the note's velocity.
void TDSPADSR::ProcessInPlace(float* Buffer) { RenderBlock(Buffer, Velocity); }

void TDSPADSR::RenderLevels(float* Buffer) { RenderBlock(Buffer, 1.0f); }

void TDSPADSR::ResetAt(int32_t Frame)
{
    ResetFrame = 0;
    // With nothing held before the frame there is no block to split, so the reset happens now.
    // Otherwise the frame waits for the next RenderBlock.
    if (Frame <= 0 || Gate <= 0.0f) {
        Reset();
        return;
    }
    ResetFrame = Frame;
}

void TDSPADSR::RenderBlock(float* Buffer, float Gain)
{
    if (RecalcPending) Recalculate();
    const int32_t n = MsLengthFor(Buffer);
    if (n <= 0) return;
    // A frame past the end counts as the end of the block: the whole block is held and the release
    // begins with the next one.
    const int32_t k = std::min(ResetFrame, n);
    if (k <= 0) {
        RenderRun(Buffer, n, Gain);
        HeldOutputValue = OutputValue;
        return;
    }
    // The held part up to the reset's frame, then the release from there.
    ResetFrame = 0;
    // Worked out before rendering moves Position: the value the block's last sample would have had
    // if the gate had stayed open.
    const float heldEnd = std::clamp(HeldValueAt(n - 1) * Gain, 0.0f, 1.0f);
    RenderRun(Buffer, k, Gain);
    HeldOutputValue = Gate > 0.0f ? heldEnd : OutputValue;
    Reset();
    if (RecalcPending) Recalculate();
    // With a reset at frame 20 of 48, the 20 held samples are followed by 28 of release.
    if (k < n) RenderRun(Buffer + k, n - k, Gain);
}

// Sample j of a held block whose stage was chosen at position P.
inline float TDSPADSR::GateOnValue(int32_t P, int32_t j) const
{
    const int32_t A = AttackLength;
    // The stage depends on P alone and j only runs its formula on. With an attack of 100 samples
    // and P at 90, samples 10 and later stay at 1 until the next block picks the decay.
    if (P < A) return AttackValue(std::min(float(P + j) * AttackIncrement, 1.0f));
    if (P < A + DecayLength) {
        // Halfway through the decay with sustain 0.4 this gives 1 - 0.5 * 0.6 = 0.7.
        const float v = 1.0f - float(P - A + j) * DecayIncrement * (1.0f - EffectiveSustain);
        return std::max(v, EffectiveSustain);
    }
    return EffectiveSustain;
}

// Sample j of a block rendered held from here, crossfade included, as RenderRun gives it.
float TDSPADSR::HeldValueAt(int32_t j) const
{
    float v = GateOnValue(Position, j);
    // Counts ahead on a copy, so asking for a later sample doesn't advance the real crossfade.
    const int32_t counter = CrossfadeCounter + j;
    if (Crossfading && counter < CrossfadeLength)
        v = CrossfadeStart + (v - CrossfadeStart) * float(counter) * CrossfadeStep;
    return v;
}

void TDSPADSR::RenderRun(float* Buffer, int32_t n, float Gain)
{
    auto out = [Gain](float v) { return std::clamp(v * Gain, 0.0f, 1.0f); };
    if (Gate > 0.0f) {
        // The stage is chosen once per block; its formula runs on, capped at its end value.
        const int32_t p = Position;
        const int32_t A = AttackLength;
        // A running crossfade still changes the level during sustain, so the constant fill has to
        // wait until it is over.
        if (p >= A + DecayLength && !Crossfading) {
            // Held at the sustain level: one value for the whole block.
            Level = EffectiveSustain;
            dsp::Fill4(Buffer, n, out(Level));
            HeldLevel = Level;
            OutputValue = Buffer[n - 1];
            return;
        }
        for (int32_t j = 0; j < n; ++j) {
            Level = GateOnValue(p, j);
            ApplyCrossfade(1);
            Buffer[j] = out(Level);
        }
        // Stopping the count at the end of the decay marks the sustain and keeps Position from
        // growing through a long note.
        if (p < A + DecayLength) Position = std::min(p + n, A + DecayLength);
        HeldLevel = Level;
    } else if (Position >= ReleaseLength) {
        dsp::Fill4(Buffer, n, 0.0f);
        Level = 0.0f;
        HeldLevel = 0.0f;
        // Set only by the first block that starts after the release has run out, not by the one in
        // which it reaches zero.
        Finished = true;
    } else {
        // HeldLevel stays fixed during the release, so the slope is the same in each block: from
        // 0.6 over 300 samples it is 0.002 a sample.
        const float step = HeldLevel * ReleaseIncrement;
        float v = Level;
        for (int32_t j = 0; j < n; ++j) {
            v -= step;
            if (v < 0.0f) {
                // The level may cross zero in the middle of the block, and the rest must be
                // cleared because it isn't written otherwise.
                std::fill(Buffer + j, Buffer + n, 0.0f);
                v = 0.0f;
                break;
            }
            Buffer[j] = out(v);
        }
        Level = v;
        Position += n;
    }
    OutputValue = Buffer[n - 1];
}

void TDSPADREnvelope::ReadInputs(int32_t i)
{
    SetGate(Inputs[0][i]);
    SetAttack(Inputs[1][i]);
    SetDecay(Inputs[2][i]);
    // With no sustain input, release moves up to input 3; the input numbers differ between the
    // gated members.
    SetRelease(Inputs[3][i]);
}

void TDSPADEnvelope::ReadInputs(int32_t i)
{
    SetGate(Inputs[0][i]);
    SetAttack(Inputs[1][i]);
    SetDecay(Inputs[2][i]);
}

void TDSPADEnvelope::Recalculate()
{
    TDSPEnvelope::Recalculate();
    // Replaces the length the base has just computed, so speed and scales don't reach this
    // release: at 48 samples per millisecond it lasts 384 samples.
    ReleaseLength = RoundF(kFixedReleaseMs * float(Info->SamplesPerMs));
    ReleaseIncrement = Reciprocal(ReleaseLength);
}

void TDSPAEnvelope::ReadInputs(int32_t i)
{
    SetGate(Inputs[0][i]);
    SetAttack(Inputs[1][i]);
}

void TDSPDEnvelope::ReadInputs(int32_t i)
{
    SetGate(Inputs[0][i]);
    SetDecay(Inputs[1][i]);
}

void TDSPDREnvelope::ReadInputs(int32_t i)
{
    SetGate(Inputs[0][i]);
    SetDecay(Inputs[1][i]);
    SetRelease(Inputs[2][i]);
}

void TDSPDSREnvelope::ReadInputs(int32_t i)
{
    SetGate(Inputs[0][i]);
    SetDecay(Inputs[1][i]);
    SetSustain(Inputs[2][i]);
    SetRelease(Inputs[3][i]);
}

// ---- break level and second decay ----

void TDSPEnvelopeEx::SetBreakLevel(float Value) { Store(BreakLevel, std::clamp(Value, 0.0f, 1.0f)); }

void TDSPEnvelopeEx::Recalculate()
{
    TDSPEnvelope::Recalculate();
    // The speed and time scales leave the second decay alone.
    Decay2Length = std::max(0, RoundF(float(Info->SamplesPerMs) * Decay2Time));
    Decay2Increment = Reciprocal(Decay2Length);
}

float TDSPDBDREnvelope::GateOnLevel()
{
    const int32_t p = Position;
    if (p < DecayLength) {
        ++Position;
        // The level reached is what the second decay starts from.
        NoteStartLevel = std::max(1.0f - float(p) * DecayIncrement, BreakLevel);
        return NoteStartLevel;
    }
    if (p < DecayLength + Decay2Length) {
        ++Position;
        // Falls from the level reached to 0, after which Position stands still and the level stays
        // 0.
        return (1.0f - float(p - DecayLength) * Decay2Increment) * NoteStartLevel;
    }
    return 0.0f;
}

void TDSPDBDREnvelope::ReadInputs(int32_t i)
{
    SetGate(Inputs[0][i]);
    SetDecay(Inputs[1][i]);
    SetBreakLevel(Inputs[2][i]);
    SetDecay2(Inputs[3][i]);
    SetRelease(Inputs[4][i]);
}

// ---- the per-millisecond envelope with loops ----

TDSPADHADSR::TDSPADHADSR() { UseFixedLevel = true; }

void TDSPADHADSR::SetLoopMode(int16_t Value)
{
    if (Value == LoopMode) return;
    LoopMode = Value;
    // The loop's start and repeat count are derived from the mode in Recalculate.
    RecalcPending = true;
}

void TDSPADHADSR::Recalculate()
{
    RecalcPending = false;
    ClampScales();
    EffectiveSustain = std::clamp(SustainLevel * SustainScale, 0.0f, 1.0f);
    const float S = float(Info->SamplesPerMs);
    const float e = Speed * SpeedFactor * TimeScale;
    DelayLength = RoundF(S * DelayTime * e * DelayScale);
    // Process moves in whole milliseconds, so a shorter delay is dropped. The oscillator delay
    // below is taken from the result and vanishes with it.
    if (DelayLength < Info->SamplesPerMs) DelayLength = 0;
    OscDelayLength = std::max(0, RoundF(float(DelayLength) * OscDelayAmount));
    CrossfadeLength = std::max(0, RoundF(float(CrossfadeMs) * S * e * AttackScale));
    CrossfadeStep = Reciprocal(CrossfadeLength);
    const int32_t a = RoundF(e * S * AttackTime * AttackScale);
    AttackLength = a > 0 ? a + 1 : 0;
    AttackIncrement = Reciprocal(AttackLength);
    HoldLength = std::max(0, RoundF(e * S * HoldTime));
    Decay2Length = std::max(0, RoundF(e * S * Decay2Time));
    Decay2Increment = Reciprocal(Decay2Length);
    const int32_t o = RoundF(e * S * Attack2Time);
    Attack2Length = o > 0 ? o + 2 : 0;
    Attack2Increment = Reciprocal(Attack2Length);
    DecayLength = std::max(0, RoundF(DecayTime * S * e * DecayScale));
    DecayIncrement = Reciprocal(DecayLength);
    const int32_t u = RoundF(e * S * ReleaseTime * ReleaseScale);
    // Blends the envelope's own release with a linked length, already in samples. Own 4800, linked
    // 960 and a link of 0.25 give 3600 + 240 = 3840.
    ReleaseLength = std::max(0, RoundF((1.0f - ReleaseLink) * float(u) + ReleaseLink * LinkedRelease));
    ReleaseIncrement = Reciprocal(ReleaseLength);

    // The ends are running sums, so a stage of length 0 ends where it starts and Process passes
    // over it.
    DelayEnd = DelayLength;
    AttackEnd = DelayEnd + AttackLength;
    HoldEnd = AttackEnd + HoldLength;
    Decay2End = HoldEnd + Decay2Length;
    Attack2End = Decay2End + Attack2Length;
    DecayEnd = Attack2End + DecayLength;

    const int32_t m = LoopMode;
    if (m >= 2 && m <= 25) {
        // Modes 2 to 25 cycle through three loop starts: the attack, the hold and the fall after
        // the hold. The other modes loop from the second attack.
        const int32_t r = (m - 2) % 3;
        LoopStart = r == 0 ? DelayEnd : r == 1 ? AttackEnd : HoldEnd;
    } else {
        LoopStart = Decay2End;
    }
    if (m <= 0)
        RepeatLimit = 0;
    else if (m <= 4)
        RepeatLimit = kEndless;
    else if (m <= 25) {
        static constexpr int16_t kRepeats[] = {1, 2, 3, 4, 8, 16, 32};
        // From mode 5 on, each group of three modes shares a repeat count. Mode 9 gives index 1,
        // so it repeats twice, and its loop starts at the hold.
        RepeatLimit = kRepeats[(m - 5) / 3];
    } else
        RepeatLimit = static_cast<int16_t>(m - 26);
}

void TDSPADHADSR::Process()
{
    if (RecalcPending) Recalculate();
    const int32_t S = Info->SamplesPerMs;
    if (Gate <= 0.0f) {
        ReleaseStep(S);
        return;
    }
    const int32_t p = Position;
    const float rest = 1.0f - EffectiveSustain;
    int32_t next = p + S;
    if (p < DelayEnd) {
        // After a take-over the delay waits at the carried-over level instead of at silence.
        Level = FromAttackOffset ? AttackOffset : 0.0f;
    } else if (p < AttackEnd) {
        Level = AttackValue(float(p - DelayEnd) * AttackIncrement);
    } else if (p < HoldEnd) {
        Level = 1.0f;
    } else if (p < Decay2End) {
        // The first fall goes from 1 to the sustain level, the second attack climbs back to 1 and
        // the last decay falls again. With sustain 0.4 the halfway point of each is 0.7.
        Level = 1.0f - float(p - HoldEnd) * Decay2Increment * rest;
    } else if (p < Attack2End) {
        Level = EffectiveSustain + float(p - Decay2End) * Attack2Increment * rest;
    } else if (p < DecayEnd) {
        Level = 1.0f - float(p - Attack2End) * DecayIncrement * rest;
        const bool mayRepeat = RepeatLimit == kEndless || RepeatCounter < RepeatLimit;
        // The jump is decided in the last millisecond of the final decay and lands exactly on
        // LoopStart, dropping any overshoot. A decay of length 0 never enters this branch, so such
        // an envelope doesn't loop.
        if (next >= DecayEnd && RepeatLimit != 0 && mayRepeat) {
            next = LoopStart;
            ++RepeatCounter;
        }
    } else {
        Level = EffectiveSustain;
        // Position stands still during sustain, so a long note can't overflow it.
        next = p;
    }
    Position = next;
    ApplyCrossfade(S);
    // Taken after the crossfade, so a release falls from the blended level.
    HeldLevel = Level;
}

void TDSPADHADSR::ProcessBlock()
{
    // One call stands for a millisecond, so a block is its milliseconds.
    if (RecalcPending) Recalculate();
    const int32_t n = RenderBlockLength();
    for (int32_t i = 0; i < n; ++i) {
        Process();
        // Writes the bare level, so velocity plays no part in this output.
        OutputBlock[i] = Level;
    }
}

// A closed gate counts as done, so a note released during its delay doesn't keep its owner
// waiting.
bool TDSPADHADSR::DelayDone() const { return !OscDelayActive || Gate <= 0.0f || Position >= OscDelayLength; }
