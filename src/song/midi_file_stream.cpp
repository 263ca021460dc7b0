/*
 * Reads Standard MIDI Files, plain or inside a RIFF form, lets callers edit the tracks in memory
 * and writes them back as plain files. TMidiData::Load picks a stream by file extension, reads the
 * header and gives each track chunk to a TMidiTrackStream, which runs TrackParser over it twice:
 * once to check and count, once to fill the records. Data of variable size live in blocks_, and a
 * record holds just the block's index, so records can be shifted with memmove. FindEvent searches
 * by halves, so records must stay sorted by Time; edits also rely on the end-of-track coming last.
 */
#include "song/midi_file_stream.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>

#include "foundation/riff_chunks.h"
#include "platform/atomic_file.h"

namespace {

constexpr uint8_t kMeta = 0xFF;
constexpr uint8_t kSysEx = 0xF0;
constexpr uint8_t kSysExEscape = 0xF7;
constexpr uint8_t kMetaText = 0x01;
constexpr uint8_t kMetaTrackName = 0x03;
constexpr uint8_t kMetaCuePoint = 0x07;
constexpr uint8_t kMetaEndOfTrack = 0x2F;
constexpr uint8_t kProgramChange = 0xC0;
// The SMF limit: a variable-length quantity holds at most 28 bits in 4 bytes.
constexpr int kMaxQuantityBytes = 4;
constexpr uint32_t kMaxQuantity = 0x0FFFFFFF;
// A record keeps its data length in the uint16_t field TMidiEvent::Length, so longer data cannot
// be stored.
constexpr int64_t kMaxDataLength = std::numeric_limits<uint16_t>::max();

// Expects a channel status below 0xF0; callers sort out the rest first. Program change and channel
// pressure carry one data byte: 0xC3 masks to 0xC0 and gives false, 0x93 masks to 0x90 and gives
// true.
bool HasTwoDataBytes(uint8_t status)
{
    const uint8_t kind = status & 0xF0;
    return kind != 0xC0 && kind != 0xD0;
}

uint32_t ReadBigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void PutBigEndian32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

// Collects 7-bit groups from the low end, then writes them highest first, with the top bit set on
// all but the last. 200 splits into 0x48 and 0x01 and is written as 81 48; 0 still takes one byte.
// Capping the value first keeps the groups within the four-byte buffer.
void PutQuantity(std::vector<uint8_t>& out, uint32_t value)
{
    value = std::min(value, kMaxQuantity);
    uint8_t bytes[kMaxQuantityBytes];
    int n = 0;
    do {
        bytes[n++] = uint8_t(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n > 1)
        out.push_back(uint8_t(bytes[--n] | 0x80));
    out.push_back(bytes[0]);
}

void ReadExact(TStream& stream, void* buffer, int64_t count, const char* what)
{
    if (stream.Read(buffer, count) != count) throw EMidiData(what);
}

// Walks the bytes of one track chunk; every read is checked against the chunk's end.
class TrackParser {
public:
    // Keeps a reference, so the byte vector must outlive the parser and stay unchanged. A negative
    // trackIndex leaves the track number out of error texts.
    TrackParser(const std::vector<uint8_t>& bytes, int trackIndex) : bytes_(bytes), track_(trackIndex) {}

    // Holds offsets into the chunk rather than copies; they mean nothing without the byte vector
    // the parser was given.
    struct Event {
        int32_t time = 0;
        uint8_t status = 0;
        uint8_t data1 = 0, data2 = 0;
        uint32_t dataAt = 0;  // SysEx data, or the meta type byte
        uint32_t dataLen = 0; // meta: with the type byte
    };

    // A status byte left waiting is still unread, so pos_ stands on it and the walk goes on to
    // deliver it.
    bool AtEnd() const { return pos_ >= bytes_.size(); }

    // Reads one event and leaves pos_ on the next; call it while AtEnd is false. For 90 80 3C 40
    // after a delta, the first call gives 0x90 with data 0, 0, and the second gives 0x80 with 3C,
    // 40 at the same time, without reading a delta.
    Event Next()
    {
        Event e;
        // A status byte that cut the last message short starts this one at the same time.
        if (!statusWaits_) time_ += Quantity();
        statusWaits_ = false;
        // The sum is kept in 64 bits and tested after each delta of at most 28 bits, so it cannot
        // wrap before the test catches it.
        if (time_ > std::numeric_limits<int32_t>::max())
            throw EMidiTrackStream("Event time out of range" + TrackSuffix());
        e.time = int32_t(time_);
        uint8_t b = Byte();
        // After a SysEx block that does not end in F7, the next event has to be an F7
        // continuation, even where a meta event would otherwise be legal.
        if (sysExOpen_ && b != kSysExEscape) throw EMidiTrackStream("Error in Sysex");
        if (b >= 0x80) {
            e.status = b;
            if (b < 0xF0) {
                // Channel messages alone set the running status. SysEx and meta events leave it as
                // it was, so a data byte after them still continues the last channel message.
                runningStatus_ = b;
                e.data1 = DataByte();
            }
        } else {
            if (runningStatus_ == 0) throw EMidiTrackStream("Error in Running Status");
            e.status = runningStatus_;
            e.data1 = b;
        }
        if (e.status < 0xF0) {
            // When the first data byte was cut short by a status byte, the second is not read
            // either and stays 0.
            if (HasTwoDataBytes(e.status) && !statusWaits_) e.data2 = DataByte();
        } else if (e.status == kSysEx || e.status == kSysExEscape) {
            const uint32_t length = Quantity();
            Take(length, e);
            // Zero-length data cannot end in F7, so the message stays open; testing the length
            // first also keeps the look at the previous byte inside this event's data.
            sysExOpen_ = length == 0 || bytes_[pos_ - 1] != kSysExEscape;
        } else if (e.status == kMeta) {
            const size_t typeAt = pos_;
            Byte();
            const uint32_t length = Quantity();
            // The type byte counts towards the stored length, so 65534 data bytes are the most
            // that give a Length of 65535.
            if (int64_t(length) + 1 > kMaxDataLength)
                throw EMidiTrackStream("Meta event longer than 65534 bytes" + TrackSuffix());
            // Take describes the data alone; the lines after it move dataAt back to the type byte
            // and count that byte too. Type and data are not adjacent in the chunk, so dataAt and
            // dataLen do not form one range for a meta event.
            Take(length, e);
            e.dataAt = uint32_t(typeAt);
            e.dataLen = length + 1;
            // The length stands between the type byte and the data.
            metaDataAt_ = pos_ - length;
        }
        return e;
    }

    // Where the data of the last meta event starts (after its length).
    size_t MetaDataAt() const { return metaDataAt_; }

private:
    // A data byte; a status byte in its place ends the message there, as a status byte ends
    // any message, and is read next as the following event's status (its data stay 0).
    uint8_t DataByte()
    {
        if (statusWaits_) return 0;
        if (pos_ < bytes_.size() && bytes_[pos_] >= 0x80) {
            statusWaits_ = true;
            return 0;
        }
        return Byte();
    }

    uint8_t Byte()
    {
        if (pos_ >= bytes_.size()) throw EMidiTrackStream("Unexpected end of track" + TrackSuffix());
        return bytes_[pos_++];
    }

    uint32_t Quantity()
    {
        uint32_t value = 0;
        // 81 48 gives 1 << 7 | 0x48 = 200. If the fourth byte still has its top bit set, the
        // quantity is refused instead of being read further.
        for (int n = 0; n < kMaxQuantityBytes; ++n) {
            const uint8_t b = Byte();
            value = value << 7 | (b & 0x7F);
            if (!(b & 0x80)) return value;
        }
        throw EMidiTrackStream("Invalid variable-length quantity" + TrackSuffix());
    }

    void Take(uint32_t length, Event& e)
    {
        // pos_ is never past the end, so the subtraction cannot wrap, whereas adding a length from
        // the file to pos_ would need its own overflow check.
        if (length > bytes_.size() - pos_)
            throw EMidiTrackStream("Event data beyond the end of the track" + TrackSuffix());
        if (e.status != kMeta && length > kMaxDataLength)
            throw EMidiTrackStream("SysEx block longer than 65535 bytes" + TrackSuffix());
        e.dataAt = uint32_t(pos_);
        e.dataLen = length;
        pos_ += length;
    }

    std::string TrackSuffix() const { return track_ >= 0 ? " in track " + std::to_string(track_) : std::string(); }

    const std::vector<uint8_t>& bytes_;
    int track_;
    size_t pos_ = 0;
    int64_t time_ = 0;
    uint8_t runningStatus_ = 0;
    bool statusWaits_ = false;
    // True between a SysEx block without a closing F7 and the F7 event that finishes it.
    bool sysExOpen_ = false;
    size_t metaDataAt_ = 0;
};

} // namespace

// ---- TVirtualMemoryStream

int64_t TVirtualMemoryStream::Read(void* buffer, int64_t count)
{
    // A position beyond the end makes the difference negative, and the clamp turns that into a
    // read of 0 bytes, as it does for a negative count.
    const int64_t n = std::clamp<int64_t>(Size() - pos_, 0, std::max<int64_t>(count, 0));
    if (n > 0) std::memcpy(buffer, data_.data() + pos_, size_t(n));
    pos_ += n;
    return n;
}

int64_t TVirtualMemoryStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0) return 0;
    // Grow throws before anything is copied when the capacity would be exceeded, so a refused
    // write leaves data and position alone.
    if (pos_ + count > Size()) Grow(pos_ + count);
    std::memcpy(data_.data() + pos_, buffer, size_t(count));
    pos_ += count;
    return count;
}

