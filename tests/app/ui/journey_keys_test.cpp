// The editing keys as a musician types them: a text field keeps Ctrl+A and the like while it has
// the focus.
#include <gtest/gtest.h>

#include <functional>

#include <QtTest/QTest>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

#include "app/project.h"
#include "app/ui/main_window.h"
#include "song/sequencer.h"
#include "song/sequencer_tracks.h"
#include "ui/journey/journey_rig.h"
#include "ui/journey/menu_sweep.h"

namespace {

// The studio after an earlier start, its song changed by the journey; quitting at the end asks
// to save the change: No.
void InTheStudio(const std::function<void(TAForm_Main* main, TSequencer& seq)>& steps)
{
    journey::Home home;
    home.AsAfterFirstStart();
    journey::CancelEverything ui;
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        ASSERT_TRUE(main);
        steps(main, *main->Project().Sequencer());
    });
    EXPECT_EQ(rc, 0);
}

TEST(JourneyKeys, CtrlAInTheTempoBoxSelectsItsTextAndTheTypedTempoHolds)
{
    InTheStudio([](TAForm_Main* main, TSequencer& seq) {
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
}

// Where no text field has the focus, each of Redo's keys makes the step undone again. The step:
// a synth track put in from the Track menu, which asks nothing.
TEST(JourneyKeys, EachRedoKeyRedoesWhereNoTextFieldHasTheFocus)
{
    InTheStudio([](TAForm_Main* main, TSequencer& seq) {
        ASSERT_TRUE(journey::ChooseMenu(main, "Track/RX451"));
        ASSERT_EQ(seq.Tracks().Count(), 1);
        for (const journey::Chord& k : journey::RedoKeys()) {
            SCOPED_TRACE(k.Name);
            ASSERT_TRUE(journey::ChooseMenu(main, QStringList{"Edit", "Undo Put Plugins/Tracks"}));
            ASSERT_EQ(seq.Tracks().Count(), 0);
            main->activateWindow();
            main->setFocus();
            journey::Pump();
            ASSERT_NO_FATAL_FAILURE(journey::KeyOutsideTextFields(k, main));
            journey::Pump();
            EXPECT_EQ(seq.Tracks().Count(), 1) << k.Name << " did not redo";
            if (seq.Tracks().Count() != 1)
                ASSERT_TRUE(journey::ChooseMenu(main, QStringList{"Edit", "Redo Put Plugins/Tracks"}));
        }
    });
}

} // namespace
