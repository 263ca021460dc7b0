/*
 * Renders a gain signal in blocks of SamplesPerMs samples from gate, level and envelope.
 * FillEnvelope writes the bare envelope into OutputBlock, and MixAndOutput then reads it there,
 * replaces it with the gain and moves the envelope time on, so the two have to run in that order;
 * FillIdle fills the block on its own. GatePrev and LevelPrev hold where the last block was
 * heading, so that the next ramp joins it without a jump. Restart sets up the starting state.
 */
#include "synthengine/shaping_sequencer.h"

#include <algorithm>
#include <cmath>

#include "foundation/system_utils.h"

namespace synth {

ShapingSequencer::ShapingSequencer(int32_t StepCapacity) : SequencerCore(StepCapacity)
{
    GetCurveFunction(0, CurveRoutine);
    SetBuffered(true);
    SetInfo(DefaultRateInfo);
}

void ShapingSequencer::SetEnvCurve(int32_t Value)
{
    // Number and routine have to change together: MixAndOutput skips CurveRoutine when the number
    // is 0 and calls it otherwise.
    EnvCurve = int16_t(Value);
    GetCurveFunction(Value, CurveRoutine);
}

void ShapingSequencer::ComputeStepTargets()
{
    const int32_t value = StepValue(CurrentStep);
    PitchTarget = ForceLoose(SourcePitch(PitchSource, value));
    LevelTarget = SourcePitch(LevelSource, value);
}

void ShapingSequencer::Restart()
{
    // Seeding comes first because RestartEnvelope can already draw a random spacing, and a restart
    // with the same seed has to repeat it.
    Random.SetSeed(Seed);
    Dirty = true;
    Recalculate();
    RestartEnvelope();
    OctaveIndex = NoteIndex = 0;
    PickStepOffsets();
    RestartClock();
    PitchFrom = LevelFrom = float(StepValue(0));
    GatePrev = LevelPrev = 0.0f;
    Timing[0].GateOpen = true;
    ComputeStepTargets();
    LevelOutScale = PitchOutScale = GateOutScale = 1.0f;
}

// Takes over the position of a running sequencer but not its settings, such as envelope times and
// amounts. Random is included, so both draw the same numbers from here on. A new field that
// changes while playing needs a line here too.
void ShapingSequencer::CopyPlayState(const ShapingSequencer& o)
{
    DelayCounter = o.DelayCounter;
    EnvLevel = o.EnvLevel;
    ReleaseStart = o.ReleaseStart;
    SpaceStart = o.SpaceStart;
    CycleCount = o.CycleCount;
    SampleCounter = o.SampleCounter;
    EnvTime = o.EnvTime;
    OctaveIndex = o.OctaveIndex;
    NoteIndex = o.NoteIndex;
    NoteCount = o.NoteCount;
    OctaveCount = o.OctaveCount;
    std::copy_n(o.NoteList, kMaxNotes, NoteList);
    std::copy_n(o.OctaveList, kMaxOctaves, OctaveList);
    Clock = o.Clock;
    StepStart = o.StepStart;
    PairStart = o.PairStart;
    CurrentStep = o.CurrentStep;
    PitchFrom = o.PitchFrom;
    LevelFrom = o.LevelFrom;
    GatePrev = o.GatePrev;
    LevelPrev = o.LevelPrev;
    LevelOutScale = o.LevelOutScale;
    PitchOutScale = o.PitchOutScale;
    GateOutScale = o.GateOutScale;
    PitchTarget = o.PitchTarget;
    LevelTarget = o.LevelTarget;
    SpaceTime = o.SpaceTime;
    OctaveOffset = o.OctaveOffset;
    ChordOffset = o.ChordOffset;
    Random = o.Random;
}

void ShapingSequencer::ComputeSpaceTime()
{
    // A spacing up to 0.001 counts as none and draws no random number. With SpaceRandom set, a
    // draw of 0.5 and an EnvSpace of 100 give 75.
    SpaceTime = EnvSpace <= 0.001f ? 0.0f : EnvSpace * (SpaceRandom ? Random.NextFloat() + 0.25f : 1.0f);
}

void ShapingSequencer::RestartEnvelope()
{
    ComputeSpaceTime();
    DelayCounter = 0;
    EnvLevel = 1.0f;
    // kNotYet marks a segment as not reached; FillEnvelope replaces it with the sample count in
    // the segment's first block.
    ReleaseStart = SpaceStart = kNotYet;
    CycleCount = SampleCounter = 0;
    EnvTime = 0.0f;
}

void ShapingSequencer::FillIdle()
{
    const float target = GateOnLevel;
    const int32_t spm = SamplesPerMs();
    const float levelPrev = LevelPrev, levelAmount = LevelAmount, gatePrev = GatePrev, gateAmount = GateAmount;
    // Idle since the last block: the level term is exactly 1, and without gate depth so is the
    // gain; the same values as the full formula, without its per-sample work. A gate open at 1
    // gives exactly 1 too: (1 - d) + d rounds to 1 for every d in 0..1.
    const bool settled = levelPrev == 0.0f && gatePrev == target && std::isfinite(levelAmount) && std::isfinite(target);
    // The finite tests in settled matter because infinity times zero is NaN, which the constant 1
    // would not reproduce.
    if (BlockUnread) {
        // Nobody reads the block this millisecond.
    } else if (settled && (gateAmount == 0.0f || (target == 1.0f && std::isfinite(gateAmount)))) {
        FillSamples(OutputBlock, spm, [](int32_t) { return 1.0f; });
    } else if (settled) {
        FillSamples(OutputBlock, spm, [&](int32_t i) {
            const float d = float(i) / float(spm);
            return 1.0f - (1.0f - ((1.0f - d) * target + d * target)) * gateAmount;
        });
    } else {
        FillSamples(OutputBlock, spm, [&](int32_t i) {
            const float d = float(i) / float(spm);
            const float level = ((1.0f - d) * levelPrev) * levelAmount + 1.0f;
            return level * (1.0f - (1.0f - ((1.0f - d) * gatePrev + d * target)) * gateAmount);
        });
    }
    // Updated even when the block was skipped. After one idle block both previous values are at
    // rest, so the next one can take the settled path.
    GateTarget = GatePrev = target;
    LevelPrev = 0.0f;
    GateOut = GateOnLevel;
}

void ShapingSequencer::FillEnvelope(float RampScale)
{
    const int32_t spm = SamplesPerMs();
    float* env = OutputBlock;
    // A flat block has the same envelope value in each sample, which lets MixAndOutput apply the
    // curve once.
    EnvFlat = false;
    if (EnvTime < EnvDelay && DelayCounter != kNoDelay) {
        // Only the first call after a restart moves toward 1; later delay calls are silent.
        if (DelayCounter < spm - 1) {
            for (int32_t i = 0; i < spm; ++i)
                env[i] = EnvLevel + (1.0f - EnvLevel) * Ramp(i);
            EnvLevel = env[spm - 1];
        } else {
            std::fill(env, env + spm, 0.0f);
            EnvLevel = 0.0f;
            EnvFlat = true;
        }
        // SampleCounter is left alone during the delay, so the attack ramp still begins at sample
        // 0.
        DelayCounter += spm;
        return;
    }
    // The envelope time holds for the whole block, so one segment fills it.
    const float t = EnvTime - EnvDelay;
    const int32_t first = SampleCounter;
    if (t >= 0.0f && t < EnvAttack) {
        // RampScale turns the envelope time into samples: an attack of 30 with a scale of 10 lasts
        // 300 samples, so sample 48 is at 0.16.
        const float length = EnvAttack * RampScale;
        FillSamples(env, spm, [=](int32_t i) { return float(first + i) / length; });
        EnvLevel = 1.0f;
    } else if (EnvPeak < 0.005f || (t >= 0.0f && t < EnvAttack + EnvPeak)) {
        // A peak below 0.005 holds the level at 1 once the attack is over, without release;
        // MixAndOutput uses the same limit to keep the cycle from ending, so change both together.
        std::fill(env, env + spm, 1.0f);
        EnvLevel = 1.0f;
        EnvFlat = true;
    } else if (t >= 0.0f && t < EnvAttack + EnvPeak + EnvRelease) {
        // Latched in the first release block, so that the fall starts at 1 whatever the sample
        // count is by then.
        if (ReleaseStart == kNotYet) ReleaseStart = first;
        const float length = EnvRelease * RampScale;
        const int32_t from = first - ReleaseStart;
        FillSamples(env, spm, [=](int32_t i) { return 1.0f - float(from + i) / length; });
        EnvLevel = 0.0f;
    } else {
        const float startLevel = EnvLevel;
        bool rise = false;
        if (SpaceTime > 0.0f) {
            if (SpaceStart == kNotYet) SpaceStart = first;
            rise = first - SpaceStart < spm;
        }
        if (rise) {
            FillSamples(env, spm,
                        [=](int32_t i) { return startLevel + (1.0f - startLevel) * (float(i) / float(spm)); });
        } else {
            std::fill(env, env + spm, 0.0f);
            EnvFlat = true;
        }
        EnvLevel = 0.0f;
    }
    SampleCounter = first + spm;
}

void ShapingSequencer::MixAndOutput(float Ticks)
{
    // Curve 0 is the identity: no call per sample for it, and a flat block needs one call.
    const bool curved = EnvCurve != 0;
    float* out = OutputBlock;
    // Read before the fill below overwrites the block. The curve is applied to this copy, so the
    // loop over the samples does not curve sample 0 twice.
    float env0 = out[0];
    if (curved) CurveRoutine(env0);
    // Locals, as the block could alias the fields.
    const int32_t spm = SamplesPerMs();
    const float gatePrev = GatePrev, gateTarget = GateTarget, levelPrev = LevelPrev, levelTarget = BlockLevelTarget;
    const float gateAmount = GateAmount, levelAmount = LevelAmount;
    const float gateEnvAmount = GateEnvAmount, gateEnvBase = GateEnvBase;
    const float levelEnvAmount = LevelEnvAmount, levelEnvBase = LevelEnvBase;
    if (EnvFlat) {
        const float gateEnv = gateEnvAmount * env0 + gateEnvBase;
        const float levelEnv = levelEnvAmount * env0 + levelEnvBase;
        FillSamples(out, spm, [&](int32_t i) {
            const float d = float(i) / float(spm);
            const float g = ((1.0f - d) * gatePrev + d * gateTarget) * gateEnv;
            const float v = ((1.0f - d) * levelPrev + d * levelTarget) * levelEnv;
            // The amounts are depths: with v 0.2, level amount 0.5, g 0.5 and gate amount 1 the
            // gain is 1.1 * 0.5 = 0.55, and with both amounts 0 it is 1.
            return (v * levelAmount + 1.0f) * (1.0f - (1.0f - g) * gateAmount);
        });
    } else {
        if (curved)
            for (int32_t i = 0; i < spm; ++i)
                CurveRoutine(out[i]);
        FillSamples(out, spm, [&](int32_t i) {
            const float d = float(i) / float(spm);
            const float e = out[i];
            const float g = ((1.0f - d) * gatePrev + d * gateTarget) * (gateEnvAmount * e + gateEnvBase);
            const float v = ((1.0f - d) * levelPrev + d * levelTarget) * (levelEnvAmount * e + levelEnvBase);
            return (v * levelAmount + 1.0f) * (1.0f - (1.0f - g) * gateAmount);
        });
    }
    EnvOut = env0;
    GateOut = (GateEnvAmount * env0 + GateEnvBase) * GateTarget;
    PitchOut = (PitchEnvAmount * env0 + PitchEnvBase) * PitchNow;
    LevelOut = LevelNow * (LevelEnvAmount * env0 + LevelEnvBase);
    GatePrev = GateTarget;
    LevelPrev = BlockLevelTarget;
    EnvTime += Ticks;
    // With delay 5, attack 10, peak 20, release 30 and space 40 the cycle ends once EnvTime
    // reaches 105.
    if (EnvAttack + EnvPeak + EnvRelease + SpaceTime <= EnvTime - EnvDelay && EnvPeak >= 0.005f) {
        EnvTime = 0.0f;
        SampleCounter = 0;
        ReleaseStart = SpaceStart = kNotYet;
        ++CycleCount;
        ComputeSpaceTime();
        DelayCounter = kNoDelay;
    }
}

} // namespace synth
