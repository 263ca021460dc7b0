#pragma once

// The unit of every time-ordered list of a song, the operations on records and lists of
// them, the two time searches and the compact encoding of one record.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "foundation/lists.h"
#include "foundation/streams.h"

namespace song {
class SequencerLink;
}

using TCharString = std::vector<uint8_t>;

namespace song {
// Stored kind codes of the event record.
enum EventKind : uint8_t {
    kKindText = 1,
    kKindRPN = 20,
    kKindNRPN = 21,
    kKindPortMeta = 33,
    kKindEndOfTrack = 47,
    kKindTempo = 81,
    kKindSmpteOffset = 84,
    kKindTimeSignature = 88,
    kKindKeySignature = 89,
    kKindSequencerMeta = 127,
    kKindNoteOff = 128,
    kKindNoteOn = 144,
    kKindKeyPressure = 160,
    kKindControl = 176,
    kKindProgram = 192,
    kKindChannelPressure = 208,
    kKindPitchBend = 224,
    kKindSysEx = 240,
    kKindSysExContinued = 247,
};
} // namespace song

struct TEventRecord {
    int32_t Time = 0;
    int32_t Data1 = 0;
    int32_t Data2 = 0;
    int32_t Duration = 0;
    float StartMs = 0;
    float MsPerTick = 1.0f;
    int16_t Channel = 0;
    int32_t AudioFileId = 0;
    TCharString Data;
    uint8_t Kind = song::kKindControl;
    uint8_t Selected = 0;
    uint8_t Processed = 0;
};

// Records live on the heap and belong to the list that holds them, so references held by
// editors stay valid while the list is re-sorted.
TEventRecord* NewEventRecord();
void InitEventRecord(TEventRecord& record);
void CopyEventRecord(const TEventRecord& source, TEventRecord& target);
TEventRecord* CloneEventRecord(const TEventRecord& record);
void DisposeEventRecord(TEventRecord*& record);

// Kinds of CopyRecordList.
enum TRecordListKind : int32_t { rlEvents = 0, rlMeterKeys = 1, rlMarkers = 2, rlSysXBanks = 3 };

void ClearEventRecordList(TList& list, bool free);
void CopyRecordList(const TList& source, TList& target, int32_t kind);

inline TEventRecord* GetEventRecord(const TList& list, int32_t index)
{
    return static_cast<TEventRecord*>(list.Get(index));
}

// Index of the first record later than the tick (the count when none is). With wait set,
// the search first lets a running clock block finish.
int32_t FindEventIndexAfter(const TList* list, int32_t tick, song::SequencerLink* sequencer, bool wait);
TEventRecord* FindEventAtOrBefore(const TList* list, int32_t tick, song::SequencerLink* sequencer);

void WriteEventRecord(TStream& s, const TEventRecord& record);
// Throws EReadError on a short stream, a kind outside 0..255 or a channel outside int16.
void ReadEventRecord(TStream& s, TEventRecord& record);

namespace song {
// A sum of ticks held to the int32 range: a damaged file may hold times near either end.
inline int32_t TickSum(int64_t a, int64_t b)
{
    return int32_t(
        std::clamp<int64_t>(a + b, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Bytes of a record of that form without its data.
size_t EventRecordFixedSize(uint8_t form);
// Decodes one record from the bytes. Returns the bytes it took, or 0 when they hold less
// than the whole record; need is then the record's whole size once its data length is
// known (0 before). Range errors throw EReadError.
size_t DecodeEventRecord(const uint8_t* bytes, size_t avail, TEventRecord& record, size_t& need);
} // namespace song
