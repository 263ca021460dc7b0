#pragma once

// The operations on lists of event records and the two time searches over them.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "foundation/event_record.h"
#include "foundation/lists.h"

namespace song {
class SequencerLink;
}

// Kinds of CopyRecordList. Each kind's own unit registers how one of its records is copied, so
// that this list knows none of them.
enum TRecordListKind : int32_t { rlEvents = 0, rlMeterKeys = 1, rlMarkers = 2, rlSysXBanks = 3 };
using RecordCopy = void* (*)(const void* record);
// True, so that a unit can register from the initialiser of a constant.
bool RegisterRecordCopy(TRecordListKind kind, RecordCopy copy);

void ClearEventRecordList(TList& list, bool free);
// Kept for its callers: clears and deletes a list of events.
void FreeRecordList(TList*& list, bool free);
void CopyRecordList(const TList& source, TList& target, int32_t kind);

inline TEventRecord* GetEventRecord(const TList& list, int32_t index)
{
    return static_cast<TEventRecord*>(list.Get(index));
}
// Kept for its callers: the typed put, beside GetEventRecord.
inline void SetEventRecord(TList& list, int32_t index, TEventRecord* record) { list.Put(index, record); }

// Index of the first record later than the tick (the count when none is). With wait set,
// the search first lets a running clock block finish.
int32_t FindEventIndexAfter(const TList* list, int32_t tick, song::SequencerLink* sequencer, bool wait);
// Kept for its callers: the backward search, beside FindEventIndexAfter.
TEventRecord* FindEventAtOrBefore(const TList* list, int32_t tick, song::SequencerLink* sequencer);

namespace song {
// A sum of ticks held to the int32 range: a damaged file may hold times near either end.
inline int32_t TickSum(int64_t a, int64_t b)
{
    return int32_t(
        std::clamp<int64_t>(a + b, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
} // namespace song
