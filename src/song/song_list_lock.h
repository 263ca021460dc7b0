#pragma once

// The process lock around a window-thread change of the song's tracks, clips and events. Inside
// an open song edit no block reads the song (the edit waited out the last one), so the change
// takes no lock there: a card hung in its render, holding the lock, does not stop the edit.
//
// What a change on the window thread posts to the views while it holds the lock through these
// is posted when its outermost hold ends, after the lock is free: posting reads only the views'
// published list, which no block writes, and it need not lengthen a hold the audio thread may
// be waiting out.

#include <cstdint>
#include <mutex>

#include "foundation/global_section.h"

namespace song {

// Song edits the calling thread has open (TTrackMaster::BeginEdit to EndEdit).
inline thread_local int32_t tOpenSongEdits = 0;
// Holds of the lock the calling thread has open through a SongLockHold.
inline thread_local int32_t tSongLockHolds = 0;

// Posts the views' messages held back on this thread, in the order they were made.
void PostHeldViewMessages();

// Counts a hold of the lock; the outermost, when it ends, posts what waited for it.
class SongLockHold {
public:
    SongLockHold() { ++tSongLockHolds; }
    ~SongLockHold()
    {
        if (--tSongLockHolds == 0) PostHeldViewMessages();
    }
    SongLockHold(const SongLockHold&) = delete;
    SongLockHold& operator=(const SongLockHold&) = delete;
};

class SongListLock {
public:
    SongListLock() : held_(tOpenSongEdits == 0)
    {
        if (!held_) return;
        ++tSongLockHolds;
        GlobalSection.Enter();
    }
    ~SongListLock()
    {
        if (!held_) return;
        GlobalSection.Leave();
        if (--tSongLockHolds == 0) PostHeldViewMessages();
    }
    SongListLock(const SongListLock&) = delete;
    SongListLock& operator=(const SongListLock&) = delete;

private:
    bool held_;
};

// The process lock for a change of the song outside the track lists, counted as a hold.
class SongSectionLock {
public:
    SongSectionLock() = default;
    SongSectionLock(const SongSectionLock&) = delete;
    SongSectionLock& operator=(const SongSectionLock&) = delete;

private:
    // Released before the hold ends.
    SongLockHold hold_;
    std::lock_guard<TCriticalSection> lock_{GlobalSection};
};

} // namespace song