int64_t TVirtualMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    const int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? pos_ : Size();
    // Positions past the end are accepted: Read returns 0 there, and Write lets Grow fill the gap
    // with zeros.
    if (base + offset < 0) throw EStreamError("Seek before the start of a memory stream");
    pos_ = base + offset;
    return pos_;
}

void TVirtualMemoryStream::SetSize(int64_t newSize)
{
    if (newSize > capacity_) throw EVirtualMemory("Size exceeds capacity");
    data_.resize(size_t(std::max<int64_t>(newSize, 0)));
    pos_ = std::min(pos_, Size());
}

void TVirtualMemoryStream::Grow(int64_t bytes)
{
    if (bytes <= Size()) return;
    if (bytes > capacity_) throw EVirtualMemory("Size exceeds capacity");
    // The size jumps by a whole step, not just to the bytes asked for: 15 bytes on an empty stream
    // give a size of 1024, if the capacity allows it. Size is therefore no measure of how many
    // records a track holds; count_ is.
    const int64_t size = std::min(capacity_, std::max(bytes, Size() + kGrowStep));
    // Doubling keeps appending a record at a time linear.
    if (size_t(size) > data_.capacity())
        data_.reserve(size_t(std::min<int64_t>(capacity_, std::max<int64_t>(size, int64_t(data_.capacity()) * 2))));
    data_.resize(size_t(size));
}

