/*
 * Builds the panel window and the save preset dialog on a card fixture and checks them through
 * their widgets and menus. The window reads its placement and play mode from the root list when it
 * is constructed, so tests set those fields first. Commands are triggered through menu actions and
 * dragging through synthetic mouse events, with the outcome read from the panel and the root list.
 * Windows are created on the heap and deleted within the test, before TearDown finalizes the
 * themes.
 */
#include <QtGui/QMouseEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include "scripted_user_interface.h"
#include "structure/custom_processor.h"
#include "structure/ui/panel_dialogs.h"
#include "structure/ui/panel_window.h"
#include "support/design_card_fixture.h"
#include "themes/theme.h"

namespace {

class PanelWindow : public ::testing::Test {
protected:
    void SetUp() override { themes::InitializeThemes(); }
    void TearDown() override { themes::FinalizeThemes(); }
    sct_test::Card C;
};

// Compares the exact text of the menu's direct actions and returns null when none matches. Entries
// of a submenu are reached by calling it again on the menu() of the action found.
QAction* Item(QMenu& Menu, const QString& Text)
{
    for (QAction* a : Menu.actions())
        if (a->text() == Text) return a;
    return nullptr;
}

// Runs the same window with and without a card. Both start in play mode, but only without a card
// can the Design Mode command be seen and used to leave it.
TEST_F(PanelWindow, CardModeAlwaysPlaysAndHidesTheDesignersCommands)
{
    for (const bool card : {true, false}) {
        SCOPED_TRACE(card);
        auto* w = new TAForm_SPPanelDlg(C->Master().Root(), C->Master(), card ? C.C : nullptr);
        // Child widgets report themselves as visible only once their window is shown.
        w->show();
        EXPECT_EQ(Item(w->Menu(), "Design Mode")->isVisible(), !card);
        EXPECT_EQ(w->findChild<QPushButton*>("btnNavigate")->isVisible(), !card);
        EXPECT_EQ(w->findChild<QPushButton*>("btnStructure")->isVisible(), !card);
        // The root shows the card's programs in place of its presets.
        EXPECT_TRUE(w->findChild<QComboBox*>("cmPatches")->isVisible());
        EXPECT_FALSE(w->findChild<QComboBox*>("cmbxPresets")->isVisible());
        EXPECT_TRUE(w->PanelView().Panel().PlayMode());
        if (!card) {
            Item(w->Menu(), "Design Mode")->trigger();
            EXPECT_FALSE(w->PanelView().Panel().PlayMode());
            EXPECT_TRUE(Item(w->Menu(), "Design Mode")->isChecked());
        }
        EXPECT_TRUE(w->SetUpDone);
        delete w;
    }
}

TEST_F(PanelWindow, PlacementOutOfReachComesBackToTheEdge)
{
    const QRect desk = QGuiApplication::primaryScreen()->virtualGeometry();
    struct Case {
        sct::TStoredBounds Stored; // top, height, left, width
        // In the first case the window would span -500 to -200, entirely left of the desktop, so
        // left becomes 0 and top stays 40. In the second, top lies 10 below the desktop's height
        // and becomes 0 while left stays 30. The third is within reach and is left as it is.
        int Left, Top;
    } cases[] = {
        {{40, 200, -500, 300}, 0, 40},
        {{desk.height() + 10, 200, 30, 300}, 30, 0},
        {{40, 200, 30, 300}, 30, 40},
    };
    for (const Case& c : cases) {
        // Must be stored before the window is constructed, because the constructor applies it.
        C->Master().Root().FileFields.PanelWindow = c.Stored;
        auto* w = new TAForm_SPPanelDlg(C->Master().Root(), C->Master(), nullptr);
        EXPECT_EQ(w->geometry().left(), c.Left);
        EXPECT_EQ(w->geometry().top(), c.Top);
        delete w;
    }
}

TEST_F(PanelWindow, SaveDialogWithoutPresetsOffersOnlyANewOne)
{
    sct::TSPXPresets empty;
    // With no presets there is no current index, which is passed as -1.
    TfrmSavePanelPreset d(empty, "Untitled", -1);
    d.show();
    EXPECT_TRUE(d.findChild<QCheckBox*>("cbxSaveNew")->isChecked());
    EXPECT_FALSE(d.findChild<QComboBox*>("cmToIndex")->isVisible());
    EXPECT_FALSE(d.findChild<QLabel*>("lblToIndex")->isVisible());

    sct::TSPXPresets two;
    two.Add().Name = "A";
    two.Add().Name = "B";
    TfrmSavePanelPreset chosen(two, "B", 1);
    chosen.show();
    EXPECT_FALSE(chosen.findChild<QCheckBox*>("cbxSaveNew")->isChecked());
    EXPECT_TRUE(chosen.findChild<QComboBox*>("cmToIndex")->isVisible());
    // The dialog starts on the index it was given, so saving would go to "B" and not to a new
    // preset.
    EXPECT_EQ(chosen.ChosenIndex(), 1);

    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Must enter a preset name!", mrOk);
    chosen.findChild<QLineEdit*>("edtPresetName")->setText("  ");
    chosen.findChild<QPushButton*>("btnOk")->click();
    // Two blanks count as no name, and mrNone shows that the OK click did not end the dialog.
    EXPECT_EQ(chosen.ModalResult(), mrNone);
}

TEST_F(PanelWindow, SavePresetToIndexRefusesIndexesOutOfRange)
{
    tlv_test::ScriptedUserInterface ui;
    auto* w = new TAForm_SPPanelDlg(C->Master().Root(), C->Master(), C.C);
    QMenu* presets = Item(w->Menu(), "Panel Presets")->menu();
    // 128 is the first index past the end and "x" is not a number; both lead to the same message.
    for (const char* text : {"128", "x"}) {
        SCOPED_TRACE(text);
        ui.ExpectAskText("Enter Index", true, text).ExpectMessage("Index must be between 0 and 127.", mrOk);
        Item(*presets, "Save Panel Preset To Index")->trigger();
    }
    EXPECT_EQ(C->Master().Root().Presets().Count(), 0);
    delete w;
}

TEST_F(PanelWindow, ANestedPanelIsDraggedByItsTopEdgeInDesignMode)
{
    TSPList& root = C->Master().Root();
    root.SetPanelSize(300, 200);
    auto& owner = dynamic_cast<sct::NestedOwner&>(sct_test::Add(root, sct::kCustomProcessorType));
    TSPList& inner = owner.NestedLevel();
    sct_test::Add(inner, kFaderType);
    inner.SetPanelSize(80, 60);
    inner.SetPanelLeft(40);
    inner.SetPanelTop(40);
    // Set before the window is built, so that it opens in design mode, where panels can be
    // dragged.
    root.FileFields.PanelPlayMode = 0;
    auto* w = new TAForm_SPPanelDlg(root, C->Master(), nullptr);
    w->show();
    QWidget* panel = &w->PanelView();
    ASSERT_EQ(w->PanelView().Panel().Children.size(), 1u);
    TSPPanel& child = *w->PanelView().Panel().Children.front();
    // Delivers the event directly and synchronously to the view. Button is the one that changed
    // and Held the state after the change, so a release passes the left button with none held.
    auto send = [&](QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Held) {
        QMouseEvent e(Type, QPointF(At), panel->mapToGlobal(QPointF(At)), Button, Held, Qt::NoModifier);
        QApplication::sendEvent(panel, &e);
    };
    // Over the child's top edge, then down by 20 with the left button held.
    send(QEvent::MouseMove, {110, 42}, Qt::NoButton, Qt::NoButton);
    // The hover without a button picks the zone, so it has to come before the press. The child
    // covers 40 to 100 vertically, which puts y = 42 just inside its top edge.
    ASSERT_EQ(child.DragZone, sct::kZoneTop);
    send(QEvent::MouseButtonPress, {110, 42}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, {110, 62}, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {110, 62}, Qt::LeftButton, Qt::NoButton);
    // The pointer went from 42 to 62, so the top moves by 20 from 40 to 60. The height stays 60:
    // this edge moves the panel and does not resize it.
    EXPECT_EQ(child.Top, 60);
    EXPECT_EQ(child.Left, 40);
    EXPECT_EQ(child.Height, 60);
    // The new position also reaches the nested list, not just the panel on screen.
    EXPECT_EQ(inner.GetPanelTop(), 60);
    delete w;
}

} // namespace
