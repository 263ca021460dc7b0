// The card parameters window driven with the mouse: wire-level rows first, a bar drag that
// keeps its row, "All" leaving the framework parameters, and closing that only hides.
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include "hung_card.h"
#include "plugins/card_hooks.h"
#include "plugins/ui/dsp_editor_window.h"
#include "rack/gui_rack_lock.h"
#include "rack/ui/card_editor_hooks.h"
#include "rack/ui/card_parameters_window.h"
#include "restore_hooks.h"
#include "scripted_user_interface.h"
#include "support/offline_song.h"
#include "support/rack_fixture.h"
#include "test_files.h"

using namespace rack_test;
using rack::CardParameterList;

namespace {
// Drives the card parameters window with synthesized mouse and key events and checks what reached
// the card, the rack or the track. Each test builds its own rig, and those that go through
// ShowCardParameters end with FreeCardParameters while the rack still exists. The two tests with a
// hung card script the expected message box first, then hang the card, then act. They also shorten
// the global GuiLockWaitMs and put it back at the end.
void Mouse(QWidget& Widget, QEvent::Type Type, QPoint At, Qt::MouseButtons Held)
{
    // Qt gives a move no causing button, so only Held tells the widget that a drag is going on.
    // Held is the state after the event, so a release passes NoButton there.
    QMouseEvent e(Type, QPointF(At), Widget.mapToGlobal(QPointF(At)),
                  Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Held, Qt::NoModifier);
    // Delivery is synchronous: the widget has handled the event when this returns, so callers can
    // check the card on the next line.
    QApplication::sendEvent(&Widget, &e);
}
// The box of a command refused while the card of Record hangs.
std::string RefusedText(const TRizudUdivRecord& Record)
{
    return "The plug-in card " + Record.Caption + " (" + Record.LibraryName +
           ") is not responding. The command was not done; nothing was changed.";
}
} // namespace

TEST(CardParametersWindow, RowsTakeTheMouseAndAllKeepsTheFramework)
{
    RackFixture rig;
    TDSPPLuginX* a = rig.Add(MakeInstrument, false)->Card();
    TDSPPLuginX* b = rig.Add(MakeInstrument, false)->Card();
    TDSPPLuginX* effect = rig.Add(MakeEffect, false)->Card();
    // These two wires make the two connection rows expected below; they come before the parameter
    // rows.
    rig.Wire(*a, *effect);
    rig.Wire(*b, *effect);
    effect->ProductString = "Gainer";
    TAForm_RizudUdiv& window = rack::ui::ShowCardParameters(*rig.Rack, *effect);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(rig.Rack->ParameterWindow.Visible);
    EXPECT_EQ(window.windowTitle(), "Test Effect : Gainer");
    EXPECT_EQ(window.List().ConnectionRows(), 2);
    EXPECT_EQ(window.Programs()->count(), int(effect->Programs.size()));

    // Parameter rows start after the two connection rows, so the row is the parameter's index plus
    // 2. Without the offset the press would land two rows too high.
    const int gainRow = 2 + cards_test::kEffectGain;
    const int y = gainRow * CardParameterList::kRowHeight + 8;
    QWidget& rows = *window.Rows();
    // The press alone must set the value: at the bar's left end the gain is 0 before any move
    // arrives.
    Mouse(rows, QEvent::MouseButtonPress, {CardParameterList::kBarLeft, y}, Qt::LeftButton);
    EXPECT_FLOAT_EQ(effect->GetParameterNormalized(cards_test::kEffectGain), 0.0f);
    // The pointer has left the gain row for the top of the list, at y 3, yet the gain must follow
    // to 1. The row pressed owns the drag until the release.
    Mouse(rows, QEvent::MouseMove, {CardParameterList::kBarRight, 3}, Qt::LeftButton);
    EXPECT_FLOAT_EQ(effect->GetParameterNormalized(cards_test::kEffectGain), 1.0f);
    Mouse(rows, QEvent::MouseButtonRelease, {CardParameterList::kBarRight, 3}, Qt::NoButton);

    // The framework parameters are the card's first indices. They are copied before the click and
    // compared exactly afterwards, since they must be untouched and not merely close.
    std::vector<float> framework;
    for (int i = 0; i < cards::kFrameworkParameterCount; ++i)
        framework.push_back(effect->GetParameterNormalized(i));
    QTest::mouseClick(window.findChild<QPushButton*>("Button1"), Qt::LeftButton);
    for (int i = 0; i < cards::kFrameworkParameterCount; ++i)
        EXPECT_EQ(effect->GetParameterNormalized(i), framework[size_t(i)]) << i;

    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(rig.Rack->ParameterWindow.Visible);
    // The same window object comes back for another card, so the reference stays usable after a
    // close. Its rows follow the new card, which has nothing wired into it.
    EXPECT_EQ(&rack::ui::ShowCardParameters(*rig.Rack, *a), &window);
    EXPECT_EQ(window.List().ConnectionRows(), 0);
    rack::ui::FreeCardParameters(*rig.Rack);
}

