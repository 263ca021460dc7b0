/*
 * Turns a row of steps into note events, bend and controller values, one Process call at a time.
 * The step setters write the table and mark it dirty; Recalculate, run at the top of the next
 * Process, derives from it the tie and overlap flags, the levels, and the gate and glide times.
 * Process then plays the current step, advances the clock and moves on when the next step is due.
 * Events last for one call, so a caller has to read them before the next.
 */
#include "synthengine/midi_step_sequencer.h"

#include <algorithm>

#include "foundation/conversions.h"
#include "foundation/music_theory.h"
#include "foundation/system_utils.h"

namespace {

// Checks against the table's 64 places, not the step count in use, so steps beyond the played row
// can be set too.
bool ValidStep(int32_t I) { return I >= 0 && I < kMidiSeqSteps; }

// Modes 2 to 8 mark the multiples of Mode; 9 to 14 repeat a pattern of 8 or 16 steps, so mode 9
// marks 0, 3, 6, 8, 11, 14 and so on. A mode outside 1 to 14 marks nothing.
bool Marked(int32_t Mode, int32_t I)
{
    const auto in = [](int32_t V, std::initializer_list<int32_t> Set) {
        return std::find(Set.begin(), Set.end(), V) != Set.end();
    };
    if (Mode == 1) return true;
    if (Mode >= 2 && Mode <= 8) return I % Mode == 0;
    switch (Mode) {
    case 9:
        return in(I % 8, {0, 3, 6});
    case 10:
        return in(I % 8, {0, 3, 4, 6});
    case 11:
        return in(I % 8, {0, 4, 6});
    case 12:
        return in(I % 16, {0, 3, 4, 7, 8, 11, 12, 13, 14, 15});
    case 13:
        return in(I % 16, {0, 2, 3, 4, 6, 7, 8, 10, 11, 12, 14});
    case 14:
        return !in(I % 16, {2, 5, 8, 11, 14});
    default:
        return false;
    }
}

} // namespace

TDSPMIDIStepSequencer::TDSPMIDIStepSequencer() : SequencerCore(kMidiSeqSteps) {}

void TDSPMIDIStepSequencer::SetPower(bool V) { Store(Power, V); }
void TDSPMIDIStepSequencer::SetPitchSource(int32_t V) { Store(PitchSource, V); }
void TDSPMIDIStepSequencer::SetArpChord(int32_t V) { Store(ArpChord, int16_t(V)); }
void TDSPMIDIStepSequencer::SetArpChance(float V) { Store(ArpChance, V); }
void TDSPMIDIStepSequencer::SetDiatonicChance(float V) { Store(DiatonicChance, V); }
void TDSPMIDIStepSequencer::SetDiatonic(bool V) { Store(Diatonic, V); }

void TDSPMIDIStepSequencer::SetOverlapMode(int32_t V) { StoreAlways(OverlapMode, int16_t(V)); }

// An index out of range writes nothing but still sets Dirty. The cast narrows without a clamp: a
// level of 200 would be kept as -56, so callers have to stay within the field's type.
#define TLV_STEP_SETTER(Name, Field, Type)                                                                             \
    void TDSPMIDIStepSequencer::Name(int32_t Index, int32_t V)                                                         \
    {                                                                                                                  \
        if (ValidStep(Index)) StepTable[Index].Field = Type(V);                                                        \
        Dirty = true;                                                                                                  \
    }
TLV_STEP_SETTER(SetStepLevel, RawLevel, int8_t)
TLV_STEP_SETTER(SetStepPitch, Pitch, int8_t)
TLV_STEP_SETTER(SetStepLengthScale, LengthScale, int8_t)
TLV_STEP_SETTER(SetStepGlide, GlidePercent, int8_t)
TLV_STEP_SETTER(SetStepBend, Bend, int16_t)
TLV_STEP_SETTER(SetStepMod1, Mod1, int16_t)
TLV_STEP_SETTER(SetStepMod2, Mod2, int16_t)
TLV_STEP_SETTER(SetStepMod3, Mod3, int16_t)
#undef TLV_STEP_SETTER

void TDSPMIDIStepSequencer::SetUnit(int32_t V) { StoreAndRecalculate(Unit, uint8_t(V)); }

// Adds overlaps the steps did not ask for themselves. It skips steps that are off, tied or already
// overlapping, so Recalculate has to set those flags first. The last step overlaps into step 0.
void TDSPMIDIStepSequencer::ApplyOverlapPattern()
{
    const int32_t n = StepCount();
    for (int32_t i = 0; i < n; ++i) {
        Step& s = StepTable[i];
        if (!Marked(OverlapMode, i) || s.Tie || s.Overlap || s.Off) continue;
        s.Overlap = true;
        StepTable[(i + 1) % n].OverlapIn = true;
    }
}

