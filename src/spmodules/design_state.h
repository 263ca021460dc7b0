#pragma once

// The song and MIDI values a design's master keeps and its source modules read.

#include <array>
#include <cstdint>
#include <memory>

namespace spm {

inline constexpr int kControllerCount = 128;
inline constexpr int kParameterNumberCount = 16384;
inline constexpr float kPitchBendMin = -8192.0f;
inline constexpr float kPitchBendMax = 8191.0f;

struct DesignState {
    std::array<int8_t, kControllerCount> Controllers{};
    // Present only while the design holds RPN (NRPN) modules.
    std::unique_ptr<std::array<int16_t, kParameterNumberCount>> RPNValues;
    std::unique_ptr<std::array<int16_t, kParameterNumberCount>> NRPNValues;
    float PitchBend = 0.0f;
    float TickLength = 5.0f;
    float Tempo = 100.0f;
    float TempoPercent = 100.0f;
    float BeatsPerMeasure = 4.0f;
    float BeatValue = 4.0f;
    float Key = 0.0f;

    // The song's values the blocks write, without the parameter-number tables, which go with
    // the design that has such modules: a design built beside a playing one starts from them.
    void TakeSongValuesOf(const DesignState& S)
    {
        Controllers = S.Controllers;
        PitchBend = S.PitchBend;
        TickLength = S.TickLength;
        Tempo = S.Tempo;
        TempoPercent = S.TempoPercent;
        BeatsPerMeasure = S.BeatsPerMeasure;
        BeatValue = S.BeatValue;
        Key = S.Key;
    }
};

} // namespace spm
