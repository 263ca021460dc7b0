#pragma once

// Live MIDI input of a project: the external clock, the key-record step keys and the routing of
// notes and controllers to tracks, cards, the sampler or step recording by the project's MIDI
// input mode and the window the user works in. GUI thread only; Qt-free, so the windows are
// reached through the members below.

#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/event_record.h"

class TSequencer;
class TSequencerTrack;
class TSynth;
class TTrackMaster;
class TMidiMessageHandler;
namespace song {
class PlayClock;
class Transport;
} // namespace song

namespace app {

// Values of the project settings this routing reads.
enum MidiInMode : uint8_t { kMidiToTracks = 0, kMidiToChannelCards = 1, kMidiToSelectedCard = 2, kMidiByWindow = 3 };
enum ClockSource : uint8_t { kSystemClock = 0, kMidiSyncClock = 1 };

// The window that has the user's attention, as the routing tells them apart.
enum class ActiveWindowKind {
    Other,
    Rack,
    TrackEditor,
    Arrangement,
    Sampler,
    KeyRecordDialog,
    Designer,
    CardEditor,
    CardPanel,
    VstEditor,
};
// The kinds whose live MIDI goes to the rack's selected card.
bool PlaysSelectedCard(ActiveWindowKind Kind);

// The two MIDI keys that move step recording, and the dialog's learn switches. Process-wide;
// learning changes them directly, the dialog's "&Ok" also stores them.
struct KeyRecordKeys {
    int32_t Forward = 0;
    int32_t Backward = 0;
    bool LearnForward = false;
    bool LearnBackward = false;
};
KeyRecordKeys& KeyRecordState();
// The keys of the settings (section SEQ), as the sequencer reads its settings.
void LoadKeyRecordKeys();

class MidiRouter {
public:
    MidiRouter(TSequencer& Sequencer, TTrackMaster& Master, song::Transport& Transport, song::PlayClock& Clock,
               TSynth* Rack);

    // One short message from the engine's MIDI input (status in the low byte) on an input port.
    void Receive(uint32_t Message, int32_t Port);
    void RouteMidiEvent(TEventRecord Record, int32_t Port);
    void RouteByActiveWindow(const TEventRecord& Record, int32_t Port);
    // Step recording moves one step forwards (1) or back (-1) while the song stands; false
    // when step recording is off or the song moves.
    bool StepMove(int32_t Direction);
    // Resets the decoder's bank, RPN and NRPN state of all 16 channels.
    void ResetChannels();

    bool Started = false;
    bool Destroying = false;
    // Set on every message received; the status tick clears it and turns the lamp off.
    bool MidiLampLit = false;

    std::function<ActiveWindowKind()> ActiveWindow;
    // The key-record dialog shows the learned keys.
    std::function<void()> ShowKeys;
    // Step recording in the track editors is switched on.
    std::function<bool()> StepRecording;
    // A note-on step-recorded into the selected clip; returns whether one was recorded.
    std::function<bool(TSequencerTrack& Track, const TEventRecord& Note)> StepRecord;
    // The track editor shows the tick (after a step move or a step-recorded note).
    std::function<void(int32_t Tick)> ShowStepTick;
    // The external clock stopped: the window posts itself the stop (message 8007).
    std::function<void()> PostClockStop;
    std::function<void()> RefreshStatus;
    std::function<void()> Repaint;
    // The sampler plays the record (kind, data 1, data 2).
    std::function<void(const TEventRecord& Record)> SamplerPlay;

private:
    bool HandleClock(const TEventRecord& Record);
    void ToTracks(const TEventRecord& Record, int32_t Port);
    void ToTrackEditor(const TEventRecord& Record);
    bool StepKeyMove(const TEventRecord& Record);

    TSequencer& seq_;
    TTrackMaster& master_;
    song::Transport& transport_;
    song::PlayClock& clock_;
    TSynth* rack_;
    struct Decoder;
    std::shared_ptr<Decoder> decoder_;
};

} // namespace app
