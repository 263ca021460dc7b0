/*
 * Checks which events pass a set of limiter criteria and how chords divide the loop among
 * themselves. Each row of the first test starts from default criteria, narrows them with one small
 * edit and asks about one event; a null edit leaves the defaults. The second test sets up two
 * chords and a loop, then calls the chord check directly for shares and loops that the song does
 * not cover.
 */
#include <functional>

#include <gtest/gtest.h>

#include "foundation/event_record.h"
#include "song/criteria_match.h"
#include "support/song_setup.h"

namespace {

// The default duration of 10 matters: a note of duration 0 falls below the default range and would
// fail for that reason alone. Channel comes before duration in the list.
TEventRecord Ev(uint8_t kind, int32_t time, int32_t d1, int32_t d2, int16_t channel = 0, int32_t duration = 10)
{
    TEventRecord e;
    e.Kind = kind, e.Time = time, e.Data1 = d1, e.Data2 = d2, e.Channel = channel, e.Duration = duration;
    return e;
}

using Edit = std::function<void(LimiterCriteria&)>;

} // namespace

TEST(CriteriaMatch, EventsAgainstCriteria)
{
    song_test::SongSetup song;
    // Beats are worked out from the meter: a bar is 480 ticks, so tick 600 is 120 into bar 2 and
    // thus its second beat.
    song.seq.MeterKeys()->EnsureFirstBar(); // 4/4, 120 ticks a beat
    const Edit key60 = [](LimiterCriteria& c) { c.NoteKeyLow = c.NoteKeyHigh = 60; };
    // Criteria count channels from 1, events store them from 0, so the range 1 to 1 takes stored
    // channel 0.
    const Edit channel1 = [](LimiterCriteria& c) { c.RangeALow = c.RangeAHigh = 1; };
    const Edit beat2 = [](LimiterCriteria& c) { c.RangeBLow = c.RangeBHigh = 2, c.TickLow = c.TickHigh = 0; };
    const Edit cc7 = [](LimiterCriteria& c) { c.ControllerNumberLow = c.ControllerNumberHigh = 7; };
    const Edit noControllers = [](LimiterCriteria& c) { c.IncludeControllers = 0; };
    // The low bound of 100 would turn away value 3; the cleared filter switches the range test
    // off, so it passes.
    const Edit valueOff = [](LimiterCriteria& c) { c.ControllerValueLow = 100, c.ControllerValueFilter = 0; };
    // RPN and NRPN have separate ranges. For NRPN just the number is narrowed, so 300 passes even
    // with the value 16383.
    const Edit rpn = [](LimiterCriteria& c) {
        c.RPNNumberLow = c.RPNNumberHigh = 0, c.RPNValueLow = 100, c.RPNValueHigh = 200;
        c.NRPNNumberLow = c.NRPNNumberHigh = 300;
    };
    const Edit bend = [](LimiterCriteria& c) { c.BendLow = -100, c.BendHigh = 100; };
    // Program events carry the bank in Data1 and the program in Data2: 131 and 5 pass, bank 130
    // fails.
    const Edit bank = [](LimiterCriteria& c) { c.BankLow = c.BankHigh = 131, c.PatchLow = 5, c.PatchHigh = 6; };
    // The table is indexed by key + 24, as keys go down to -24: entry 84 is key 60 and entry 0 is
    // key -24.
    const Edit table = [](LimiterCriteria& c) {
        c.UseNoteTable = 1;
        c.NoteTable[60 + 24] = c.NoteTable[0] = 1;
    };
    const Edit noText = [](LimiterCriteria& c) { c.IncludeText = 0; };
    const struct {
        const char* what;
        Edit edit;
        TEventRecord event;
        bool match;
    } cases[] = {
        {"key 60 on middle C", key60, Ev(144, 0, 60, 100), true},
        {"key 60 on C#", key60, Ev(144, 0, 61, 100), false},
        {"note-off never", key60, Ev(128, 0, 60, 0), false},
        {"note-off never, default criteria", nullptr, Ev(128, 0, 60, 0), false},
        {"duration 0 is below the default range", nullptr, Ev(144, 0, 60, 100, 0, 0), false},
        {"channel 1 is stored 0", channel1, Ev(144, 0, 60, 100, 0), true},
        {"channel 2 is stored 1", channel1, Ev(144, 0, 60, 100, 1), false},
        {"second beat, tick 0", beat2, Ev(144, 120, 60, 100), true},
        {"second beat of bar 2", beat2, Ev(144, 600, 60, 100), true},
        {"second beat, tick 1", beat2, Ev(144, 121, 60, 100), false},
        {"first beat", beat2, Ev(144, 0, 60, 100), false},
        {"controller 7", cc7, Ev(176, 0, 7, 0), true},
        {"controller 10", cc7, Ev(176, 0, 10, 0), false},
        {"controllers left out", noControllers, Ev(176, 0, 7, 0), false},
        {"value range off", valueOff, Ev(176, 0, 7, 3), true},
        {"rpn 0 value 150", rpn, Ev(20, 0, 0, 150), true},
        {"rpn 0 value 250", rpn, Ev(20, 0, 0, 250), false},
        {"rpn 1", rpn, Ev(20, 0, 1, 150), false},
        {"nrpn 300", rpn, Ev(21, 0, 300, 16383), true},
        {"nrpn 301", rpn, Ev(21, 0, 301, 0), false},
        {"bend 50", bend, Ev(224, 0, 0, 50), true},
        {"bend -8192", bend, Ev(224, 0, 0, -8192), false},
        {"bend -8192 default", nullptr, Ev(224, 0, 0, -8192), true},
        {"bank 131 program 5", bank, Ev(192, 0, 131, 5), true},
        {"bank 130", bank, Ev(192, 0, 130, 5), false},
        {"note table 60", table, Ev(144, 0, 60, 100), true},
        {"note table 62", table, Ev(144, 0, 62, 100), false},
        {"note table -24", table, Ev(144, 0, -24, 100), true},
        {"text left out", noText, Ev(1, 0, 0, 0), false},
        {"text", nullptr, Ev(1, 0, 0, 0), true},
        {"tempo is not tested per event", noText, Ev(81, 0, 0, 0), true},
        {"key aftertouch key -24", nullptr, Ev(160, 0, -24, 0), true},
        {"key aftertouch key -25", nullptr, Ev(160, 0, -25, 0), false},
    };
    for (const auto& c : cases) {
        LimiterCriteria criteria;
        InitLimiterCriteria(2, criteria);
        if (c.edit) c.edit(criteria);
        EXPECT_EQ(song::EventMatchesCriteria(song.seq, criteria, c.event), c.match) << c.what;
    }
}

