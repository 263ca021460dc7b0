#pragma once

// The play-back groove: a time map that swings the song's ticks within bars and beats, and
// the settings the rack's master card sets from its parameters.

#include <array>
#include <cstdint>

namespace song {

inline constexpr int32_t kGrooveTableSize = 21;
using GrooveTable = std::array<float, kGrooveTableSize>;

struct GrooveSettings {
    int32_t GrvMode = 0;
    int32_t GrvOffs = 0;
    float GrvBar = 0;
    float GrvHalfBar = 0;
    float GrvBeat = 0;
    float GrvRand = 0;
    // Random drift of the beat and half-bar amounts, renewed now and then while playing.
    float GrooveDrift = 0;
    GrooveTable G{};

    // Card parameter values: the amounts -1000..1000, the randomness 0..1000.
    void SetBar(float value);
    void SetHalfBar(float value);
    void SetBeat(float value);
    void SetRand(float value);
    void SetTable(int32_t index, float value);
};

} // namespace song

// Maps a tick through the groove; mode 0 leaves it as it is.
int32_t GrooveMapTick(int32_t tick, int32_t ticksPerQuarter, int32_t mode, const song::GrooveTable& g, float bar,
                      float halfBar, float beat, int32_t offset);
