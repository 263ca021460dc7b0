#include "song/sequencer_list.h"

#include <thread>

#include "foundation/hot_code.h"
#include "platform/dispatcher.h"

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

TSequencerControls::~TSequencerControls()
{
    Publish(nullptr);
    for (int32_t i = 0; i < Count(); ++i)
        plat::Dispatcher::Instance().CancelMatching({GetView(i), reinterpret_cast<uintptr_t>(this)});
}

void TSequencerControls::PostToViews(uint32_t message, intptr_t wparam, intptr_t lparam)
{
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
