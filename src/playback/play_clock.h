#pragma once

// The play clock: the song's two play positions and the block routine that moves them once
// per engine block (or timer tick, or received MIDI clock), wraps the loop, fills the host
// time record, lets the track master play the block, sends MIDI clock and ticks the
// metronome.

#include <atomic>
#include <cstdint>
#include <functional>

#include "foundation/relaxed_value.h"
#include "playback/midi_output.h"
#include "song/meter_keys.h"
#include "plugins/vst_abi.h"
#include "soundengine/sound_engine_types.h"

class TSequencer;
struct TBarBeat;
struct PostBackRequest;

namespace song {

class PlayClock;

// Whole milliseconds of song time that a block of frames at the rate makes; the part of a
// millisecond left over (in frames x 1000) is carried in remainder to the next block. Live
// play and the offline renders count by this one rule, so an export lands where play does.
// Without a rate a block counts 1 ms.
int32_t BlockMilliseconds(int64_t& remainder, int32_t frames, int32_t rate);

// Post-back requests of the loop watchdog, handled on the GUI thread.
inline constexpr int32_t kLoopAcknowledgeRequest = 12212;
inline constexpr int32_t kStopTransportRequest = 12213;
// What the rack is told when the play position is set.
inline constexpr int32_t kRackPositionBroadcast = 8036;

// MIDI sync messages.
inline constexpr uint8_t kMidiClock = 248;
inline constexpr uint8_t kMidiStart = 250;
inline constexpr uint8_t kMidiContinue = 251;
inline constexpr uint8_t kMidiStop = 252;
inline constexpr uint8_t kMidiSongPosition = 242;

// The host time record: the plug-in time information, then what the card framework reads.
struct HostTimeRecord {
    VstTimeInfo Vst{};
    float MsPerQuarterBy120 = 0;
    float EffectiveBpm = 0;
    float TempoPercent = 0;
    uint8_t Numerator = 4;
    uint8_t Denominator = 4;
    int8_t Key = 0;
};

} // namespace song

class TSequencerPosition {
public:
    using TPositionSetEvent = std::function<void(TSequencerPosition&)>;

    // mirror: the sequencer's copy of the tick that the track master reads.
    TSequencerPosition(song::PlayClock& owner, TRelaxedValue<int32_t>& mirror);

    void Reset();
    void ResetFreeRun();
    void SetTick(int32_t tick);
    // The tempo event in force at the tick, its tempo and the milliseconds there, from the
    // song's lists as they are now.
    void RetakeTempo();
    void UpdateTempo();
    void Advance(float ms);
    void AdvanceFreeRun(float ms);
    void FollowTempo();
    void PostPositionIfBeat();
    void GetBarBeatTick(TBarBeat& out) const;
    // The external clock's tempo, until the next tempo event or clock.
    void TakeTempo(float msPerTick, float bpm);

    int32_t LastPostedTick = 0;
    float FreeRunElapsed = 0;
    int32_t FreeRunMilliseconds = 0;
    int32_t FreeRunTick = 0;
    float FreeRunFraction = 0;
    float Elapsed = 0;
    TPositionSetEvent OnPositionSet;
    int32_t StartDelay = 0;
    float Fraction = 0;
    int32_t Tick = 0;
    int32_t Milliseconds = 0;
    int32_t TempoIndex = 0;
    float MsPerTick = 1.2f;
    float Bpm = 120.0f;
    float EffectiveBpm = 120.0f;

private:
    void Mirror() { mirror_ = Tick; }

    song::PlayClock& owner_;
    TRelaxedValue<int32_t>& mirror_;
};

namespace song {

// The clock of one sequencer. Made once the sequencer exists and gone before it; it leaves
// the rack or the engine timer when it goes. The sequencer's PlayTick and MidiOutTick follow
// its positions.
class PlayClock {
public:
    explicit PlayClock(TSequencer& sequencer);
    virtual ~PlayClock();
    PlayClock(const PlayClock&) = delete;
    PlayClock& operator=(const PlayClock&) = delete;

