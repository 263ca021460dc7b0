#include "rack/song_link.h"

#include "playback/play_clock.h"
#include "song/sequencer.h"

namespace rack {

void SongClockLink::UpdateTimeInfo() { clock_.UpdateTimeInfo(); }
int32_t SongClockLink::BeatsPerMeasure() const { return clock_.TimeInfo.Numerator; }
int32_t SongClockLink::BeatValue() const { return clock_.TimeInfo.Denominator; }
double SongClockLink::Tempo() const { return clock_.TimeInfo.Vst.tempo; }
double SongClockLink::Tempo2() const { return clock_.TimeInfo.Vst.tempo; }
int32_t SongClockLink::Key() const { return clock_.TimeInfo.Key; }
bool SongClockLink::Playing() const { return clock_.TransportPlaying(); }
double SongClockLink::Position() const { return double(clock_.PlayPosition.Tick); }
const VstTimeInfo* SongClockLink::SongTimeInfo() const { return &clock_.TimeInfo.Vst; }
void SongClockLink::SetModified() { song_.Modified = true; }

} // namespace rack