TEST(CardParametersWindow, ANewWindowListsEmptyProgramsUntilACardIsShown)
{
    RackFixture rig;
    // Constructed directly instead of through ShowCardParameters, so no card has filled the list.
    // Its 128 entries are numbered from 0, which makes the last one 127.
    TAForm_RizudUdiv window(*rig.Rack);
    ASSERT_EQ(window.Programs()->count(), 128);
    EXPECT_EQ(window.Programs()->itemText(0), "0-empty");
    EXPECT_EQ(window.Programs()->itemText(127), "127-empty");
}

TEST(CardParametersWindow, ThePCKeyboardPlaysOnlyWhileChecked)
{
    RackFixture rig;
    TDSPPLuginX* card = rig.Add(MakeInstrument, false)->Card();
    TAForm_RizudUdiv& window = rack::ui::ShowCardParameters(*rig.Rack, *card);
    auto* play = window.findChild<QCheckBox*>("cbxPCKeyboard");
    ASSERT_NE(play, nullptr);
    // The unchecked pass runs first, and the release in both passes leaves no note held that could
    // satisfy or spoil the next check.
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        play->setChecked(on);
        QTest::keyPress(&window, Qt::Key_Z);
        EXPECT_EQ(rig.Rack->Keyboard.Held(0), on);
        QTest::keyRelease(&window, Qt::Key_Z);
        EXPECT_FALSE(rig.Rack->Keyboard.Held(0));
    }
    rack::ui::FreeCardParameters(*rig.Rack);
}

// A card that hangs in its render holds the cards' lock: a program chosen in the list is refused
// with a box that names the card, and the list shows the program the card kept.
TEST(CardParametersWindow, AProgramChosenWhileACardHangsIsRefusedAndTheListShowsTheCardsOwn)
{
    // Installing the editor commands changes global hooks. Locals are destroyed in reverse order,
    // so declaring the restorers before the rig puts the hooks back only after the rack has gone.
    const tlv_test::RestoreHooks<cards::CardHooks> restoreCards{cards::Hooks()};
    const tlv_test::RestoreHooks<cards::EditorWindowHooks> restoreEditors{cards::EditorHooks()};
    RackFixture rig;
    rack::ui::InstallCardEditorCommands();
    TRizudUdivRecord* record = rig.Add(MakeEffect, false);
    TDSPPLuginX* effect = record->Card();
    TAForm_RizudUdiv& window = rack::ui::ShowCardParameters(*rig.Rack, *effect);
    ASSERT_GT(window.Programs()->count(), 1);
    const int32_t program = effect->CurrentProgram;
    const int32_t savedWait = rack::GuiLockWaitMs;
    // Shortens the wait for the lock the hung card holds. Up to the restore below only EXPECT is
    // used, because a failed ASSERT would return and leave 50 in force for later tests.
    rack::GuiLockWaitMs = 50;
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage(RefusedText(*record), mrOk);
        // Declared after the scripted interface, so the hang ends before the interface goes. The
        // card is read only after the block.
        const tlv_test::HungCard hung(record->LibraryName.c_str());
        // Program 0 picks 1 and any other picks 0. Choosing the current index again would emit no
        // change signal, and no command would be tried.
        window.Programs()->setCurrentIndex(program == 0 ? 1 : 0);
        EXPECT_TRUE(ui.AllAnswered());
    }
    EXPECT_EQ(effect->CurrentProgram, program);
    // The combo box had already moved to the other entry, so the window must have set it back.
    EXPECT_EQ(window.Programs()->currentIndex(), program);
    rack::GuiLockWaitMs = savedWait;
    rack::ui::FreeCardParameters(*rig.Rack);
}

