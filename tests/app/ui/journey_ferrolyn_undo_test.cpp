// Work is never lost to an undo in Ferrolyn either: every command of its editing menus that
// leaves a step to undo, chosen on a sound with a selection as a user chooses it (its dialog
// confirmed), is taken back whole by Edit > Undo (the same frames, sample for sample) and made
// again whole by Redo.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include "audiofiles/ui/wave_editor_form.h"
#include "audiofiles/wave_document.h"
#include "foundation/undo_manager.h"
#include "require_tools.h"
#include "test_files.h"
#include "ui/journey/ferrolyn_steps.h"
#include "ui/journey/journey_rig.h"
#include "ui/journey/menu_sweep.h"
#include "waveapp/ui/wave_editor_main_form.h"

namespace {

using journey::PlainCaption;

// The sound as the document holds it: its frames, two channels each.
std::vector<float> Frames(TWaveFile& Doc)
{
    const int32_t n = int32_t(Doc.FrameCount());
    std::vector<float> floats(size_t(2 * std::max(n, 0)));
    std::vector<uint8_t> bytes(size_t(std::max(n, 0)) * 8);
    if (n > 0) EXPECT_TRUE(Doc.ReadStereoFloats(floats.data(), bytes.data(), 0, n));
    return floats;
}

// The menus a group sweeps and the commands that must have left a step to take back.
struct Group {
    const char* Name;
    std::vector<QString> Menus;
    std::vector<const char*> Undone;
};
void PrintTo(const Group& group, std::ostream* out) { *out << group.Name; }

class JourneyFerrolynUndo : public ::testing::TestWithParam<Group> {};

} // namespace

TEST_P(JourneyFerrolynUndo, EveryCommandThatLeavesAnUndoStepIsTakenBackAndMadeAgainWhole)
{
    const Group& group = GetParam();
    TLV_NEED_TOOLS("sox");
    journey::Home home;
    home.AsAfterFirstStart();
    const std::string tone = journey::TwoToneSound(home);
    ASSERT_FALSE(tone.empty());
    journey::CancelEverything ui;
    ui.Confirm = true;
    std::vector<QString> undone;
    const int rc = journey::RunFerrolyn(ui, {tone}, [&] {
        journey::FerrolynOpened opened;
        ASSERT_NO_FATAL_FAILURE(journey::AwaitFerrolynOpened(opened));
        TAForm_WaveEditor& main = *opened.Main;
        TWaveFile& doc = *opened.Doc;
        // Undo and Redo from the Edit menu, by the caption they show now ("Undo Fade").
        journey::UndoRound<std::vector<float>> round;
        round.Snap = [&] { return Frames(doc); };
        round.Current = [&] { return doc.Undo().Current; };
        round.Choose = [&](const char* verb) {
            std::vector<QStringList> edit;
            for (QAction* a : main.menuBar()->actions())
                if (a->menu() && PlainCaption(a->text()).trimmed() == QStringLiteral("Edit"))
                    journey::LeafItems(a->menu(), {QStringLiteral("Edit")}, edit);
            for (const QStringList& steps : edit)
                if (steps.size() == 2 && steps[1].startsWith(QLatin1String(verb))) {
                    const bool chosen = journey::ChooseMenu(&main, steps);
                    journey::PumpUntil([&] { return doc.IsIdle(); });
                    return chosen;
                }
            ADD_FAILURE() << "no enabled " << verb << " in the Edit menu";
            return false;
        };
        std::vector<QStringList> items;
        for (QAction* top : main.menuBar()->actions()) {
            const QString caption = PlainCaption(top->text()).trimmed();
            if (top->menu() && std::find(group.Menus.begin(), group.Menus.end(), caption) != group.Menus.end())
                journey::LeafItems(top->menu(), {caption}, items);
        }
        ASSERT_FALSE(items.empty()) << "no command to choose";
        for (const QStringList& steps : items) {
            const QString item = steps.join(QLatin1Char('/'));
            // The undo commands are what the sweep uses; the switches change how the rest edit.
            if (journey::IsUndoCommand(steps[1]) || steps.back().startsWith(QStringLiteral("Force"))) continue;
            SCOPED_TRACE(item.toStdString());
            journey::ReadyToEdit(main, &doc);
            if (!journey::IsOpen(main, &doc) || main.ActiveDocument() != &doc) break;
            // Adding noise again draws new noise: the redo keeps the amounts, not the noise.
            round.SameAfterRedo = [&](const std::vector<float>& after, const std::vector<float>& now) {
                return item == QStringLiteral("Edit/Add noise") ? now.size() == after.size() : now == after;
            };
            const bool undoable = round.Run([&] {
                const bool chosen = journey::ChooseMenu(&main, steps);
                journey::PumpUntil([&] { return doc.IsIdle(); });
                return chosen;
            });
            if (!undoable) continue;
            undone.push_back(item);
        }
    });
    EXPECT_EQ(rc, 0);
    for (const char* command : group.Undone)
        EXPECT_NE(std::find(undone.begin(), undone.end(), QString::fromLatin1(command)), undone.end())
            << command << " left no step to take back";
}

