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

// Gate edges of a sequencer's gate output over Calls calls, the transport moving one
// millisecond per call.
template <class Seq> std::vector<Edge> GateEdges(Seq& S, HandTransport& T, int32_t Calls)
{
    std::vector<Edge> edges;
    bool high = false;
    for (int32_t k = 0; k < Calls; ++k) {
        T.At(k);
        S.Process();
        const bool now = S.GateOut > 0.5f;
        if (now && !high) edges.push_back({k, -1});
        if (!now && high) edges.back().Off = k;
        high = now;
    }
    return edges;
}

// Number of calls after which the current step changed, over Calls calls.
template <class Seq> std::vector<int32_t> StepStarts(Seq& S, HandTransport& T, int32_t Calls)
{
    std::vector<int32_t> starts;
    for (int32_t k = 0; k < Calls; ++k) {
        const int32_t before = S.CurrentStep;
        T.At(k);
        S.Process();
        if (S.CurrentStep != before) starts.push_back(k + 1);
    }
    return starts;
}

// Two bars at 120 bpm of steps of 30 ticks gated 22.5 ticks: steps of 125 ms. The clock
// follows the song position rounded to whole ticks (0.24 a millisecond), so a step shows
// from the call after the one whose position rounds to its tick, and a gate closes when
// the rounded tick reaches 23 past the step start.
inline std::vector<Edge> TwoBarGates()
{
    std::vector<Edge> expected{{0, 95}};
    for (int32_t n = 1; n < 32; ++n)
        expected.push_back({125 * n - 1, 125 * n + 95});
    expected.push_back({3999, -1}); // the third bar's first step, open at the end
    return expected;
}

} // namespace synth_test
