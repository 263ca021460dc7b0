#pragma once

// What every card of a rack sees of the song the rack is linked to: the play clock's time
// information, read on the audio thread in the card's block.

#include "plugins/dsp_plugin_x.h"

class TSequencer;
namespace song {
class PlayClock;
}

namespace rack {

class SongClockLink : public cards::SongLink {
public:
    SongClockLink(TSequencer& Song, song::PlayClock& Clock) : song_(Song), clock_(Clock) {}
    void UpdateTimeInfo() override;
    int32_t BeatsPerMeasure() const override;
    int32_t BeatValue() const override;
    double Tempo() const override;
    double Tempo2() const override;
    int32_t Key() const override;
    bool Playing() const override;
    // In ticks, as the song's play position.
    double Position() const override;
    const VstTimeInfo* SongTimeInfo() const override;
    void SetModified() override;

private:
    TSequencer& song_;
    song::PlayClock& clock_;
};

} // namespace rack