// ---- TMidiTrackStream

TMidiTrackStream::TMidiTrackStream(int recordCapacity) : TVirtualMemoryStream(int64_t(recordCapacity) * kRecordSize) {}

void TMidiTrackStream::Reset()
{
    SetSize(0);
    count_ = 0;
    blocks_.clear();
    nameBlock_ = -1;
    channel_ = 0;
    program_ = 0;
}

// Returns the index that records store. Blocks are appended or changed in place and dropped
// together by Reset, so an index stays good until then.
uint32_t TMidiTrackStream::AddBlock(std::vector<uint8_t> bytes)
{
    blocks_.push_back(std::move(bytes));
    return uint32_t(blocks_.size() - 1);
}

// Data sits at an odd offset in the packed record, so the index is copied bytewise rather than
// read through a uint32_t pointer. It is in native byte order, which is fine because the index
// itself is not written to files.
static uint32_t BlockOf(const TMidiEvent& e)
{
    uint32_t block;
    std::memcpy(&block, e.Data, sizeof block);
    return block;
}

static void SetBlock(TMidiEvent& e, uint32_t block) { std::memcpy(e.Data, &block, sizeof block); }

// Replaces the whole track with the chunk at the stream's position. The chunk is parsed completely
// once before a record is made, so malformed events throw while the track is still empty.
void TMidiTrackStream::LoadFromStream(TStream& stream, int trackIndex)
{
    Reset();
    char id[4];
    if (stream.Read(id, 4) != 4 || std::memcmp(id, "MTrk", 4) != 0) throw EMidiTrackStream("Invalid track start ID");
    uint8_t lengthBytes[4];
    if (stream.Read(lengthBytes, 4) != 4) throw EMidiTrackStream("Unexpected end of file in track header");
    const uint32_t length = ReadBigEndian32(lengthBytes);
    // Checked before the buffer is allocated, so a false length cannot ask for up to 4 GB.
    if (int64_t(length) > stream.Remaining()) throw EMidiTrackStream("Track length beyond the end of the file");
    std::vector<uint8_t> bytes(length);
    if (stream.Read(bytes.data(), length) != int64_t(length)) throw EMidiTrackStream("Unexpected end of file in track");

    // First pass: count, so that the records are sized once.
    int64_t count = 0;
    bool hasEnd = false;
    int32_t lastTime = 0;
    {
        TrackParser parser(bytes, trackIndex);
        while (!parser.AtEnd()) {
            const auto e = parser.Next();
            ++count;
            lastTime = e.time;
            if (e.status == kMeta && bytes[e.dataAt] == kMetaEndOfTrack) hasEnd = true;
        }
    }
    // Room for the end-of-track record that is added below when the chunk has none.
    if (!hasEnd) ++count;
    SetSize(count * kRecordSize);

    TrackParser parser(bytes, trackIndex);
    bool haveChannel = false, haveProgram = false;
    // Stays valid through the loop: the size is already final, and AddBlock touches blocks_, not
    // the record memory.
    TMidiEvent* records = Records();
    while (!parser.AtEnd()) {
        const auto e = parser.Next();
        TMidiEvent& r = records[count_++];
        r = TMidiEvent{};
        r.Time = e.time;
        r.Status = e.status;
        if (e.status < 0xF0) {
            r.Data[0] = e.data1;
            r.Data[1] = e.data2;
            // The first channel message decides the track's channel and the first program change
            // its program; both stay 0 when there is none.
            if (!haveChannel) channel_ = e.status & 0x0F, haveChannel = true;
            if ((e.status & 0xF0) == kProgramChange && !haveProgram) program_ = e.data1, haveProgram = true;
        } else if (e.status == kSysEx || e.status == kSysExEscape) {
            r.Length = uint16_t(e.dataLen);
            SetBlock(r, AddBlock({bytes.begin() + e.dataAt, bytes.begin() + e.dataAt + e.dataLen}));
        } else if (e.status == kMeta) {
            std::vector<uint8_t> block;
            block.reserve(e.dataLen);
            block.push_back(bytes[e.dataAt]);
            block.insert(block.end(), bytes.begin() + int64_t(parser.MetaDataAt()),
                         bytes.begin() + int64_t(parser.MetaDataAt() + e.dataLen - 1));
            const uint8_t type = block[0];
            r.Length = uint16_t(e.dataLen);
            const uint32_t n = AddBlock(std::move(block));
            SetBlock(r, n);
            // A track name event replaces any earlier choice, so the last one wins. A plain text
            // event counts just while nothing has been found: text, name, text ends with the name.
            if (type == kMetaTrackName || (type == kMetaText && nameBlock_ < 0)) nameBlock_ = n;
        }
    }
    if (!hasEnd) {
        TMidiEvent& r = records[count_++];
        r = TMidiEvent{};
        // The time of the last event, or 0 for an empty chunk, keeps the records sorted.
        r.Time = lastTime;
        r.Status = kMeta;
        r.Length = 1;
        SetBlock(r, AddBlock({kMetaEndOfTrack}));
    }
    modified_ = false;
}

