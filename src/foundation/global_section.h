#pragma once

// The process-wide re-entrant lock: the audio thread's block routine holds it against edits
// of the song, the rack and sound banks on the GUI thread.

#include <mutex>

// A re-entrant critical section: its owner thread may enter again and leaves as often.
// Works with std::lock_guard.
class TCriticalSection {
public:
    void Enter() { mutex_.lock(); }
    void Leave() { mutex_.unlock(); }
    bool TryEnter() { return mutex_.try_lock(); }
    void lock() { Enter(); }
    void unlock() { Leave(); }
    bool try_lock() { return TryEnter(); }

private:
    std::recursive_mutex mutex_;
};

extern TCriticalSection GlobalSection;
// Guards the VST host card's one read of the song position.
extern TCriticalSection VSTHostSection;

inline void LockGlobalSection() { GlobalSection.Enter(); }
inline void UnlockGlobalSection() { GlobalSection.Leave(); }

// Start-up and shut-down steps of the lock unit. The sections themselves are usable from
// the start, as anything may be locked before start-up has run (tests, a loading host).
void InitGlobalSections();
void FinalizeGlobalSections();
