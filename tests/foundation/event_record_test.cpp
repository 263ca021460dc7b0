/*
 * Checks the stored form of event records byte by byte, then reads the same bytes back. The cases
 * show compact forms that start with the event kind, and two general forms that start with 0 or 1
 * and use 16-bit or 32-bit fields. A small builder spells out the expected bytes, and a second
 * record holds what reading should return, since not every field survives. Damaged input has to
 * end in EReadError, and cloning is tested apart from the stream.
 */
#include <gtest/gtest.h>

#include "foundation/event_record.h"

namespace {

// Little-endian fields, as the stored form spells them out.
struct LeBytes {
    // Every appending method returns the builder itself, so a chain can end in .b, which is copied
    // out before the temporary is destroyed.
    std::vector<uint8_t> b;
    LeBytes& U8(int64_t v) { return Put(v, 1); }
    LeBytes& I16(int64_t v) { return Put(v, 2); }
    LeBytes& I32(int64_t v) { return Put(v, 4); }
    LeBytes& Raw(const TCharString& v)
    {
        b.insert(b.end(), v.begin(), v.end());
        return *this;
    }
    LeBytes& Put(int64_t v, int width)
    {
        // The lowest byte goes first: -8192 as 16 bits is 0xE000 and becomes 00 E0. The unsigned
        // cast makes the shift well defined for negative values.
        for (int i = 0; i < width; ++i)
            b.push_back(uint8_t(uint64_t(v) >> (8 * i)));
        return *this;
    }
};

struct EncodingCase {
    const char* what;
    TEventRecord in;
    std::vector<uint8_t> bytes;
    TEventRecord out; // as read back
};

// Time is the second argument here, although the general stored forms put it after the channel.
TEventRecord Rec(uint8_t kind, int32_t time, int32_t d1, int32_t d2, int32_t duration, int16_t channel,
                 TCharString data = {})
{
    TEventRecord r;
    r.Kind = kind;
    r.Time = time;
    r.Data1 = d1;
    r.Data2 = d2;
    r.Duration = duration;
    r.Channel = channel;
    r.Data = std::move(data);
    return r;
}

void ExpectSame(const TEventRecord& a, const TEventRecord& b)
{
    // Selection marks and MsPerTick are left out because the stored form does not carry them.
    EXPECT_EQ(a.Kind, b.Kind);
    EXPECT_EQ(a.Time, b.Time);
    EXPECT_EQ(a.Data1, b.Data1);
    EXPECT_EQ(a.Data2, b.Data2);
    EXPECT_EQ(a.Duration, b.Duration);
    EXPECT_EQ(a.Channel, b.Channel);
    EXPECT_EQ(a.Data, b.Data);
}

} // namespace

