/*
 * Maps ticks to bars through a list of meter and key changes, each of which holds from its bar
 * until the next entry. Only bar, meter and key are stored in a file; DoChange derives the tick
 * fields from them after an edit. The lookups by tick and by bar first call FlushChange, so that
 * they work on derived fields that match the entries. Edits that need bar numbers therefore
 * measure them before they open a ListUpdate and change entries. The list owns its entries, and
 * removing one also means freeing it.
 */
#include "song/meter_keys.h"

#include <algorithm>
#include <array>
#include <climits>
#include <vector>

#include "foundation/hot_code.h"
#include "foundation/music_theory.h"
#include "foundation/stream_helpers.h"
#include "song/chunk_fields.h"
#include "song/event_record.h"
#include "song/sequencer_link.h"

namespace {
[[maybe_unused]] const bool kMeterKeysCopy = RegisterRecordCopy(rlMeterKeys, [](const void* entry) -> void* {
    return new TMeterKeyEntry(*static_cast<const TMeterKeyEntry*>(entry));
});

constexpr int32_t kMtKyVersion = 1;
// Four bytes of bar, then one each for numerator, denominator and key.
constexpr int32_t kEntryBytes = 7;
// A numerator or denominator of 0 can come from a file: derived values use 4 in its place.
int32_t Safe(int8_t v) { return v > 0 ? v : 4; }

// The next bar start uses this entry's own meter. That also holds for the last bar before a
// change, because a new entry starts a whole number of bars after the previous one.
void FillBarInfo(const TMeterKeyEntry& e, int32_t bar, int32_t barStart, TBarInfo& info)
{
    info.Bar = bar;
    info.BarStart = barStart;
    info.NextBarStart = barStart + e.TicksPerBar;
    info.TicksPerBar = e.TicksPerBar;
    info.TicksPerBeat = e.TicksPerBeat;
    info.Numerator = e.Numerator;
    info.Denominator = e.Denominator;
    info.Key = e.Key;
}

} // namespace

void FreeMeterKey(TMeterKeyEntry*& entry)
{
    delete entry;
    entry = nullptr;
}

TMeterKeys::~TMeterKeys()
{
    // Without the flag, DoChange would answer the clearing by adding a new first entry to a list
    // that is going away.
    FDestroying = true;
    TMeterKeys::Clear();
}

// The map does not stay empty: the next DoChange puts a 4/4 entry at bar 1.
void TMeterKeys::Clear()
{
    song::ListUpdate u(*this);
    fnd::FreeItemsBackToFront<TMeterKeyEntry>(*this, [](TMeterKeyEntry* e) { FreeMeterKey(e); });
    TList::Clear();
}

// Null entries go last. The sort is stable so that of two entries for one bar the earlier in the
// list stays first, which is the one RemoveDuplicateBars keeps.
void TMeterKeys::Sort()
{
    song::ListUpdate u(*this);
    std::stable_sort(Items(), Items() + Count(), [](void* a, void* b) {
        if (!a || !b) return a && !b;
        return static_cast<TMeterKeyEntry*>(a)->Bar < static_cast<TMeterKeyEntry*>(b)->Bar;
    });
}

void TMeterKeys::RemoveDuplicateBars()
{
    song::ListUpdate u(*this);
    for (int32_t i = 0; i < Count(); ++i) {
        TMeterKeyEntry* e = GetMeterKey(i);
        if (!e) continue;
        for (int32_t j = i + 1; j < Count(); ++j) {
            TMeterKeyEntry* later = GetMeterKey(j);
            if (later && later->Bar == e->Bar) {
                // A null holds the place so that the indexes of both loops stay valid; Pack closes
                // the gaps at the end.
                Put(j, nullptr);
                FreeMeterKey(later);
            }
        }
    }
    TList::Pack();
}

// Looks at the first entry only, so the list must be sorted before. The new entry goes to the end,
// which is why DoChange sorts a second time.
void TMeterKeys::EnsureFirstBar()
{
    if (Count() > 0 && GetMeterKey(0) && GetMeterKey(0)->Bar == 1) return;
    Add(new TMeterKeyEntry());
}

