/*
 * Checks the two maps that place a tick in time and in the score: the tempo list gives
 * milliseconds, the meter map gives bars. Each test fills a list from hand-made records or bytes,
 * lets it derive its values and compares them with figures worked out by hand. Tempo values are
 * hundredths of a beat per minute, so 12000 is 120 BPM. At 120 ticks a quarter, a 4/4 bar has 480
 * ticks.
 */
#include <gtest/gtest.h>

#include <limits>

#include "song/meter_keys.h"
#include "song/tempo_list.h"
#include "support/song_fixtures.h"

using song_test::ByteWriter;
using song_test::Ev;
using song_test::TestSequencer;

TEST(TempoList, TicksAndMillisecondsBothWays)
{
    TestSequencer seq;
    TTempoList tempo(&seq);
    tempo.Add(Ev(81, 0, 12000));
    tempo.Add(Ev(81, 960, 6000));
    tempo.UpdateTempoMap(&seq);
    // At 120 BPM a beat lasts 500 ms, and 120 ticks share it, which gives about 4.167 ms a tick.
    EXPECT_NEAR(tempo.Event(0)->MsPerTick, 60000.0 / 120 / 120, 1e-5);
    // Up to tick 960 the first tempo holds, so 960 ticks take 4000 ms. From there 60 BPM doubles
    // the tick to 8.333 ms, and tick 1080 lies at 4000 + 120 * 8.333 = 5000 ms.
    const struct {
        int32_t tick, ms;
    } cases[] = {{480, 2000}, {960, 4000}, {1080, 5000}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tick);
        EXPECT_EQ(tempo.TicksToMilliseconds(c.tick, &seq, true), c.ms);
        EXPECT_EQ(tempo.MillisecondsToTicks(c.ms, &seq), c.tick);
    }
    EXPECT_EQ(tempo.TicksToMilliseconds(-10, &seq, false), 0);
    seq.factor = 2.0f; // double speed halves the time
    // Events store derived values such as MsPerTick, so the map is rebuilt after the factor
    // changes and before times are read.
    tempo.UpdateTempoMap(&seq);
    EXPECT_EQ(tempo.TicksToMilliseconds(480, &seq, false), 1000);
}

TEST(TempoList, TheWidestTickGapOfADamagedSongMapsWithoutOverflow)
{
    TestSequencer seq;
    TTempoList tempo(&seq);
    tempo.Add(Ev(81, 0, 12000));
    tempo.Add(Ev(81, 0, 6000));
    // The extreme times are written into records already in the list. Their gap is 4294967295
    // ticks, which 32-bit arithmetic could wrap to -1, so the test asks for a positive start time.
    tempo.Event(0)->Time = std::numeric_limits<int32_t>::min();
    tempo.Event(1)->Time = std::numeric_limits<int32_t>::max();
    tempo.UpdateTempoMap(&seq);
    EXPECT_GT(tempo.Event(1)->StartMs, 0.0f);
}

TEST(TempoList, NormalizeKeepsOneEventAtZero)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int32_t, int32_t>> events; // time, tempo
        std::vector<std::pair<int32_t, int32_t>> after;
        int32_t current;
    };
    // An empty list gets 10000 at zero, a late first event lends its tempo to a new one at zero,
    // and of two events at zero the first stays. The last number is the sequencer's tempo
    // afterwards: it changes where an event at zero had to be added, otherwise the fixture's 12000
    // remains.
    const Case cases[] = {
        {"empty", {}, {{0, 10000}}, 10000},
        {"first later", {{960, 9000}}, {{0, 9000}, {960, 9000}}, 9000},
        {"doubles at zero", {{0, 8000}, {0, 7000}, {480, 6000}}, {{0, 8000}, {480, 6000}}, 12000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSequencer seq;
        TTempoList tempo(&seq);
        for (auto [t, v] : c.events)
            tempo.Add(Ev(81, t, v));
        tempo.Normalize();
        // Stops the test on a wrong count, because the loop below indexes the list by the expected
        // size.
        ASSERT_EQ(tempo.Count(), int32_t(c.after.size()));
        for (size_t i = 0; i < c.after.size(); ++i) {
            EXPECT_EQ(tempo.Event(int32_t(i))->Time, c.after[i].first);
            EXPECT_EQ(tempo.Event(int32_t(i))->Data1, c.after[i].second);
            EXPECT_EQ(tempo.Event(int32_t(i))->Kind, 81);
        }
        EXPECT_EQ(seq.tempo, c.current);
    }
}

