#pragma once

// The arithmetic of the transport: where a count-in ends, where rewind and fast-forward land,
// which controller states a start chases, and how an incoming event is stored when recorded.
// The transport commands of the sequencer build on these.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "foundation/event_record.h"

class TSequencer;
class TSequencerTrack;
class TTrackClip;
class TTrackMaster;
class TundoRedo;
struct TSPAudioInputBlock;

namespace song {

class AudioRecording;
class PlayClock;
class TrackTakes;

inline constexpr int32_t kMinCountInBeats = 2;
inline constexpr int32_t kSeekQuarters = 8;

// Beyond the song's end by this many quarters a playback that neither loops nor records stops.
inline constexpr int32_t kAutoStopQuarters = 32;

struct CountInPlan {
    int32_t NextMark = 0; // free-run tick of the next beat shown
    int32_t End = 0;      // free-run tick at which the song starts
};

// A count-in of beats (at least 2). While the metronome already clicks it follows the
// free-running count; otherwise the free-run count starts at 0 and the count-in ends at the
// song position's phase within its beat, rounded to the nearer beat.
CountInPlan PlanCountIn(int32_t beats, int32_t tpqn, bool metronomeRunning, int32_t freeRunTick, int32_t playTick);

int32_t RewindTarget(int32_t playTick, int32_t tpqn, bool loopEnabled, int32_t loopStart);
int32_t FastForwardTarget(int32_t playTick, int32_t tpqn, int32_t maxTick, bool loopEnabled, int32_t loopEnd);

// The last state at or before a tick of every controller, RPN and NRPN (in the order first met
// scanning backwards), and of program, channel pressure, poly pressure and pitch bend.
struct ChaseSet {
    const TEventRecord* Program = nullptr;
    const TEventRecord* ChannelPressure = nullptr;
    const TEventRecord* PolyPressure = nullptr;
    const TEventRecord* PitchBend = nullptr;
    std::vector<const TEventRecord*> Controllers, Rpns, Nrpns;
    bool HasController(int32_t number) const;
};
ChaseSet CollectChase(const TSequencerTrack& track, int32_t playTick);

// A note-on with velocity 0 is stored as the note-off it means.
void RecordedForm(TEventRecord& event);

// What every start of the song sends before its first block, play and offline renders alike:
// outputs resolved, the tracks' channels on their events, each track's program, the MIDI
// tracks' volume and pan, then the chase at the play position. The tempo map is the caller's.
void PrepareTracksForStart(TSequencer& sequencer);
// The controller state at the play position to every track that chases.
void ChaseEvents(TSequencer& sequencer);

// The transport commands on the system clock: play (with its count-in), stop, pause and the
// moves of the song position. GUI thread only; the flags it sets are the ones the clock reads.
class Transport {
public:
    Transport(TSequencer& sequencer, PlayClock& clock, TTrackMaster& master);
    ~Transport();

    bool Play();
    bool Stop();
    bool TogglePause();
    bool ReturnToStart();
    bool Rewind();
    bool FastForward();
    // With wait, the move happens between two blocks of the clock.
    void Locate(bool wait, double tick);
    void AllNotesOff();
    // True when the count ran out, false when it was cancelled.
    bool CountIn(int32_t beats);
    void PrepareStart();
    // The controller state at the play position to every track that chases.
    void ChaseEvents();

    // MIDI sync (clock source 1): a start waits for the master's start, continue or song position.
    bool WaitForMaster();
    void SongPositionReceived(int32_t position);
    void MasterStart();
    void MasterContinue();
    void MasterStop();
    bool SongPositionSeen = false;
    int32_t LastSongPosition = 0;

    // Recording of MIDI into the armed tracks' takes; each take is one undo step.
    bool ToggleRecord();
    bool StartRecording();
    void StopRecording();
    // An incoming event, its time the play tick: stored in the track's take while recording,
    // and echoed by the project's MIDI thru mode. Thru off: only recorded (the live MIDI route
    // played it already). Any thread: from another than the GUI's, the event joins the take on
    // the GUI thread, where the song is read and saved.
    void RecordEvent(TSequencerTrack* track, const TEventRecord& event, bool thru = true);
    // A note from the computer or on-screen keyboard for the current track. With key record
    // on, a note-on typed while the song stands is also handed to StepInsert.
    void KeyboardEvent(const TEventRecord& event, bool fromKeyboard);
    bool KeyRecordEnabled = false;
    std::function<void(TSequencerTrack& track, const TEventRecord& note)> StepInsert;
    // A card's or the on-screen keyboard's event for the track with that id.
    void RecordCardEvent(int32_t trackId, uint8_t kind, int32_t data1, int32_t data2);
    TrackTakes* TakesOf(TSequencerTrack& track);
    int32_t RecordStartTick = 0;
    // The engine's input plus output latency when recording started: the audio input that far
    // into the take is dropped, as it was played before the take began.
    double RecordLatency = 0;
    // Engine input thread: a block of audio input while recording.
    void AudioInputBlock(const TSPAudioInputBlock& block);
    // The rack's render thread: a block of the card output an armed track records from.
    void RecordPluginAudioBlock(TSequencerTrack& track, const TSPAudioInputBlock& block);
    AudioRecording& Audio() { return *audio_; }

    // Once per quarter note while playing (the clock's position notice): stops a playback that
    // runs far past the song's end. True when it stopped.
    bool AutoStop();

    // Lets the GUI process its messages during the count-in; false when the user cancelled.
    // The program pumps Qt's event loop; tests advance the clock.
    std::function<bool()> Pump;
    bool StartingRecord = false;

private:
    // The takes of a recording merge with the clips they overlap on their tracks.
    void MergeTakes(const std::vector<TTrackClip*>& takes);
    void MidiThru(TSequencerTrack* track, const TEventRecord& event);
    // GUI thread: the event into the track's take of the recording of that number.
    void AddToTake(TSequencerTrack& track, uint32_t recording, const TEventRecord& event);

    TSequencer& seq_;
    PlayClock& clock_;
    TTrackMaster& master_;
    std::map<TSequencerTrack*, std::unique_ptr<TrackTakes>> takes_;
    std::unique_ptr<TundoRedo> recordUndo_;
    // Counts the recordings, so that an event handed over after its recording ended is dropped.
    std::atomic<uint32_t> recording_{0};
    std::unique_ptr<AudioRecording> audio_;
    // Hears the clock's quarter-note position notices on the GUI thread.
    class PositionWatch;
    std::unique_ptr<PositionWatch> watch_;
};

} // namespace song