    // Under the lock: the rack's block callback when the engine runs audio and there is a
    // rack, otherwise the engine's timer.
    void RegisterClock(bool audioEnabled);
    void UnregisterClock();
    static void RackClockCallback(void* clock, int32_t blocks);
    // Whole milliseconds of song time the rack's slices of one block make: slices x frames per
    // slice / rate, the remainder carried to the next block (at 44.1 kHz a 44-frame slice is
    // 0.9977 ms). A slice counts 1 ms without a rate.
    int32_t RackBlockMs(int32_t slices);
    static void TimerClockCallback(TSPCallbackArg* arg);

    virtual void ProcessBlock(float elapsed);
    void Advance(float ms);
    // Export and freezing: no loop, no lock, no messages.
    void AdvanceOffline(float ms);
    // One received MIDI clock (GUI thread); the At form takes the receive time in ms.
    void ExternalClockTick();
    void ExternalClockTickAt(double nowMs);
    virtual void UpdateTimeInfo();
    void RefreshTimeInfo() { UpdateTimeInfo(); }
    // An offline render plays the song with the transport stopped: the time information and
    // the cards then see it playing, as in play-back.
    void SetOfflinePlaying(bool on);
    bool TransportPlaying() const;
    // Returns once no block runs; the block routine holds the lock for its whole length.
    virtual bool WaitForTimer();

    void SendMidiClock(int32_t tick);
    void SendTransportStart();
    void SendTransportStop();
    void SendSongPosition();

    void SetLoopRange(int32_t a, int32_t b);
    void SetLoopStart(int32_t a);
    void SetLoopEnd(int32_t b);

    bool HasSynthTracks() const;
    int32_t OutputLatencyIfSynthTracks() const;
    // Both positions to the tick, as the transport's locate without waiting.
    virtual void Locate(int32_t tick);
    // Before play starts: the positions go where the song's model stands and take its tempo
    // there. A new or imported song moved the model's position only, and its tempo and ticks
    // per quarter are not the previous song's.
    void TakeSongPosition();
    // The GUI's locate, or its start of play: locates, then holds the clock up to 500 ms until the
    // audio clips sounding there have their frames, so that play starts with sound. Kept for its
    // callers: the transport does not take it yet; the rack tests drive it.
    void LocateAndPrime(int32_t tick);
    virtual void AllNotesOff();
    // Eight quarters on, kept below the last tick and, with the loop on, at most its end;
    // silences the notes.
    virtual bool FastForward();

    TSequencer& Sequencer() const { return sequencer_; }
    bool InCallback() const { return inCallback_.load(std::memory_order_relaxed); }

    TSequencerPosition PlayPosition;
    TSequencerPosition MidiOutPosition;
    HostTimeRecord TimeInfo;
    double MidiClockLastTick = 0;
    double MidiClockAccumulator = 0;
    double ExternalPrevious = 0;
    double ExternalInterval = 0;
    float MsPerExternalClock = 0;
    int32_t TimerId = 0;
    // Milliseconds of the last parameter automation from a hosted plug-in; 0 when none came.
    // The VST host's process-wide stamp unless replaced.
    uint32_t (*LastAutomationMs)() = nullptr;
    // The GUI's stop of the transport when the watchdog asks for it. Optional listener: empty
    // stops the song here.
    std::function<void()> OnStopTransport;

protected:
    void OnPlayPositionSet(TSequencerPosition& position);

private:
    friend class ::TSequencerPosition;
    void LoopCheck();
    void LoopWatchdog();
    void PlayMasterBlock();
    void CueClips();
    void SendSync(uint8_t status, uint8_t data1 = 0, uint8_t data2 = 0);
    bool SendsSync() const;
    void CountDownStart(float elapsed);
    void HandlePostBack(const PostBackRequest& request);
    void PostView(uint32_t message);
    int32_t LoopMinimum() const;

    TSequencer& sequencer_;
    TrackOutput output_;
    std::atomic<bool> inCallback_{false};
    // The bar the time information last found, kept while the song is being edited.
    TBarInfo lastBar_{};
    bool rackRegistered_ = false;
    bool externalFirst_ = true;
    int32_t startDelayLeft_ = 0;
    // Frames x 1000 not yet counted as a whole millisecond.
    int64_t rackRemainder_ = 0;
    // Timer milliseconds that passed while the window held the lock, played at the next tick.
    float timerOwed_ = 0;
    std::atomic<bool> offlinePlaying_{false};
};

} // namespace song