void TDSPMIDIStepSequencer::Recalculate()
{
    Dirty = false;
    const Shares s = TakeShares();
    const int32_t n = StepCount();
    // A pass resets and sets one seam: what the step before hands over and what step j takes in.
    // For j = 0 the step before is the last one, so the row closes into a ring.
    for (int32_t j = 0; j < n; ++j) {
        Step& prev = StepTable[(j + n - 1) % n];
        Step& st = StepTable[j];
        prev.Tie = prev.Overlap = false;
        st.TiedIn = st.OverlapIn = st.Off = false;
        st.Off = st.LengthScale == kLengthScaleOff;
        if (prev.LengthScale == kLengthScaleOver) {
            st.OverlapIn = true;
            prev.Overlap = true;
        } else if (prev.LengthScale == kLengthScaleTie) {
            st.TiedIn = true;
            prev.Tie = true;
        }
    }
    if (OverlapMode != 0) ApplyOverlapPattern();
    for (int32_t k = 0; k < n; ++k) {
        Step& st = StepTable[k];
        st.Level = st.RawLevel;
        // A raw level of 50 with a ValueMod of 1.5 gives 75, held at 64.
        if (!st.Off && !st.TiedIn) st.Level = int8_t(std::clamp(RoundF(float(st.RawLevel) * ValueMod), -64, 64));
    }
    PairLength = 2.0f * s.E;
    for (int32_t k = 0; k < n; ++k) {
        const Step& st = StepTable[k];
        StepTiming& t = Timing[k];
        const float l = SwungLength(k, s);
        t.GlideTime = s.B * l * (1.0f + float(st.GlidePercent) / 100.0f);
        const bool whole = st.Off || st.Tie || st.Overlap;
        // Scale 0 gives the shared gate s.C, -99 shuts it and 98 nearly doubles it: with l = 100
        // and s.C = 0.5 that is 50, 0 (raised to 0.001) and about 99.5. The values 99 and 100 mark
        // overlap and tie, which take the whole step.
        float w = whole ? l : l * s.C * float(st.LengthScale + 99) / 99.0f;
        w = std::min(std::max(w, 0.001f), l);
        if (w < l) w = std::min(std::max(SwungGate(k, w, s), 0.001f), l);
        t.OpenTime = whole ? l : w;
        t.Length = l;
    }
    BuildPatterns(42);
}

void TDSPMIDIStepSequencer::ComputeStepTargets()
{
    const Step& st = StepTable[CurrentStep];
    int32_t p = SourcePitch(PitchSource, st.Pitch);
    // A random number is drawn here only while Diatonic is on. Mode 0 snaps just the pitches
    // OffOctave picks out, mode 1 snaps whatever comes, and modes from 2 up do so around a fixed
    // 64 instead of BaseNote.
    if (Diatonic && Random.Next() < double(DiatonicChance)) {
        const int32_t k = KeyInUse();
        if (DiatonicMode == 0 && synth::OffOctave(p))
            p = SnapUpToKey(k, BaseNote + p) - BaseNote;
        else if (DiatonicMode == 1)
            p = SnapUpToKey(k, BaseNote + p) - BaseNote;
        else if (DiatonicMode >= 2)
            p = SnapUpToKey(k, 64 + p) - 64;
    }
    PitchTarget = p;
    LevelTarget = st.Level;
}

// Process unpacks the four values in this order. The controllers are stored in thousandths, so 500
// gives 0.5; the bend is passed on unscaled.
void TDSPMIDIStepSequencer::StepTargets(float* Out) const
{
    const Step& st = StepTable[CurrentStep];
    Out[0] = float(st.Mod1) * 0.001f;
    Out[1] = float(st.Mod2) * 0.001f;
    Out[2] = float(st.Mod3) * 0.001f;
    Out[3] = float(st.Bend);
}

void TDSPMIDIStepSequencer::Restart()
{
    Dirty = true;
    StepCounter = 0;
    ControllerCountdown = -1;
    Random.SetSeed(Seed);
    Recalculate();
    NoteOut = NoteOffOut = LegatoOut = LastNote = -1;
    NoteStarted = false;
    OctaveIndex = 0;
    // Brings a negative offset into range: with 4 notes, -1 % 4 is -1, and adding 4 gives 3. An
    // empty note list gives 0 and avoids a modulo by zero.
    NoteIndex = NoteCount > 0 ? ((ArpOffset % NoteCount) + NoteCount) % NoteCount : 0;
    PickStepOffsets();
    RestartClock();
    StepTargets(GlideStart);
    std::copy_n(GlideStart, 4, GlideNow);
    Timing[0].GateOpen = true;
    ComputeStepTargets();
    for (Step& s : StepTable)
        s.NoteOnDone = s.NoteOffDone = false;
}

