#include "playback/track_recording.h"

#include <mutex>
#include <string>

#include "foundation/global_section.h"
#include "song/pattern.h"
#include "song/sequencer_track.h"
#include "song/track_clip.h"
#include "song/track_master.h"

namespace song {

std::string NextTakeName(TTrackMaster& master)
{
    std::string name = "Take " + std::to_string(master.TakeCounter);
    master.TakeCounter = master.TakeCounter + 1 > kLastTakeNumber ? 0 : master.TakeCounter + 1;
    return name;
}

TrackTakes::~TrackTakes() { StopRecording(true); }

std::unique_ptr<TTrackClip> TrackTakes::NewTakeClip(int32_t playTick)
{
    // The clip passes through the track's lists, which the audio thread walks while it plays.
    std::unique_lock lock(GlobalSection);
    master_.BeginRefreshLock();
    track_.BeginUpdate();
    TTrackClip* clip = track_.AddClipAt(playTick, -1);
    track_.Clips.RemoveItem(clip);
    track_.EndUpdate();
    master_.EndRefreshLock();
    lock.unlock();
    const std::string name = NextTakeName(master_);
    if (TPattern* p = clip->Pattern()) p->SetName(name);
    return std::unique_ptr<TTrackClip>(clip);
}

void TrackTakes::PrepareTakes(int32_t playTick)
{
    FreeTakes();
    for (auto& slot : slots_)
        slot = NewTakeClip(playTick);
}

void TrackTakes::FreeTakes()
{
    for (auto& slot : slots_)
        slot.reset();
}

TTrackClip* TrackTakes::RecordClip(int32_t playTick)
{
    if (record_) return record_;
    std::unique_ptr<TTrackClip> clip;
    for (auto& slot : slots_)
        if (slot) {
            clip = std::move(slot);
            break;
        }
    if (!clip) clip = NewTakeClip(playTick);
    // Held only while the clip joins the track's list: the audio thread walks it every block.
    const std::lock_guard lock(GlobalSection);
    record_ = clip.release();
    track_.BeginUpdate();
    record_->BeginUpdate();
    record_->SetPosition(playTick);
    record_->EndUpdate();
    track_.Clips.AddUnique(record_);
    track_.EndUpdate();
    // Open for the whole take: recorded events are appended, sorted once when it ends.
    if (TPattern* p = record_->Pattern()) p->BeginUpdate();
    return record_;
}

void TrackTakes::StopRecording(bool all)
{
    if (record_) {
        const std::lock_guard lock(GlobalSection);
        // Closing the update sorts the pattern and rebuilds its note-offs.
        if (TPattern* p = record_->Pattern()) p->EndUpdate();
        record_ = nullptr;
    }
    if (all) FreeTakes();
}

} // namespace song
