/*
 * Creates, copies and frees song events on the heap and converts them to and from a compact byte
 * form. The first byte of an encoded event selects one of four layouts; WriteEventRecord takes the
 * smallest whose ranges hold the fields, and DecodeEventRecord reverses it from a buffer.
 * ReadEventRecord puts that decoder on a stream: it reads ahead, learns the size and leaves the
 * stream just behind the record. Writer, decoder and EventRecordFixedSize must agree on field
 * order and widths.
 */
#include "foundation/event_record.h"

#include <cstring>

#include "foundation/stream_helpers.h"

TEventRecord* NewEventRecord() { return new TEventRecord(); }

void InitEventRecord(TEventRecord& record)
{
    record.Kind = fnd::kKindControl;
    record.Time = record.Data1 = record.Data2 = record.Duration = 0;
    record.Channel = 0;
    record.AudioFileId = 0;
    record.StartMs = 0;
    record.MsPerTick = 1.0f;
    record.Selected = 0;
}

// The target keeps its own Selected and Processed, so a clone starts with both at 0.
void CopyEventRecord(const TEventRecord& source, TEventRecord& target)
{
    target.Kind = source.Kind;
    target.Time = source.Time;
    target.Data1 = source.Data1;
    target.Data2 = source.Data2;
    target.Duration = source.Duration;
    target.Channel = source.Channel;
    target.AudioFileId = source.AudioFileId;
    target.StartMs = source.StartMs;
    target.MsPerTick = source.MsPerTick;
    target.Data = source.Data;
}

TEventRecord* CloneEventRecord(const TEventRecord& record)
{
    TEventRecord* r = NewEventRecord();
    CopyEventRecord(record, *r);
    return r;
}

// Takes the pointer by reference and nulls it, so a second call on the same variable deletes null
// and does nothing.
void DisposeEventRecord(TEventRecord*& record)
{
    delete record;
    record = nullptr;
}