TEST(TempoList, LoadingNormalizes)
{
    TTempoList source;
    source.Add(Ev(81, 960, 9000));
    TMemoryStream s;
    source.SaveToStream(s);
    s.SetPosition(0);
    TTempoList tempo;
    tempo.LoadFromStream(s);
    ASSERT_EQ(tempo.Count(), 2);
    EXPECT_EQ(tempo.Event(0)->Time, 0);
    EXPECT_EQ(tempo.Event(0)->Data1, 9000);
    // Four bytes with no event data behind them. Loading still replaces the two events from before
    // and leaves the single default one.
    TMemoryStream none(ByteWriter().I32(5).b);
    tempo.LoadFromStream(none);
    ASSERT_EQ(tempo.Count(), 1);
    EXPECT_EQ(tempo.Event(0)->Data1, 10000);
}

namespace {

// Fills in bar, meter and key only; start ticks and bar lengths are left for the map to derive.
// The map keeps the pointer, so it is not freed here.
void AddEntry(TMeterKeys& map, int32_t bar, int8_t num, int8_t den, int8_t key = 0)
{
    auto* e = new TMeterKeyEntry();
    e->Bar = bar;
    e->Numerator = num;
    e->Denominator = den;
    e->Key = key;
    map.AddMeterKey(e);
}

} // namespace

TEST(MeterKeys, BarsOfTwoSegments)
{
    TMeterKeys map;
    map.BeginUpdate();
    map.Clear();
    AddEntry(map, 1, 4, 4);
    AddEntry(map, 3, 3, 4);
    // The entries go in before this call, since a map that is still empty when the update ends
    // gets a default 4/4 entry.
    map.EndUpdate();
    EXPECT_EQ(map.GetMeterKey(1)->StartTick, 960);
    // The end tick is inclusive, one less than the start of the next segment.
    EXPECT_EQ(map.GetMeterKey(0)->EndTick, 959);
    // Tick 1000 lies 40 ticks into bar 3, which starts at 960 and lasts 3 * 120 = 360 ticks, so
    // bar 4 starts at 1320.
    const struct {
        int32_t tick, bar, start, next, perBar;
    } cases[] = {{0, 1, 0, 480, 480}, {959, 2, 480, 960, 480}, {1000, 3, 960, 1320, 360}, {1320, 4, 1320, 1680, 360}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tick);
        const TBarInfo info = map.FindBar(c.tick);
        EXPECT_EQ(info.Bar, c.bar);
        EXPECT_EQ(info.BarStart, c.start);
        EXPECT_EQ(info.NextBarStart, c.next);
        EXPECT_EQ(info.TicksPerBar, c.perBar);
    }
    TBarInfo start;
    map.FindBarStart(4, start);
    EXPECT_EQ(start.BarStart, 1320);
    EXPECT_EQ(map.SegmentAtTick(1000), map.GetMeterKey(1));
    EXPECT_EQ(map.MaxBar, (TMeterKeys::kLastTick - 960) / 120 + 3);
}

TEST(MeterKeys, DerivedValuesPerMeter)
{
    // In 6/8 the beat is an eighth of 60 ticks, and six of them make 360. A zero in either half of
    // the meter falls back to the lengths of 4/4.
    const struct {
        int8_t num, den;
        int32_t perBar, perBeat;
    } cases[] = {{4, 4, 480, 120}, {6, 8, 360, 60}, {3, 4, 360, 120}, {0, 4, 480, 120}, {4, 0, 480, 120}};
    for (const auto& c : cases) {
        TMeterKeys map;
        map.BeginUpdate();
        map.Clear();
        AddEntry(map, 1, c.num, c.den);
        map.EndUpdate();
        EXPECT_EQ(map.GetMeterKey(0)->TicksPerBar, c.perBar) << int(c.num) << "/" << int(c.den);
        EXPECT_EQ(map.GetMeterKey(0)->TicksPerBeat, c.perBeat);
    }
}

TEST(MeterKeys, DuplicateBarsAndEmptyMap)
{
    TMeterKeys map;
    AddEntry(map, 3, 3, 4);
    AddEntry(map, 3, 5, 4);
    int bar3 = 0;
    for (int32_t i = 0; i < map.Count(); ++i)
        bar3 += map.GetMeterKey(i)->Bar == 3;
    // The second entry for bar 3 does not stand beside the first, and the map still begins with an
    // entry at bar 1.
    EXPECT_EQ(bar3, 1);
    EXPECT_EQ(map.GetMeterKey(0)->Bar, 1);

    map.BeginUpdate();
    while (map.Count() > 0) {
        TMeterKeyEntry* e = map.GetMeterKey(0);
        map.Delete(0);
        // Delete only takes the entry out of the map, so the pointer is fetched beforehand and
        // freed here.
        FreeMeterKey(e);
    }
    map.EndUpdate();
    ASSERT_EQ(map.Count(), 1);
    EXPECT_EQ(map.GetMeterKey(0)->Bar, 1);
    EXPECT_EQ(map.GetMeterKey(0)->Numerator, 4);
    EXPECT_EQ(map.GetMeterKey(0)->Denominator, 4);
    EXPECT_EQ(map.MeterKeyText(1), "4/4 - C");
}

