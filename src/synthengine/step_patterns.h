#pragma once

// What the step sequencers share: the octave and note patterns of the arpeggiator, the
// time units, and the clock, step table timing and offset picking of a running sequence.

#include <algorithm>
#include <cstdint>

#include "dsp/card_random.h"
#include "dsp/dsp_control.h"
#include "foundation/midi_utils.h"

namespace synth {

inline constexpr int32_t kMaxNotes = 81;
inline constexpr int32_t kMaxOctaves = 67;
inline constexpr int32_t kMaxSteps = 64;
inline constexpr int32_t kRandomOctaveMode = 10;
inline constexpr int32_t kRandomArpMode = 21;

// Octaves in play order for an octave mode and range; returns the count.
int32_t BuildOctaveList(int32_t Mode, int32_t Range, int16_t* List, int32_t Capacity);
// Writes the chord pattern into List (cleared to zeros first) and returns the new count;
// modes that write nothing return Count unchanged.
int32_t BuildNoteList(int32_t Chord, int32_t Mode, int16_t* List, int32_t Count);
// Interval count of a chord of the table; 0 for no chord (index 0 or outside the table).
int32_t ChordLength(int32_t Chord);
int32_t ChordInterval(int32_t Chord, int32_t K);
// Tick multiple of a time unit: 2..8 as they stand, 9..17 powers of two from 16, else 1.
float UnitFactor(int32_t Unit);
float RoundTo(float Value, float Step);
// Remainder of a division by 12 with the sign of the value is not zero.
inline bool OffOctave(int32_t Pitch) { return Pitch % 12 != 0; }

// A 120 bpm transport that does not run: engines read it until a card attaches its own.
const THostTransport& StoppedTransport();

// The part of a step sequencer that runs the step clock: settings of step timing and the
// arpeggiator, the modulation inputs, the clock and the step walk.
class SequencerCore : public TDSPControl {
public:
    explicit SequencerCore(int32_t StepCapacity);

    // Settings that take effect at the next Process (when they change).
    void SetSteps(int32_t V) { Store(Steps, int16_t(std::clamp(V, 1, FStepCapacity))); }
    void SetStepLength(float V) { Store(StepLength, RoundTo(std::max(V, 0.1f), 0.1f)); }
    void SetGateLength(float V) { Store(GateLength, RoundTo(V, 0.001f)); }
    void SetSwing(float V) { Store(Swing, RoundTo(V, 0.01f)); }
    void SetGlide(float V) { Store(Glide, V); }
    void SetOctaveMode(int32_t V) { Store(OctaveMode, V); }
    void SetOctaveRange(int32_t V) { Store(OctaveRange, V); }
    void SetArpMode(int32_t V) { Store(ArpMode, int16_t(V)); }
    void SetTempo(float V) { StoreAndRecalculate(Tempo, V); }

    void AttachTransport(const THostTransport* Record) { Transport = Record ? Record : &StoppedTransport(); }
    void SetKeySig(int32_t Value)
    {
        KeySig = int16_t(Value);
        Dirty = true;
    }
    void SetKey(int32_t Value)
    {
        Key = int16_t(Value);
        Dirty = true;
    }
    void SetBaseNote(int32_t Value) { BaseNote = Value; }
    void SetArpChance(float Value) { ArpChance = Value; }
    void SetDiatonic(bool Value) { Diatonic = Value; }
    void SetDiatonicChance(float Value) { DiatonicChance = Value; }
    // Chance draws come from the engine's own source, started again from Seed at each
    // restart, so every play from the start (and every render) repeats.
    void SetSeed(uint64_t Value)
    {
        Seed = Value;
        Random.SetSeed(Value);
    }

    // Settings shared by every engine.
    int16_t Steps = 2;
    float StepLength = 30.0f;
    float GateLength = 0.75f;
    float Swing = 0.5f;
    float Glide = 0.01f;
    int32_t OctaveMode = 0;
    int32_t OctaveRange = 1;
    int32_t PitchSource = 0;
    int16_t ArpChord = 0;
    int16_t ArpMode = 0;
    float ArpChance = 1.0f;
    bool Diatonic = false;
    float DiatonicChance = 1.0f;
    int16_t KeySig = -8;
    int16_t Key = 0;
    int32_t BaseNote = 60;
    float Tempo = 2.0f;

