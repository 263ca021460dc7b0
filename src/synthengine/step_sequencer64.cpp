/*
 * Plays a sequence of up to 64 steps, shaping gate, pitch and level with an envelope in each step.
 * Setters whose values feed the tables mark them Dirty; Recalculate then derives step lengths,
 * gate times and envelope times into StepTable and Timing, which share one index. Process reads
 * the current step from both, mixes the envelope into the targets and writes the output, and after
 * that advances the clock and, when due, the step.
 */
#include "synthengine/step_sequencer64.h"

#include <algorithm>
#include <cmath>

#include "foundation/conversions.h"
#include "foundation/system_utils.h"

namespace {

bool ValidStep(int32_t I) { return I >= 0 && I < kSeq64Steps; }

} // namespace

float LengthCodeFactor(int32_t Code)
{
    if (Code == kLengthCodeOff || Code == kLengthCodeTie) return 1.0f;
    // Codes 1..8 count quarters, so the default 4 gives 1. From 9 on the factor grows in a
    // straight line from 0: 504 gives 1 and 999 gives 2.
    if (Code >= 1 && Code <= 8) return 0.25f * float(Code);
    return float(Code - 9) / 990.0f * 2.0f;
}

float StepShape(float X, float C)
{
    // The curved part weighs 1 - h; at the straight middle curve (h = 1) it adds nothing.
    auto curved = [](float V, float H) {
        // The curved part fades out for H below 1/16, so at the extremes the result is flat: 0 for
        // C = 0 and 1 for C = 1.
        const float w = std::min(16.0f * H, 1.0f);
        return H == 1.0f ? 0.0f : (1.0f - H) * std::pow(V, 6.0f) * w;
    };
    float y;
    if (C < 0.5f) {
        // With C = 0.25 and X = 0.5, h is 0.5 and y is 0.25 + 0.5 * 0.0156 = 0.258. The other
        // branch mirrors this: C = 0.75 gives 0.742.
        const float h = 2.0f * C;
        y = h * X + curved(X, h);
    } else {
        const float h = 1.0f - 2.0f * (C - 0.5f);
        const float u = 1.0f - X;
        y = 1.0f - (h * u + curved(u, h));
    }
    return std::clamp(y, 0.0f, 1.0f);
}

TDSPSequencer64::TDSPSequencer64() : ShapingSequencer(kSeq64Steps) {}

void TDSPSequencer64::SetArpChord(int32_t V) { Store(ArpChord, int16_t(V)); }

void TDSPSequencer64::SetStepValue(int32_t Index, int32_t V)
{
    if (ValidStep(Index)) StepTable[Index].RawValue = int16_t(std::clamp(V, -128, 128));
    Dirty = true;
}

void TDSPSequencer64::SetStepLengthCode(int32_t Index, int32_t V)
{
    if (ValidStep(Index)) StepTable[Index].LengthCode = V;
    Dirty = true;
}

void TDSPSequencer64::SetStepCenter(int32_t Index, float V)
{
    if (ValidStep(Index)) StepTable[Index].Center = V;
    Dirty = true;
}

void TDSPSequencer64::SetStepCurve(int32_t Index, float V)
{
    // Curve and Amp are read from the step while it plays and need no recalculation; Center goes
    // into EnvRise and does.
    if (ValidStep(Index)) StepTable[Index].Curve = V;
}

void TDSPSequencer64::SetStepAmp(int32_t Index, float V)
{
    if (ValidStep(Index)) StepTable[Index].Amp = V;
}

void TDSPSequencer64::SetStepEnvLengthMode(int32_t V) { StoreAlways(StepEnvLengthMode, int16_t(V)); }

void TDSPSequencer64::SetStepEnvLengthMul(float V) { StoreAlways(StepEnvLengthMul, V); }

void TDSPSequencer64::SetStepEnvCurveMul(float V) { StoreAlways(StepEnvCurveMul, V); }

void TDSPSequencer64::SetStepEnvCenterMul(float V) { StoreAlways(StepEnvCenterMul, V); }

void TDSPSequencer64::SetStepEnvAmpMul(float V) { StoreAlways(StepEnvAmpMul, V); }

void TDSPSequencer64::SetUnit(int32_t V) { StoreAndRecalculate(Unit, uint8_t(V)); }

