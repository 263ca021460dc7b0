/*
 * Answers a card's questions about tempo, meter, key and transport straight from the play clock;
 * nothing is cached here, so a card sees whatever the clock holds at that moment. SetModified is
 * the one call that reaches the song itself.
 */
#include "rack/song_link.h"

#include "foundation/hot_code.h"
#include "playback/play_clock.h"
#include "song/sequencer.h"

namespace rack {

TLV_HOT void SongClockLink::UpdateTimeInfo() { clock_.UpdateTimeInfo(); }
TLV_HOT int32_t SongClockLink::BeatsPerMeasure() const { return clock_.TimeInfo.Numerator; }
TLV_HOT int32_t SongClockLink::BeatValue() const { return clock_.TimeInfo.Denominator; }
TLV_HOT double SongClockLink::Tempo() const { return clock_.TimeInfo.Vst.tempo; }
double SongClockLink::Tempo2() const { return clock_.TimeInfo.Vst.tempo; }
TLV_HOT int32_t SongClockLink::Key() const { return clock_.TimeInfo.Key; }
TLV_HOT bool SongClockLink::Playing() const { return clock_.TransportPlaying(); }
TLV_HOT double SongClockLink::Position() const { return double(clock_.PlayPosition.Tick); }
// Points into the clock's own data, so the contents change under the holder as the clock moves on.
TLV_HOT const VstTimeInfo* SongClockLink::SongTimeInfo() const { return &clock_.TimeInfo.Vst; }
void SongClockLink::SetModified() { song_.Modified = true; }

} // namespace rack