TEST(CriteriaMatch, TwoHalfChordsSplitAnEightBarLoop)
{
    song_test::SongSetup song;
    song.seq.MeterKeys()->EnsureFirstBar();
    constexpr int32_t kBar = 480;
    song.seq.LoopStart = 0;
    song.seq.LoopEnd = 8 * kBar;
    LimiterCriteria criteria;
    InitLimiterCriteria(2, criteria);
    criteria.UseChords = 1;
    criteria.ChordCount = 2;
    for (auto& chord : criteria.Chords)
        chord.PitchClasses.fill(0), chord.Value = 50;
    criteria.Chords[0].PitchClasses[0] = 1; // C
    criteria.Chords[1].PitchClasses[2] = 1; // D
    // Shares of 50 and 50 cut the 3840 ticks at 1920: tick 1919 still belongs to C, 1920 to D, and
    // 3840 is past the loop, where neither chord lets a note in. Only the pitch class counts, so
    // 48 and 74 pass as C and D.
    const struct {
        int32_t time, note;
        bool match;
    } cases[] = {
        {0, 60, true},         {4 * kBar - 1, 48, true}, {4 * kBar, 60, false},
        {4 * kBar, 62, true},  {8 * kBar - 1, 74, true}, {8 * kBar, 62, false},
        {8 * kBar, 60, false}, {0, 62, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(song::EventMatchesCriteria(song.seq, criteria, Ev(144, c.time, c.note, 100)), c.match)
            << c.time << " " << c.note;

    // Shares that add up to less than 100 leave the rest of the loop to no chord; an empty
    // loop asks the first chord.
    EXPECT_FALSE(ChordAllowsNote(0, 100, 99, 1, criteria.Chords, 60));
    // One chord with a share of 50 covers ticks 0 to 49 of 100.
    EXPECT_TRUE(ChordAllowsNote(0, 100, 49, 1, criteria.Chords, 60));
    EXPECT_FALSE(ChordAllowsNote(0, 100, -1, 2, criteria.Chords, 60));
    EXPECT_TRUE(ChordAllowsNote(500, 500, 9999, 2, criteria.Chords, 60));
    EXPECT_FALSE(ChordAllowsNote(500, 400, 450, 2, criteria.Chords, 62));
    EXPECT_TRUE(ChordAllowsNote(0, 100, 0, 999, criteria.Chords, 60)); // count clamped
}
