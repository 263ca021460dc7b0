// The editing keys as a musician types them: a text field keeps Ctrl+A and the like while it has
// the focus.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QApplication>

#include "app/project.h"
#include "app/ui/main_window.h"
#include "song/sequencer.h"
#include "ui/journey/journey_rig.h"
#include "ui/journey/menu_sweep.h"

namespace {

TEST(JourneyKeys, CtrlAInTheTempoBoxSelectsItsTextAndTheTypedTempoHolds)
{
    journey::Home home;
    home.AsAfterFirstStart();
    // Quitting at the end asks to save the new tempo: No.
    journey::CancelEverything ui;
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        ASSERT_TRUE(main);
        TSequencer& seq = *main->Project().Sequencer();
        auto* tempo = journey::Child<QAbstractSpinBox>(main, "aeTempo");
        ASSERT_TRUE(tempo);
        journey::Click(tempo, tempo->rect().center());
        tempo->setFocus();
        QTest::keyClicks(tempo, "9");
        journey::Key(Qt::Key_A, Qt::ControlModifier, tempo);
        EXPECT_EQ(QApplication::focusWidget(), tempo) << "Ctrl+A took the focus from the tempo box";
        QTest::keyClicks(tempo, "75");
        journey::Key(Qt::Key_Return, Qt::NoModifier, tempo);
        journey::Pump();
        EXPECT_NEAR(seq.CurrentTempoBpm(), 75.0, 0.01) << "the tempo box shows " << tempo->text().toStdString();
    });
    EXPECT_EQ(rc, 0);
}

} // namespace
