#pragma once

// The process lock around a window-thread change of the song's tracks, clips and events. Inside
// an open song edit no block reads the song (the edit waited out the last one), so the change
// takes no lock there: a card hung in its render, holding the lock, does not stop the edit.

#include <cstdint>

#include "foundation/global_section.h"

namespace song {

// Song edits the calling thread has open (TTrackMaster::BeginEdit to EndEdit).
inline thread_local int32_t tOpenSongEdits = 0;

class SongListLock {
public:
    SongListLock() : held_(tOpenSongEdits == 0)
    {
        if (held_) GlobalSection.Enter();
    }
    ~SongListLock()
    {
        if (held_) GlobalSection.Leave();
    }
    SongListLock(const SongListLock&) = delete;
    SongListLock& operator=(const SongListLock&) = delete;

private:
    bool held_;
};

} // namespace song