INSTANTIATE_TEST_SUITE_P(Groups, JourneyFerrolynUndo,
                         ::testing::Values(Group{"Edit",
                                                 {QStringLiteral("Edit")},
                                                 {"Edit/Cut", "Edit/Paste", "Edit/Delete", "Edit/Crop To Selection",
                                                  "Edit/Reverse", "Edit/Insert Silence/After"}},
                                           Group{"VolumeLoop",
                                                 {QStringLiteral("Volume"), QStringLiteral("Loop")},
                                                 {"Volume/Fade", "Volume/Normalize", "Volume/Silence",
                                                  "Loop/Save sample loop"}}),
                         [](const ::testing::TestParamInfo<Group>& info) { return std::string(info.param.Name); });

// Ferrolyn after an earlier start with the two-tone sound open; `ui` answers what it expects
// and fails any other prompt.
void WithTheSoundOpen(journey::Answers& ui,
                      const std::function<void(journey::FerrolynOpened& opened, TWaveFile& doc)>& steps)
{
    TLV_NEED_TOOLS("sox");
    journey::Home home;
    home.AsAfterFirstStart();
    const std::string tone = journey::TwoToneSound(home);
    ASSERT_FALSE(tone.empty());
    const int rc = journey::RunFerrolyn(ui, {tone}, [&] {
        journey::FerrolynOpened opened;
        ASSERT_NO_FATAL_FAILURE(journey::AwaitFerrolynOpened(opened));
        steps(opened, *opened.Doc);
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(ui.AllAnswered());
}

// Edit > Reverse with nothing selected has nothing to turn round: the sound, its undo list and
// its changed mark stay as they were.
TEST(JourneyFerrolynEdit, ReverseWithNothingSelectedChangesAndMarksNothing)
{
    journey::Answers ui;
    WithTheSoundOpen(ui, [](journey::FerrolynOpened& opened, TWaveFile& doc) {
        ASSERT_EQ(doc.FSelStart.load(), doc.FSelEnd.load()) << "the opened sound has a selection";
        const std::vector<float> before = Frames(doc);
        const int32_t steps = doc.Undo().Count();
        ASSERT_TRUE(journey::ChooseMenu(opened.Main, "Edit/Reverse"));
        journey::PumpUntil([&] { return doc.IsIdle(); });
        EXPECT_FALSE(doc.Modified());
        EXPECT_EQ(doc.Undo().Count(), steps);
        EXPECT_TRUE(Frames(doc) == before);
    });
}

// Where no text field has the focus, each of Redo's keys makes the undone step again. Quitting
// with the sound normalized asks to save it: No.
TEST(JourneyFerrolynEdit, EachRedoKeyRedoesWhereNoTextFieldHasTheFocus)
{
    journey::Answers ui;
    ui.ExpectMessage("Save changes to ", mrNo, mtConfirmation);
    WithTheSoundOpen(ui, [](journey::FerrolynOpened& opened, TWaveFile& doc) {
        ASSERT_TRUE(journey::ChooseMenu(opened.Main, "Edit/Select All"));
        ASSERT_TRUE(journey::ChooseMenu(opened.Main, "Volume/Normalize"));
        ASSERT_TRUE(journey::PumpUntil([&] { return doc.IsIdle() && doc.Undo().Current == 0; }));
        for (const journey::Chord& k : journey::RedoKeys()) {
            SCOPED_TRACE(k.Name);
            ASSERT_TRUE(journey::ChooseMenu(opened.Main, "Edit/Undo Normalize"));
            ASSERT_TRUE(journey::PumpUntil([&] { return doc.IsIdle() && doc.Undo().Current == -1; }));
            opened.Main->activateWindow();
            opened.Editor->setFocus();
            journey::Pump();
            ASSERT_NO_FATAL_FAILURE(journey::KeyOutsideTextFields(k, opened.Editor));
            EXPECT_TRUE(journey::PumpUntil([&] { return doc.IsIdle() && doc.Undo().Current == 0; }))
                << k.Name << " did not redo";
            if (doc.Undo().Current != 0) {
                ASSERT_TRUE(journey::ChooseMenu(opened.Main, "Edit/Redo Normalize"));
            }
        }
    });
}
