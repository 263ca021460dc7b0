#pragma once

// Whether an event passes a tool's criteria record, and the chord test the criteria may
// ask for. The sequencer's editing tools call these for each event they visit.

#include <cstdint>

#include "foundation/limiter_criteria.h"

struct TEventRecord;
struct TBarBeat;
class TSequencer;

// The chord active at time among the first count chords, which share the loop range by
// their percentages, flags the note's pitch class. Outside every chord's share no note
// matches; with an empty loop range (end not after start) the first chord decides.
bool ChordAllowsNote(int32_t loopStart, int32_t loopEnd, int32_t time, int32_t count, const TLimiterChords& chords,
                     int32_t note);

namespace song {

// The test with the event's place in its bar already known.
bool EventMatchesCriteria(const LimiterCriteria& criteria, const TEventRecord& event, const TBarBeat& position,
                          int32_t loopStart, int32_t loopEnd);
// The same with the sequencer's meter map and loop range.
bool EventMatchesCriteria(TSequencer& sequencer, const LimiterCriteria& criteria, const TEventRecord& event);

} // namespace song