TEST(MeterKeys, MeterKeyText)
{
    TMeterKeys map;
    AddEntry(map, 2, 3, 4, 1);
    AddEntry(map, 5, 6, 8, -7);
    // No entry was added for bar 1, so the default answers. Bar 4 takes the entry of bar 2, the
    // last one at or before it. Key 1 is one sharp, G, and -7 is seven flats, C-Flat.
    EXPECT_EQ(map.MeterKeyText(1), "4/4 - C");
    EXPECT_EQ(map.MeterKeyText(4), "3/4 - G");
    EXPECT_EQ(map.MeterKeyText(9), "6/8 - C-Flat");
}

TEST(MeterKeys, DeleteAndShift)
{
    TestSequencer seq;
    TMeterKeys map(&seq);
    // The map takes the sequencer in its constructor, so the link back can only be set afterwards.
    seq.map = &map;
    AddEntry(map, 3, 3, 4);
    AddEntry(map, 4, 6, 8);
    // Bar 3 has 360 ticks, so bar 4 starts exactly at 1320: the end of the range is included.
    map.DeleteBarsInRange(960, 1320); // bars 3 and 4: both go
    ASSERT_EQ(map.Count(), 1);

    // Two bars of 4/4 inserted at tick 960 move an entry of bar 5 (tick 1920) to bar 7.
    AddEntry(map, 5, 3, 4);
    map.ShiftMeterKeys(960, 1920, 960, &seq, nullptr);
    ASSERT_EQ(map.Count(), 2);
    EXPECT_EQ(map.GetMeterKey(1)->Bar, 7);
    EXPECT_EQ(map.GetMeterKey(1)->StartTick, 2880);
    // Removing them again brings it back; an entry inside the removed span goes.
    AddEntry(map, 6, 4, 4);
    // The span removed is 1920 to 2880. Bar 6 starts at 2400 inside it and goes, while the entry
    // at 2880 moves to 1920, which is bar 5 again.
    map.ShiftMeterKeys(2880, 3000, -960, &seq, nullptr);
    ASSERT_EQ(map.Count(), 2);
    EXPECT_EQ(map.GetMeterKey(1)->Bar, 5);
    // A shift by zero ticks moves nothing.
    map.ShiftMeterKeys(0, 100, 0, &seq, nullptr);
    EXPECT_EQ(map.GetMeterKey(1)->Bar, 5);
}

TEST(MeterKeys, ChunkWithZeroDenominatorLoads)
{
    // After the count of 2, each entry is a 32-bit bar followed by numerator, denominator and key:
    // bar 1 with 4/0, then bar 2 with 0/4 and key 2, which is D.
    TMemoryStream s(ByteWriter().Tag("MtKy").I16(1).I32(2).I32(1).U8(4).U8(0).U8(0).I32(2).U8(0).U8(4).U8(2).b);
    TMeterKeys map;
    EXPECT_EQ(map.LoadFromStream(s), s.Size());
    ASSERT_EQ(map.Count(), 2);
    // The zero stays in the entry as loaded. Only the derived length falls back to 480 ticks,
    // which puts tick 500 in bar 2.
    EXPECT_EQ(map.GetMeterKey(0)->Denominator, 0);
    EXPECT_EQ(map.FindBar(500).Bar, 2);
    EXPECT_EQ(map.MeterKeyText(2), "0/4 - D");
}

// Sample counts show as time at the exact rate: an hour at 44.1 kHz is an hour, not 1:00:08.
TEST(TempoList, SampleTimeTextAtTheExactRate)
{
    struct Case {
        int64_t samples;
        int32_t rate;
        const char* want;
    };
    // An hour is 3600 * 44100 = 158760000 samples, and 22050 samples are half a second, shown as
    // 50 hundredths. A rate of 0 gives the zero text instead of a division by zero.
    for (const Case& c : {Case{0, 44100, "0000:00:00.00"}, Case{44100, 44100, "0000:00:01.00"},
                          Case{158'760'000, 44100, "0001:00:00.00"}, Case{48000 * 90, 48000, "0000:01:30.00"},
                          Case{22050, 44100, "0000:00:00.50"}, Case{1000, 0, "0000:00:00.00"}}) {
        SCOPED_TRACE(c.samples);
        EXPECT_EQ(SampleTimeText(c.samples, c.rate), c.want);
    }
}
