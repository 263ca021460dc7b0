/*
 * Keeps event records in one fixed order, derives a note-off from each note-on, and reads and
 * writes the records as tagged chunks. Changed or, when the note-offs must be rebuilt,
 * NotesChanged leads to DoChange, which sorts, rebuilds, sorts again, refreshes the cached times
 * and passes the notice on. Deleting events here also disposes their records. The time searches
 * halve the list, so they rely on that order being in place. Loading decodes records from large
 * blocks and hands surplus bytes back to the stream.
 */
#include "song/event_list.h"

#include <algorithm>

#include "foundation/global_section.h"
#include "foundation/stream_helpers.h"
#include "song/chunk_fields.h"
#include "song/sequencer_link.h"
#include "song/song_list_lock.h"

namespace {

using song::ListUpdate;

constexpr int32_t kEvtLVersion = 1;
// Not below kZeroBasedChannelsVersion, so chunks written here load again without the channel
// shift.
constexpr int32_t kEvtSVersion = 3;
// Versions before this stored 1-based channels.
constexpr int32_t kZeroBasedChannelsVersion = 2;
// The smallest record of the compact encoding.
constexpr int64_t kSmallestRecord = 8;
constexpr size_t kReadBlock = 64 * 1024;
// Length a recorded note-on gets until its note-off arrives.
constexpr int32_t kRecordedNoteLength = 30;

// Rank of a kind among records of the same tick. Programs and controllers come before the notes
// they affect, and a note-off (9) comes before a note-on (10), so a key repeated at tick 480 ends
// before it starts again. Kinds not named here share rank 8, just ahead of the notes.
int32_t KindGroup(uint8_t kind)
{
    switch (kind) {
    case fnd::kKindProgram:
        return 1;
    case fnd::kKindControl:
        return 2;
    case fnd::kKindRPN:
        return 3;
    case fnd::kKindNRPN:
        return 4;
    case fnd::kKindChannelPressure:
        return 5;
    case fnd::kKindKeyPressure:
        return 6;
    case fnd::kKindPitchBend:
        return 7;
    case fnd::kKindNoteOff:
        return 9;
    case fnd::kKindNoteOn:
        return 10;
    default:
        return 8;
    }
}

} // namespace

TCustomEventList::~TCustomEventList()
{
    // Set before clearing, so that a DoChange set off by it returns early instead of sorting and
    // notifying for a dying list.
    FDestroying = true;
    TCustomEventList::Clear();
}

void TCustomEventList::Clear()
{
    ListUpdate u(*this);
    fnd::FreeItemsBackToFront<TEventRecord>(*this, [](TEventRecord* r) { DisposeEventRecord(r); });
    TList::Clear();
}

namespace {

// The sort order of one record, gathered once so that sorting compares packed keys
// instead of following a pointer per comparison.
struct SortKey {
    uint8_t missing; // nil slots go last
    int32_t time;
    int32_t group;
    int32_t a;
    int32_t b;
    void* item;
    friend bool operator<(const SortKey& x, const SortKey& y)
    {
        if (x.missing != y.missing) return x.missing < y.missing;
        if (x.time != y.time) return x.time < y.time;
        if (x.group != y.group) return x.group < y.group;
        if (x.a != y.a) return x.a < y.a;
        return x.b < y.b;
    }
};

// A note-on at 480 with Data1 60 and Data2 100 gives {0, 480, 10, 60, 100}. Channel pressure is
// ranked by Data2 alone, and group 8 by time and group only, so such records at one tick count as
// equal.
SortKey KeyOf(void* item)
{
    if (!item) return {1, 0, 0, 0, 0, nullptr};
    const auto& r = *static_cast<const TEventRecord*>(item);
    const int32_t group = KindGroup(r.Kind);
    if (group == 8) return {0, r.Time, group, 0, 0, item};
    if (r.Kind == fnd::kKindChannelPressure) return {0, r.Time, group, r.Data2, 0, item};
    return {0, r.Time, group, r.Data1, r.Data2, item};
}

} // namespace

