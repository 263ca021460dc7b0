#pragma once

// The step sequencer that plays notes: up to 64 steps of level, pitch, gate-length scale,
// glide, pitch bend and three controller values, turned each millisecond into note-on,
// note-off and legato events and gliding bend and controller values.

#include <algorithm>
#include <cstdint>

#include "synthengine/step_patterns.h"

inline constexpr int32_t kMidiSeqSteps = 64;
inline constexpr int32_t kLengthScaleOff = -100;
inline constexpr int32_t kLengthScaleOver = 99;
inline constexpr int32_t kLengthScaleTie = 100;

class TDSPMIDIStepSequencer : public synth::SequencerCore {
public:
    TDSPMIDIStepSequencer();

    struct Step {
        int16_t Mod1 = 0, Mod2 = 0, Mod3 = 0;
        int16_t Bend = 0;
        int8_t Level = 0;
        int8_t Pitch = 0;
        int8_t RawLevel = 0;
        int8_t GlidePercent = 0;
        int8_t LengthScale = 0;
        bool Off = false, Tie = false, TiedIn = false, Overlap = false, OverlapIn = false;
        bool NoteOnDone = false, NoteOffDone = false;
    };

    void SetPower(bool V);
    void SetPitchSource(int32_t V);
    void SetArpChord(int32_t V);
    void SetArpChance(float V);
    void SetDiatonicChance(float V);
    void SetDiatonic(bool V);
    void SetOverlapMode(int32_t V);
    void SetStepLevel(int32_t Index, int32_t V);
    void SetStepPitch(int32_t Index, int32_t V);
    void SetStepLengthScale(int32_t Index, int32_t V);
    void SetStepGlide(int32_t Index, int32_t V);
    void SetStepBend(int32_t Index, int32_t V);
    void SetStepMod1(int32_t Index, int32_t V);
    void SetStepMod2(int32_t Index, int32_t V);
    void SetStepMod3(int32_t Index, int32_t V);
    void SetUnit(int32_t V);
    void SetArpOffset(int32_t V) { ArpOffset = V; }
    void SetDiatonicMode(int32_t V) { DiatonicMode = uint8_t(V); }

    void Restart();
    void CopyState(const TDSPMIDIStepSequencer* Other);
    void Recalculate() override;
    void Process() override;

    Step StepTable[kMidiSeqSteps];
    bool Power = true;
    uint8_t Unit = 1;
    int32_t ArpOffset = 0;
    uint8_t DiatonicMode = 0;
    int16_t OverlapMode = 0;
    bool ResetOnNewNote = true;
    bool RetriggerAlways = false;

    int32_t PitchTarget = 0, LevelTarget = 0;
    float PitchNow = 0.0f;
    // Mod1..Mod3 and Bend: where the glide started and where it is now.
    float GlideStart[4] = {};
    float GlideNow[4] = {};
    int16_t LastNote = -1;
    int32_t StepCounter = 0;

    int16_t NoteOut = -1;
    // NoteOut -1 is also a pitch of one semitone down: this tells a note that starts.
    bool NoteStarted = false;
    int16_t LegatoOut = -1;
    int16_t NoteOffOut = -1;
    float LevelOut = 0.0f;
    int32_t BendOut = 0;
    float Mod1Out = 0.0f, Mod2Out = 0.0f, Mod3Out = 0.0f;
    bool CurrentOff = false, Active = false;
    // The callers' own: the engine only starts them.
    int32_t ControllerCountdown = -1;
    int16_t LastSentNote = -1;

private:
    void ApplyOverlapPattern();
    void ComputeStepTargets();
    void StepTargets(float* Out) const;
};
