/*
 * Derives the calculator's values from tempo, resolution and bar shape. The setters for tempo,
 * frequency, beats and beat value run through FromTempo, while those for tick and bar length work
 * backwards to the tempo, so the entered length is stored unchanged. The three lengths stay zero
 * until Defaults or a setter has run.
 */
#include "seqtools/beat_calculator.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tools {
namespace {

constexpr int32_t kMaxTpqn = 1024;
constexpr int32_t kMaxBeats = 99;

// A length or rate of zero, below or not a number has no tempo: it changes nothing.
bool Usable(double v) { return std::isfinite(v) && v > 0; }

} // namespace

void BeatCalculator::Defaults(int32_t tpqn)
{
    BeatValue = 4;
    BeatsPerMeasure = 4;
    Tpqn = std::clamp(tpqn, 1, kMaxTpqn);
    SetTempo(kDefaultTempo);
}

// Rounded to whole sixteenths: three beats of value 8 give 6. One beat of value 32 is 0.5, which
// becomes 0 in the default rounding mode, so SetBarLength tests for it before dividing.
int32_t BeatCalculator::N16() const { return int32_t(std::lrint(BeatsPerMeasure * 16.0 / BeatValue)); }

void BeatCalculator::FromTempo()
{
    Frequency = Tempo / 60;
    // Each line needs the one before. With 120 BPM, Tpqn 120 and 4/4, a tick is 4.17 ms, a
    // sixteenth 125 ms and a bar 2000 ms.
    TickLength = 60000 / Tempo / Tpqn;
    Sixteenth = TickLength * TicksPerSixteenth();
    BarLength = N16() * Sixteenth;
}

void BeatCalculator::SetTempo(double bpm)
{
    if (!Usable(bpm)) return;
    Tempo = bpm;
    FromTempo();
}

void BeatCalculator::SetFrequency(double hz)
{
    if (!Usable(hz)) return;
    SetTempo(hz * 60);
}

void BeatCalculator::SetTickLength(double ms)
{
    if (!Usable(ms)) return;
    TickLength = ms;
    Tempo = 60000 / (ms * Tpqn);
    Frequency = Tempo / 60;
    Sixteenth = ms * TicksPerSixteenth();
    BarLength = N16() * Sixteenth;
}

void BeatCalculator::SetBarLength(double ms)
{
    // Below four ticks to the quarter a sixteenth holds no tick to divide by.
    if (!Usable(ms) || N16() <= 0 || TicksPerSixteenth() <= 0) return;
    BarLength = ms;
    Sixteenth = ms / N16();
    TickLength = Sixteenth / TicksPerSixteenth();
    Tempo = 60000 / (TickLength * Tpqn);
    Frequency = Tempo / 60;
}

void BeatCalculator::SetBeatsPerMeasure(int32_t beats)
{
    BeatsPerMeasure = std::clamp(beats, 1, kMaxBeats);
    FromTempo();
}

void BeatCalculator::SetBeatValue(int32_t value)
{
    static constexpr int32_t kValues[] = {1, 2, 4, 8, 16, 32};
    if (std::find(std::begin(kValues), std::end(kValues), value) == std::end(kValues)) return;
    BeatValue = value;
    FromTempo();
}

} // namespace tools
