#pragma once

// The machinery that plays the song faster than real time through the rack, shared by track
// freezing and the audio export: the engine client held off, the rack switched to direct
// rendering at a chosen rate, 1 ms blocks rendered while the song advances under the lock,
// and everything put back by one guard however the render ends.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audiofiles/disk_streamer.h"
#include "soundengine/engine_client_calls.h"

class TSequencer;
class TTrackMaster;

namespace song {

class PlayClock;

// What an offline render needs of the rack; the rack implements it.
class OfflineRack {
public:
    virtual ~OfflineRack() = default;
    // One block of interleaved stereo floats, as the engine's callback would get it.
    virtual void RenderOfflineBlock(float* buffer, int32_t floats) = 0;
    virtual int32_t OfflineSampleRate() const = 0;
    // The global rate with a block of rate / 1000 frames, handed on to the rack's cards.
    virtual void SetOfflineSampleRate(int32_t rate) = 0;
    virtual bool RateConversion() const { return false; }
    virtual void SetRateConversion(bool) {}
    virtual bool MasterBypass() const { return false; }
    virtual void SetMasterBypass(bool) {}
    virtual void SuspendCpuGuard(bool) {}
    // Brings every card back to the state it has right after the project was loaded (voices,
    // phases, noise and modulation reseeded), so that every render of a song is the same.
    virtual void RestartCards() {}
    // The captions of the cards whose plug-in could not be found: they render silence.
    virtual std::vector<std::string> MissingCards() const { return {}; }
};

// The rack a render uses: the hook's answer when set, else the sequencer's rack when it
// implements OfflineRack; null when there is none.
struct OfflineRenderHooks {
    // Test seam: tests render through a rack of their own.
    std::function<OfflineRack*(TSequencer&)> FindRack;
    // Told true when a render session starts and false when it ends (an export, a freeze):
    // the sound sources play at their export quality in between.
    std::function<void(bool Running)> RenderRunning;
};
OfflineRenderHooks& RenderHooks();
OfflineRack* FindOfflineRack(TSequencer& sequencer);

// Blocks whose every value is within this of zero count as silent.
inline constexpr float kSilenceLevel = 0.001f;
bool IsSilentBlock(std::span<const float> block, float level = kSilenceLevel);

// Holds the song and the rack in render state for its life and restores them on every way
// out: loop switch, play position, global transpose, rate, rate conversion, master bypass,
// CPU-load guard, engine client.
class OfflineRenderSession {
public:
    // bypassMaster: freezing records the tracks before the master card's processing.
    OfflineRenderSession(PlayClock& clock, OfflineRack& rack, int32_t rate, bool bypassMaster);
    ~OfflineRenderSession();
    OfflineRenderSession(const OfflineRenderSession&) = delete;
    OfflineRenderSession& operator=(const OfflineRenderSession&) = delete;

    int32_t Frames() const { return frames_; }
    int32_t Floats() const { return 2 * frames_; }
    int32_t Tick() const;
    // Remembered before the render changed it.
    int32_t SavedTranspose() const { return transpose_; }
    TTrackMaster* Master() const { return master_; }

    // Renders until effect tails of earlier playing have died away (or a block limit).
    void Flush();
    // Every card as after loading the project, so that each render of the song is the same
    // and the same as play-back right after opening it; before the song starts to play. The
    // session's end restarts them once more, at the rate it puts back, so that play-back after
    // the render starts from the cards the render started from, not from its end.
    void RestartCards();
    // Locates, resets the tracks for playing from the tick and sends what a start of play sends
    // (programs, volume and pan, the chase); the song then plays.
    void Start(int32_t tick);
    // Advances the song as play-back does in a block of Frames() (whole milliseconds, the rest
    // carried on) under the sequencer lock, then renders the block.
    void AdvanceAndRender(float* block);
    // Renders a block with the song standing still.
    void RenderOnly(float* block);
    // Silences every track at once (a pre-play's end).
    void AllNotesOff();
    // The end of the range: the held notes get their note-offs, so that voices release into
    // the tail, and the song stops playing.
    void EndRange();

private:
    engine::ClientSuspension client_;
    // Cards and clips that stream from disk read in place on this thread, never an underrun.
    files::OfflineRenderScope offline_;
    PlayClock& clock_;
    OfflineRack& rack_;
    TSequencer& seq_;
    TTrackMaster* master_;
    int32_t frames_;
    int32_t renderRate_;
    int64_t remainder_ = 0;
    int32_t position_;
    int32_t transpose_;
    int32_t rate_;
    bool loop_, conversion_, bypass_, bypassMaster_;
    bool restarted_ = false;
};

// The greatest clip end among the tracks that play (not muted, enabled, soloed when any solo
// is on).
int32_t AudibleEndTick(TSequencer& sequencer);

} // namespace song
