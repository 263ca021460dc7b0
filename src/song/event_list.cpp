#include "song/event_list.h"

#include <algorithm>

#include "foundation/global_section.h"
#include "foundation/stream_helpers.h"
#include "song/sequencer_link.h"

namespace {

using song::ListUpdate;

constexpr int32_t kEvtLVersion = 1;
constexpr int32_t kEvtSVersion = 3;
// Versions before this stored 1-based channels.
constexpr int32_t kZeroBasedChannelsVersion = 2;
// The smallest record of the compact encoding.
constexpr int64_t kSmallestRecord = 8;
// Length a recorded note-on gets until its note-off arrives.
constexpr int32_t kRecordedNoteLength = 30;

int32_t KindGroup(uint8_t kind)
{
    switch (kind) {
    case song::kKindProgram:
        return 1;
    case song::kKindControl:
        return 2;
    case song::kKindRPN:
        return 3;
    case song::kKindNRPN:
        return 4;
    case song::kKindChannelPressure:
        return 5;
    case song::kKindKeyPressure:
        return 6;
    case song::kKindPitchBend:
        return 7;
    case song::kKindNoteOff:
        return 9;
    case song::kKindNoteOn:
        return 10;
    default:
        return 8;
    }
}

} // namespace

bool song::EventBefore(const TEventRecord& a, const TEventRecord& b)
{
    if (a.Time != b.Time) return a.Time < b.Time;
    const int32_t ga = KindGroup(a.Kind);
    const int32_t gb = KindGroup(b.Kind);
    if (ga != gb) return ga < gb;
    if (ga == 8) return false;
    if (a.Kind == kKindChannelPressure) return a.Data2 < b.Data2;
    if (a.Data1 != b.Data1) return a.Data1 < b.Data1;
    return a.Data2 < b.Data2;
}

TCustomEventList::~TCustomEventList()
{
    FDestroying = true;
    TCustomEventList::Clear();
}

void TCustomEventList::Clear()
{
    ListUpdate u(*this);
    for (int32_t i = Count() - 1; i >= 0; --i) {
        auto* r = Event(i);
        Put(i, nullptr);
        DisposeEventRecord(r);
    }
    TList::Clear();
}

void TCustomEventList::Sort()
{
    std::lock_guard lock(GlobalSection);
    ListUpdate u(*this);
    // Nil slots (between a delete and the Pack) go last.
    std::sort(Items(), Items() + Count(), [](void* a, void* b) {
        if (!a || !b) return a && !b;
        return song::EventBefore(*static_cast<TEventRecord*>(a), *static_cast<TEventRecord*>(b));
    });
}

void TCustomEventList::DoChange()
{
    FChanged = false;
    if (FDestroying) return;
    // The rebuild below adds and deletes records: held inside this change, so that the
    // outermost update still sends one notice.
    ++FUpdateCount;
    if (FNotesChanged) {
        FNotesChanged = false;
        Sort();
        UpdateNoteOffs();
    }
    Sort();
    --FUpdateCount;
    FChanged = false;
    FLastEventTime = ComputeLastEventTime();
    FEndTime = ComputeEndTime();
    TSequencerList::DoChange();
}

void TCustomEventList::UpdateNoteOffs()
{
    if (!FDestroying) RebuildNoteOffs();
}

void TCustomEventList::DeleteNoteOffs()
{
    for (int32_t i = Count() - 1; i >= 0; --i) {
        TEventRecord* r = Event(i);
        if (r && r->Kind == song::kKindNoteOff) {
            Delete(i);
            DisposeEventRecord(r);
        }
    }
}

void TCustomEventList::RebuildNoteOffs()
{
    ListUpdate u(*this);
    DeleteNoteOffs();
    const int32_t n = Count();
    for (int32_t i = 0; i < n; ++i) {
        const TEventRecord* on = Event(i);
        if (!on || on->Kind != song::kKindNoteOn) continue;
        TEventRecord* off = NewEventRecord();
        off->Kind = song::kKindNoteOff;
        off->Time = on->Time + on->Duration;
        off->Data1 = on->Data1;
        off->Data2 = 0;
        off->Channel = on->Channel;
        off->StartMs = on->StartMs;
        Add(off);
    }
}

int32_t TCustomEventList::ComputeEndTime() const
{
    int32_t end = 0;
    for (int32_t i = 0; i < Count(); ++i) {
        const TEventRecord* r = Event(i);
        if (!r) continue;
        const int32_t t = r->Kind == song::kKindNoteOn ? r->Time + r->Duration : r->Time;
        end = std::max(end, t);
    }
    return end;
}