// Builds the event bytes first because the chunk header in front of them needs their total length.
void TMidiTrackStream::WriteToStream(TStream& stream) const
{
    std::vector<uint8_t> out;
    out.reserve(size_t(count_) * 4);
    const TMidiEvent* records = Records();
    int32_t previous = 0;
    uint8_t runningStatus = 0;
    for (int i = 0; i < count_; ++i) {
        const TMidiEvent& r = records[i];
        // A delta beyond what a quantity holds goes in steps, each closed by an empty cue
        // point, so that no later event moves.
        int64_t delta = std::max<int64_t>(0, int64_t(r.Time) - previous);
        // Runs at most 8 times, since 2147483647 is 8 × 268435455 + 7. A delta of 268435456
        // becomes one full step and a remaining delta of 1.
        for (; delta > kMaxQuantity; delta -= kMaxQuantity) {
            PutQuantity(out, kMaxQuantity);
            out.insert(out.end(), {kMeta, kMetaCuePoint, 0});
            runningStatus = 0;
        }
        PutQuantity(out, uint32_t(delta));
        const int32_t time = r.Time; // packed: no reference to the field
        // An event earlier than its predecessor is written with delta 0 and does not pull the
        // clock back: times 100, 90, 120 give deltas 100, 0, 20, so the third still lands on 120.
        previous = std::max(previous, time);
        if (r.Status >= 0xF0) {
            out.push_back(r.Status);
            runningStatus = 0;
            const auto data = EventData(r);
            if (r.Status == kMeta) {
                // A meta record whose data cannot be found is written as type 0 with length 0,
                // which keeps the bytes after it readable.
                out.push_back(data.empty() ? uint8_t(0) : data[0]);
                const auto body = data.empty() ? data : data.subspan(1);
                PutQuantity(out, uint32_t(body.size()));
                out.insert(out.end(), body.begin(), body.end());
            } else if (r.Status == kSysEx || r.Status == kSysExEscape) {
                PutQuantity(out, uint32_t(data.size()));
                out.insert(out.end(), data.begin(), data.end());
                // A message left open (a damaged or cut file) is closed where no continuation
                // follows: a reader refuses a track in which anything else comes next.
                const bool open = data.empty() || data.back() != kSysExEscape;
                const TMidiEvent* next = i + 1 < count_ ? &records[i + 1] : nullptr;
                // The four bytes are delta 0, status F7, length 1 and the data byte F7, which ends
                // the message for TrackParser.
                if (open && !(next && next->Status == kSysExEscape))
                    out.insert(out.end(), {0, kSysExEscape, 1, kSysExEscape});
            }
            continue;
        }
        // Repeated statuses are left out. After any system or meta event runningStatus is 0, which
        // no channel status equals, so the next channel message spells its status out.
        if (r.Status != runningStatus) out.push_back(r.Status);
        runningStatus = r.Status;
        // Data bytes stay below 0x80: a reader would take more as a status.
        out.push_back(r.Data[0] & 0x7F);
        if (HasTwoDataBytes(r.Status)) out.push_back(r.Data[1] & 0x7F);
    }
    std::vector<uint8_t> head = {'M', 'T', 'r', 'k'};
    PutBigEndian32(head, uint32_t(out.size()));
    stream.WriteBuffer(head.data(), int64_t(head.size()));
    stream.WriteBuffer(out.data(), int64_t(out.size()));
}

