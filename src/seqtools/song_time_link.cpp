/*
 * Answers the time edit's questions from the live sequencer and its meter map, without caching, so
 * each call sees the current song. The two conversions copy the song's structures into the
 * widget's own, and leave the caller's structure unchanged when the song has no answer.
 */
#include "seqtools/song_time_link.h"

#include "song/meter_keys.h"
#include "song/sequencer.h"

namespace tools {

int32_t SongTimeLink::LoopStart() const { return FSequencer.LoopStart; }
int32_t SongTimeLink::LoopEnd() const { return FSequencer.LoopEnd; }
bool SongTimeLink::Playing() const { return FSequencer.Playing; }
int32_t SongTimeLink::TicksPerQuarter() const { return FSequencer.TicksPerQuarter(); }
int32_t SongTimeLink::SongPosition() const { return FSequencer.PlayTick; }
int32_t SongTimeLink::HighestBar() const { return FSequencer.MeterKeys()->MaxBar; }

void SongTimeLink::TicksToBarBeat(int32_t tick, kit::TimePosition& position) const
{
    TBarBeat at;
    if (!FSequencer.TicksToBarBeat(tick, at)) return;
    // The tick asked for is passed on beside its bar, beat and remaining ticks.
    position = {at.Bar, at.Beat, at.TickInBeat, tick};
}

void SongTimeLink::FindBarStart(int32_t bar, kit::BarInfo& info) const
{
    TBarInfo found;
    // Must be set before the lookup: a value still negative afterwards means that nothing was
    // found.
    found.TicksPerBar = -1;
    FSequencer.MeterKeys()->FindBarStart(bar, found);
    if (found.TicksPerBar < 0) return; // no entry starts at or before the bar
    info.BarStart = found.BarStart;
    // The widget's bar end is inclusive: if the next bar starts at 3840, this one ends at 3839.
    info.BarEnd = found.NextBarStart - 1;
    info.Bar = found.Bar;
    info.TicksPerBar = found.TicksPerBar;
    info.TicksPerBeat = found.TicksPerBeat;
    info.BeatsPerBar = uint8_t(found.Numerator);
    info.Denominator = uint8_t(found.Denominator);
    info.Key = uint8_t(found.Key);
}

void SongTimeLink::SetLoopStart(int32_t tick)
{
    // Stored before the notification, so that whoever reacts to it reads the new value. The start
    // is not compared with the loop end.
    FSequencer.LoopStart = tick;
    NotifyLoopChanged();
}

void SongTimeLink::SetLoopEnd(int32_t tick)
{
    FSequencer.LoopEnd = tick;
    NotifyLoopChanged();
}

} // namespace tools
