#pragma once

// HSynth2: a small subtractive card of 14 fixed voices, each three oscillators with two
// detunable boosts and a sine vibrato under one linear envelope, then a card-wide shaping
// stage ("Compression") and two stereo filters. The card class stays in its source file; this
// shows what a caller may read.

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "dsp/start_delay.h"

class TDSPPLuginX;
class TDSPOscillator;

namespace inst::hsynth2 {

inline constexpr int32_t kParameterCount = 74;
inline constexpr int32_t kVoiceRecords = 14;
inline constexpr int32_t kVoicesParameter = 13;

struct THSynthVoice {
    THSynthVoice();
    ~THSynthVoice();

    uint8_t State = 2; // 0 sounding, 1 released, 2 free
    int32_t StageCount = 0;
    std::array<float, 3> ModPhase{};
    int32_t Key = 0;
    float Level = 0.0f;
    float ReleaseLevel = 0.0f;
    std::array<std::unique_ptr<TDSPOscillator>, 3> MainOsc, Boost1Osc, Boost2Osc;
    std::array<int32_t, 3> UpdateCounter{-1, -1, -1};
    // Each oscillator's vibrato at its last pitch update.
    std::array<float, 3> Vibrato{};
    // A note-off inside the block waits for this frame of the voice's render (0: none).
    int32_t ReleaseFrame = 0;
    // Set at a note-on inside the block: the voice reaches the output through it, so that it
    // sounds from its note's frame while the others play on.
    dsp::StartDelay Delay;
};

// The voice records of an HSynth2 card (empty for any other card), its voice count and its
// active-voice count.
std::span<const THSynthVoice> Voices(const TDSPPLuginX& Card);
int32_t VoiceCount(const TDSPPLuginX& Card);
int32_t ActiveVoices(const TDSPPLuginX& Card);

// The card-wide shaping of one sample: Amount 0..127, Repeat times, function 0 sine,
// 1 hyperbolic sine, 2 tangent, 3 arctangent, Multiply M and threshold T.
float Compress(float X, int32_t Amount, int32_t Repeat, int32_t Function, float Multiply, float Threshold);

} // namespace inst::hsynth2
