#include "song/event_record.h"

#include "foundation/conversions.h"
#include "foundation/global_section.h"
#include "song/sequencer_link.h"
#include "song/sequencer_list.h"
#include "song/song_list_lock.h"

int32_t song::ScaleTicks(int32_t ticks, int32_t oldBase, int32_t newBase)
{
    if (oldBase == 0) return ticks;
    return RoundF(float(newBase) * float(double(ticks) * 100.0 / double(oldBase)) * 0.01f);
}

void ClearEventRecordList(TList& list, bool free)
{
    if (free) {
        fnd::FreeItemsBackToFront<TEventRecord>(list, [](TEventRecord* r) { DisposeEventRecord(r); });
    }
    list.Clear();
}

void FreeRecordList(TList*& list, bool free)
{
    if (!list) return;
    ClearEventRecordList(*list, free);
    delete list;
    list = nullptr;
}

namespace {

constexpr int32_t kRecordKinds = rlSysXBanks + 1;
// Filled before main by each kind's unit; constant-initialised, so never read unset.
RecordCopy gCopies[kRecordKinds]{};

[[maybe_unused]] const bool kEventsCopy = RegisterRecordCopy(
    rlEvents, [](const void* record) -> void* { return CloneEventRecord(*static_cast<const TEventRecord*>(record)); });

} // namespace

bool RegisterRecordCopy(TRecordListKind kind, RecordCopy copy)
{
    gCopies[kind] = copy;
    return true;
}

void CopyRecordList(const TList& source, TList& target, int32_t kind)
{
    const RecordCopy copy = kind >= 0 && kind < kRecordKinds ? gCopies[kind] : nullptr;
    if (!copy) return;
    // A song list sorts and notifies once for the whole copy, not once per record.
    auto* list = dynamic_cast<TSequencerList*>(&target);
    if (list) list->BeginUpdate();
    struct EndAtExit {
        TSequencerList* list;
        ~EndAtExit()
        {
            if (list) list->EndUpdate();
        }
    } end{list};
    for (int32_t i = 0; i < source.Count(); ++i)
        if (const void* item = source.Get(i)) target.Add(copy(item));
}

namespace {

int32_t TimeAt(const TList& list, int32_t index) { return GetEventRecord(list, index)->Time; }

} // namespace

int32_t FindEventIndexAfter(const TList* list, int32_t tick, song::SequencerLink*, bool wait)
{
    if (!list || list->Count() == 0) return 0;
    // The clock holds the lock for its whole block: passing through it once waits that
    // block out without pumping the GUI loop from inside an edit.
    if (wait) {
        const song::SongListLock pass;
    }
    // Lists are kept sorted by time: the first record past the tick, by halving.
    int32_t lo = 0, hi = list->Count();
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (TimeAt(*list, mid) <= tick)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

TEventRecord* FindEventAtOrBefore(const TList* list, int32_t tick, song::SequencerLink* sequencer)
{
    if (!list || list->Count() == 0) return nullptr;
    int32_t i = FindEventIndexAfter(list, tick + 5, sequencer, true);
    if (i >= list->Count()) i = list->Count() - 1;
    for (; i >= 0; --i)
        if (TimeAt(*list, i) <= tick) return GetEventRecord(*list, i);
    return GetEventRecord(*list, 0);
}