int32_t TCustomEventList::ComputeLastEventTime() const
{
    int32_t last = 0;
    for (int32_t i = 0; i < Count(); ++i) {
        const TEventRecord* r = Event(i);
        if (r && r->Kind != song::kKindNoteOff) last = std::max(last, r->Time);
    }
    return last;
}

int32_t TCustomEventList::IndexAtOrBefore(int32_t tick) const
{
    if (Count() == 0) return 0;
    tick = std::max(tick, 0);
    const int32_t after = FindEventIndexAfter(this, tick, FSequencer, false);
    return std::max(after - 1, 0);
}

void TCustomEventList::DeleteEventsInRange(int32_t from, int32_t to)
{
    ListUpdate u(*this);
    for (int32_t i = Count() - 1; i >= 0; --i) {
        TEventRecord* r = Event(i);
        if (r && r->Time >= from && r->Time <= to) {
            Delete(i);
            DisposeEventRecord(r);
        }
    }
}

void TCustomEventList::DeleteKind(int32_t kind)
{
    ListUpdate u(*this);
    for (int32_t i = Count() - 1; i >= 0; --i) {
        TEventRecord* r = Event(i);
        if (!r) {
            Delete(i);
        } else if (r->Kind == kind) {
            Delete(i);
            DisposeEventRecord(r);
        }
    }
}

void TCustomEventList::DeleteLaneEvents(int32_t from, int32_t to, int32_t data1, int32_t kind)
{
    {
        ListUpdate u(*this);
        int32_t i = FindEventIndexAfter(this, from - 10, FSequencer, true);
        while (i < Count()) {
            TEventRecord* r = Event(i);
            if (r->Time > to) break;
            if (r->Kind == kind && r->Time >= from && (kind == song::kKindNoteOn || r->Data1 == data1)) {
                Delete(i);
                DisposeEventRecord(r);
            } else {
                ++i;
            }
        }
    }
    TrimCapacity();
}

void TCustomEventList::ShiftEventsAfter(int32_t tick, int32_t amount)
{
    ListUpdate u(*this);
    for (int32_t i = 0; i < Count(); ++i)
        if (Event(i)->Time > tick) Event(i)->Time += amount;
    Changed();
}

void TCustomEventList::ShiftAllEvents(int32_t amount)
{
    ListUpdate u(*this);
    for (int32_t i = 0; i < Count(); ++i)
        Event(i)->Time += amount;
    Changed();
}

void TCustomEventList::ShiftEventsInRange(int32_t from, int32_t to, int32_t amount, song::SequencerLink* sequencer,
                                          TList*)
{
    for (int32_t i = FindEventIndexAfter(this, from - 1, sequencer, true); i < Count(); ++i) {
        TEventRecord* r = Event(i);
        if (r->Time > to) break;
        if (r->Time >= from && r->Time + amount >= 0) r->Time += amount;
    }
}

void TCustomEventList::ScaleTimes(int32_t oldResolution, int32_t newResolution)
{
    for (int32_t i = 0; i < Count(); ++i) {
        TEventRecord* r = Event(i);
        r->Time = song::ScaleTicks(r->Time, oldResolution, newResolution);
        if (r->Kind == song::kKindNoteOn) r->Duration = song::ScaleTicks(r->Duration, oldResolution, newResolution);
    }
    Changed();
    NotesChanged();
}

void TCustomEventList::NotesChanged()
{
    FNotesChanged = true;
    Changed();
}

bool TCustomEventList::SameEvents(TCustomEventList& other)
{
    ListUpdate u(*this);
    bool same = true;
    {
        ListUpdate o(other);
        DeleteNoteOffs();
        other.DeleteNoteOffs();
        Sort();
        other.Sort();
        if (Count() != other.Count()) same = false;
        for (int32_t i = 0; same && i < Count(); ++i) {
            const TEventRecord* a = Event(i);
            const TEventRecord* b = other.Event(i);
            if (!a || !b) {
                same = !a && !b;
                continue;
            }
            same = a->Kind == b->Kind && a->Time == b->Time && a->Data1 == b->Data1 && a->Data2 == b->Data2 &&
                   a->Channel == b->Channel && a->AudioFileId == b->AudioFileId &&
                   (a->Kind != song::kKindNoteOn || a->Duration == b->Duration);
        }
        other.NotesChanged();
    }
    NotesChanged();
    return same;
}