TEST(EventRecordEncoding, EachFormIsByteExactBothWays)
{
    const TCharString text = {'h', 'e', 'l', 'l', 'o'};
    // The narrowest form that fits is chosen. Value 300 is too big for a byte and moves to form 0,
    // which takes 16 bytes without data; 40000 ticks exceed 16 bits and move to form 1, which
    // takes 26. The limits are exclusive: -32768 and 32767 already force form 1, and channel 255
    // leaves the short form though it would fit a byte. A short record has no duration field, so
    // -5 comes back as 0.
    const EncodingCase cases[] = {
        {"controller, 8 bytes", Rec(176, 480, 7, 100, 0, 2), LeBytes().U8(176).U8(7).U8(100).U8(2).I32(480).b,
         Rec(176, 480, 7, 100, 0, 2)},
        {"pitch bend -8192, 10 bytes", Rec(224, 5, 0, -8192, 0, 1), LeBytes().U8(224).I16(0).I16(-8192).U8(1).I32(5).b,
         Rec(224, 5, 0, -8192, 0, 1)},
        {"controller value 300 in form 0", Rec(176, 9, 7, 300, 0, 0),
         LeBytes().U8(0).I16(176).I16(7).I16(300).I16(0).I16(0).I32(9).U8(0).b, Rec(176, 9, 7, 300, 0, 0)},
        {"note-on of 40000 ticks in form 1", Rec(144, 10, 60, 100, 40000, 3),
         LeBytes().U8(1).I32(144).I32(60).I32(100).I32(40000).I32(3).I32(10).U8(0).b, Rec(144, 10, 60, 100, 40000, 3)},
        {"text with five bytes", Rec(1, 0, 0, 0, 0, 0, text),
         LeBytes().U8(0).I16(1).I16(0).I16(0).I16(0).I16(0).I32(0).U8(1).I32(5).Raw(text).b,
         Rec(1, 0, 0, 0, 0, 0, text)},
        {"channel 255 leaves the short form", Rec(176, 1, 1, 2, 0, 255),
         LeBytes().U8(0).I16(176).I16(1).I16(2).I16(0).I16(255).I32(1).U8(0).b, Rec(176, 1, 1, 2, 0, 255)},
        {"-32768 forces form 1", Rec(192, 2, -32768, 0, 0, 0),
         LeBytes().U8(1).I32(192).I32(-32768).I32(0).I32(0).I32(0).I32(2).U8(0).b, Rec(192, 2, -32768, 0, 0, 0)},
        {"32767 forces form 1", Rec(192, 2, 0, 32767, 0, 0),
         LeBytes().U8(1).I32(192).I32(0).I32(32767).I32(0).I32(0).I32(2).U8(0).b, Rec(192, 2, 0, 32767, 0, 0)},
        {"negative duration reads back as 0", Rec(208, 3, 0, 64, -5, 0), LeBytes().U8(208).U8(0).U8(64).U8(0).I32(3).b,
         Rec(208, 3, 0, 64, 0, 0)},
        {"channel -1 on a bend", Rec(224, 0, 0, 1, 0, -1),
         LeBytes().U8(0).I16(224).I16(0).I16(1).I16(0).I16(-1).I32(0).U8(0).b, Rec(224, 0, 0, 1, 0, -1)},
    };
    for (const EncodingCase& c : cases) {
        SCOPED_TRACE(c.what);
        TMemoryStream s;
        WriteEventRecord(s, c.in);
        EXPECT_EQ(s.Bytes(), c.bytes);
        s.SetPosition(0);
        TEventRecord back;
        ReadEventRecord(s, back);
        ExpectSame(back, c.out);
        // Reading must consume exactly the bytes written, or the next record in a stream would
        // start at the wrong place.
        EXPECT_EQ(s.Position(), int64_t(c.bytes.size()));
    }
}

TEST(EventRecordEncoding, DamagedRecordsAreReadErrors)
{
    // The general forms can hold values wider than the record's own fields, so kind and channel
    // are range-checked instead of being cut. The data length must also be rejected when negative
    // or larger than what the stream still holds.
    const std::vector<uint8_t> cases[] = {
        LeBytes().U8(176).U8(1).b,                                                         // cut short
        LeBytes().U8(0).I16(300).I16(0).I16(0).I16(0).I16(0).I32(0).U8(0).b,               // kind 300
        LeBytes().U8(1).I32(-1).I32(0).I32(0).I32(0).I32(0).I32(0).U8(0).b,                // kind -1
        LeBytes().U8(1).I32(1).I32(0).I32(0).I32(0).I32(70000).I32(0).U8(0).b,             // channel outside int16
        LeBytes().U8(0).I16(1).I16(0).I16(0).I16(0).I16(0).I32(0).U8(1).I32(0x7fffffff).b, // claims 2 GB
        LeBytes().U8(0).I16(1).I16(0).I16(0).I16(0).I16(0).I32(0).U8(1).I32(-4).b,         // negative length
    };
    for (const auto& bytes : cases) {
        TMemoryStream s(bytes);
        TEventRecord r;
        EXPECT_THROW(ReadEventRecord(s, r), EReadError);
    }
}

TEST(EventRecord, CloneCopiesDataButNotMarks)
{
    TEventRecord r;
    r.Data.assign(1000, 0x5a);
    r.Selected = 1;
    r.Processed = 1;
    r.Kind = 240;
    r.MsPerTick = 3.5f;
    TEventRecord* c = CloneEventRecord(r);
    EXPECT_EQ(c->Data, r.Data);
    EXPECT_EQ(c->Kind, 240);
    EXPECT_EQ(c->MsPerTick, 3.5f);
    // A clone starts unselected and unprocessed even when its source was marked.
    EXPECT_EQ(c->Selected, 0);
    EXPECT_EQ(c->Processed, 0);
    // The clone belongs to the caller. Disposal takes the pointer by reference and clears it, so
    // it cannot be used again by mistake.
    DisposeEventRecord(c);
    EXPECT_EQ(c, nullptr);
}