    // Modulation inputs: 1 is neutral.
    float GlideMod = 1.0f, LengthMod = 1.0f, GateLengthMod = 1.0f, SwingMod = 1.0f;
    float GateOnMod = 1.0f, GateOffMod = 1.0f, ValueMod = 1.0f;

    // Play state.
    struct StepTiming {
        float OpenTime = 30.0f;
        float Length = 30.0f;
        float GlideTime = 0.0f;
        bool GateOpen = false;
    };
    StepTiming Timing[kMaxSteps];
    int16_t CurrentStep = 0;
    float StepStart = 0.0f;
    float PairStart = 0.0f;
    float PairLength = 60.0f;
    SeqClock Clock;
    int16_t NoteList[kMaxNotes] = {};
    int32_t NoteCount = 1;
    int32_t NoteIndex = 0;
    int16_t OctaveList[kMaxOctaves] = {};
    int32_t OctaveCount = 1;
    int32_t OctaveIndex = 0;
    int32_t OctaveOffset = 0;
    int32_t ChordOffset = 0;
    int32_t ModulatedRecalcs = 0;
    bool Dirty = true;
    const THostTransport* Transport;
    uint64_t Seed = dsp::kCardRandomSeed;
    dsp::CardRandom Random;

protected:
    template <class T> void Store(T& Field, T Value)
    {
        if (Field == Value) return;
        Field = Value;
        Dirty = true;
    }
    template <class T> void StoreAndRecalculate(T& Field, T Value)
    {
        if (Field == Value) return;
        Field = Value;
        Recalculate();
    }
    template <class T> void StoreAlways(T& Field, T Value)
    {
        Field = Value;
        Dirty = true;
    }
    int32_t StepCount() const { return std::clamp<int32_t>(Steps, 1, FStepCapacity); }

    // The shares of Recalculate's first step: swing a, glide b, gate c, step length e.
    struct Shares {
        float A, B, C, E;
    };
    Shares TakeShares() const;
    // Length of step I after swing.
    static float SwungLength(int32_t I, const Shares& S)
    {
        return I % 2 == 0 ? 2.0f * S.A * S.E : 2.0f * (1.0f - S.A) * S.E;
    }
    static float SwungGate(int32_t I, float U, const Shares& S)
    {
        return I % 2 == 0 ? U * (0.5f + S.A) : U * (1.5f - S.A);
    }
    void BuildPatterns(int32_t OctaveCapacity);
    void PickStepOffsets();
    // Pitch from the source choice: 0 the step's own value, 1 the arpeggiator, 2 both.
    int32_t SourcePitch(int32_t Source, int32_t Value) const;
    int32_t KeyInUse() const { return KeySig >= -7 ? KeySig : Key; }
    // Forces Pitch (relative to BaseNote) up into the key when it lies off an octave.
    int32_t ForceLoose(int32_t Pitch);
    float ElapsedTicks() const { return float(Clock.Ticks) - StepStart; }
    void RestartClock();
    // The three run at every control tick of every voice sequencer, idle or not: inline.
    void AdvanceClock(bool UseTicks, float Blocks) { AdvanceSeqClock(Clock, *Transport, UseTicks, Blocks); }
    void CloseGateWhenDue(bool Off)
    {
        StepTiming& t = Timing[CurrentStep];
        if (!Off && ElapsedTicks() >= t.OpenTime) t.GateOpen = false;
    }
    // True when the current step has run its time; then it moves on (step 9 of the walk).
    bool StepDue() const
    {
        if (CurrentStep % 2 == 0) return ElapsedTicks() >= Timing[CurrentStep].Length;
        return float(Clock.Ticks) - PairStart >= PairLength;
    }
    void NextStep();
    bool Modulated() const;

private:
    int32_t FStepCapacity;
};

} // namespace synth
