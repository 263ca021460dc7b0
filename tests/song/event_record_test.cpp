#include <gtest/gtest.h>

#include <memory>

#include "song/event_list.h"
#include "song/event_record.h"
#include "support/song_fixtures.h"

using song_test::ByteWriter;

namespace {

struct EncodingCase {
    const char* what;
    TEventRecord in;
    std::vector<uint8_t> bytes;
    TEventRecord out; // as read back
};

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
    const EncodingCase cases[] = {
        {"controller, 8 bytes", Rec(176, 480, 7, 100, 0, 2), ByteWriter().U8(176).U8(7).U8(100).U8(2).I32(480).b,
         Rec(176, 480, 7, 100, 0, 2)},
        {"pitch bend -8192, 10 bytes", Rec(224, 5, 0, -8192, 0, 1),
         ByteWriter().U8(224).I16(0).I16(-8192).U8(1).I32(5).b, Rec(224, 5, 0, -8192, 0, 1)},
        {"controller value 300 in form 0", Rec(176, 9, 7, 300, 0, 0),
         ByteWriter().U8(0).I16(176).I16(7).I16(300).I16(0).I16(0).I32(9).U8(0).b, Rec(176, 9, 7, 300, 0, 0)},
        {"note-on of 40000 ticks in form 1", Rec(144, 10, 60, 100, 40000, 3),
         ByteWriter().U8(1).I32(144).I32(60).I32(100).I32(40000).I32(3).I32(10).U8(0).b,
         Rec(144, 10, 60, 100, 40000, 3)},
        {"text with five bytes", Rec(1, 0, 0, 0, 0, 0, text),
         ByteWriter().U8(0).I16(1).I16(0).I16(0).I16(0).I16(0).I32(0).U8(1).I32(5).Raw(text).b,
         Rec(1, 0, 0, 0, 0, 0, text)},
        {"channel 255 leaves the short form", Rec(176, 1, 1, 2, 0, 255),
         ByteWriter().U8(0).I16(176).I16(1).I16(2).I16(0).I16(255).I32(1).U8(0).b, Rec(176, 1, 1, 2, 0, 255)},
        {"-32768 forces form 1", Rec(192, 2, -32768, 0, 0, 0),
         ByteWriter().U8(1).I32(192).I32(-32768).I32(0).I32(0).I32(0).I32(2).U8(0).b, Rec(192, 2, -32768, 0, 0, 0)},
        {"32767 forces form 1", Rec(192, 2, 0, 32767, 0, 0),
         ByteWriter().U8(1).I32(192).I32(0).I32(32767).I32(0).I32(0).I32(2).U8(0).b, Rec(192, 2, 0, 32767, 0, 0)},
        {"negative duration reads back as 0", Rec(208, 3, 0, 64, -5, 0),
         ByteWriter().U8(208).U8(0).U8(64).U8(0).I32(3).b, Rec(208, 3, 0, 64, 0, 0)},
        {"channel -1 on a bend", Rec(224, 0, 0, 1, 0, -1),
         ByteWriter().U8(0).I16(224).I16(0).I16(1).I16(0).I16(-1).I32(0).U8(0).b, Rec(224, 0, 0, 1, 0, -1)},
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
        EXPECT_EQ(s.Position(), int64_t(c.bytes.size()));
    }
}

TEST(EventRecordEncoding, DamagedRecordsAreReadErrors)
{
    const std::vector<uint8_t> cases[] = {
        ByteWriter().U8(176).U8(1).b,                                                         // cut short
        ByteWriter().U8(0).I16(300).I16(0).I16(0).I16(0).I16(0).I32(0).U8(0).b,               // kind 300
        ByteWriter().U8(1).I32(-1).I32(0).I32(0).I32(0).I32(0).I32(0).U8(0).b,                // kind -1
        ByteWriter().U8(1).I32(1).I32(0).I32(0).I32(0).I32(70000).I32(0).U8(0).b,             // channel outside int16
        ByteWriter().U8(0).I16(1).I16(0).I16(0).I16(0).I16(0).I32(0).U8(1).I32(0x7fffffff).b, // claims 2 GB
        ByteWriter().U8(0).I16(1).I16(0).I16(0).I16(0).I16(0).I32(0).U8(1).I32(-4).b,         // negative length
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
    EXPECT_EQ(c->Selected, 0);
    EXPECT_EQ(c->Processed, 0);
    DisposeEventRecord(c);
    EXPECT_EQ(c, nullptr);
}

TEST(EventSearch, FindEventIndexAfterPassesRecordsAtTheTick)
{
    TEventList list;
    for (int32_t t : {0, 10, 10, 10, 20})
        list.Add(song_test::Ev(176, t));
    const struct {
        int32_t tick, index;
    } cases[] = {{-5, 0}, {0, 1}, {10, 4}, {15, 4}, {20, 5}, {25, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tick);
        EXPECT_EQ(FindEventIndexAfter(&list, c.tick, nullptr, true), c.index);
        EXPECT_EQ(FindEventIndexAfter(&list, c.tick, nullptr, false), c.index);
    }
    EXPECT_EQ(FindEventIndexAfter(nullptr, 3, nullptr, false), 0);
}

TEST(EventSearch, FindEventIndexAfterAgreesWithALinearScan)
{
    TEventList list;
    list.BeginUpdate();
    for (int32_t i = 0; i < 257; ++i)
        list.Add(song_test::Ev(176, (i * 7) / 3));
    list.EndUpdate();
    for (int32_t tick = -3; tick < 610; ++tick) {
        int32_t expected = 0;
        while (expected < list.Count() && list.Event(expected)->Time <= tick)
            ++expected;
        ASSERT_EQ(FindEventIndexAfter(&list, tick, nullptr, false), expected) << tick;
    }
}

TEST(EventSearch, FindEventAtOrBefore)
{
    TEventList list;
    EXPECT_EQ(FindEventAtOrBefore(&list, 5, nullptr), nullptr);
    for (int32_t t : {10, 20, 30})
        list.Add(song_test::Ev(176, t, t));
    const struct {
        int32_t tick, time;
    } cases[] = {{5, 10}, {10, 10}, {24, 20}, {29, 20}, {30, 30}, {1000, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tick);
        ASSERT_NE(FindEventAtOrBefore(&list, c.tick, nullptr), nullptr);
        EXPECT_EQ(FindEventAtOrBefore(&list, c.tick, nullptr)->Time, c.time);
    }
}