void TMeterKeys::DoChange()
{
    FChanged = false;
    if (FDestroying) return;
    // The raised count keeps the edits below from starting another DoChange inside this one.
    ++FUpdateCount;
    Sort();
    RemoveDuplicateBars();
    EnsureFirstBar();
    Sort();
    const int32_t tpq = song::TicksPerQuarterOf(FSequencer);
    TMeterKeyEntry* prev = nullptr;
    for (int32_t i = 0; i < Count(); ++i) {
        TMeterKeyEntry* e = GetMeterKey(i);
        // At 480 ticks per quarter, 6/8 gives 480 * 4 / 8 * 6 = 1440 ticks per bar and 240 per
        // beat.
        e->TicksPerBar = TicksPerBarOf(tpq, e->Numerator, e->Denominator);
        e->TicksPerBeat = e->TicksPerBar / Safe(e->Numerator);
        // A segment starts where the whole bars of the previous one end: after 4/4 from bar 1 with
        // 1920 ticks per bar, an entry at bar 5 starts at 7680 and the previous one ends at 7679.
        if (prev) {
            // Bars from a damaged file may lie far out: kept inside the tick range.
            const int64_t startTick = int64_t(e->Bar - int64_t(prev->Bar)) * prev->TicksPerBar + prev->StartTick;
            e->StartTick = int32_t(std::clamp<int64_t>(startTick, INT32_MIN, kLastTick));
            prev->EndTick = e->StartTick - 1;
        } else {
            e->StartTick = 0;
        }
        prev = e;
    }
    if (prev) {
        // The last segment is open-ended, so later ticks still find a meter.
        prev->EndTick = kLastTick;
        MaxBar = prev->TicksPerBeat > 0 ? (kLastTick - prev->StartTick) / prev->TicksPerBeat + prev->Bar : 0;
    } else {
        MaxBar = 0;
    }
    --FUpdateCount;
    FChanged = false;
    TSequencerList::DoChange();
}

// In 4/4 at 480 ticks per quarter, tick 2000 is one whole bar in: bar 2, from 1920 to 3840. A
// negative tick matches no segment and leaves info as it was, which the overload below returns as
// all zeros.
TLV_HOT void TMeterKeys::FindBar(int32_t tick, TBarInfo& info)
{
    FlushChange();
    for (int32_t i = 0; i < Count(); ++i) {
        const TMeterKeyEntry* e = GetMeterKey(i);
        if (tick < e->StartTick || tick > e->EndTick) continue;
        // TicksPerBarOf divides in integers and gives 0 when the denominator is more than four
        // times the resolution.
        const int32_t perBar = e->TicksPerBar > 0 ? e->TicksPerBar : 1;
        const int32_t bars = (tick - e->StartTick) / perBar;
        FillBarInfo(*e, bars + e->Bar, bars * e->TicksPerBar + e->StartTick, info);
        return;
    }
}

TBarInfo TMeterKeys::FindBar(int32_t tick)
{
    TBarInfo info;
    FindBar(tick, info);
    return info;
}

// The last entry at or before the bar decides. With 3/4 from bar 5 at tick 7680, bar 7 starts at
// 7680 + 2 * 1440 = 10560. A bar before the first entry leaves info untouched.
void TMeterKeys::FindBarStart(int32_t bar, TBarInfo& info)
{
    FlushChange();
    for (int32_t i = Count() - 1; i >= 0; --i) {
        const TMeterKeyEntry* e = GetMeterKey(i);
        if (e->Bar > bar) continue;
        FillBarInfo(*e, bar, (bar - e->Bar) * e->TicksPerBar + e->StartTick, info);
        return;
    }
}

// Being const, this does not flush pending changes and reads the start ticks as last derived. A
// tick before the first segment gets the first entry.
TMeterKeyEntry* TMeterKeys::SegmentAtTick(int32_t tick) const
{
    if (Count() == 0) return nullptr;
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (GetMeterKey(i)->StartTick <= tick) return GetMeterKey(i);
    return GetMeterKey(0);
}

std::string TMeterKeys::MeterKeyText(int32_t bar)
{
    EnsureFirstBar();
    if (Count() == 0) return "4/4 - C";
    const TMeterKeyEntry* e = GetMeterKey(0);
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (GetMeterKey(i)->Bar <= bar) {
            e = GetMeterKey(i);
            break;
        }
    std::string key;
    KeySignatureName(e->Key, key);
    return std::to_string(e->Numerator) + "/" + std::to_string(e->Denominator) + " - " + key;
}

// Works in whole bars: in 4/4 at 480, the range 2000 to 2100 removes an entry at bar 2 although it
// starts at 1920.
void TMeterKeys::DeleteBarsInRange(int32_t fromTick, int32_t toTick)
{
    const int32_t a = FindBar(fromTick).Bar;
    const int32_t b = FindBar(toTick).Bar;
    song::ListUpdate u(*this);
    for (int32_t i = Count() - 1; i >= 0; --i) {
        TMeterKeyEntry* e = GetMeterKey(i);
        if (e->Bar >= a && e->Bar <= b) {
            Delete(i);
            FreeMeterKey(e);
        }
    }
}