void TDSPSequencer64::Recalculate()
{
    Dirty = false;
    F = synth::UnitFactor(Unit);
    UnitTickMs = F * Transport->MsPerTick;
    const Shares s = TakeShares();
    const int32_t n = StepCount();
    for (int32_t i = 0; i < n; ++i) {
        // The look back wraps round, so a tie on the last step ties into step 0.
        StepTable[i].TiedIn = StepTable[(i + n - 1) % n].LengthCode == kLengthCodeTie;
        StepTable[i].Off = StepTable[i].LengthCode == kLengthCodeOff;
    }
    for (int32_t i = 0; i < n; ++i) {
        Step& st = StepTable[i];
        st.Value = st.RawValue;
        if (!st.Off && !st.TiedIn) st.Value = std::clamp(RoundF(float(st.RawValue) * ValueMod), -128, 128);
    }
    // Swing moves the split but not the sum: with swing 0.6 and step length 30 the two steps last
    // 36 and 24, together 60.
    PairLength = 2.0f * s.E;
    for (int32_t i = 0; i < n; ++i) {
        Step& st = StepTable[i];
        StepTiming& t = Timing[i];
        st.GateOff = GateOffLevel * GateOffMod;
        st.GateOn = GateOnLevel * GateOnMod;
        const float l = SwungLength(i, s);
        t.GlideTime = s.B * l;
        const float gate = s.C < 0.999f ? SwungGate(i, l * s.C, s) : l;
        // Keeps the gate time within the step: length 30, gate share 0.75 and swing 0.5 give 22.5
        // at code 4; code 8 doubles that to 45, which is cut to 30.
        const float m = std::min(std::max(LengthCodeFactor(st.LengthCode) * gate * StepEnvLengthMul, 0.001f), l);
        t.Length = l;
        t.OpenTime = st.Off || st.LengthCode == kLengthCodeTie ? l : m;
        // With both levels equal, a tie holds its gate level even after GateOpen turns false.
        if (st.LengthCode == kLengthCodeTie) st.GateOff = st.GateOn;
        float span;
        // Modes 4 and 5 read GlideTime and OpenTime, so both must be set above. Modes 1 and 6 use
        // the step length without its modulation.
        switch (StepEnvLengthMode) {
        case 1:
            span = StepLength;
            break;
        case 2:
            span = l;
            break;
        case 3:
            span = s.E;
            break;
        case 4:
            span = t.GlideTime;
            break;
        case 5:
            span = t.OpenTime / 2.0f;
            break;
        case 6:
            span = StepLength / 2.0f;
            break;
        case 7:
            span = l / 2.0f;
            break;
        case 8:
            span = s.E / 2.0f;
            break;
        default:
            span = t.OpenTime;
            break;
        }
        const float rise = st.Center * StepEnvCenterMul * span;
        // StepEnvelope divides by both times, hence the floor of 0.001.
        st.EnvRise = std::max(rise, 0.001f);
        st.EnvFall = std::max(span - rise, 0.001f);
    }
    BuildPatterns(synth::kMaxOctaves);
}

float TDSPSequencer64::StepEnvelope(const Step& S, float Elapsed) const
{
    const float c = S.Curve * StepEnvCurveMul;
    // A chain of tied steps shares one envelope: it rises in the first step, holds 1 where steps
    // join and falls in the last.
    if (Elapsed < S.EnvRise) return S.TiedIn ? 1.0f : StepShape(Elapsed / S.EnvRise, c);
    return S.LengthCode == kLengthCodeTie ? 1.0f : StepShape(1.0f - (Elapsed - S.EnvRise) / S.EnvFall, c);
}

void TDSPSequencer64::Restart()
{
    ShapingSequencer::Restart();
    ValueMod = 1.0f;
}

void TDSPSequencer64::CopyState(const TDSPSequencer64* Other)
{
    if (!Other || Other == this) return;
    CopyPlayState(*Other);
    ValueMod = Other->ValueMod;
}

void TDSPSequencer64::Process()
{
    // Idle calls return before the Dirty test, so changed settings wait for the next active call.
    if (CyclesSpent() || Power == 0) {
        // Idle freezes the clock, the envelope and the steps where they stand.
        ++IdleCount;
        FillIdle();
        if (IdleCount < 10) {
            PitchNow = LevelNow = PitchFrom = LevelFrom = BlockLevelTarget = 0.0f;
            LevelOut = PitchOut = EnvOut = 0.0f;
        }
        return;
    }
    IdleCount = 0;
    if (Dirty) Recalculate();
    // The step count may have shrunk since the last call, so this comes before the table entries
    // are picked.
    if (CurrentStep >= StepCount()) CurrentStep = 0;
    const Step& st = StepTable[CurrentStep];
    const StepTiming& t = Timing[CurrentStep];
    CurrentOff = st.Off;
    Active = Power != 0 && !CurrentOff;
    const float elapsed = ElapsedTicks();
    const uint8_t x = XMode <= 3 ? XMode : 0;
    if (st.Off) {
        GateTarget = OffStepGate;
    } else if ((x == 1 || x == 3) && st.TiedIn) {
        // These modes leave pitch and level as the tying step left them; the step that ends the
        // chain sends the gate to its off level.
        if (st.LengthCode != kLengthCodeTie) GateTarget = st.GateOff;
    } else {
        ComputeStepTargets();
        const float e = StepEnvelope(st, elapsed);
        const float ea = e * st.Amp * StepEnvAmpMul;
        const float gateEnv = x == 3 ? e : ea;
        const float pitchEnv = x == 2 || x == 3 ? e : ea;
        const float l = float(LevelTarget), p = float(PitchTarget);
        const float levelMix = l * (1.0f - StepEnvToLevel) + l * ea * StepEnvToLevel;
        const float pitchMix =
            p * (1.0f - StepEnvToPitch) + p * pitchEnv * StepEnvToPitch + StepEnvPlusPitch * pitchEnv;
        // A GlideTime of 0 passes the first test, which keeps the division below away from zero.
        if (elapsed >= t.GlideTime || !(Glide > 0.0f)) {
            LevelNow = levelMix;
            PitchNow = pitchMix;
        } else {
            const float k = elapsed / t.GlideTime;
            LevelNow = LevelFrom + k * (levelMix - LevelFrom);
            PitchNow = PitchFrom + k * (pitchMix - PitchFrom);
        }
        BlockLevelTarget = 2.0f * LevelNow / 128.0f;
        const float g = t.GateOpen ? st.GateOn : st.GateOff;
        GateTarget = g * (1.0f - StepEnvToGate) + gateEnv * g * StepEnvToGate;
    }
    FillEnvelope(float(SamplesPerMs()) * (Unit != 0 ? UnitTickMs : 1.0f));
    MixAndOutput(Transport->TickRate * F);
    // The clock moves after the output is written, so a gate or step that ends here takes effect
    // in the next call.
    AdvanceClock(Unit != 0, F);
    CloseGateWhenDue(st.Off);
    if (StepDue()) {
        // Saved before NextStep, because the new step glides from the values this one ended on.
        PitchFrom = PitchNow;
        LevelFrom = LevelNow;
        NextStep();
    }
}
