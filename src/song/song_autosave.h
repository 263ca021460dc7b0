#pragma once

// The songs' autosaves. Each song writes a slot of its own in the data folder's "Autosave"
// folder, so that no other song and no other studio overwrites it, and the copy before the
// last stays beside it. The song's lock on its slot goes with its process: a slot nobody holds
// was left by a studio that ended without closing its song (a crash, a kill), and the next
// start offers the work back.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/lock_file.h"

class TSequencer;

namespace song {

// The data folder's "Autosave" folder, with its slash.
std::string AutosaveFolder();

struct LeftAutosave;

class AutosaveSlot {
public:
    AutosaveSlot();
    // The song ended as its user chose: its slot goes.
    ~AutosaveSlot();
    AutosaveSlot(const AutosaveSlot&) = delete;
    AutosaveSlot& operator=(const AutosaveSlot&) = delete;

    // The song into the slot; the copy there before stays as the previous one. False (and
    // reported) when it could not be written.
    bool Write(TSequencer& Song);
    // The song's work is in its file or was let go: the slot's files go.
    void Clear();
    // The song ends without its user (the session ends): the slot outlives it, and the next
    // start offers the work back.
    void Keep() { kept_ = true; }
    // The newest copy's file.
    std::string Copy() const;
    // A left slot's files move into this one (its own are replaced).
    void TakeOver(const LeftAutosave& Left);

private:
    std::string tag_;
    plat::NamedMutex lock_;
    bool kept_ = false;
};

// A slot whose song is gone.
struct LeftAutosave {
    std::string Tag;
    // The newest copy, and the one before it (empty when there is none).
    std::string Copy;
    std::string Previous;
    // The song's own file; empty for an untitled song without a name of its own.
    std::string SongFile;
    // The song has no file of its own yet (SongFile is only the name it is offered under).
    bool Untitled = false;
    // When the newest copy was written, seconds since 1970.
    int64_t Time = 0;
};
// Newest first.
std::vector<LeftAutosave> FindLeftAutosaves();
// "Restore unsaved work from <time>?" with the song's name.
std::string RestoreQuestion(const LeftAutosave& Left);
// The left work into the song, which keeps the name of its own file and counts as changed;
// the previous copy is read when the newest cannot be. Once the work is in, the slot is the
// song's own until the song is saved or closed.
bool RestoreAutosave(TSequencer& Song, const LeftAutosave& Left);
void DiscardAutosave(const LeftAutosave& Left);
// At start: offers the left slots to the song, newest first, until one is restored (true);
// one the user declines goes, the ones after a restored one wait for the next start. A session
// that ends closes the question with its cancel answer, which is no answer: when SessionEnding
// says so, the slot and those after it stay for the next start.
bool OfferLeftAutosaves(TSequencer& Song, const std::function<bool()>& SessionEnding = {});

// A song being rebuilt (opened, imported, made new, restored) is half made until the rebuild
// ends, and the rebuild lets the event loop run (its progress, its questions). What that loop
// runs meanwhile from a timer or from outside (the autosave, a handed-over file, the status
// displays) leaves the song alone until then: TSequencer::Autosave writes nothing meanwhile, and
// KeepRecoveryCopy keeps the slot's last whole copy. Scopes nest.
class SongRebuild {
public:
    explicit SongRebuild(TSequencer& Song);
    ~SongRebuild();
    SongRebuild(const SongRebuild&) = delete;
    SongRebuild& operator=(const SongRebuild&) = delete;

private:
    TSequencer& song_;
};
bool BeingRebuilt(const TSequencer& Song);
// The song is being written to a file (a save or an autosave): it is whole, but nothing may
// rebuild it before the writer has read it all.
bool BeingWritten(const TSequencer& Song);

} // namespace song