bool song::EventBefore(const TEventRecord& a, const TEventRecord& b)
{
    // The casts only fit KeyOf's untyped parameter; the records are not written to.
    return KeyOf(const_cast<TEventRecord*>(&a)) < KeyOf(const_cast<TEventRecord*>(&b));
}

void TCustomEventList::Sort()
{
    const song::SongListLock lock;
    ListUpdate u(*this);
    const int32_t n = Count();
    // Most changes leave the order as it was (a load, a shift of everything).
    bool sorted = true;
    // An inversion between neighbours is enough to prove the list unsorted, so this pass stops at
    // the first one. Equal neighbours count as sorted.
    for (int32_t i = 1; i < n && sorted; ++i)
        sorted = !(KeyOf(Get(i)) < KeyOf(Get(i - 1)));
    if (sorted) return;
    std::vector<SortKey> keys(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        keys[size_t(i)] = KeyOf(Get(i));
    std::sort(keys.begin(), keys.end());
    for (int32_t i = 0; i < n; ++i)
        TList::Items()[i] = keys[size_t(i)].item;
}

// Order matters: the note-offs are built from sorted note-ons, land behind them and need the
// second Sort, and the times are computed last so that the cached values match what listeners find
// when the inherited DoChange runs.
void TCustomEventList::DoChange()
{
    FChanged = false;
    if (FDestroying) return;
    // The rebuild below adds and deletes records: held inside this change, so that the
    // outermost update still sends one notice.
    ++FUpdateCount;
    if (FNotesChanged) {
        // Cleared before the rebuild, so that a request is served once.
        FNotesChanged = false;
        Sort();
        UpdateNoteOffs();
    }
    Sort();
    --FUpdateCount;
    // The rebuild's own edits may have raised the flag again; the notice sent below already covers
    // them.
    FChanged = false;
    ComputeTimes(FLastEventTime, FEndTime, &FLongestNote);
    TSequencerList::DoChange();
}

void TCustomEventList::UpdateNoteOffs()
{
    if (!FDestroying) RebuildNoteOffs();
}

// Nil slots are kept in their places among the survivors. With on, off, nil, on and a predicate
// matching note-offs, the result is on, nil, on and 1 is returned. Until the pass ends the array
// still holds pointers to disposed records, so the predicate must look only at the record it is
// given.
template <typename Pred> int32_t TCustomEventList::DisposeWhere(Pred pred)
{
    // Survivors move up in one pass: deleting one by one would move the tail for every record.
    void** items = Items();
    const int32_t n = Count();
    int32_t kept = 0;
    for (int32_t i = 0; i < n; ++i) {
        auto* r = static_cast<TEventRecord*>(items[i]);
        if (r && pred(*r)) {
            DisposeEventRecord(r);
            continue;
        }
        items[kept++] = r;
    }
    const int32_t removed = n - kept;
    if (removed) {
        // Cut from the end: nil slots go without moving anything or notifying.
        std::fill(items + kept, items + n, nullptr);
        TList::SetCount(kept);
        Changed();
    }
    return removed;
}

void TCustomEventList::DeleteNoteOffs()
{
    DisposeWhere([](const TEventRecord& r) { return r.Kind == fnd::kKindNoteOff; });
}

// Drops the old note-offs and makes one per note-on: key 60 at 480 lasting 120 gets its note-off
// at 600, held to the int32 range. The new records are left for the caller's Sort to place.
void TCustomEventList::RebuildNoteOffs()
{
    ListUpdate u(*this);
    DeleteNoteOffs();
    // Counted before the loop, so the note-offs added in it are not walked themselves.
    const int32_t n = Count();
    for (int32_t i = 0; i < n; ++i) {
        const TEventRecord* on = Event(i);
        if (!on || on->Kind != fnd::kKindNoteOn) continue;
        TEventRecord* off = NewEventRecord();
        off->Kind = fnd::kKindNoteOff;
        off->Time = song::TickSum(on->Time, on->Duration);
        off->Data1 = on->Data1;
        off->Data2 = 0;
        off->Channel = on->Channel;
        off->StartMs = on->StartMs;
        Add(off);
    }
}

// A note counts to its end for endTime but only by its start for lastEventTime, which also leaves
// out note-offs. A sole note at 480 lasting 120 gives 600 and 480. Both start from 0, so an empty
// list or one with only negative times gives 0.
void TCustomEventList::ComputeTimes(int32_t& lastEventTime, int32_t& endTime, int32_t* longestNote) const
{
    lastEventTime = 0;
    endTime = 0;
    int32_t longest = 0;
    for (int32_t i = 0; i < Count(); ++i) {
        const TEventRecord* r = Event(i);
        if (!r) continue;
        endTime = std::max(endTime, r->Kind == fnd::kKindNoteOn ? song::TickSum(r->Time, r->Duration) : r->Time);
        if (r->Kind != fnd::kKindNoteOff) lastEventTime = std::max(lastEventTime, r->Time);
        if (r->Kind == fnd::kKindNoteOn) longest = std::max(longest, r->Duration);
    }
    if (longestNote) *longestNote = longest;
}

int32_t TCustomEventList::ComputeEndTime() const
{
    int32_t last, end;
    ComputeTimes(last, end);
    return end;
}

int32_t TCustomEventList::ComputeLastEventTime() const
{
    int32_t last, end;
    ComputeTimes(last, end);
    return last;
}

// With times 0, 480 and 960, tick 500 finds index 2 as the first later record and returns 1. The
// result is also 0 for an empty list or when no record is that early, so a caller must check the
// record itself. The search does not wait for the clock.
int32_t TCustomEventList::IndexAtOrBefore(int32_t tick) const
{
    if (Count() == 0) return 0;
    tick = std::max(tick, 0);
    const int32_t after = FindEventIndexAfter(this, tick, FSequencer, false);
    return std::max(after - 1, 0);
}

// Both ends are included.
void TCustomEventList::DeleteEventsInRange(int32_t from, int32_t to)
{
    ListUpdate u(*this);
    DisposeWhere([from, to](const TEventRecord& r) { return r.Time >= from && r.Time <= to; });
}

void TCustomEventList::DeleteKind(int32_t kind)
{
    ListUpdate u(*this);
    DisposeWhere([kind](const TEventRecord& r) { return r.Kind == kind; });
    // DisposeWhere leaves nil slots standing; Pack removes those too.
    TList::Pack();
}

// Note-ons go whatever their Data1; other kinds only when Data1 matches, so one controller's lane
// can be emptied without touching the others. Both ends of the range are included.
void TCustomEventList::DeleteLaneEvents(int32_t from, int32_t to, int32_t data1, int32_t kind)
{
    {
        // Holds back the re-sort while the loop relies on index and time order; the inner scope
        // closes it before the capacity is trimmed.
        ListUpdate u(*this);
        // The search may land on records a little before the range; the time test in the loop
        // makes the exact cut.
        int32_t i = FindEventIndexAfter(this, from - 10, FSequencer, true);
        while (i < Count()) {
            TEventRecord* r = Event(i);
            if (r->Time > to) break;
            if (r->Kind == kind && r->Time >= from && (kind == fnd::kKindNoteOn || r->Data1 == data1)) {
                // Taken out of the list before it is disposed. The next record moves into this
                // slot, so the index stays.
                Delete(i);
                DisposeEventRecord(r);
            } else {
                ++i;
            }
        }
    }
    TrimCapacity();
}

// A record exactly on the tick stays where it is.
void TCustomEventList::ShiftEventsAfter(int32_t tick, int32_t amount)
{
    ListUpdate u(*this);
    for (int32_t i = 0; i < Count(); ++i)
        if (Event(i)->Time > tick) Event(i)->Time += amount;
    Changed();
}

// Note-offs move by the same amount as their notes, so Changed is enough and no rebuild is asked
// for.
void TCustomEventList::ShiftAllEvents(int32_t amount)
{
    ListUpdate u(*this);
    for (int32_t i = 0; i < Count(); ++i)
        Event(i)->Time = song::TickSum(Event(i)->Time, amount);
    Changed();
}

void TCustomEventList::ShiftEventsInRange(int32_t from, int32_t to, int32_t amount, song::SequencerLink* sequencer,
                                          TList*)
{
    // Ticks are whole, so the first record later than from - 1 is the first at from or after it.
    for (int32_t i = FindEventIndexAfter(this, from - 1, sequencer, true); i < Count(); ++i) {
        TEventRecord* r = Event(i);
        if (r->Time > to) break;
        // A record that would land before 0 keeps its time: at 100 with an amount of -120 it stays
        // at 100.
        if (r->Time >= from && r->Time + amount >= 0) r->Time += amount;
    }
}

// From 480 to 960 a note at 240 lasting 120 moves to 480 and lasts 240. Start and length are
// rounded separately, so the note-offs are rebuilt from the scaled notes rather than trusted to
// match.
void TCustomEventList::ScaleTimes(int32_t oldResolution, int32_t newResolution)
{
    for (int32_t i = 0; i < Count(); ++i) {
        TEventRecord* r = Event(i);
        r->Time = song::ScaleTicks(r->Time, oldResolution, newResolution);
        if (r->Kind == fnd::kKindNoteOn) r->Duration = song::ScaleTicks(r->Duration, oldResolution, newResolution);
    }
    Changed();
    NotesChanged();
}

void TCustomEventList::NotesChanged()
{
    // Set before Changed, so that a DoChange it sets off at once already sees the request.
    FNotesChanged = true;
    Changed();
}

// Works on both lists in place: note-offs are stripped, since they only repeat the notes, and both
// are sorted so that equal contents line up by index. NotesChanged then has each list rebuild its
// note-offs. Selection, processed marks and StartMs are not compared.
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
                   (a->Kind != fnd::kKindNoteOn || a->Duration == b->Duration);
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

// Replaces the whole selection. The end tick is left out, so 0 to 480 skips a note at 480, while
// both keys are included and may come in either order. If only note-offs fall inside, nothing
// stays selected.
void TCustomEventList::SelectNotesInRange(int32_t from, int32_t to, int32_t keyA, int32_t keyB)
{
    const int32_t lo = std::min(keyA, keyB);
    const int32_t hi = std::max(keyA, keyB);
    bool anyNote = false;
    for (int32_t i = 0; i < Count(); ++i) {
        TEventRecord* r = Event(i);
        if (!r) continue;
        const bool note = r->Kind == fnd::kKindNoteOn || r->Kind == fnd::kKindNoteOff;
        const bool take = note && r->Time >= from && r->Time <= to - 1 && r->Data1 >= lo && r->Data1 <= hi;
        r->Selected = take ? 1 : 0;
        anyNote = anyNote || (take && r->Kind == fnd::kKindNoteOn);
    }
    if (!anyNote) SetAllSelected(false);
}

bool IsListEmpty(const TList* list) { return !list || list->Count() == 0; }

TEventRecord* FindOpenNoteOn(const TCustomEventList& list, int32_t key, int32_t tick)
{
    for (int32_t i = list.Count() - 1; i >= 0; --i) {
        TEventRecord* r = list.Event(i);
        if (r && r->Kind == fnd::kKindNoteOn && r->Data1 == key && r->Time <= tick) return r;
    }
    return nullptr;
}

// Takes over the record: it ends up in the list or, for a note-off without an earlier note-on of
// its key, is disposed, so the caller must not use it afterwards. A note-on at 480 starts with
// length 30; a note-off at 600 makes that 120.
void AddRecordedEvent(TCustomEventList& list, TEventRecord* record)
{
    if (record->Kind == fnd::kKindNoteOff) {
        record->Duration = 0;
        TEventRecord* on = FindOpenNoteOn(list, record->Data1, record->Time);
        if (!on) {
            DisposeEventRecord(record);
            return;
        }
        on->Duration = record->Time - on->Time;
    } else {
        record->Duration = record->Kind == fnd::kKindNoteOn ? kRecordedNoteLength : 0;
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

// Appends to what the list holds. On a damaged or short chunk the records decoded so far stay, and
// the return value still tells how far the stream moved.
int64_t TCustomEventList::ReadEvents(TStream& s)
{
    const int64_t start = s.Position();
    if (!ReadTagIf(s, "EvtS")) return 0;
    ListUpdate u(*this);
    uint16_t version = 0;
    int32_t count = 0;
    try {
        version = ReadUInt16(s);
        count = ReadInt32(s);
    } catch (const EReadError&) {
        return s.Position() - start;
    }
    // Room is made only for what the bytes left can hold.
    if (count > 0 && count <= s.Remaining() / kSmallestRecord) SetCapacity(Count() + count);
    // Records are decoded from blocks of the stream rather than field by field; what the
    // last block holds beyond the records is given back at the end.
    std::vector<uint8_t> buffer;
    size_t begin = 0, end = 0;
    int64_t resume = -1; // where a failed record leaves the stream
    TEventRecord* r = nullptr;
    try {
        for (int32_t i = 0; i < count; ++i) {
            r = NewEventRecord();
            for (;;) {
                size_t need = 0;
                size_t used = 0;
                try {
                    used = fnd::DecodeEventRecord(buffer.data() + begin, end - begin, *r, need);
                } catch (const EReadError&) {
                    const size_t fixed = fnd::EventRecordFixedSize(buffer[begin]);
                    // The position is past the whole block, so the unread bytes are subtracted to
                    // reach the record's start: at 1000 with 200 unread it began at 800, and a
                    // fixed part of 20 resumes at 820.
                    resume = s.Position() - int64_t(end - begin) + int64_t(fixed);
                    throw;
                }
                // Zero used means the record runs past the buffered bytes; it is decoded afresh
                // after the refill.
                if (used) {
                    begin += used;
                    break;
                }
                const size_t want = std::max(need, size_t(kSmallestRecord) * 4);
                // A record cut short by the end of the stream has consumed what was there.
                const int64_t left = s.Remaining();
                if (left == 0 || need > end - begin + size_t(left)) {
                    s.Seek(0, soEnd);
                    // Nothing is left to give back, so the final seek stays at the end.
                    end = begin;
                    throw EReadError("event list cut short");
                }
                // The partial record moves to the front, so the refill continues it without a gap.
                std::copy(buffer.begin() + ptrdiff_t(begin), buffer.begin() + ptrdiff_t(end), buffer.begin());
                end -= begin;
                begin = 0;
                buffer.resize(std::max({buffer.size(), want, kReadBlock}));
                end += size_t(s.Read(buffer.data() + end, int64_t(buffer.size() - end)));
            }
            // Channel 1 becomes 0, and a stored 0 stays 0.
            if (version < kZeroBasedChannelsVersion) r->Channel = int16_t(std::max(r->Channel - 1, 0));
            Add(r);
            // The list owns it now; the handler below must not dispose it.
            r = nullptr;
        }
    } catch (const EReadError&) {
        DisposeEventRecord(r);
    }
    if (resume >= 0)
        s.SetPosition(resume);
    else
        s.Seek(-int64_t(end - begin), soCurrent);
    return s.Position() - start;
}

int64_t TCustomEventList::WriteEventsChunk(TStream& s, int32_t kind, int32_t from, int32_t to)
{
    const int64_t start = s.Position();
    WriteTag(s, "EvtS");
    WriteUInt16(s, kEvtSVersion);
    const int64_t countAt = s.Position();
    // A placeholder: how many records pass the filters is known only after the loop, which patches
    // it.
    WriteInt32(s, 0);
    const bool ranged = from != -1 && to != -1;
    int32_t written = 0;
    for (int32_t i = 0; i < Count(); ++i) {
        const TEventRecord* r = Event(i);
        // Nil slots are skipped uncounted, and a note is judged by its start alone.
        if (!r || (kind != -1 && r->Kind != kind) || (ranged && (r->Time < from || r->Time > to))) continue;
        WriteEventRecord(s, *r);
        ++written;
    }
    song::PatchCount(s, countAt, written);
    return s.Position() - start;
}
