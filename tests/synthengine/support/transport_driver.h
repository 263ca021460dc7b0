#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "foundation/midi_utils.h"

namespace synth_test {

// A card's transport record played by hand: a tempo, and a song position that moves one
// millisecond per call while it runs.
struct HandTransport {
    explicit HandTransport(double Bpm = 120.0, bool Playing = true)
    {
        Record.MsPerTick = float(60000.0 / Bpm / 120.0);
        Record.TickRate = float(Bpm * 120.0 / 60000.0);
        Record.Valid = Playing;
        QuartersPerMs = Bpm / 60000.0;
    }
    // Song position of millisecond Ms after the start.
    void At(int64_t Ms) { Record.Position = double(Ms) * QuartersPerMs; }

    THostTransport Record;
    double QuartersPerMs;
};

// Edges of a two-level signal: the call at which it went high and the first call it was low.
struct Edge {
    int32_t On, Off;
    bool operator==(const Edge&) const = default;
    friend std::ostream& operator<<(std::ostream& Out, const Edge& E) { return Out << E.On << ".." << E.Off; }
};

} // namespace synth_test
