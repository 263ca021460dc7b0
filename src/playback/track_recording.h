#pragma once

// The MIDI takes of one armed track: three take clips made ahead so that a take starts at
// once, and the record clip that receives the events of the current take.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class TSequencerTrack;
class TTrackClip;
class TTrackMaster;

namespace song {

inline constexpr int32_t kTakeSlots = 3;
// The take counter restarts at 0 after the take named with this number.
inline constexpr int32_t kLastTakeNumber = 32768;

// "Take " and the master's take counter, which then moves on.
std::string NextTakeName(TTrackMaster& master);

class TrackTakes {
public:
    TrackTakes(TSequencerTrack& track, TTrackMaster& master) : track_(track), master_(master) {}
    ~TrackTakes();
    TrackTakes(const TrackTakes&) = delete;
    TrackTakes& operator=(const TrackTakes&) = delete;

    void PrepareTakes(int32_t playTick);
    void FreeTakes();
    // The clip of the current take, at the play position; made when the take's first event comes.
    TTrackClip* RecordClip(int32_t playTick);
    TTrackClip* CurrentClip() const { return record_; }
    // Closes the take (its pattern sorts and gets its note-offs); with all, frees the prepared takes.
    void StopRecording(bool all);

private:
    // Off the track's clip list until a take uses it, so that an unused take never shows.
    std::unique_ptr<TTrackClip> NewTakeClip(int32_t playTick);

    TSequencerTrack& track_;
    TTrackMaster& master_;
    std::array<std::unique_ptr<TTrackClip>, kTakeSlots> slots_;
    TTrackClip* record_ = nullptr;
};

} // namespace song
