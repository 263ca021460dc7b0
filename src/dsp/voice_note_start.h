#pragma once

#include <cstdint>

// What the voice engine hands to envelopes and oscillators when a note starts.
struct TVoiceNoteStart {
    float MasterContinueLevel = 0.0f;
    float CrossfadeTimeScale = 0.0f;
    float MasterModifierFactor = 0.0f;
    float MPEC1Level = 0.0f;
    float MPEC2Level = 0.0f;
    float MPECModifierFactor = 0.0f;
    bool FreeRun = false;          // the oscillator phase keeps running at a new note
    uint8_t SamplerRestart = 0;    // 0 restart; 4 restart classes 1 and 2; 5 restart class 2
    uint8_t StartAction = 0;       // 0 restart, 1 continue legato, 2 take over from PreviousVoice
    void* PreviousVoice = nullptr; // nullptr: the voice itself
    float LevelFactor = 1.0f;      // times the previous voice's level: where the new attack starts
    float TimeFactor = 1.0f;       // times the first stages' length: the take-over crossfade steps
};

inline constexpr uint8_t kStartRestart = 0;
inline constexpr uint8_t kStartContinueLegato = 1;
inline constexpr uint8_t kStartTakeOver = 2;
