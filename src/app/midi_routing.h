#pragma once

// Live MIDI input of a project: the external clock, the key-record step keys and the routing of
// notes and controllers to tracks, cards, the sampler or step recording by the project's MIDI
// input mode and the window the user works in. GUI thread only; Qt-free, so the windows are
// reached through the members below.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/event_record.h"
#include "rack/live_midi_queue.h"
#include "soundengine/live_midi_clock.h"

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

// One card live MIDI plays on, as the window thread last saw the routing.
struct LiveMidiTarget {
    int32_t Card = -1;
    // Filters of the input: 0 takes any channel (1-based) or port.
    int16_t InChannel = 0;
    int32_t InPort = 0;
    // A track's output: its channel, transposition and velocity scaling apply.
    bool Track = false;
    int16_t Channel = 0;
    int16_t KeyOffset = 0;
    float Velocity = 1.0f;
    float Amp = 1.0f;
    int16_t VelocityAdd = 0;
    bool operator==(const LiveMidiTarget&) const = default;
};

// The routing the MIDI input thread reads: made on the window thread, never changed after.
struct LiveMidiTable {
    std::vector<LiveMidiTarget> Targets;
    // The external clock's messages are the clock's, not the cards'.
    bool SyncClock = false;
    // Keys that move step recording: not played.
    int32_t StepForward = -1;
    int32_t StepBackward = -1;
    bool operator==(const LiveMidiTable&) const = default;
};

// What the router's modes send to cards, as a table. False for a window that routes nowhere
// (a dialog, a message box): the last table then stays, so the keyboard never goes dead.
bool MakeLiveMidiTable(TSequencer& Sequencer, TTrackMaster& Master, TSynth* Rack, ActiveWindowKind Kind,
                       bool StepRecording, LiveMidiTable& Table);

// Live MIDI from the MIDI threads straight to the rack's card queues, timed by the frame it was
// sent at, whatever the window thread is doing. The window thread publishes the table; the MIDI
// threads only read it. A note-off goes where its note-on went.
class LiveMidiRoute {
public:
    explicit LiveMidiRoute(TSynth* Rack);
    ~LiveMidiRoute();
    LiveMidiRoute(const LiveMidiRoute&) = delete;
    LiveMidiRoute& operator=(const LiveMidiRoute&) = delete;

    // Window thread: swaps the table in when it differs; the old one goes once no reader has it.
    void Publish(const LiveMidiTable& Table);
    // MIDI input thread only.
    void Receive(uint32_t Message, int32_t Port, int64_t SentFrame);
    // The thread that reads MIDI in the audio's own cycle only.
    void ReceiveInCycle(uint32_t Message, int32_t Port, int64_t SentFrame);
    // Window thread: timed MIDI comes to the route in the audio's own cycle (see
    // engine::CycleMidiListener), or no longer. The route stops listening when it goes.
    void ListenInCycle(bool On);
    // A MIDI recorder's data procedure, Data the route: plays on the MIDI input thread what the
    // cycle did not play already.
    static void RecorderEntry(void* Data, void* Record);
    // Window thread: a copy of what the input thread reads now.
    LiveMidiTable Current() const;

private:
    struct Played {
        int32_t Card;
        int16_t Channel;
        int16_t Key;
    };
    static constexpr std::size_t kHeldTargets = 4;
    static constexpr std::size_t kHeldPorts = 8;
    struct Held {
        std::array<Played, kHeldTargets> To{};
        uint8_t Count = 0;
    };
    using HeldTable = std::array<Held, kHeldPorts * 16 * 128>;
    struct Decoder;
    void Route(Decoder& Lane, const TEventRecord& Record);
    static Held& HeldNote(HeldTable& Table, int32_t Port, int32_t Channel, int32_t Key);

    TSynth* rack_;
    std::atomic<const LiveMidiTable*> table_;
    mutable std::atomic<int32_t> readers_{0};
    // One per thread that routes: its decoder and the notes it holds, as a note-off comes from
    // the device of its note-on.
    std::array<std::unique_ptr<Decoder>, rack::kLiveMidiLanes> lanes_;
    engine::CycleMidiListener listener_;
    bool listening_ = false;
};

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
    // Window thread: publishes what live MIDI plays now (the active window's target; a window
    // that has none keeps the last).
    void PublishLive();
    // The live route plays the cards; this router then only records and steps.
    LiveMidiRoute* Live() const { return live_.get(); }
    void EnableLive();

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
    // The sampler's window is open (a closed one keeps no keys).
    std::function<bool()> SamplerWindowOpen;

private:
    // The active window's kind, as the live table takes it.
    ActiveWindowKind LiveKind();
    bool HandleClock(const TEventRecord& Record);
    void ToTracks(const TEventRecord& Record, int32_t Port);
    void ToTrackEditor(const TEventRecord& Record);
    bool StepKeyMove(const TEventRecord& Record);

    TSequencer& seq_;
    TTrackMaster& master_;
    song::Transport& transport_;
    song::PlayClock& clock_;
    bool LivePlaysTrack(const TSequencerTrack& Track) const;

    TSynth* rack_;
    struct Decoder;
    std::shared_ptr<Decoder> decoder_;
    std::unique_ptr<LiveMidiRoute> live_;
    // The kind of the last window the live table followed.
    ActiveWindowKind lastKind_ = ActiveWindowKind::Other;
};

} // namespace app
