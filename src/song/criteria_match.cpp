/*
 * Decides whether one event passes a criteria record, changing neither. The sequencer overload
 * turns the event's time into a bar position and hands it, with the loop range, to the plain
 * overload. That one first asks whether the event's kind is included and its data lie in the
 * ranges switched on, then checks tick, beat and channel. Notes may also have to pass a note table
 * and the chord active at their time.
 */
#include "song/criteria_match.h"

#include <algorithm>

#include "foundation/event_record.h"
#include "song/sequencer.h"

namespace {

template <typename T, typename U> bool Within(T value, U low, U high) { return value >= low && value <= high; }

// A range counts only while its flag is set.
template <typename T, typename U> bool InRange(uint8_t on, T value, U low, U high)
{
    return on == 0 || Within(int64_t(value), int64_t(low), int64_t(high));
}

constexpr int32_t kLowestNote = -24;

bool NoteMatches(const LimiterCriteria& c, const TEventRecord& e, int32_t loopStart, int32_t loopEnd)
{
    if (c.IncludeNotes == 0) return false;
    if (!InRange(c.NoteKeyFilter, e.Data1, c.NoteKeyLow, c.NoteKeyHigh)) return false;
    if (!InRange(c.VelocityFilter, e.Data2, c.VelocityLow, c.VelocityHigh)) return false;
    if (!InRange(c.DurationFilter, e.Duration, c.DurationLow, c.DurationHigh)) return false;
    if (c.UseNoteTable != 0) {
        // Entry 0 of the table stands for note -24, so note 60 reads entry 84; a note beyond the
        // table fails.
        const int32_t index = e.Data1 - kLowestNote;
        if (index < 0 || index >= int32_t(c.NoteTable.size()) || c.NoteTable[std::size_t(index)] == 0) return false;
    }
    if (c.UseChords != 0 && !ChordAllowsNote(loopStart, loopEnd, e.Time, c.ChordCount, c.Chords, e.Data1)) return false;
    return true;
}

bool KindMatches(const LimiterCriteria& c, const TEventRecord& e, int32_t loopStart, int32_t loopEnd)
{
    // Two ranges of one kind: data 1 and data 2.
    const auto pair = [&](uint8_t include, uint8_t on1, auto lo1, auto hi1, uint8_t on2, auto lo2, auto hi2) {
        // A range that is switched off lets any value through, but the include flag must be set
        // either way.
        return include != 0 && InRange(on1, e.Data1, lo1, hi1) && InRange(on2, e.Data2, lo2, hi2);
    };
    switch (e.Kind) {
    case fnd::kKindText:
        return c.IncludeText != 0;
    case 5:
        return c.IncludeLyrics != 0;
    case 7:
        return c.IncludeMCI != 0;
    case fnd::kKindSysEx:
        return c.IncludeSysEx != 0;
    case fnd::kKindNoteOff:
        return false;
    case fnd::kKindNoteOn:
        return NoteMatches(c, e, loopStart, loopEnd);
    case fnd::kKindKeyPressure:
        return pair(c.IncludeKeyAftertouch, c.AftertouchKeyFilter, c.AftertouchKeyLow, c.AftertouchKeyHigh,
                    c.PressureFilter, c.PressureLow, c.PressureHigh);
    case fnd::kKindControl:
        return pair(c.IncludeControllers, c.ControllerNumberFilter, c.ControllerNumberLow, c.ControllerNumberHigh,
                    c.ControllerValueFilter, c.ControllerValueLow, c.ControllerValueHigh);
    case fnd::kKindProgram:
        return pair(c.IncludePrograms, c.BankFilter, c.BankLow, c.BankHigh, c.PatchFilter, c.PatchLow, c.PatchHigh);
    case fnd::kKindChannelPressure:
        return c.IncludeChannelAftertouch != 0 &&
               InRange(c.ChannelAmountFilter, e.Data1, c.ChannelAmountLow, c.ChannelAmountHigh);
    case fnd::kKindPitchBend:
        return c.IncludePitchBend != 0 && InRange(c.BendFilter, e.Data2, c.BendLow, c.BendHigh);
    case fnd::kKindRPN:
        return pair(c.IncludeRPN, c.RPNNumberFilter, c.RPNNumberLow, c.RPNNumberHigh, c.RPNValueFilter, c.RPNValueLow,
                    c.RPNValueHigh);
    case fnd::kKindNRPN:
        return pair(c.IncludeNRPN, c.NRPNNumberFilter, c.NRPNNumberLow, c.NRPNNumberHigh, c.NRPNValueFilter,
                    c.NRPNValueLow, c.NRPNValueHigh);
    // Kinds without a case of their own pass here and depend on position and channel alone.
    default:
        return true;
    }
}

} // namespace

bool ChordAllowsNote(int32_t loopStart, int32_t loopEnd, int32_t time, int32_t count, const TLimiterChords& chords,
                     int32_t note)
{
    // A count of 0 still means one chord, and a count above the array size stops at its end.
    const int32_t used = std::clamp<int32_t>(count, 1, int32_t(chords.size()));
    // Adding 12 after the first remainder keeps negative notes in range: note -1 gives 11, not -1.
    const auto flags = [&](std::size_t k) { return chords[k].PitchClasses[std::size_t(((note % 12) + 12) % 12)] != 0; };
    if (loopEnd <= loopStart) return flags(0);
    // Percent of the loop passed: with a loop from 0 to 1920, tick 480 gives 25.
    const double x = (100.0 / (double(loopEnd) - double(loopStart))) * (double(time) - double(loopStart));
    int32_t sum = 0;
    for (int32_t k = 0; k < used; ++k) {
        // Shares add up from 0, each without its end point. With values 50 and 50, x = 50 belongs
        // to the second chord, and a time before the loop, with a negative x, finds none.
        const int32_t next = sum + int16_t(chords[std::size_t(k)].Value);
        if (x >= sum && x < next) return flags(std::size_t(k));
        sum = next;
    }
    return false;
}

namespace song {

bool EventMatchesCriteria(const LimiterCriteria& c, const TEventRecord& e, const TBarBeat& position, int32_t loopStart,
                          int32_t loopEnd)
{
    if (!KindMatches(c, e, loopStart, loopEnd)) return false;
    // Bounds are inclusive. Channels are stored from 0 but ranged from 1, so an event on channel 0
    // needs a range that holds 1.
    return Within(int32_t(position.TickInBeat), int32_t(int16_t(c.TickLow)), int32_t(int16_t(c.TickHigh))) &&
           Within(int32_t(position.Beat), int32_t(c.RangeBLow), int32_t(c.RangeBHigh)) &&
           Within(int32_t(e.Channel) + 1, int32_t(c.RangeALow), int32_t(c.RangeAHigh));
}

bool EventMatchesCriteria(TSequencer& sequencer, const LimiterCriteria& c, const TEventRecord& e)
{
    TBarBeat position;
    // No place in a bar (a broken meter map): no beat or tick range can hold it.
    if (!sequencer.TicksToBarBeat(e.Time, position)) return false;
    return EventMatchesCriteria(c, e, position, sequencer.LoopStart, sequencer.LoopEnd);
}

} // namespace song
