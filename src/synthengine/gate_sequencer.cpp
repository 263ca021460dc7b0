/*
 * Turns a table of off, tie and value steps into gate, pitch and level targets for each block. The
 * setters only store and mark the table dirty; Recalculate then derives each step's scaled value,
 * length, glide time and gate levels, and Process reads the current step from them before it moves
 * the clock on. The glide start points are carried from step to step, so they must be saved before
 * the step changes.
 */
#include "synthengine/gate_sequencer.h"

#include <algorithm>

#include "foundation/conversions.h"
#include "foundation/system_utils.h"

TDSPSequencer::TDSPSequencer() : ShapingSequencer(kGateSeqSteps) {}

void TDSPSequencer::SetStepValue(int32_t Index, int32_t V)
{
    if (Index < 0 || Index >= kGateSeqSteps) return;
    StepTable[Index].RawValue = int16_t(std::clamp(V, kGateStepOff, kGateStepTie));
    Dirty = true;
}

void TDSPSequencer::SetArpChord(int32_t V) { StoreAndRecalculate(ArpChord, int16_t(V)); }

void TDSPSequencer::SetUseTicks(bool V) { StoreAndRecalculate(UseTicks, V); }

// Index of the tie that continues step I, or -1. Off steps are skipped and the search wraps: with
// 10, off, tie, step 0 finds 2. It reads Value, so all values must be scaled first.
int32_t TDSPSequencer::NextTie(int32_t I) const
{
    const int32_t n = StepCount();
    for (int32_t k = (I + 1) % n; k != I; k = (k + 1) % n) {
        if (StepTable[k].Value == kGateStepOff) continue;
        return StepTable[k].Value == kGateStepTie ? k : -1;
    }
    return -1;
}

void TDSPSequencer::Recalculate()
{
    Dirty = false;
    const Shares s = TakeShares();
    const int32_t n = StepCount();
    for (int32_t i = 0; i < n; ++i) {
        Step& st = StepTable[i];
        st.TieFollows = false;
        st.Value = st.RawValue;
        // Off and tie are codes, not amounts: a ValueMod of 0.5 would turn the tie 64 into the
        // value 32.
        if (st.RawValue != kGateStepOff && st.RawValue != kGateStepTie)
            st.Value = std::clamp(RoundF(float(st.RawValue) * ValueMod), kGateStepOff, kGateStepTie);
    }
    PairLength = 2.0f * s.E;
    for (int32_t i = 0; i < n; ++i) {
        Step& st = StepTable[i];
        StepTiming& t = Timing[i];
        st.TieFollows = NextTie(i) != -1;
        st.Off = st.Value == kGateStepOff;
        st.GateOff = GateOffLevel * GateOffMod;
        st.GateOn = GateOnLevel * GateOnMod;
        const float l = SwungLength(i, s);
        t.GlideTime = s.B * l;
        float m = s.C < 0.999f ? SwungGate(i, l * s.C, s) : l;
        m = std::min(std::max(m, 0.001f), l);
        t.Length = l;
        t.OpenTime = m;
        if (st.Off || st.TieFollows) t.OpenTime = l;
        // A tied step closes to its own open level, so the gate doesn't dip before the tie.
        if (!st.Off && st.TieFollows) st.GateOff = st.GateOn;
    }
    BuildPatterns(41);
}

void TDSPSequencer::CopyState(const TDSPSequencer* Other)
{
    if (!Other || Other == this) return;
    CopyPlayState(*Other);
    // The count is held to 1..32 so that neither table is overrun.
    const int32_t n = std::clamp<int32_t>(Other->Steps, 1, kGateSeqSteps);
    std::copy_n(Other->StepTable, n, StepTable);
    std::copy_n(Other->Timing, n, Timing);
}

void TDSPSequencer::Process()
{
    if (Dirty) Recalculate();
    if (CurrentStep >= StepCount()) CurrentStep = 0;
    if (CyclesSpent() || Power == 0) {
        FillIdle();
        BlockLevelTarget = 0.0f;
        PitchNow = LevelNow = PitchFrom = LevelFrom = 0.0f;
        PitchOut = LevelOut = EnvOut = 0.0f;
    } else {
        const Step& st = StepTable[CurrentStep];
        const StepTiming& t = Timing[CurrentStep];
        CurrentOff = st.Off;
        Active = Power != 0 && !CurrentOff;
        const float elapsed = ElapsedTicks();
        if (st.Off) {
            GateTarget = OffStepGate;
        } else if (st.Value == kGateStepTie) {
            // In these two modes a tie leaves the gate target as it was while another tie follows,
            // and the last one lets it fall.
            const bool legacy = Power == 2 || Power == 4;
            if (!legacy)
                GateTarget = st.GateOn;
            else if (!st.TieFollows)
                GateTarget = st.GateOff;
        } else {
            ComputeStepTargets();
            // Also keeps a zero glide time out of the division below.
            if (elapsed >= t.GlideTime || !(Glide > 0.0f)) {
                PitchNow = float(PitchTarget);
                LevelNow = float(LevelTarget);
            } else {
                const float k = elapsed / t.GlideTime;
                PitchNow = PitchFrom + k * (float(PitchTarget) - PitchFrom);
                LevelNow = LevelFrom + k * (float(LevelTarget) - LevelFrom);
            }
            // A level of 63 gives 2.0.
            BlockLevelTarget = 2.0f * LevelNow / 63.0f;
            GateTarget = t.GateOpen ? st.GateOn : st.GateOff;
        }
        const float rampScale = float(SamplesPerMs()) * (UseTicks ? Transport->MsPerTick : 1.0f);
        FillEnvelope(rampScale);
        MixAndOutput(Transport->TickRate);
    }
    AdvanceClock(UseTicks, 1.0f);
    CloseGateWhenDue(StepTable[CurrentStep].Off);
    if (StepDue()) {
        // The next glide starts where this step ended, even if its own glide was cut short.
        PitchFrom = PitchNow;
        LevelFrom = LevelNow;
        NextStep();
    }
}
