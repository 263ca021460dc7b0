/*
 * Plain public fields hold the song position and loop, so a test can set them up or read them
 * directly. Positions convert from ticks counted from zero to bars and beats counted from one. The
 * two loop setters count the request in loopMoves, clamp it against the other loop end and then
 * notify listeners. MoveLoop only stores and notifies, which lets a test tell loop requests from
 * changes made elsewhere.
 */
#pragma once

#include <algorithm>

#include "widgets/time_edit_model.h"

namespace kit_test {

// A sequencer with one 4/4 meter entry from bar 1 and the loop rules of the real one: a
// loop of at least one quarter note (four while playing).
class FakeSequencer final : public kit::SequencerLink {
public:
    static constexpr int32_t kPpq = 480, kBeats = 4, kTicksPerBar = kPpq * kBeats;

    // loopEnd is inclusive: four bars end at 7679, and the length is loopEnd - loopStart + 1.
    int32_t loopStart = 0, loopEnd = 4 * kTicksPerBar - 1, songPosition = 0, highestBar = 1000;
    bool playing = false;
    int loopMoves = 0;

    int32_t LoopStart() const override { return loopStart; }
    int32_t LoopEnd() const override { return loopEnd; }
    bool Playing() const override { return playing; }
    int32_t TicksPerQuarter() const override { return kPpq; }
    int32_t SongPosition() const override { return songPosition; }
    int32_t HighestBar() const override { return highestBar; }
    void TicksToBarBeat(int32_t tick, kit::TimePosition& p) const override
    {
        tick = std::max(tick, 0);
        // Tick 2500 gives bar 2 (2500 / 1920 = 1), beat 2 (580 / 480 = 1) and tick 100.
        p.Bar = tick / kTicksPerBar + 1;
        p.Beat = uint8_t(tick % kTicksPerBar / kPpq + 1);
        p.Tick = uint16_t(tick % kPpq);
        p.AbsTick = tick;
    }
    void FindBarStart(int32_t bar, kit::BarInfo& info) const override
    {
        // For a bar below 1, info keeps whatever the caller put in it.
        if (bar < 1) return;
        info.BarStart = (bar - 1) * kTicksPerBar;
        info.BarEnd = info.BarStart + kTicksPerBar;
        info.Bar = bar;
        info.TicksPerBar = kTicksPerBar;
        info.TicksPerBeat = kPpq;
        info.BeatsPerBar = kBeats;
        info.Denominator = 4;
        info.Key = 0;
    }
    void SetLoopStart(int32_t tick) override
    {
        if (tick == loopStart) return;
        ++loopMoves;
        const int32_t min = MinLength();
        // The latest start that still leaves the minimum length: with the end at 7679 and 480
        // ticks required, that is 7200. A negative result resets both ends, not just the start.
        tick = std::min(tick, loopEnd - min + 1);
        if (tick < 0) {
            loopStart = 0;
            loopEnd = min - 1;
        } else {
            loopStart = tick;
        }
        NotifyLoopChanged();
    }
    void SetLoopEnd(int32_t tick) override
    {
        if (tick == loopEnd) return;
        ++loopMoves;
        const int32_t min = MinLength();
        if (loopStart < 0) {
            loopStart = 0;
            loopEnd = min - 1;
        } else {
            loopEnd = std::max(tick, loopStart + min - 1);
        }
        NotifyLoopChanged();
    }
    // Another window moves the loop.
    void MoveLoop(int32_t start, int32_t end)
    {
        loopStart = start;
        loopEnd = end;
        NotifyLoopChanged();
    }

private:
    int32_t MinLength() const { return playing ? 4 * kPpq : kPpq; }
};

} // namespace kit_test