TMidiEvent* TMidiTrackStream::EventAt(int index) { return index >= 0 && index < count_ ? &Records()[index] : nullptr; }

const TMidiEvent* TMidiTrackStream::EventAt(int index) const
{
    return index >= 0 && index < count_ ? &Records()[index] : nullptr;
}

// Gives a view into the block, not a copy; SetTrackName on that block or reloading the track makes
// it invalid. An unknown block index gives an empty span, and Length can shorten the view but not
// extend it.
std::span<const uint8_t> TMidiTrackStream::EventData(const TMidiEvent& event) const
{
    if (!event.HasData()) return {};
    const uint32_t block = BlockOf(event);
    if (block >= blocks_.size()) return {};
    const auto& b = blocks_[block];
    return {b.data(), std::min<size_t>(b.size(), event.Length)};
}

bool TMidiTrackStream::IsEndOfTrack(const TMidiEvent& event) const
{
    const auto data = EventData(event);
    return event.Status == kMeta && !data.empty() && data[0] == kMetaEndOfTrack;
}

// Gives the last record at the tick, else the first later one, else -1. With times 0, 10, 10, 20,
// tick 10 gives index 2, tick 5 gives 1 and tick 21 gives -1.
int TMidiTrackStream::FindEvent(int32_t tick) const
{
    const TMidiEvent* records = Records();
    const TMidiEvent* end = records + count_;
    const TMidiEvent* at =
        std::lower_bound(records, end, tick, [](const TMidiEvent& e, int32_t t) { return e.Time < t; });
    if (at == end) return -1;
    if (at->Time == tick)
        at = std::upper_bound(at, end, tick, [](int32_t t, const TMidiEvent& e) { return t < e.Time; }) - 1;
    return int(at - records);
}

TMidiEvent* TMidiTrackStream::InsertRecord(int32_t tick, uint8_t status, const uint8_t (&data)[4], uint16_t length,
                                           bool first)
{
    if (count_ > 0) {
        TMidiEvent& last = Records()[count_ - 1];
        // Pushing the end-of-track back to the new tick ensures FindEvent has a record to find and
        // keeps the end last. Without an end-of-track, a tick after the last record throws below.
        if (IsEndOfTrack(last) && last.Time < tick) last.Time = tick;
    }
    int place = 0;
    if (first) {
        while (place < count_ && Records()[place].Time < tick)
            ++place;
    } else if (count_ > 0) {
        const int found = FindEvent(tick);
        if (found < 0) throw EMidiTrackStream("System error inserting event");
        // The new record goes after others of its tick but not after the last record. With times
        // 0, 10, 10 and the end at 20, tick 10 goes to index 3; tick 30 first moves the end to 30,
        // then also goes to index 3, ahead of it.
        place = Records()[found].Time == tick && found != count_ - 1 ? found + 1 : found;
    }
    // May move the memory, so Records is fetched again afterwards and pointers from EventAt go
    // stale. The data argument must not lie inside this track's own records for the same reason.
    Grow(int64_t(count_ + 1) * kRecordSize);
    TMidiEvent* records = Records();
    std::memmove(records + place + 1, records + place, size_t(count_ - place) * kRecordSize);
    TMidiEvent& r = records[place];
    r = TMidiEvent{};
    r.Time = tick;
    r.Length = length;
    r.Status = status;
    std::memcpy(r.Data, data, sizeof r.Data);
    ++count_;
    modified_ = true;
    return &r;
}

// For SysEx and meta statuses, data has to hold a block index, not the bytes themselves;
// InsertMeta stores the block and the index together.
TMidiEvent* TMidiTrackStream::InsertEvent(int32_t tick, uint8_t status, const uint8_t (&data)[4], uint16_t length)
{
    return InsertRecord(tick, status, data, length);
}

TMidiEvent* TMidiTrackStream::InsertMeta(int32_t tick, uint8_t type, std::span<const uint8_t> data)
{
    if (int64_t(data.size()) + 1 > kMaxDataLength) throw EMidiTrackStream("Meta event longer than 65534 bytes");
    std::vector<uint8_t> block;
    block.reserve(data.size() + 1);
    block.push_back(type);
    block.insert(block.end(), data.begin(), data.end());
    const uint32_t n = uint32_t(blocks_.size());
    uint8_t ref[4];
    std::memcpy(ref, &n, sizeof n);
    // The record is inserted first with the index its block is about to get. If the track is full
    // and this throws, no unused block is left behind.
    TMidiEvent* r = InsertRecord(tick, kMeta, ref, uint16_t(block.size()));
    AddBlock(std::move(block));
    return r;
}

