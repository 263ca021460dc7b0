/*
 * Shares one set of freeze hooks across the program and runs each change of frozen tracks between
 * the releasing and changed hooks.
 */
#include "song/freeze_hooks.h"

namespace song {

FreezeHooks& FreezingHooks()
{
    static FreezeHooks hooks;
    return hooks;
}

void ChangeFrozenTracks(TOfflineTracks& tracks, const std::function<void()>& change)
{
    if (FreezingHooks().FrozenTracksReleasing) FreezingHooks().FrozenTracksReleasing(tracks);
    change();
    if (FreezingHooks().FrozenTracksChanged) FreezingHooks().FrozenTracksChanged(tracks);
}

} // namespace song
