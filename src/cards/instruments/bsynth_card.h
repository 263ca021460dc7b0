#pragma once

// BSynth: a light subtractive card of twelve fixed voices (oscillator, shaper, filter, one
// ADSR for amplitude, cutoff and pitch). It keeps its own voice records and note handling;
// the card class itself stays in its source file, so this shows only what a caller may read.

#include <cstdint>
#include <memory>
#include <span>

#include "dsp/start_delay.h"

class TDSPPLuginX;
class TDSPOscillator;
class TDSPDiatonicTune1;
class TDSPADSR;
class TDSPMultiFilter;
class TDSPMultiShaper1;

namespace inst::bsynth {

inline constexpr int32_t kParameterCount = 41;
inline constexpr int32_t kVoiceRecords = 12;
inline constexpr int32_t kVoicesParameter = 14;
// A LastPitch that says there was no note before.
inline constexpr float kNoPitch = -1000.0f;

enum VoiceState : uint8_t { kSounding = 0, kReleased = 1, kFree = 2 }; // as FixedVoiceState

struct TBSynthVoice {
    TBSynthVoice();
    ~TBSynthVoice();

    uint8_t State = kFree;
    int32_t Age = 0;
    float Velocity = 0.0f;
    int32_t Key = 48;
    float StartPitch = 48.0f;
    float LastPitch = 48.0f;
    int32_t ReleaseCount = 0;
    std::unique_ptr<TDSPOscillator> Oscillator;
    std::unique_ptr<TDSPDiatonicTune1> Tuner;
    std::unique_ptr<TDSPADSR> Envelope;
    std::unique_ptr<TDSPMultiFilter> Filter;
    std::unique_ptr<TDSPMultiShaper1> Shaper;
    int32_t UpdateCounter = -1;
    // Set at a note-on inside the block: the voice reaches the output through it, so that it
    // sounds from its note's frame while the others play on.
    dsp::StartDelay Delay;
};

// The voice records of a BSynth card (empty for any other card) and its voice count.
std::span<const TBSynthVoice> Voices(const TDSPPLuginX& Card);
int32_t VoiceCount(const TDSPPLuginX& Card);
int32_t ActiveVoices(const TDSPPLuginX& Card);

} // namespace inst::bsynth
