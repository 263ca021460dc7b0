#pragma once

// The song's tempo events: ticks to milliseconds and back.

#include <cstdint>
#include <string>

#include "song/event_list.h"

class TTempoList : public TEventList {
public:
    using TEventList::TEventList;

    int64_t LoadFromStream(TStream& s) override;
    int64_t SaveToStream(TStream& s) override { return TEventList::SaveToStream(s); }

    // Guarantees one tempo event at tick 0.
    void Normalize();
    // Start and milliseconds per tick of every segment, from the sequencer's resolution and
    // tempo factor (defaults without one).
    void UpdateTempoMap(song::SequencerLink* sequencer);
    int32_t TicksToMilliseconds(int32_t tick, song::SequencerLink* sequencer, bool wait) const;
    int32_t MillisecondsToTicks(int32_t ms, song::SequencerLink* sequencer) const;
};

// "bar:beat:tick" zero-padded to 3, 2 and 3 digits, on the sequencer's meter map.
std::string BarsBeatsTicksText(int32_t tick, song::SequencerLink* sequencer);
std::string SampleTimeText(int64_t samples, int32_t sampleRate);
