#pragma once

// Time-ordered lists of event records: the event order, note-offs derived from note-ons,
// cached end times, the edit operations and the EvtL and EvtS chunks.

#include <cstdint>

#include "foundation/streams.h"
#include "song/event_record.h"
#include "song/sequencer_list.h"

class TCustomEventList : public TSequencerList {
public:
    explicit TCustomEventList(song::SequencerLink* owner = nullptr) : TSequencerList(owner) {}
    ~TCustomEventList() override;

    TEventRecord* Event(int32_t index) const { return static_cast<TEventRecord*>(Get(index)); }

    void Clear() override;
    void DoChange() override;
    virtual void UpdateNoteOffs();
    virtual void RebuildNoteOffs();
    // Both return the bytes consumed or produced.
    virtual int64_t LoadFromStream(TStream& s);
    virtual int64_t SaveToStream(TStream& s);

    void Sort();
    int32_t EndTime() const { return FEndTime; }
    int32_t LastEventTime() const { return FLastEventTime; }
    int32_t FirstEventTime() const { return Count() ? Event(0)->Time : 0; }
    // The longest note, kept with the times at every change: a view finds the notes held into
    // it without walking the events before it.
    int32_t LongestNote() const { return FLongestNote; }
    // Both walk the events; EndTime and LastEventTime are their cached values.
    int32_t ComputeEndTime() const;
    // Kept for its callers: the uncached last event time, beside ComputeEndTime.
    int32_t ComputeLastEventTime() const;
    int32_t IndexAtOrBefore(int32_t tick) const;

    void DeleteEventsInRange(int32_t from, int32_t to);
    // Kept for its callers: drops every event of one kind.
    void DeleteKind(int32_t kind);
    void DeleteLaneEvents(int32_t from, int32_t to, int32_t data1, int32_t kind);
    void ShiftEventsAfter(int32_t tick, int32_t amount);
    void ShiftAllEvents(int32_t amount);
    void ShiftEventsInRange(int32_t from, int32_t to, int32_t amount, song::SequencerLink* sequencer, TList* list);
    void ScaleTimes(int32_t oldResolution, int32_t newResolution);
    void NotesChanged();
    bool SameEvents(TCustomEventList& other);
    void ClearProcessedMarks();
    bool HasSelection() const;
    void SetAllSelected(bool value);
    void SelectNotesInRange(int32_t from, int32_t to, int32_t keyA, int32_t keyB);

    // The EvtS chunk. A kind of -1 takes every kind; a range applies when both ends are not -1.
    int64_t ReadEvents(TStream& s);
    int64_t WriteEventsChunk(TStream& s, int32_t kind, int32_t from, int32_t to);
    int64_t WriteEvents(TStream& s) { return WriteEventsChunk(s, -1, -1, -1); }

protected:
    bool FNotesChanged = false;
    int32_t FEndTime = 0;
    int32_t FLastEventTime = 0;
    int32_t FLongestNote = 0;

private:
    void DeleteNoteOffs();
    void ComputeTimes(int32_t& lastEventTime, int32_t& endTime, int32_t* longestNote = nullptr) const;
    // Disposes the matching records; returns how many went.
    template <typename Pred> int32_t DisposeWhere(Pred pred);
};

class TEventList : public TCustomEventList {
public:
    using TCustomEventList::TCustomEventList;
};

class TTrackEventList : public TEventList {
public:
    using TEventList::TEventList;
};

// Kept for its callers: an empty or missing list in one test.
bool IsListEmpty(const TList* list);
// The last note-on of the key at or before the tick, searched from the end; null when none.
TEventRecord* FindOpenNoteOn(const TCustomEventList& list, int32_t key, int32_t tick);
// Adds an event arriving from a recording; a note-off closes its note-on instead of staying.
void AddRecordedEvent(TCustomEventList& list, TEventRecord* record);

namespace song {
// True when a comes before b in the event order.
// Kept for its callers: the event order the lists sort by.
bool EventBefore(const TEventRecord& a, const TEventRecord& b);
} // namespace song
