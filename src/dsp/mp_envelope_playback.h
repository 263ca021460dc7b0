#pragma once

// The records through which a voice plays a multi-point envelope: the card's settings
// record attached to the envelope, the per-voice play state, and the start actions the
// voice engine picks per slot at a new note.

#include <cstdint>

#include "dsp/voice_note_start.h"

class TMPEnvelopeData;

// The voice engine's time record; the envelope reads only the time units one evaluation
// step covers (ticks, 120 per quarter note) when it is synced to tempo.
struct TVoiceTimeRecord {
    float TimeUnitsPerStep = 0.0f;
};

struct TMPEnvSettings {
    uint8_t Enabled = 1;
    float LFOSpeedFactor = 1.0f;
    float LFOCurveOffset = 0.0f;
    float LFOPulseWidthOffset = 0.0f;
    float LFOPhaseOffset = 0.0f;
    float LFOSkewOffset = 0.0f;
    float RateFactor = 1.0f;
    float AttackTimeFactor = 1.0f;
    float DecayTimeFactor = 1.0f;
    float LevelOffset = 0.0f;
    float ReleaseTimeFactor = 1.0f;
    bool Running = true;
    uint8_t LoopKind = 4;    // 2 sustain, 3 loop, 4 no sustain
    uint8_t TriggerMode = 0; // 0, 1 allow restarts; 2, 3 never; 3 also ignores note-off
    float LFOSpeedIncrement = 0.0f;
    int32_t DecayIndex = -1;
    int32_t SustainIndex = -1;
    int32_t LoopStartIndex = -1;

    static void Init(TMPEnvSettings& settings) { settings = TMPEnvSettings(); }
};

struct TMPEnvState {
    int32_t Index = 0;
    float Level = 0.0f;
    float Output = 0.0f;
    float Raw = 0.0f;
    float LFOValue = 0.0f;
    float PrevOutput = 0.0f;
    float PrevRaw = 0.0f;
    float PrevLFOValue = 0.0f;
    float RampStart = 0.0f;
    float EnvCrossfadeStep = 0.0f;
    float LFOCrossfadeStep = 0.0f;
    float RampStep = 0.0f;
    float TimeAccumulator = 0.0f;
    float CountAccumulator = 0.0f;
    float Position = 0.0f;
    float Direction = 1.0f;
    float ReleaseScale = -10000.0f; // below -9000: no release scaling
    float TimeModulation = 0.0f;
    float SmoothingMemory = 0.0f;
    const TVoiceTimeRecord* Tempo = nullptr;
    TMPEnvelopeData* Envelope = nullptr;
    int32_t LFOCrossfadeLength = 0;
    int32_t LFOCrossfadeCounter = -1;
    int32_t RampCounter = -1;
    int32_t RampLength = 0;
    int32_t EnvCrossfadeLength = 0;
    int32_t EnvCrossfadeCounter = -1;
    bool Released = false;
    uint8_t Active = 1;
    uint8_t ReleaseFlags = 0; // bit 0: released without sustain; bit 1: jumped to the sustain point

    static void Init(TMPEnvState& state);
    static void SetCrossfade(TMPEnvState& state, int32_t n);
    static void CopyFrom(const TMPEnvState* source, TMPEnvState* state);
};

// Shared records that envelopes point at until an owner attaches its own.
TMPEnvSettings& DefaultMPEnvSettings();
TMPEnvState& DefaultMPEnvState();
const TVoiceTimeRecord& DefaultVoiceTimeRecord();

// Start actions (0 restart, 1 take over, 2 continue, 6 start note, other keep).
void MPEnvStateRestart(TMPEnvState* previous, TMPEnvState* state, const TVoiceNoteStart& trigger);
void MPEnvStateStartNote(TMPEnvState* previous, TMPEnvState* state, const TVoiceNoteStart& trigger);
void MPEnvStateContinue(TMPEnvState* previous, TMPEnvState* state, const TVoiceNoteStart& trigger);
void MPEnvStateTakeOver(TMPEnvState* previous, TMPEnvState* state, const TVoiceNoteStart& trigger);
void MPEnvStateKeep(TMPEnvState* previous, TMPEnvState* state, const TVoiceNoteStart& trigger);

namespace dsp {
// Runs the start action of that number.
void RunMPEnvStartAction(int32_t action, TMPEnvState* previous, TMPEnvState* state, const TVoiceNoteStart& trigger);
} // namespace dsp
