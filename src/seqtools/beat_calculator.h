#pragma once

// The beat calculator's arithmetic: tempo, beat frequency, tick, sixteenth and bar lengths
// kept in agreement, whichever of them the user changes.

#include <cstdint>

namespace tools {

class BeatCalculator {
public:
    static constexpr double kDefaultTempo = 120;

    // Beat value 4, four beats, the song's resolution, 120 BPM.
    void Defaults(int32_t tpqn);

    void SetTempo(double bpm);
    void SetFrequency(double hz);
    void SetTickLength(double ms);
    void SetBarLength(double ms);
    void SetBeatsPerMeasure(int32_t beats);
    void SetBeatValue(int32_t value);

    // Sixteenths in a bar and ticks in a sixteenth.
    int32_t N16() const;
    int32_t TicksPerSixteenth() const { return Tpqn / 4; }

    double Tempo = kDefaultTempo;
    double Frequency = 2;
    double TickLength = 0;
    double BarLength = 0;
    double Sixteenth = 0;
    int32_t Tpqn = 120;
    int32_t BeatsPerMeasure = 4;
    int32_t BeatValue = 4;

private:
    void FromTempo();
};

} // namespace tools
