#pragma once

// The base of every list of the song model: a nestable update bracket that turns any
// number of edits into one change notice, and the owner sequencer.

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/lists.h"

namespace song {
class SequencerLink;
void PostHeldViewMessages();

// A window attached to a sequencer. Posted messages reach it on the GUI thread, and only
// while it is attached; a view cancels what else it posted for itself
// (plat::Dispatcher::CancelOwner(this)) when it goes.
class SequencerView {
public:
    virtual ~SequencerView() = default;
    virtual bool IsDestroying() const { return false; }
    virtual bool IsLoading() const { return false; }
    virtual void ViewMessage(uint32_t message, intptr_t wparam, intptr_t lparam) = 0;
};
// A window the song opens through a factory of the GUI: it may also be a SequencerView.
class SongWindow {
public:
    virtual ~SongWindow() = default;
    virtual void RefreshWindow() {}
    virtual void ShowWindow() = 0;
    // Closes and frees the window; it reports its closing (TSequencer::WindowClosed).
    virtual void CloseWindow() {}
};

enum class SongWindowKind {
    Sequencer,
    Globals,
    BeatCalculator,
    TrackEditor,
    // A clip's event list (a ClipEditor).
    EventList
};
} // namespace song

class TSequencerList : public TQVList {
public:
    using TChangeEvent = std::function<void(TSequencerList* sender)>;

    explicit TSequencerList(song::SequencerLink* owner = nullptr) : FSequencer(owner) {}
    ~TSequencerList() override { FDestroying = true; }

    virtual bool IsUpdating() const { return FUpdateCount > 0; }
    virtual void SetChangedFlag() { FChanged = true; }
    virtual void Changed();
    virtual void BeginUpdate() { ++FUpdateCount; }
    virtual void FlushChange();
    virtual void EndUpdate();
    virtual void DoChange();
    virtual void Exchange(int32_t i, int32_t j);

    // Kept for its callers: empties the list without freeing its items.
    void RemoveAll();
    void Pack();
    void RemoveItem(void* item);

    song::SequencerLink* Sequencer() const { return FSequencer; }
    bool Destroying() const { return FDestroying; }
    int32_t UpdateCount() const { return FUpdateCount; }

    TChangeEvent OnChange;

protected:
    void Notify(void* item, TListNotification action) override;

    bool FDestroying = false;
    bool FChanged = false;
    int32_t FUpdateCount = 0;
    song::SequencerLink* FSequencer;
};

// The views registered with a sequencer; not owned. Attached and detached on the GUI thread;
// PostToViews may run on any thread at the same time, the audio thread included.
class TSequencerControls : public TSequencerList {
public:
    using TSequencerList::TSequencerList;
    ~TSequencerControls() override;
    song::SequencerView* GetView(int32_t index) const { return static_cast<song::SequencerView*>(Get(index)); }
    // Posted, never sent: the clock calls this from the audio thread. Each view attached now gets
    // the message on the GUI thread, unless it is detached (or gone) by then. Made on the GUI
    // thread while it holds the process lock through song_list_lock.h's guards, it is posted
    // when the outermost of them ends.
    void PostToViews(uint32_t message, intptr_t wparam, intptr_t lparam);

    // Test seam: sees each message as it is posted to the views; empty in the program.
    static inline void (*OnPosted)(uint32_t message) = nullptr;

protected:
    void Notify(void* item, TListNotification action) override;

private:
    // The views as posters see them: made on the GUI thread, never changed once published, freed
    // once no poster can still be walking it.
    using Snapshot = std::vector<song::SequencerView*>;
    struct Delivery;
    static void Deliver(const Delivery& d);
    friend void song::PostHeldViewMessages();
    void PostNow(uint32_t message, intptr_t wparam, intptr_t lparam);
    void Publish(const Snapshot* views);

    std::atomic<const Snapshot*> FPublished{nullptr};
    // Posters walking a snapshot, by the parity of the publication they started under.
    std::atomic<uint64_t> FPublications{0};
    std::atomic<uint32_t> FWalkers[2] = {};
};

namespace song {
// Opens an update of a list for one scope.
template <typename L> class ListUpdate {
public:
    explicit ListUpdate(L& list) : list_(list) { list_.BeginUpdate(); }
    ~ListUpdate() { list_.EndUpdate(); }
    ListUpdate(const ListUpdate&) = delete;
    ListUpdate& operator=(const ListUpdate&) = delete;

private:
    L& list_;
};
} // namespace song