std::string TMidiTrackStream::GetTrackName() const
{
    if (nameBlock_ < 0) return {};
    const auto& b = blocks_[size_t(nameBlock_)];
    if (b.empty()) return {};
    // Skips the type byte and stops at the first zero byte, so padding after the name is dropped.
    const auto end = std::find(b.begin() + 1, b.end(), uint8_t(0));
    return std::string(b.begin() + 1, end);
}

// Without a name event, one is inserted at tick 0. Otherwise the block is rewritten in place, so
// the event keeps its position and time.
void TMidiTrackStream::SetTrackName(const std::string& text)
{
    if (nameBlock_ < 0) {
        const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        const TMidiEvent* r = InsertMeta(0, kMetaTrackName, bytes);
        nameBlock_ = BlockOf(*r);
        return;
    }
    if (int64_t(text.size()) + 1 > kMaxDataLength) throw EMidiTrackStream("Meta event longer than 65534 bytes");
    auto& block = blocks_[size_t(nameBlock_)];
    // A plain text event that served as the name turns into a track name event here.
    block.assign(1, kMetaTrackName);
    block.insert(block.end(), text.begin(), text.end());
    for (int i = 0; i < count_; ++i) {
        TMidiEvent& r = Records()[i];
        // EventData cuts the view at Length, so a longer name would come back shortened if the
        // record kept its old length.
        if (r.Status == kMeta && BlockOf(r) == uint32_t(nameBlock_)) r.Length = uint16_t(block.size());
    }
    modified_ = true;
}

// Moves every channel message to the new channel, including those that were on others: with
// channel 3, 0x95 becomes 0x93. Passing the current channel changes nothing, so mixed channels
// then stay mixed.
void TMidiTrackStream::SetChannel(int channel)
{
    if (channel == channel_) return;
    channel_ = channel & 0x0F;
    for (int i = 0; i < count_; ++i) {
        TMidiEvent& r = Records()[i];
        if (r.IsChannelMessage()) r.Status = uint8_t((r.Status & 0xF0) | channel_);
    }
    modified_ = true;
}

void TMidiTrackStream::SetProgram(int program)
{
    if (program == program_) return;
    program_ = program;
    bool changed = false;
    for (int i = 0; i < count_; ++i) {
        TMidiEvent& r = Records()[i];
        const uint8_t kind = r.Status & 0xF0;
        if (!r.IsChannelMessage()) continue;
        // Program changes before the first note are replaced; those after it are switches within
        // the piece and keep their values.
        if (kind == 0x80 || kind == 0x90) break;
        if (kind == kProgramChange) r.Data[0] = uint8_t(program & 0x7F), changed = true;
    }
    // Ahead of everything at tick 0: a program change after a note of the same tick comes too late for it.
    if (!changed) InsertRecord(0, uint8_t(kProgramChange + channel_), {uint8_t(program & 0x7F), 0, 0, 0}, 0, true);
    modified_ = true;
}

// ---- TMidiData

TMidiData::TMidiData() { Clear(); }

// Header words are big-endian: 480 is stored as 01 E0. Offset 0 holds the format, 2 the track
// count and 4 the division.
void TMidiData::SetWord(int at, int value)
{
    header_[at] = uint8_t(value >> 8);
    header_[at + 1] = uint8_t(value);
}

int TMidiData::Word(int at) const { return header_[at] << 8 | header_[at + 1]; }

// Activating loads FileName, or starts an empty song when it is blank; deactivating drops the
// tracks but keeps the name.
void TMidiData::SetActive(bool active)
{
    if (!active) return Clear();
    if (FileName.empty())
        NewFile();
    else
        Load();
}

void TMidiData::NewFile()
{
    Clear();
    FileName.clear();
    active_ = true;
}

// Leaves FileName alone, which Load depends on, as it clears first and opens the file afterwards.
// Pointers from GetTrack are invalid from here on.
void TMidiData::Clear()
{
    extra_.clear();
    tracks_.clear();
    SetWord(0, 1);
    SetWord(2, 0);
    SetWord(4, kDefaultDivision);
    modified_ = false;
    active_ = false;
}

// The raw division word. A file that uses SMPTE time has the top bit set, so it shows up as 32768
// or more rather than as ticks per quarter note.
int TMidiData::PPQN() const { return Word(4); }

void TMidiData::SetPPQN(int division)
{
    if (division == PPQN()) return;
    SetWord(4, division);
    modified_ = true;
}

