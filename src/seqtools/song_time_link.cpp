#include "seqtools/song_time_link.h"

#include "song/meter_keys.h"
#include "song/sequencer.h"
#include "song/track_master.h"

namespace tools {

int32_t SongTimeLink::LoopStart() const { return seq_.LoopStart; }
int32_t SongTimeLink::LoopEnd() const { return seq_.LoopEnd; }
bool SongTimeLink::Playing() const { return seq_.Playing; }
int32_t SongTimeLink::TicksPerQuarter() const { return seq_.TicksPerQuarter(); }
int32_t SongTimeLink::SongPosition() const { return seq_.PlayTick; }
int32_t SongTimeLink::HighestBar() const { return seq_.MeterKeys()->MaxBar; }

void SongTimeLink::TicksToBarBeat(int32_t tick, kit::TimePosition& position) const
{
    TBarBeat b;
    if (!seq_.TicksToBarBeat(tick, b)) return;
    position = {b.Bar, b.Beat, b.TickInBeat, tick};
}

void SongTimeLink::FindBarStart(int32_t bar, kit::BarInfo& info) const
{
    TBarInfo b;
    b.Bar = -1;
    seq_.MeterKeys()->FindBarStart(bar, b);
    if (b.Bar < 0) return;
    info.BarStart = b.BarStart;
    info.BarEnd = b.NextBarStart;
    info.Bar = b.Bar;
    info.TicksPerBar = b.TicksPerBar;
    info.TicksPerBeat = b.TicksPerBeat;
    info.BeatsPerBar = uint8_t(b.Numerator);
    info.Denominator = uint8_t(b.Denominator);
    info.Key = uint8_t(b.Key);
}

} // namespace tools
