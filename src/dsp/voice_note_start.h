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
    bool FreeRun = false;       // the oscillator phase keeps running at a new note
    uint8_t SamplerRestart = 0; // 0 restart; 4 restart classes 1 and 2; 5 restart class 2
};
