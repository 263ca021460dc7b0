/*
 * Checks the two tick searches over a time-ordered list: one returns the index behind the last
 * record at or before a tick, the other the record itself.
 */
#include <gtest/gtest.h>

#include "song/event_list.h"
#include "song/event_record.h"
#include "support/song_fixtures.h"

TEST(EventSearch, FindEventIndexAfterPassesRecordsAtTheTick)
{
    TEventList list;
    for (int32_t t : {0, 10, 10, 10, 20})
        list.Add(song_test::Ev(176, t));
    // Tick 10 passes all three records there and gives 4, as 15 does. From 20 on the result is the
    // count, 5, which is no valid index.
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
    // The ticks rise by 2 or 3 up to 597, so the loop below meets hits, gaps and both sides of the
    // list.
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
    // A tick before the first record gives that first record; null is returned for an empty list.
    const struct {
        int32_t tick, time;
    } cases[] = {{5, 10}, {10, 10}, {24, 20}, {29, 20}, {30, 30}, {1000, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tick);
        ASSERT_NE(FindEventAtOrBefore(&list, c.tick, nullptr), nullptr);
        EXPECT_EQ(FindEventAtOrBefore(&list, c.tick, nullptr)->Time, c.time);
    }
}
