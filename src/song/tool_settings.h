#pragma once

// The edit tools' parameters and the quantize and harmonize records the sequencer keeps for
// the session, with the defaults a new sequencer starts from.

#include <array>
#include <cstddef>
#include <cstdint>

namespace song {

// The song edit parameters: the tools' last values, kept between runs when the user wants.
inline constexpr size_t kEditParamsSize = 68;
using EditParams = std::array<uint8_t, kEditParamsSize>;
int32_t EditParamInt(const EditParams& params, size_t offset);
void SetEditParamInt(EditParams& params, size_t offset, int32_t value);

struct QuantizeParams {
    int16_t Grid = 30;      // step in ticks
    uint8_t Strength = 100; // percent of the distance moved
    uint8_t Swing = 50;     // percent of a two-step pair given to its first step
    uint8_t Window = 100;   // capture window, percent of half a step
    int16_t Offset = 0;     // ticks added after quantizing, scaled by the strength
    bool MoveStarts = true;
    bool QuantizeLengths = true;
    bool UseLimiter = false; // ask for the criteria first
};

struct HarmonizeParams {
    int8_t Voices = 1;
    bool SnapToKey = true;
    bool UseLimiter = false;
    // Semitones for voices 1..7.
    std::array<int8_t, 7> Intervals{3, 5, 7, 8, 10, 12, 15};
};

} // namespace song