// Takes over position, step table, timing and note lists, so that this sequencer goes on from
// where Other stands. Null or itself is ignored, and settings such as Power, Unit and OverlapMode
// stay its own.
void TDSPMIDIStepSequencer::CopyState(const TDSPMIDIStepSequencer* Other)
{
    if (!Other || Other == this) return;
    const TDSPMIDIStepSequencer& o = *Other;
    StepCounter = o.StepCounter;
    ControllerCountdown = o.ControllerCountdown;
    NoteOut = o.NoteOut;
    NoteStarted = o.NoteStarted;
    NoteOffOut = o.NoteOffOut;
    LegatoOut = o.LegatoOut;
    LastNote = o.LastNote;
    OctaveIndex = o.OctaveIndex;
    NoteIndex = o.NoteIndex;
    Clock = o.Clock;
    PairStart = o.PairStart;
    StepStart = o.StepStart;
    CurrentStep = o.CurrentStep;
    std::copy_n(o.GlideStart, 4, GlideStart);
    std::copy_n(o.StepTable, kMidiSeqSteps, StepTable);
    std::copy_n(o.Timing, kMidiSeqSteps, Timing);
    std::copy_n(o.NoteList, synth::kMaxNotes, NoteList);
    std::copy_n(o.OctaveList, synth::kMaxOctaves, OctaveList);
    NoteCount = o.NoteCount;
    OctaveCount = o.OctaveCount;
    PitchTarget = o.PitchTarget;
    LevelTarget = o.LevelTarget;
    OctaveOffset = o.OctaveOffset;
    ChordOffset = o.ChordOffset;
}

void TDSPMIDIStepSequencer::Process()
{
    if (Dirty) Recalculate();
    if (CurrentStep >= StepCount()) CurrentStep = 0;
    NoteOut = NoteOffOut = LegatoOut = -1;
    NoteStarted = false;
    // Read before the clock moves on: the glide uses this time, while the gate test further down
    // reads the time after the advance.
    const float elapsed = ElapsedTicks();
    if (!Power) {
        LevelOut = PitchNow = Mod1Out = Mod2Out = Mod3Out = 0.0f;
        GlideStart[0] = 0.0f;
    } else {
        Step& st = StepTable[CurrentStep];
        CurrentOff = st.Off;
        Active = !CurrentOff;
        if (!st.Off && !st.TiedIn) {
            ComputeStepTargets();
            PitchNow = float(PitchTarget);
            LevelOut = float(LevelTarget);
        }
        float target[4];
        StepTargets(target);
        const float glide = Timing[CurrentStep].GlideTime;
        // A quarter of the way through the glide time, a value going from 0 to 1 stands at 0.25. A
        // glide time of 0 fails the test, so the division is not reached.
        for (int32_t k = 0; k < 4; ++k)
            GlideNow[k] = elapsed < glide ? GlideStart[k] + (elapsed / glide) * (target[k] - GlideStart[k]) : target[k];
        BendOut = std::clamp(RoundF(GlideNow[3]), -8192, 8191);
        Mod1Out = GlideNow[0];
        Mod2Out = GlideNow[1];
        Mod3Out = GlideNow[2];
        if (!st.NoteOnDone) {
            st.NoteOnDone = true;
            if (!st.Off && !st.TiedIn) {
                const int16_t n = int16_t(RoundF(PitchNow));
                // Overlapping into the pitch that already sounds starts nothing. Overlapping into
                // another pitch starts a note and sets LegatoOut to 0, which tells it from a plain
                // start.
                if (!st.OverlapIn || n != LastNote) {
                    NoteOut = n;
                    NoteStarted = true;
                    if (st.OverlapIn) LegatoOut = 0;
                }
                // A held overlap of the same pitch goes on sounding: it stays the last note.
                LastNote = NoteStarted || st.OverlapIn ? n : int16_t(-1);
            }
            if (st.Off) LastNote = -1;
        }
    }
    // Runs with Power off too, so the position keeps moving and a note still sounding gets its
    // note-off when its gate ends.
    AdvanceClock(Unit != 0, synth::UnitFactor(Unit));
    Step& st = StepTable[CurrentStep];
    const int32_t n = StepCount();
    if (ElapsedTicks() >= Timing[CurrentStep].OpenTime && !CurrentOff) {
        if (Timing[CurrentStep].GateOpen && !st.NoteOffDone) {
            st.NoteOffDone = true;
            const bool nextOff = StepTable[(CurrentStep + 1) % n].Off;
            // A tie carries the note into the next step, so no note-off is sent. An overlap holds
            // it back as well, unless the next step is off and brings no note to take over.
            if (!st.Tie && (!st.Overlap || nextOff)) NoteOffOut = 0;
        }
        Timing[CurrentStep].GateOpen = false;
    }
    if (StepDue()) {
        // The next glide starts from where this one got to, even short of its target. st still
        // refers to the step being left, so its marks are cleared before NextStep and the new
        // step's after it.
        std::copy_n(GlideNow, 4, GlideStart);
        st.NoteOnDone = st.NoteOffDone = false;
        NextStep();
        StepTable[CurrentStep].NoteOnDone = StepTable[CurrentStep].NoteOffDone = false;
        ++StepCounter;
    }
}