int TMidiData::Format() const { return Word(0); }

// The track stays owned by this object. Adding tracks does not move it, as the vector holds
// pointers.
TMidiTrackStream* TMidiData::GetTrack(int index)
{
    return index >= 0 && index < TrackCount() ? tracks_[size_t(index)].get() : nullptr;
}

const TMidiTrackStream* TMidiData::GetTrack(int index) const
{
    return index >= 0 && index < TrackCount() ? tracks_[size_t(index)].get() : nullptr;
}

bool TMidiData::AddTrack(int kind)
{
    const bool first = kind > 0 && tracks_.empty();
    // A positive kind on an empty song puts another track in front, so AddTrack(1) leaves two
    // tracks and returns true.
    if (first) AddTrack(0);
    // The header stores the track count in 16 bits.
    if (tracks_.size() >= 0xFFFF) throw EMidiData("Too many tracks");
    auto track = std::make_unique<TMidiTrackStream>(kTrackRecords);
    // InsertRecord relies on a closing record to place later events, so a new track starts with
    // one.
    track->InsertMeta(0, kMetaEndOfTrack, {});
    tracks_.push_back(std::move(track));
    SetWord(2, TrackCount());
    modified_ = true;
    return first;
}

bool TMidiData::Modified() const
{
    return modified_ || std::any_of(tracks_.begin(), tracks_.end(), [](const auto& t) { return t->Modified(); });
}

void TMidiData::ClearModified()
{
    modified_ = false;
    for (auto& t : tracks_)
        t->ClearModified();
}

// Adds to the tracks already present and counts them against the header's number, so the object
// has to be cleared first, as Load does. After an exception the tracks read so far remain until
// the caller clears them.
void TMidiData::LoadFromStream(TStream& stream)
{
    char id[4];
    if (stream.Read(id, 4) != 4 || std::memcmp(id, "MThd", 4) != 0) throw EMidiData("Invalid MIDI file ID");
    uint8_t lengthBytes[4];
    ReadExact(stream, lengthBytes, 4, "Invalid MIDI header size");
    const uint32_t length = ReadBigEndian32(lengthBytes);
    // Six bytes are the standard header; a length of 8 leaves 2 for extra_.
    if (length <= 5 || int64_t(length) > stream.Remaining()) throw EMidiData("Invalid MIDI header size");
    ReadExact(stream, header_, 6, "Invalid MIDI header size");
    extra_.resize(length - 6);
    ReadExact(stream, extra_.data(), int64_t(extra_.size()), "Invalid MIDI header size");

    const int promised = Word(2);
    while (TrackCount() < promised) {
        if (stream.Remaining() < 8)
            throw EMidiData("The file holds " + std::to_string(TrackCount()) + " of its " + std::to_string(promised) +
                            " tracks");
        char chunk[8];
        ReadExact(stream, chunk, 8, "Unexpected end of MIDI file");
        const bool isTrack = std::memcmp(chunk, "MTrk", 4) == 0;
        // An id of four printable characters passes as a foreign chunk. Anything else goes on to
        // the track loader, which rejects it with an invalid track ID instead of trusting its
        // length.
        const bool isOther = !isTrack && std::all_of(chunk, chunk + 4, [](char c) { return c >= 0x20 && c < 0x7F; });
        if (isOther) {
            // Chunks of other kinds are skipped, as the file format asks of readers.
            const uint32_t skip = ReadBigEndian32(reinterpret_cast<const uint8_t*>(chunk + 4));
            if (int64_t(skip) > stream.Remaining()) throw EMidiData("Chunk length beyond the end of the file");
            stream.Seek(skip, soCurrent);
            continue;
        }
        // The track loader reads the id and length itself, so the stream goes back over them.
        stream.Seek(-8, soCurrent);
        auto track = std::make_unique<TMidiTrackStream>(kTrackRecords);
        track->LoadFromStream(stream, TrackCount());
        tracks_.push_back(std::move(track));
    }
}

void TMidiData::Load()
{
    Clear();
    try {
        // Without a dot, find_last_of gives npos, and the min turns that into an empty extension
        // and so a plain file.
        std::string ext = FileName.substr(std::min(FileName.size(), FileName.find_last_of('.')));
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        if (ext == ".RMI" || ext == ".RIFF") {
            TRiffFileStream riff(FileName, fmOpenRead);
            riff.Descend("RMID", "RIFF");
            riff.Descend("data");
            LoadFromStream(riff);
        } else {
            TFileStream file(FileName, fmOpenRead);
            LoadFromStream(file);
        }
    } catch (const EFOpenError&) {
        Clear();
        throw EMidiData("Unable to open " + FileName);
    } catch (const EStreamError& e) {
        Clear();
        throw EMidiData(std::string("Unexpected end of MIDI file: ") + e.what());
    } catch (...) {
        // Track, capacity and RIFF errors keep their type, including a failed open of an .RMI
        // file, which arrives as ERiffError.
        Clear();
        throw;
    }
    // Set last, so a failed load leaves the object inactive.
    active_ = true;
    ClearModified();
}

