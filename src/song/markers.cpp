/*
 * Keeps the song's markers as heap records owned by their list, saves and loads them as a tagged
 * chunk, and moves, scales or removes them by tick. The list holds bare pointers, so removing a
 * marker means both taking its pointer out and calling FreeMarker. Adding or moving markers does
 * not put them in order; SortMarkers does that when called.
 */
#include "song/markers.h"

#include <algorithm>

#include "foundation/file_utils.h"
#include "foundation/stream_helpers.h"
#include "song/chunk_fields.h"
#include "song/event_record.h"
#include "song/sequencer_link.h"

namespace {
constexpr int32_t kMrkrVersion = 1;
[[maybe_unused]] const bool kMarkersCopy = RegisterRecordCopy(rlMarkers, [](const void* marker) -> void* {
    return new TMarkerRecord(*static_cast<const TMarkerRecord*>(marker));
});
} // namespace

void FreeMarker(TMarkerRecord*& marker)
{
    delete marker;
    marker = nullptr;
}

TMarkers::~TMarkers()
{
    // Set before the records go, since clearing is itself a change to the list.
    FDestroying = true;
    TMarkers::Clear();
}

void TMarkers::Clear()
{
    song::ListUpdate u(*this);
    fnd::FreeItemsBackToFront<TMarkerRecord>(*this, [](TMarkerRecord* m) { FreeMarker(m); });
    TList::Clear();
}

int64_t TMarkers::SaveToStream(TStream& s, int32_t from, int32_t to)
{
    const int64_t start = s.Position();
    const bool all = from == -1 && to == -1;
    WriteTag(s, "Mrkr");
    WriteUInt16(s, kMrkrVersion);
    // The count is known only after filtering, so a 0 holds its place until PatchCount.
    const int64_t countAt = s.Position();
    WriteInt32(s, 0);
    int32_t written = 0;
    for (int32_t i = 0; i < Count(); ++i) {
        const TMarkerRecord* m = Marker(i);
        if (!m || (!all && (m->Time < from || m->Time > to))) continue;
        WriteLongStr(s, fnd::TrimBlanks(m->Name));
        WriteInt32(s, m->Time);
        ++written;
    }
    song::PatchCount(s, countAt, written);
    return s.Position() - start;
}

// The old markers go even when the tag does not match. A stream that ends early keeps the markers
// read so far.
int64_t TMarkers::LoadFromStream(TStream& s)
{
    const int64_t start = s.Position();
    song::ListUpdate u(*this);
    Clear();
    if (!ReadTagIf(s, "Mrkr")) return 0;
    try {
        ReadUInt16(s);
        const int32_t count = ReadInt32(s);
        for (int32_t i = 0; i < count; ++i) {
            std::string name = ReadLongStr(s);
            const int32_t time = ReadInt32(s);
            // Made only after both reads succeeded, so a failed read leaves no record without an
            // owner.
            auto* m = new TMarkerRecord{song::StoredName(name), time};
            Add(m);
        }
    } catch (const EReadError&) {
    }
    return s.Position() - start;
}

void DeleteMarkersInRange(TMarkers& list, int32_t from, int32_t to)
{
    song::ListUpdate u(list);
    // Runs backwards so that a deletion does not move the entries still to be visited.
    for (int32_t i = list.Count() - 1; i >= 0; --i) {
        TMarkerRecord* m = list.Marker(i);
        if (m && m->Time >= from && m->Time <= to) {
            list.Delete(i);
            FreeMarker(m);
        }
    }
}

void ShiftMarkersAfter(TMarkers& list, int32_t tick, int32_t amount)
{
    song::ListUpdate u(list);
    for (int32_t i = 0; i < list.Count(); ++i)
        if (list.Marker(i)->Time > tick) list.Marker(i)->Time += amount;
    // The times were written in place, past the list's own methods, so the change is reported by
    // hand.
    list.Changed();
}

// Both ends count. A marker that would land below 0 stays put: time 100 with amount -240 remains
// 100.
void ShiftMarkerTimes(int32_t from, int32_t to, int32_t amount, TMarkers& markers)
{
    for (int32_t i = 0; i < markers.Count(); ++i) {
        TMarkerRecord* m = markers.Marker(i);
        if (m->Time >= from && m->Time <= to && m->Time + amount >= 0) m->Time += amount;
    }
}

void ScaleMarkerTimes(int32_t oldResolution, int32_t newResolution, TMarkers& markers)
{
    // The resolutions were kept as 16-bit values.
    const int32_t oldBase = int16_t(oldResolution);
    const int32_t newBase = int16_t(newResolution);
    for (int32_t i = 0; i < markers.Count(); ++i)
        markers.Marker(i)->Time = song::ScaleTicks(markers.Marker(i)->Time, oldBase, newBase);
}

// Markers on the same tick keep their order. The entries must not be null.
void SortMarkers(TMarkers& list)
{
    std::stable_sort(list.Items(), list.Items() + list.Count(), [](void* a, void* b) {
        return static_cast<TMarkerRecord*>(a)->Time < static_cast<TMarkerRecord*>(b)->Time;
    });
}

// Appends at the end whatever the time. The list owns the record; the returned pointer is only
// borrowed.
TMarkerRecord* AddMarker(int32_t time, const std::string& name, TMarkers& list)
{
    auto* m = new TMarkerRecord{name, time};
    list.Add(m);
    return m;
}
