#pragma once

// Turns event records into what a track's output understands: short messages on a MIDI
// output port or card events for a rack card.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "song/event_record.h"
#include "song/midi_messages.h"
#include "song/playback_port.h"

struct TSoundEngineClient;
class TSequencer;
class TSequencerTrack;
class TSequencerTracks;

namespace song {

// Where short messages go: the sound engine's MIDI outputs in the program, a sink in tests.
class MidiOutput {
public:
    virtual ~MidiOutput() = default;
    // status in the low byte, then data 1 and data 2.
    virtual void SendShort(int32_t port, uint32_t message) = 0;
};

class EngineMidiOutput final : public MidiOutput {
public:
    explicit EngineMidiOutput(TSoundEngineClient* client) : client_(client) {}
    void SendShort(int32_t port, uint32_t message) override;

private:
    TSoundEngineClient* client_;
};

// Not owned; nullptr: messages go nowhere.
void SetMidiOutput(MidiOutput* output);
// Test seam: the output set last.
MidiOutput* InstalledMidiOutput();
void SendShortMessage(int32_t port, uint8_t status, uint8_t data1, uint8_t data2);

// The song's way out through the routines below; the play clock lends it to its sequencer.
class TrackOutput final : public PlaybackPort {
public:
    void PlayEvent(TSequencerTrack& track, const TEventRecord& event, TSequencer& sequencer) override;
    void SendTrackController(TSequencerTrack& track, int32_t value, int32_t controller) override;
    void SendBankAndProgram(int32_t port, int32_t program, int32_t bank, int32_t method, int32_t channel) override;
    void SendShortMessage(int32_t port, uint8_t status, uint8_t data1, uint8_t data2) override;
};

} // namespace song

void PlayEvent(TSequencerTrack& track, const TEventRecord& event, TSequencer& sequencer);
void SendTrackController(TSequencerTrack& track, int32_t value, int32_t controller);
void SendTrackVolumePan(TSequencerTracks& tracks);
void SendBankAndProgram(int32_t port, int32_t program, int32_t bank, int32_t method, int32_t channel);
void EventToShortMsgs(const TEventRecord& event, int32_t channel, int32_t transpose, int32_t& count,
                      std::array<uint32_t, 4>& messages, int32_t velocityOffset);
// Kept for its callers: the placeholder names of a device without program names.
void FillEmptyProgramNames(std::vector<std::string>* strings);
