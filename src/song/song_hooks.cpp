/*
 * Holds one process-wide hook set, created on first use.
 */
#include "song/song_hooks.h"

namespace song {

SongHooks& Hooks()
{
    static SongHooks hooks;
    return hooks;
}

} // namespace song
