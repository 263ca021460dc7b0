/*
 * Checks that one click on the tick field's up button reaches every listener: the fake sequencer's
 * loop start ends at 1, the field shows it padded to three digits, and both callbacks fire exactly
 * once.
 */
#include <gtest/gtest.h>
#include <QtTest/QTest>

#include "../support/fake_sequencer.h"
#include "widgets/ui/audio_edit.h"
#include "widgets/ui/quick_controls.h"
#include "widgets/ui/time_edit.h"

namespace {

TEST(TimeEdit, SpinningTheTickEditMovesTheLoopStart)
{
    kit_test::FakeSequencer seq;
    TTimeEdit edit;
    edit.resize(130, 40);
    edit.show();
    // The 40 passed to resize is not kept: the control holds its height at 21.
    EXPECT_EQ(edit.height(), 21);
    EXPECT_EQ(edit.BeatEdit().geometry().left(), 50);
    edit.SetSequencer(&seq);
    int repaints = 0, mouseUps = 0;
    edit.OnPleaseRepaint = [&](TTimeEdit&) { ++repaints; };
    edit.OnPleaseSetFromMouseUpFalse = [&](TTimeEdit&) { ++mouseUps; };
    QTest::mousePress(&edit.TickEdit().UpButton(), Qt::LeftButton);
    QTest::mouseRelease(&edit.TickEdit().UpButton(), Qt::LeftButton);
    EXPECT_EQ(seq.loopStart, 1);
    EXPECT_EQ(edit.TickEdit().Field().text(), "001");
    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(mouseUps, 1);
}

} // namespace
