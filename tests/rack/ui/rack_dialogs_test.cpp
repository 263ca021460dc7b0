// The rack's dialogs driven offscreen: the plug-in explorer inserts cards, the CPU window lists
// the cards, the properties dialog writes back on Ok only.
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <gtest/gtest.h>

#include "rack/ui/card_properties_dialog.h"
#include "rack/ui/cpu_usage_window.h"
#include "rack/rack_window_commands.h"
#include "rack/ui/plugin_explorer_dialog.h"
#include "support/rack_fixture.h"
#include "test_files.h"

using namespace rack_test;

namespace {

// Searches every level of the tree for an item whose text equals the caption exactly. Several
// matches give the last one found, none gives null.
QTreeWidgetItem* FindItem(QTreeWidget& Tree, const QString& Caption)
{
    // Without MatchRecursive, findItems would look at the top-level items only and miss whatever
    // lies in a branch.
    const auto found = Tree.findItems(Caption, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.back();
}

} // namespace

TEST(PluginExplorerDialog, InsertAddsTheSelectedCardAndExchangeModeCloses)
{
    RackFixture f;
    TMenuItemModel native;
    native.Caption = "Native";
    // The menu's callback does nothing, so the card counted below has to come from the explorer
    // itself and not from a menu command.
    rack::BuildNativeMenu(native, [](const TMenuItemModel&) {});
    TSynth::PluginMenus menus;
    menus.Instruments = &native;
    for (const bool exchange : {false, true}) {
        SCOPED_TRACE(exchange);
        rack::PluginExplorer explorer(*f.Rack, menus, {40, 40}, {1000, 700}, exchange);
        rack::PluginExplorerDialog dialog(explorer);
        dialog.show();
        QTreeWidgetItem* item = FindItem(*dialog.Tree(), "Freeverb");
        ASSERT_NE(item, nullptr);
        dialog.Tree()->setCurrentItem(item);
        // Both passes share one rack, so the count is taken afresh in each.
        const int32_t before = f.Rack->Cards.Count();
        QTest::mouseClick(dialog.findChild<QPushButton*>("Insert"), Qt::LeftButton);
        EXPECT_EQ(f.Rack->Cards.Count(), before + 1);
        EXPECT_EQ(f.Rack->LastAdded->LibraryName, "SPFREEVERB1LIB.DLL");
        // A plain insert leaves the dialog open for the next card. In exchange mode one insert
        // hides it with Accepted.
        EXPECT_EQ(dialog.isVisible(), !exchange);
        EXPECT_EQ(dialog.result() == QDialog::Accepted, exchange);
    }
}

TEST(CpuUsageWindow, ATickListsEveryCardAndTheFreeFigure)
{
    tlv_test::TempDir dir;
    RackFixture f;
    f.Add(MakeEffect);
    {
        // Nothing has written the settings file yet, so 200 is the period used when none is
        // stored.
        rack::CpuUsageWindow window(*f.Rack, dir.File("CPUDlg.Set"));
        EXPECT_EQ(window.findChild<QSpinBox*>("aeUpdatePeriod")->value(), 200);
        window.Start();
        EXPECT_EQ(window.Timer().interval(), 200);
        // A new period reaches the timer that is already running, without another Start.
        window.findChild<QSpinBox*>("aeUpdatePeriod")->setValue(350);
        EXPECT_EQ(window.Timer().interval(), 350);
        // Called directly, so the test does not wait for the timer.
        window.Tick();
        // Row 0 holds the headings, so a rack of n cards gives n + 1 rows and the first card is in
        // row 1.
        ASSERT_EQ(window.Grid()->rowCount(), f.Rack->Cards.Count() + 1);
        EXPECT_EQ(window.Grid()->item(0, 3)->text(), "CPU%");
        EXPECT_TRUE(window.Grid()->item(1, 3)->text().endsWith("%"));
        EXPECT_TRUE(window.findChild<QLabel*>("lblAvailCPU")->text().startsWith("CPU % Free = "));
    }
    // The block above has destroyed the window, so 350 can only come from the file.
    EXPECT_EQ(rack::ReadCpuUpdatePeriod(dir.File("CPUDlg.Set")), 350);
}

TEST(CardPropertiesDialog, OkWritesTheEditsCancelDropsThem)
{
    cards_test::TestEffect card;
    card.ProductString = "Echo";
    // The last two values are the property's kind and its stored value. This kind is edited in a
    // spin box, found as "property" plus the property's index.
    card.Properties = {{"Midi Channel", "", 2, 1}};
    {
        rack::CardPropertiesDialog dialog(card);
        dialog.show();
        dialog.findChild<QSpinBox*>("property0")->setValue(7);
        QTest::mouseClick(dialog.findChild<QPushButton*>("Cancel"), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    // The spin box held 7 when Cancel was clicked, yet the card keeps 1: edits stay in the dialog
    // until Ok.
    EXPECT_EQ(card.Properties[0].Value, 1);
    rack::CardPropertiesDialog dialog(card);
    dialog.show();
    dialog.findChild<QSpinBox*>("property0")->setValue(7);
    QTest::mouseClick(dialog.findChild<QPushButton*>("Ok"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(card.Properties[0].Value, 7);
}

// A control's look, size, orientation, meter style and colour show the names of their stored
// codes; a choice stores its code, and the dialog opened again shows the chosen names.
TEST(CardPropertiesDialog, PanelControlListsShowTheNameOfTheCodeAndStoreTheChosenOne)
{
    // One property per row: the code it holds at first and the name expected for it, then the name
    // to pick and the code Ok must store.
    struct Case {
        int32_t Kind, Stored;
        const char *Shown, *Chosen;
        int32_t ChosenCode;
    };
    // Codes are not assumed to be list positions. In the last row 77 shows "Switch", the name the
    // first row stores as 4, so a code without a name of its own falls back to that entry.
    const Case cases[] = {
        {5, 8, "Knob Line", "Switch", 4},  {8, 2, "Large", "Small", 0},   {12, 1, "Vertical", "Horizontal", 0},
        {13, 1, "Led", "Meter", 0},        {14, 2, "Blue", "Green", 1},   {5, 77, "Switch", "Vertical Fader", 2},
    };
    cards_test::TestEffect card;
    card.ProductString = "Panel";
    card.Properties.clear();
    for (const Case& c : cases)
        card.Properties.push_back({"P", "", c.Kind, c.Stored});
    {
        rack::CardPropertiesDialog dialog(card);
        dialog.show();
        // The properties were added in the order of the cases, so index i means the same row in
        // both, and in the combo's name.
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(i);
            auto* combo = dialog.findChild<QComboBox*>(QString("property%1").arg(i));
            ASSERT_NE(combo, nullptr);
            EXPECT_EQ(combo->currentText(), cases[i].Shown);
            combo->setCurrentIndex(combo->findText(cases[i].Chosen));
        }
        QTest::mouseClick(dialog.findChild<QPushButton*>("Ok"), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // A second dialog on the same card proves the way back too: the code must be right in the card
    // and must turn into the chosen name again.
    rack::CardPropertiesDialog again(card);
    again.show();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(card.Properties[i].Value, cases[i].ChosenCode);
        EXPECT_EQ(again.findChild<QComboBox*>(QString("property%1").arg(i))->currentText(), cases[i].Chosen);
    }
}