namespace {

bool In(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// Fields of the compact form, moving the cursor past each.
void Put16(uint8_t*& p, int32_t v)
{
    StoreLE16(p, uint16_t(v));
    p += 2;
}
void Put32(uint8_t*& p, int32_t v)
{
    StoreLE32(p, uint32_t(v));
    p += 4;
}
int32_t Get16(const uint8_t*& p)
{
    // Sign-extends: the bytes FF FF come back as -1, not 65535.
    const int16_t v = int16_t(LoadLE16(p));
    p += 2;
    return v;
}
int32_t Get32(const uint8_t*& p)
{
    const int32_t v = int32_t(LoadLE32(p));
    p += 4;
    return v;
}

void WriteData(TStream& s, const TEventRecord& r)
{
    // The presence byte is written even without data, because the decoder counts it in the fixed
    // size of both general layouts.
    WriteByte(s, r.Data.empty() ? 0 : 1);
    if (r.Data.empty()) return;
    WriteInt32(s, int32_t(r.Data.size()));
    s.WriteBuffer(r.Data.data(), int64_t(r.Data.size()));
}

constexpr int32_t kShortMin = -32767; // the 16-bit form keeps both ends of int16 free
constexpr int32_t kShortMax = 32766;

} // namespace

void WriteEventRecord(TStream& s, const TEventRecord& r)
{
    uint8_t buf[32];
    uint8_t* p = buf;
    // The 8 and 10 byte layouts have no place for data or a duration and give the channel one
    // unsigned byte. An event that needs more falls through to a general layout.
    const bool plain = r.Data.empty() && r.Duration <= 0 && In(r.Channel, 0, 254);
    const uint8_t k = r.Kind;
    if (plain && (k == 160 || k == 176 || k == 208) && In(r.Data1, 0, 255) && In(r.Data2, 0, 255)) {
        *p++ = k;
        *p++ = uint8_t(r.Data1);
        *p++ = uint8_t(r.Data2);
        *p++ = uint8_t(r.Channel);
        Put32(p, r.Time);
        s.WriteBuffer(buf, p - buf);
        return;
    }
    // Both values take the full int16 range here, while the general 16-bit layout below stops one
    // short at each end.
    if (plain && (k == 20 || k == 21 || k == 224) && In(r.Data1, -32768, 32767) && In(r.Data2, -32768, 32767)) {
        *p++ = k;
        Put16(p, r.Data1);
        Put16(p, r.Data2);
        *p++ = uint8_t(r.Channel);
        Put32(p, r.Time);
        s.WriteBuffer(buf, p - buf);
        return;
    }
    // One field out of range moves the whole event to the 32-bit layout: a Data1 of 32767 is
    // enough.
    if (In(r.Data1, kShortMin, kShortMax) && In(r.Data2, kShortMin, kShortMax) &&
        In(r.Duration, kShortMin, kShortMax) && In(r.Channel, kShortMin, kShortMax)) {
        *p++ = 0;
        // The first byte now holds the layout number, so the kind needs a field of its own.
        Put16(p, k);
        Put16(p, r.Data1);
        Put16(p, r.Data2);
        Put16(p, r.Duration);
        Put16(p, r.Channel);
        Put32(p, r.Time);
    } else {
        *p++ = 1;
        Put32(p, k);
        Put32(p, r.Data1);
        Put32(p, r.Data2);
        Put32(p, r.Duration);
        Put32(p, r.Channel);
        Put32(p, r.Time);
    }
    s.WriteBuffer(buf, p - buf);
    WriteData(s, r);
}

// Sums the field widths: 1+3+4 = 8, 1+2+2+1+4 = 10, 1+5*2+4+1 = 16 and 1+6*4+1 = 26, where the
// last 1 is the presence byte. A changed field width must be changed here too.
size_t fnd::EventRecordFixedSize(uint8_t form)
{
    switch (form) {
    case 160:
    case 176:
    case 208:
        return 8;
    case 20:
    case 21:
    case 224:
        return 10;
    case 0:
        return 16;
    default:
        return 26;
    }
}

// A return of 0 can leave the fixed fields already stored in the record, so its content counts
// only after a nonzero result.
size_t fnd::DecodeEventRecord(const uint8_t* p, size_t avail, TEventRecord& r, size_t& need)
{
    need = 0;
    if (avail == 0) return 0;
    const uint8_t form = p[0];
    const size_t fixed = EventRecordFixedSize(form);
    if (avail < fixed) return 0;
    const uint8_t* q = p + 1;
    switch (form) {
    case 160:
    case 176:
    case 208:
        r.Kind = form;
        r.Data1 = q[0];
        r.Data2 = q[1];
        r.Channel = q[2];
        q += 3;
        r.Time = Get32(q);
        r.Duration = 0;
        return fixed;
    case 20:
    case 21:
    case 224:
        r.Kind = form;
        r.Data1 = Get16(q);
        r.Data2 = Get16(q);
        r.Channel = *q++;
        r.Time = Get32(q);
        r.Duration = 0;
        return fixed;
    case 0: {
        // Undoes the sign extension of Get16, so a stored FF FF becomes 65535 and fails the range
        // check instead of passing as -1.
        const int32_t kind = uint16_t(Get16(q));
        if (kind > 255) throw EReadError("event kind out of range");
        r.Kind = uint8_t(kind);
        r.Data1 = Get16(q);
        r.Data2 = Get16(q);
        r.Duration = Get16(q);
        r.Channel = int16_t(Get16(q));
        r.Time = Get32(q);
        break;
    }
    default: {
        const int32_t kind = Get32(q);
        if (!In(kind, 0, 255)) throw EReadError("event kind out of range");
        r.Kind = uint8_t(kind);
        r.Data1 = Get32(q);
        r.Data2 = Get32(q);
        r.Duration = Get32(q);
        const int32_t channel = Get32(q);
        if (!In(channel, -32768, 32767)) throw EReadError("event channel out of range");
        r.Channel = int16_t(channel);
        r.Time = Get32(q);
        break;
    }
    }
    // The cursor stands on the presence byte, the last one of the fixed part; a value other than 1
    // means no data.
    if (*q != 1) {
        r.Data.clear();
        return fixed;
    }
    if (avail < fixed + 4) return 0;
    q = p + fixed;
    const int32_t length = Get32(q);
    if (length < 0) throw EReadError("negative event data length");
    // Set before the length check below, so the caller learns how much to supply. With 100 data
    // bytes in the 16-bit layout it is 16+4+100 = 120.
    need = fixed + 4 + size_t(length);
    if (avail < need) return 0;
    r.Data.assign(q, q + length);
    return need;
}

void ReadEventRecord(TStream& s, TEventRecord& r)
{
    const int64_t start = s.Position();
    // Room for the largest fixed part and the data length, so one read is enough to size a record.
    // Small records with data may fit completely.
    uint8_t head[26 + 4];
    const int64_t n = s.Read(head, sizeof head);
    size_t need = 0;
    size_t used = fnd::DecodeEventRecord(head, size_t(n), r, need);
    if (used == 0 && need > 0) {
        // A record with data: the whole of it, once the stream is known to hold it.
        s.SetPosition(start);
        // Checked before the allocation, so a damaged length cannot request a huge buffer.
        s.RequireRemaining(int64_t(need));
        std::vector<uint8_t> whole(need);
        s.ReadBuffer(whole.data(), int64_t(need));
        used = fnd::DecodeEventRecord(whole.data(), need, r, need);
    }
    if (used == 0) throw EReadError("event record cut short");
    // The read ahead may have taken bytes of the next record; this puts the stream back to the
    // true end of this one.
    s.SetPosition(start + int64_t(used));
}
