#include "song/sequencer_list.h"

#include "platform/dispatcher.h"

namespace {

struct ViewMessage {
    song::SequencerView* view;
    uint32_t message;
    intptr_t wparam;
    intptr_t lparam;
};

void DeliverViewMessage(const ViewMessage& m) { m.view->ViewMessage(m.message, m.wparam, m.lparam); }

} // namespace

void TSequencerList::Changed()
{
    SetChangedFlag();
    if (!IsUpdating()) DoChange();
}

void TSequencerList::FlushChange()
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

void TSequencerControls::PostToViews(uint32_t message, intptr_t wparam, intptr_t lparam)
{
    for (int32_t i = 0; i < Count(); ++i) {
        song::SequencerView* view = GetView(i);
        if (!view || view->IsDestroying() || view->IsLoading()) continue;
        // A plain call: the clock posts from the audio thread, which must not allocate or lock.
        plat::Dispatcher::Instance().PostValue<&DeliverViewMessage>({view}, ViewMessage{view, message, wparam, lparam});
    }
}