// Moves later entries towards the start: with 4/4 throughout and 1920 ticks, an entry at bar 5
// goes from tick 7680 to 5760, which is bar 4.
void TMeterKeys::ShiftBars(int32_t ticks)
{
    const int32_t a = FindBar(ticks).Bar;
    song::ListUpdate u(*this);
    // Every new bar comes from the map as it was.
    std::vector<int32_t> bars(static_cast<size_t>(Count()));
    for (int32_t i = 0; i < Count(); ++i)
        bars[size_t(i)] =
            GetMeterKey(i)->Bar >= a ? FindBar(GetMeterKey(i)->StartTick - ticks).Bar : GetMeterKey(i)->Bar;
    for (int32_t i = 0; i < Count(); ++i)
        GetMeterKey(i)->Bar = bars[size_t(i)];
    Changed();
}

// Tests the start tick itself, not the bar as DeleteBarsInRange does, so the start ticks must be
// current first.
void TMeterKeys::DeleteMeterKeysInTickRange(int32_t from, int32_t to, TList*, song::SequencerLink*)
{
    FlushChange();
    {
        song::ListUpdate u(*this);
        for (int32_t i = Count() - 1; i >= 0; --i) {
            TMeterKeyEntry* e = GetMeterKey(i);
            if (e->StartTick >= from && e->StartTick <= to) {
                Delete(i);
                FreeMeterKey(e);
            }
        }
    }
    TrimCapacity();
}

// Clears the entries in the way, then moves those in the range by whole bars. In 4/4 at 480,
// moving 1920..3839 by 3840 removes changes at bars 3 and 4 and takes one at bar 2 to bar 4.
void TMeterKeys::ShiftMeterKeys(int32_t from, int32_t to, int32_t amount, song::SequencerLink* sequencer, TList* list)
{
    if (amount == 0) return;
    int32_t lo, hi;
    if (amount > 0) {
        lo = to;
        hi = to + amount;
        DeleteMeterKeysInTickRange(to + 1, to + amount, list, sequencer);
    } else {
        lo = from + amount;
        hi = from;
        DeleteMeterKeysInTickRange(from + amount, from - 1, list, sequencer);
    }
    // The bar measures come from the sequencer's map; a free-standing map measures itself.
    TMeterKeys* map = sequencer && sequencer->MeterKeys() ? sequencer->MeterKeys() : this;
    // Measured after the deletion and before any bar is changed; a negative amount gives a
    // negative shift.
    const int32_t shift =
        amount > 0 ? map->FindBar(hi).Bar - map->FindBar(lo).Bar : map->FindBar(lo).Bar - map->FindBar(hi).Bar;
    const int32_t first = map->FindBar(from).Bar;
    const int32_t last = map->FindBar(to).Bar;
    song::ListUpdate u(*this);
    for (int32_t i = 0; i < Count(); ++i) {
        TMeterKeyEntry* e = GetMeterKey(i);
        if (e->Bar >= first && e->Bar <= last) e->Bar += shift;
    }
    Changed();
}

int64_t TMeterKeys::SaveToStream(TStream& s, int32_t fromTick, int32_t toTick)
{
    const int64_t start = s.Position();
    const bool all = fromTick == -1 && toTick == -1;
    const int32_t a = all ? 0 : FindBar(fromTick).Bar;
    const int32_t b = all ? 0 : FindBar(toTick).Bar;
    WriteTag(s, "MtKy");
    WriteUInt16(s, kMtKyVersion);
    const int64_t countAt = s.Position();
    WriteInt32(s, 0);
    int32_t written = 0;
    for (int32_t i = 0; i < Count(); ++i) {
        const TMeterKeyEntry* e = GetMeterKey(i);
        if (!all && (e->Bar < a || e->Bar > b)) continue;
        WriteInt32(s, e->Bar);
        WriteByte(s, uint8_t(e->Numerator));
        WriteByte(s, uint8_t(e->Denominator));
        WriteByte(s, uint8_t(e->Key));
        ++written;
    }
    song::PatchCount(s, countAt, written);
    return s.Position() - start;
}

int64_t TMeterKeys::LoadFromStream(TStream& s)
{
    const int64_t start = s.Position();
    song::ListUpdate u(*this);
    Clear();
    if (!ReadTagIf(s, "MtKy")) return 0;
    try {
        ReadUInt16(s);
        const int32_t count = ReadInt32(s);
        if (count < 0) throw EReadError("negative meter count");
        // Checks the count against the bytes left before the first entry is made, so a damaged
        // count adds nothing.
        s.RequireRemaining(int64_t(count) * kEntryBytes);
        for (int32_t i = 0; i < count; ++i) {
            uint8_t b[kEntryBytes];
            s.ReadBuffer(b, kEntryBytes);
            auto* e = new TMeterKeyEntry();
            e->Bar = int32_t(LoadLE32(b));
            e->Numerator = int8_t(b[4]);
            e->Denominator = int8_t(b[5]);
            e->Key = int8_t(b[6]);
            Add(e);
        }
    } catch (const EReadError&) {
    }
    return s.Position() - start;
}