void TCustomEventList::ClearProcessedMarks()
{
    for (int32_t i = 0; i < Count(); ++i)
        if (Event(i)) Event(i)->Processed = 0;
}

bool TCustomEventList::HasSelection() const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (Event(i) && Event(i)->Selected) return true;
    return false;
}

void TCustomEventList::SetAllSelected(bool value)
{
    for (int32_t i = 0; i < Count(); ++i)
        if (Event(i)) Event(i)->Selected = value ? 1 : 0;
}

void TCustomEventList::SelectNotesInRange(int32_t from, int32_t to, int32_t keyA, int32_t keyB)
{
    const int32_t lo = std::min(keyA, keyB);
    const int32_t hi = std::max(keyA, keyB);
    bool anyNote = false;
    for (int32_t i = 0; i < Count(); ++i) {
        TEventRecord* r = Event(i);
        if (!r) continue;
        const bool note = r->Kind == song::kKindNoteOn || r->Kind == song::kKindNoteOff;
        const bool take = note && r->Time >= from && r->Time <= to - 1 && r->Data1 >= lo && r->Data1 <= hi;
        r->Selected = take ? 1 : 0;
        anyNote = anyNote || (take && r->Kind == song::kKindNoteOn);
    }
    if (!anyNote) SetAllSelected(false);
}

bool IsListEmpty(const TList* list) { return !list || list->Count() == 0; }

void AddRecordedEvent(TCustomEventList& list, TEventRecord* record)
{
    if (record->Kind == song::kKindNoteOff) {
        record->Duration = 0;
        TEventRecord* on = nullptr;
        for (int32_t i = list.Count() - 1; i >= 0 && !on; --i) {
            TEventRecord* r = list.Event(i);
            if (r && r->Kind == song::kKindNoteOn && r->Data1 == record->Data1 && r->Time <= record->Time) on = r;
        }
        if (!on) {
            DisposeEventRecord(record);
            return;
        }
        on->Duration = record->Time - on->Time;
    } else {
        record->Duration = record->Kind == song::kKindNoteOn ? kRecordedNoteLength : 0;
    }
    list.Add(record);
}

// ---- chunks ----

int64_t TCustomEventList::LoadFromStream(TStream& s)
{
    const int64_t start = s.Position();
    ListUpdate u(*this);
    Clear();
    if (!ReadTagIf(s, "EvtL")) return 0;
    try {
        ReadUInt16(s);
    } catch (const EReadError&) {
        return s.Position() - start;
    }
    ReadEvents(s);
    return s.Position() - start;
}

int64_t TCustomEventList::SaveToStream(TStream& s)
{
    const int64_t start = s.Position();
    WriteTag(s, "EvtL");
    WriteUInt16(s, kEvtLVersion);
    WriteEventsChunk(s, -1, -1, -1);
    return s.Position() - start;
}

int64_t TCustomEventList::ReadEvents(TStream& s)
{
    const int64_t start = s.Position();
    if (!ReadTagIf(s, "EvtS")) return 0;
    ListUpdate u(*this);
    TEventRecord* r = nullptr;
    try {
        const uint16_t version = ReadUInt16(s);
        const int32_t count = ReadInt32(s);
        // Room is made only for what the bytes left can hold.
        if (count > 0 && count <= s.Remaining() / kSmallestRecord) SetCapacity(Count() + count);
        for (int32_t i = 0; i < count; ++i) {
            r = NewEventRecord();
            ReadEventRecord(s, *r);
            if (version < kZeroBasedChannelsVersion) r->Channel = int16_t(std::max(r->Channel - 1, 0));
            Add(r);
            r = nullptr;
        }
    } catch (const EReadError&) {
        DisposeEventRecord(r);
    }
    return s.Position() - start;
}

int64_t TCustomEventList::WriteEventsChunk(TStream& s, int32_t kind, int32_t from, int32_t to)
{
    const int64_t start = s.Position();
    WriteTag(s, "EvtS");
    WriteUInt16(s, kEvtSVersion);
    const int64_t countAt = s.Position();
    WriteInt32(s, 0);
    const bool ranged = from != -1 && to != -1;
    int32_t written = 0;
    for (int32_t i = 0; i < Count(); ++i) {
        const TEventRecord* r = Event(i);
        if (!r || (kind != -1 && r->Kind != kind) || (ranged && (r->Time < from || r->Time > to))) continue;
        WriteEventRecord(s, *r);
        ++written;
    }
    const int64_t end = s.Position();
    s.SetPosition(countAt);
    WriteInt32(s, written);
    s.SetPosition(end);
    return end - start;
}
