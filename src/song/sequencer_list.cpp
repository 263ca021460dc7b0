#include "song/sequencer_list.h"

#include <thread>

#include "foundation/hot_code.h"
#include "platform/dispatcher.h"
#include "platform/user_interface.h"
#include "song/song_list_lock.h"

void TSequencerList::Changed()
{
    SetChangedFlag();
    if (!IsUpdating()) DoChange();
}

TLV_HOT void TSequencerList::FlushChange()
{
    if (!FChanged) return;
    FChanged = false;
    DoChange();
}

void TSequencerList::EndUpdate()
{
    // An unbalanced close must not leave the list stuck in an update either.
    if (FUpdateCount <= 0) {
        FUpdateCount = 0;
        return;
    }
    if (--FUpdateCount == 0) FlushChange();
}

void TSequencerList::DoChange()
{
    FChanged = false;
    if (OnChange) OnChange(this);
}

void TSequencerList::Exchange(int32_t i, int32_t j)
{
    TList::Exchange(i, j);
    Changed();
}

void TSequencerList::RemoveAll()
{
    song::ListUpdate u(*this);
    for (int32_t i = 0; i < Count(); ++i)
        TList::Put(i, nullptr);
    Pack();
}

void TSequencerList::Pack()
{
    song::ListUpdate u(*this);
    TList::Pack();
}

void TSequencerList::RemoveItem(void* item)
{
    const int32_t i = IndexOf(item);
    if (i >= 0) Delete(i);
}

void TSequencerList::Notify(void* item, TListNotification)
{
    if (item && !FDestroying) Changed();
}

struct TSequencerControls::Delivery {
    song::SequencerView* view;
    uint32_t message;
    intptr_t wparam;
    intptr_t lparam;
};

namespace {

// The messages the window thread made under the lock, to be posted once it is free. Other
// threads post at once, as a list the window thread frees may be gone once they let the lock go.
// A fixed room: a hold that makes more posts what it has early, in order.
struct HeldPost {
    TSequencerControls* to;
    uint32_t message;
    intptr_t wparam, lparam;
};
struct HeldPosts {
    static constexpr int32_t kRoom = 64;
    HeldPost posts[kRoom] = {};
    int32_t count = 0;
};
constinit thread_local HeldPosts tHeldPosts;

// A list that goes before its messages are posted takes them with it, as the views it had.
void DropHeldPosts(const TSequencerControls* to)
{
    HeldPosts& held = tHeldPosts;
    int32_t kept = 0;
    for (int32_t i = 0; i < held.count; ++i)
        if (held.posts[i].to != to) held.posts[kept++] = held.posts[i];
    held.count = kept;
}

} // namespace

void song::PostHeldViewMessages()
{
    HeldPosts& held = tHeldPosts;
    // Taken out first: a post may not come back here, but the room is free for the next hold.
    const int32_t n = held.count;
    held.count = 0;
    for (int32_t i = 0; i < n; ++i) {
        const HeldPost& p = held.posts[i];
        p.to->PostNow(p.message, p.wparam, p.lparam);
    }
}

TSequencerControls::~TSequencerControls()
{
    DropHeldPosts(this);
    Publish(nullptr);
    for (int32_t i = 0; i < Count(); ++i)
        plat::Dispatcher::Instance().CancelMatching({GetView(i), reinterpret_cast<uintptr_t>(this)});
}

void TSequencerControls::PostToViews(uint32_t message, intptr_t wparam, intptr_t lparam)
{
    if (song::tSongLockHolds > 0 && plat::IsGuiThread()) {
        HeldPosts& held = tHeldPosts;
        if (held.count == HeldPosts::kRoom) song::PostHeldViewMessages();
        held.posts[held.count++] = {this, message, wparam, lparam};
        return;
    }
    PostNow(message, wparam, lparam);
}

void TSequencerControls::PostNow(uint32_t message, intptr_t wparam, intptr_t lparam)
{
    if (OnPosted) OnPosted(message);
    // Counted under the publication it read, re-read so that a republish cannot slip between.
    uint64_t publication;
    std::atomic<uint32_t>* walkers;
    for (;;) {
        publication = FPublications.load();
        walkers = &FWalkers[publication & 1];
        walkers->fetch_add(1);
        if (FPublications.load() == publication) break;
        walkers->fetch_sub(1);
    }
    if (const Snapshot* views = FPublished.load()) {
        for (song::SequencerView* view : *views)
            // A plain call: the clock posts from the audio thread, which must not allocate or lock.
            plat::Dispatcher::Instance().PostValue<&TSequencerControls::Deliver>(
                {view, reinterpret_cast<uintptr_t>(this)}, Delivery{view, message, wparam, lparam});
    }
    walkers->fetch_sub(1);
}

void TSequencerControls::Deliver(const Delivery& d)
{
    // Asked here, not by the poster: the view's state belongs to the GUI thread.
    if (d.view->IsDestroying() || d.view->IsLoading()) return;
    d.view->ViewMessage(d.message, d.wparam, d.lparam);
}

void TSequencerControls::Publish(const Snapshot* views)
{
    const Snapshot* old = FPublished.exchange(views);
    // Posters that may hold the old snapshot all counted under the publication now ending.
    const uint64_t ended = FPublications.fetch_add(1);
    while (FWalkers[ended & 1].load() != 0)
        std::this_thread::yield();
    delete old;
}

void TSequencerControls::Notify(void* item, TListNotification action)
{
    if (item) {
        // What was made for the views attached until now goes to them, not to the new list.
        song::PostHeldViewMessages();
        Snapshot* views = nullptr;
        if (Count() > 0) {
            views = new Snapshot;
            views->reserve(size_t(Count()));
            for (int32_t i = 0; i < Count(); ++i)
                if (song::SequencerView* view = GetView(i)) views->push_back(view);
        }
        Publish(views);
        // No poster can add to it any more: what is pending for a detached view is dropped.
        if (action != lnAdded && IndexOf(item) < 0)
            plat::Dispatcher::Instance().CancelMatching(
                {static_cast<song::SequencerView*>(item), reinterpret_cast<uintptr_t>(this)});
    }
    TSequencerList::Notify(item, action);
}