// The header's track count is written as stored; AddTrack updates it, and loading stops exactly
// when it is reached.
std::vector<uint8_t> TMidiData::SaveToBytes() const
{
    TMemoryStream out;
    std::vector<uint8_t> head = {'M', 'T', 'h', 'd'};
    PutBigEndian32(head, uint32_t(6 + extra_.size()));
    head.insert(head.end(), header_, header_ + 6);
    head.insert(head.end(), extra_.begin(), extra_.end());
    out.WriteBuffer(head.data(), int64_t(head.size()));
    for (const auto& t : tracks_)
        t->WriteToStream(out);
    return out.TakeBytes();
}

void TMidiData::Save()
{
    const auto bytes = SaveToBytes();
    // On failure the modified flags stay set, so the changes still count as unsaved.
    if (!plat::WriteFileAtomically(FileName, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}))
        throw EMidiData("Unable to create " + FileName);
    ClearModified();
}

// ---- TRiffStream

int64_t TRiffStream::Size() { return chunks_.empty() ? source_->Size() : chunks_.back().End; }

int64_t TRiffStream::Read(void* buffer, int64_t count)
{
    try {
        // Size gives the end of the innermost chunk as a position in the source, not a length, so
        // it can be compared with the source's own position.
        const int64_t left = Size() - source_->Position();
        return left <= 0 ? 0 : source_->Read(buffer, std::min(count, left));
    } catch (const EStreamError&) {
        // A stream error looks like the end of the data, which the MIDI readers report as a short
        // read.
        return 0;
    }
}

int64_t TRiffStream::Write(const void*, int64_t) { return 0; }

int64_t TRiffStream::Seek(int64_t offset, TSeekOrigin origin) { return source_->Seek(offset, origin); }

// Searches from the start of the innermost chunk, wherever the stream stands, and goes one level
// deeper on success. For an RMID file, the form is entered first and then its data chunk.
void TRiffStream::Descend(const std::string& name, const std::string& kind)
{
    if (!name.empty() && name.size() != 4) throw ERiffError("RIFF Chunk ID must be four characters long");
    const bool isForm = kind == "RIFF" || kind == "LIST";
    int64_t at = 0, end = source_->Size();
    if (!chunks_.empty()) {
        at = chunks_.back().DataOffset;
        end = chunks_.back().End;
        const char* parentId = chunks_.back().Id;
        // The data of these two begins with a four-character form type, and the child chunks
        // follow it.
        if (std::memcmp(parentId, "RIFF", 4) == 0 || std::memcmp(parentId, "LIST", 4) == 0) at += 4;
    }
    fnd::TRiffWalker walk(*source_, at, end, fnd::RiffPad::Odd);
    fnd::TRiffChunk c;
    while (walk.Next(c)) {
        // A chunk that claims more than its container ends the search.
        if (!c.Fits()) break;
        const bool form = c.Is("RIFF") || c.Is("LIST");
        const std::string type = form ? fnd::RiffListType(*source_, c) : std::string();
        // With kind RIFF or LIST, the id must match and the form type must be readable. With no
        // kind, any chunk fits and is compared by its id; any other kind admits plain chunks
        // alone.
        const bool kindFits = isForm ? c.Is(kind) && !type.empty() : !form || kind.empty();
        if (kindFits && (name.empty() || (isForm ? type : c.Name()) == name)) {
            TRiffChunkInfo info;
            std::memcpy(info.Id, c.Id.data(), 4);
            info.Size = uint32_t(c.Declared);
            if (form && !type.empty()) std::memcpy(info.FormType, type.data(), 4);
            info.Name = name.empty() ? c.Name() : name;
            info.DataOffset = c.Start;
            info.End = c.End();
            // Leaves the stream on the first useful byte. DataOffset still points at the form
            // type: with 8 there, reading starts at 12, and the next Descend adds the 4 itself.
            source_->Seek(info.DataOffset + (form ? 4 : 0), soBeginning);
            chunks_.push_back(std::move(info));
            return;
        }
    }
    throw ERiffError("Unable to descend into " + name);
}

TRiffFileStream::TRiffFileStream(const std::string& fileName, TFileMode mode)
{
    try {
        file_ = std::make_unique<TFileStream>(fileName, mode);
    } catch (const EFOpenError&) {
        throw ERiffError((mode == fmCreate ? "Unable to create " : "Unable to open ") + fileName);
    }
    // The base is constructed before file_ exists, so it starts without a source and gets one once
    // the file is open.
    Attach(*file_);
}
