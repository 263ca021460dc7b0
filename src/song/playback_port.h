#pragma once

// What the song model asks of the play-back layer above it: an event, a controller, a program
// or a short message sent out through a track's output. The play clock of a sequencer answers
// for it while it exists; a song nobody plays sends nothing.

#include <cstdint>

#include "song/event_record.h"

class TSequencer;
class TSequencerTrack;

namespace song {

class PlaybackPort {
public:
    virtual ~PlaybackPort() = default;
    virtual void PlayEvent(TSequencerTrack& track, const TEventRecord& event, TSequencer& sequencer) = 0;
    virtual void SendTrackController(TSequencerTrack& track, int32_t value, int32_t controller) = 0;
    virtual void SendBankAndProgram(int32_t port, int32_t program, int32_t bank, int32_t method, int32_t channel) = 0;
    virtual void SendShortMessage(int32_t port, uint8_t status, uint8_t data1, uint8_t data2) = 0;
};

} // namespace song
