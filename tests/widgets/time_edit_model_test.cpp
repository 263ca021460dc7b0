/*
 * Tests how three number fields for bar, beat and tick act as one time value, using FakeSequencer.
 * Typed text and spins enter through the single fields; results are read from the combined model
 * and from the sequencer's loop. An edit bound to a loop end passes its change to the sequencer,
 * which may clamp it, and the edit must then show the accepted position. Notifications from the
 * sequencer refresh the edits without counting as user changes.
 */
#include <gtest/gtest.h>

#include <memory>

#include "support/fake_sequencer.h"
#include "widgets/time_edit_model.h"

namespace {

using kit::AudioEditModel;
using kit::TimeEditModel;
using kit_test::FakeSequencer;

// time is built from bar, beat and tick, so these must be declared before it. The repaint handler
// captures this, so an Edit must stay where it was constructed.
struct Edit {
    AudioEditModel bar, beat, tick;
    TimeEditModel time{bar, beat, tick};
    int repaints = 0;
    explicit Edit(TTimeEditType type, kit::SequencerLink* seq)
    {
        time.Type = type;
        time.SetSequencer(seq);
        time.OnPleaseRepaint = [this] { ++repaints; };
    }
    void Show(int32_t b, int32_t bt, int32_t t)
    {
        kit::TimePosition p;
        p.Bar = b;
        p.Beat = uint8_t(bt);
        p.Tick = uint16_t(t);
        const TTimeEditType type = time.Type;
        time.Type = tetNormal; // shown only, the loop stays
        time.SetTimePosition(p);
        time.Type = type;
    }
    void Expect(int32_t b, int32_t bt, int32_t t) const
    {
        EXPECT_EQ(time.BarValue(), b);
        EXPECT_EQ(time.BeatValue(), bt);
        EXPECT_EQ(time.TickValue(), t);
    }
};

TEST(TimeEditModel, BarBeatTickMakeTheSongPosition)
{
    FakeSequencer seq;
    Edit e(tetNormal, &seq);
    EXPECT_TRUE(e.bar.TakeText("3"));
    EXPECT_TRUE(e.beat.TakeText("2"));
    EXPECT_TRUE(e.tick.TakeText("100"));
    // Bar 3 has two full bars before it: 3840 + 480 for beat 2 + 100 = 4420.
    EXPECT_EQ(e.time.LastPosition(), 2 * 1920 + 480 + 100);
    EXPECT_EQ(e.time.GetTicks(), 4420);
    EXPECT_EQ(e.tick.MaxValue(), 479);
    EXPECT_EQ(e.tick.BigIncrement(), 120);
    EXPECT_EQ(e.beat.MaxValue(), 4);
    EXPECT_EQ(e.bar.MaxValue(), 1000);
    EXPECT_EQ(seq.loopMoves, 0); // tetNormal never moves the loop
    EXPECT_EQ(e.repaints, 0);
}

TEST(TimeEditModel, SpinningTheTicksCarriesAndBorrows)
{
    struct Case {
        const char* what;
        int32_t bar, beat, tick;
        bool up;
        int32_t wantBar, wantBeat, wantTick;
    };
    // A step up that reaches 479 carries at once: 478 goes to 0 of the next beat and never shows
    // 479. Only at the very end of the highest bar, with nowhere to carry to, does 479 stay.
    // Borrowing mirrors this, and tick 0 of bar 1 is the floor.
    const Case cases[] = {
        {"carry into the beat", 2, 1, 478, true, 2, 2, 0},
        {"carry into the bar", 2, 4, 478, true, 3, 1, 0},
        {"no carry past the last bar", 1000, 4, 478, true, 1000, 4, 479},
        {"plain step", 2, 2, 5, true, 2, 2, 6},
        {"borrow from the beat", 2, 3, 0, false, 2, 2, 479},
        {"borrow from the bar", 2, 1, 0, false, 1, 4, 479},
        {"nothing before the song", 1, 1, 0, false, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSequencer seq;
        Edit e(tetNormal, &seq);
        e.Show(c.bar, c.beat, c.tick);
        e.time.UpdateLimits();
        e.tick.SpinPress(c.up, false);
        e.tick.SpinRelease();
        e.Expect(c.wantBar, c.wantBeat, c.wantTick);
    }
}

TEST(TimeEditModel, TheFirstSpinBelowZeroOnlyReachesZero)
{
    FakeSequencer seq;
    Edit e(tetNormal, &seq);
    e.Show(2, 3, 1);
    e.tick.SpinPress(false, false);
    e.Expect(2, 3, 0);
    // The step from 1 to 0 leaves the beat alone; only this second step borrows, turning beat 3
    // into 2 and the tick into 479.
    e.tick.SpinPress(false, false);
    e.Expect(2, 2, 479);
}

TEST(TimeEditModel, ALoopEndCannotReachItsStartPartnersTick)
{
    FakeSequencer seq;
    AudioEditModel b, bt, t;
    TimeEditModel partner(b, bt, t); // shows the loop start, bound to nothing
    b.SetValue(2);
    t.SetValue(10);
    Edit end(tetLoopEnd, &seq);
    // A plain pointer to the partner, which is declared first and so outlives this edit.
    end.time.LoopStartEdit = &partner;
    end.Show(2, 1, 20);
    // Tick 5 would put the end at 1925, before the partner's start at 1930, so it is held one tick
    // after that start, at 1931. The fake's own loop still starts at 0, so its minimum length does
    // not interfere here.
    EXPECT_TRUE(end.tick.TakeText("5"));
    end.Expect(2, 1, 11);
    EXPECT_EQ(seq.loopEnd, 1920 + 11);
    EXPECT_EQ(end.repaints, 1);
}

TEST(TimeEditModel, ALoopStartPastTheEndTakesTheEndsPlace)
{
    FakeSequencer seq;
    Edit start(tetLoopStart, &seq), end(tetLoopEnd, &seq);
    start.time.LoopEndEdit = &end.time;
    end.time.LoopStartEdit = &start.time;
    seq.MoveLoop(1920 + 10, 3 * 1920);
    start.Expect(2, 1, 10);
    end.Expect(4, 1, 0);
    // Bar 9 asks for tick 15370, far past the loop end at 5760. The fake lets the start go no
    // further than 5760 - 480 + 1 = 5281, and the edit must show that tick rather than the one
    // requested.
    EXPECT_TRUE(start.bar.TakeText("9"));
    EXPECT_LE(seq.loopStart, seq.loopEnd - 480 + 1);
    EXPECT_LE(start.time.BarValue(), 4);
    EXPECT_EQ(start.time.GetTicks(), seq.loopStart);
    EXPECT_EQ(start.repaints, 1);
}

TEST(TimeEditModel, ALoopMovedElsewhereIsShownWithoutMovingItAgain)
{
    FakeSequencer seq;
    Edit start(tetLoopStart, &seq), end(tetLoopEnd, &seq), normal(tetNormal, &seq);
    // Setting the field notifies nobody. The normal edit picks this position up when MoveLoop
    // sends its notification.
    seq.songPosition = 5 * 1920 + 480 * 2 + 7;
    seq.MoveLoop(1920, 7 * 1920 - 1);
    start.Expect(2, 1, 0);
    end.Expect(7, 4, 479);
    normal.Expect(6, 3, 7);
    // Had an edit written the position it was shown back through a loop setter, this count would
    // have risen.
    EXPECT_EQ(seq.loopMoves, 0);
    EXPECT_EQ(start.repaints + end.repaints, 0);
}

TEST(TimeEditModel, WithoutSequencerOrPartnerNothingBreaks)
{
    Edit lone(tetLoopStart, nullptr);
    EXPECT_TRUE(lone.tick.TakeText("479"));
    lone.tick.SpinPress(true, false);
    EXPECT_EQ(lone.time.BarValue(), 1);
    EXPECT_EQ(lone.repaints, 0);

    // Held by pointer so that the sequencer can be destroyed while the edit lives on.
    auto seq = std::make_unique<FakeSequencer>();
    Edit start(tetLoopStart, seq.get());
    start.bar.TakeText("9"); // no loop-end partner: no bound
    // Bar 9 asks for 15360; the loop end at 7679 limits the start to 7200.
    EXPECT_EQ(seq->loopStart, seq->loopEnd - 480 + 1);
    seq.reset();
    // Destroying the sequencer must clear the edit's link to it, or the next typed text would use
    // a dead object.
    EXPECT_EQ(start.time.Sequencer(), nullptr);
    start.bar.TakeText("3");
    EXPECT_EQ(start.time.BarValue(), 3);
}

} // namespace