// A row's bar dragged while a card hangs in its render: the press is refused once with the
// card's name, the drag that follows is refused quietly, and the card keeps its value; once the
// card answers, the same drag sets it.
TEST(CardParametersWindow, ARowDraggedWhileACardHangsIsRefusedOnceAndTheCardKeepsItsValue)
{
    RackFixture rig;
    TRizudUdivRecord* record = rig.Add(MakeEffect, false);
    TDSPPLuginX* effect = record->Card();
    TAForm_RizudUdiv& window = rack::ui::ShowCardParameters(*rig.Rack, *effect);
    QWidget& rows = *window.Rows();
    // Nothing is wired to this card, so the row is the parameter's index with no offset.
    const int y = cards_test::kEffectGain * CardParameterList::kRowHeight + 8;
    const auto drag = [&] {
        Mouse(rows, QEvent::MouseButtonPress, {CardParameterList::kBarLeft, y}, Qt::LeftButton);
        Mouse(rows, QEvent::MouseMove, {CardParameterList::kBarRight, y}, Qt::LeftButton);
        Mouse(rows, QEvent::MouseButtonRelease, {CardParameterList::kBarRight, y}, Qt::NoButton);
    };
    const float before = effect->GetParameterNormalized(cards_test::kEffectGain);
    // The drag ends at 1.0. Were the gain there already, neither the refusal nor the later success
    // could be told from a drag that did nothing.
    ASSERT_NE(before, 1.0f);
    ASSERT_TRUE(rack::RackAnswersCommand(*rig.Rack)); // no outage left over
    const int32_t savedWait = rack::GuiLockWaitMs;
    rack::GuiLockWaitMs = 50;
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage(RefusedText(*record), mrOk);
        const tlv_test::HungCard hung(record->LibraryName.c_str());
        drag();
        // A second full drag during the same hang must stay quiet too: two presses and two moves
        // give one prompt in all.
        drag();
        EXPECT_TRUE(ui.AllAnswered());
        EXPECT_EQ(ui.Prompts().size(), 1u);
        EXPECT_EQ(effect->GetParameterNormalized(cards_test::kEffectGain), before);
    }
    drag();
    EXPECT_FLOAT_EQ(effect->GetParameterNormalized(cards_test::kEffectGain), 1.0f);
    rack::GuiLockWaitMs = savedWait;
    rack::ui::FreeCardParameters(*rig.Rack);
}

// "Write Controllers To Track" of the window's tools menu, as the card editor's: the only track
// that plays the card takes the card's own parameters at the time asked.
TEST(CardParametersWindow, WriteControllersToTrackWritesIntoTheCardsTrack)
{
    const tlv_test::RestoreHooks<cards::CardHooks> restoreCards{cards::Hooks()};
    tlv_test::FakeHome home;
    SongRig rig;
    rig.Rack->SetSequencer(&rig.Sequencer, &rig.Clock);
    rack::ui::InstallCardEditorCommands();
    ASSERT_TRUE(rig.Rack->CreateCard("SPDELAY2LIB.DLL", 0, true, rig.Rack->NextFreeCardId(), 0));
    TDSPPLuginX& card = *rig.Rack->LastAdded->Card();
    TSequencerTrack* track = rig.Track(card);
    ASSERT_NE(track, nullptr);
    TAForm_RizudUdiv& window = rack::ui::ShowCardParameters(*rig.Rack, card);
    // Stands in for opening the menu, so whatever the window prepares at that signal is done
    // before the actions are searched.
    emit window.Tools()->aboutToShow();
    QAction* write = nullptr;
    for (QAction* a : window.Tools()->actions())
        if (a->text() == "Write Controllers To Track") write = a;
    ASSERT_NE(write, nullptr);
    EXPECT_TRUE(write->isEnabled());
    const auto model = window.BuildToolsMenu();
    const auto item = std::find_if(model->Items.begin(), model->Items.end(),
                                   [](const auto& i) { return i->Caption == "Write Controllers To Track"; });
    ASSERT_NE(item, model->Items.end());
    EXPECT_EQ((*item)->Hint, cards::kWriteControllersHint);
    tlv_test::ScriptedUserInterface ui;
    // The prompts are scripted in the order the command asks them: the time, then whether to
    // include the framework parameters. With No answered, the event count below leaves those out.
    ui.ExpectAskText("Enter time ...", true, "3:1").ExpectMessage("Write Volume,Pan,Mute And Solo ?", mrNo);
    write->trigger();
    EXPECT_TRUE(ui.AllAnswered());
    ASSERT_EQ(track->Events.Count(), card.ParameterCount - cards::kFrameworkParameterCount);
    // Bars and beats count from 1, ticks from 0: "3:1" is two whole bars of four quarters, so 8
    // quarters in. At 96 ticks per quarter that would be 768.
    EXPECT_EQ(track->Events.Event(0)->Time, 2 * 4 * rig.Sequencer.TicksPerQuarter());
    rack::ui::FreeCardParameters(*rig.Rack);
}
