#pragma once

// The frozen tracks' listeners: the dialog that asks which tracks to freeze, and the player that
// takes the frozen clips. The tracks change them in the model; playing them is done above it.

#include <cstdint>
#include <functional>

#include "song/freeze_choice.h"

class TOfflineTracks;
class TSequencer;

namespace song {

// The "Freeze Tracks" dialog (current: the track to preselect, or -1); false on cancel.
// FrozenTracksChanged: the frozen-clip player takes the new clips (FrozenClipPlayer::Prepare);
// FrozenTracksReleasing: before any of them is freed, it lets go of them (Release).
struct FreezeHooks {
    std::function<bool(TSequencer&, int32_t current, TFreezeTracksChoice&)> FreezeDialog;
    std::function<void(TOfflineTracks&)> FrozenTracksChanged;
    std::function<void(TOfflineTracks&)> FrozenTracksReleasing;
};
// Changes the frozen tracks with the player let go of them before and given them after.
void ChangeFrozenTracks(TOfflineTracks& tracks, const std::function<void()>& change);
FreezeHooks& FreezingHooks();

} // namespace song
