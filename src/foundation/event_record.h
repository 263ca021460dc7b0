#pragma once

// The unit of every time-ordered list of a song, the vocabulary of its kinds, the operations
// that create, copy and free one record and the compact encoding of one record.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/streams.h"

using TCharString = std::vector<uint8_t>;

namespace fnd {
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
} // namespace fnd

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
    uint8_t Kind = fnd::kKindControl;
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

void WriteEventRecord(TStream& s, const TEventRecord& record);
// Throws EReadError on a short stream, a kind outside 0..255 or a channel outside int16.
void ReadEventRecord(TStream& s, TEventRecord& record);

namespace fnd {
// Bytes of a record of that form without its data.
size_t EventRecordFixedSize(uint8_t form);
// Decodes one record from the bytes. Returns the bytes it took, or 0 when they hold less
// than the whole record; need is then the record's whole size once its data length is
// known (0 before). Range errors throw EReadError.
size_t DecodeEventRecord(const uint8_t* bytes, size_t avail, TEventRecord& record, size_t& need);
} // namespace fnd
