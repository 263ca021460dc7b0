/*
 * Drives a drop-down chooser that opens either a menu or a list window and keeps an item index
 * with a matching caption. The tests fill the list, set an index, open the popup with Click and
 * make the choice in the popup object themselves. Setting the index from code is silent, while a
 * choice in the popup reports through OnChange. Placement on the screen is checked with a real
 * popup and with plain rectangles.
 */
#include "widgets/ui/popup_chooser.h"

#include <gtest/gtest.h>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtTest/QTest>

#include "widgets/ui/quick_controls.h"

namespace {

// An index past the end is clamped to the last item, so 7 in a list of three gives 2. With -1 or
// an empty list nothing is selected and the unselected text shows.
TEST(PopupChooser, ItemIndexRules)
{
    const struct {
        std::vector<std::string> items;
        int32_t set, index;
        const char* caption;
    } cases[] = {
        {{"a", "b", "c"}, 7, 2, "c"}, {{"a", "b", "c"}, 1, 1, "b"}, {{"a", "b", "c"}, -1, -1, "none"},
        {{}, 3, -1, "none"},          {{"a"}, 0, 0, "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        TQuickPopupCombo combo;
        combo.SetUnselectedText("none");
        combo.SetItems(c.items);
        int changes = 0;
        combo.OnChange = [&](TQuickPopupCombo&) { ++changes; };
        combo.SetItemIndex(c.set);
        EXPECT_EQ(combo.ItemIndex(), c.index);
        EXPECT_EQ(combo.Text(), c.caption);
        EXPECT_EQ(changes, 0);
    }
}

TEST(PopupChooser, ListChangesRefreshTheCaption)
{
    TQuickPopupCombo combo;
    combo.SetItems({"a", "b", "c"});
    combo.SetItemIndex(2);
    // The index survives a new list of the same length, so index 2 now reads "z" instead of "c".
    combo.SetItems({"x", "y", "z"});
    EXPECT_EQ(combo.Text(), "z");
    combo.SetUnselectedText("pick");
    EXPECT_EQ(combo.Text(), "z");
    // A shorter list than the index selects nothing.
    combo.SetItems({"x"});
    // Unlike SetItemIndex, a shrinking list does not clamp: index 2 in a list of one becomes -1.
    EXPECT_EQ(combo.ItemIndex(), -1);
    EXPECT_EQ(combo.Text(), "pick");
}

TEST(PopupChooser, MenuChoiceNotifiesByAlwaysSendChange)
{
    for (bool always : {true, false}) {
        SCOPED_TRACE(always);
        TQuickPopupCombo combo;
        combo.resize(100, 22);
        combo.SetItems({"one", "two", "three"});
        combo.SetItemIndex(1);
        combo.AlwaysSendChange = always;
        int changes = 0, popups = 0;
        combo.OnChange = [&](TQuickPopupCombo& sender) {
            EXPECT_EQ(&sender, &combo);
            ++changes;
        };
        combo.OnPopup = [&](TQuickPopupCombo&) { ++popups; };
        combo.Click();
        // Click returns with the menu still up, so the test can trigger its actions. The menu is
        // fetched again after the second Click.
        QMenu* menu = combo.PopupMenu();
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 3);
        EXPECT_TRUE(menu->actions()[1]->isChecked());
        EXPECT_EQ(menu->actions()[2]->data().toInt(), 2);
        menu->actions()[1]->trigger(); // the item already selected
        EXPECT_EQ(changes, always ? 1 : 0);
        combo.Click();
        combo.PopupMenu()->actions()[2]->trigger();
        EXPECT_EQ(combo.ItemIndex(), 2);
        EXPECT_EQ(combo.Text(), "three");
        EXPECT_EQ(changes, always ? 2 : 1);
        EXPECT_EQ(popups, 2);
        // trigger() is not a click in the menu, so the menu is hidden by hand before combo is
        // destroyed.
        combo.PopupMenu()->hide();
    }
}

TEST(PopupChooser, ListNearTheCornerFitsOnScreen)
{
    const QRect screen = QApplication::primaryScreen()->geometry();
    QWidget host;
    // The host fills the last 60 by 30 pixels of the screen, so a list of at least 150 by 160 has
    // to move to fit.
    host.setGeometry(screen.right() - 60, screen.bottom() - 30, 60, 30);
    auto* combo = new TQuickPopupCombo(&host);
    combo->setGeometry(0, 0, 60, 22);
    combo->SetItems({"Sine", "Saw", "Square", "Triangle", "Noise"});
    combo->SetItemIndex(3);
    combo->PopupAsMenu = false;
    combo->MinPopupWidth = 150;
    combo->MinPopupHeight = 160;
    host.show();
    int changes = 0;
    combo->OnChange = [&](TQuickPopupCombo&) { ++changes; };
    combo->Click();
    TAForm_QuickPopup* popup = combo->PopupList();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible()); // Click returned while the list is up
    const QRect g = popup->geometry();
    EXPECT_GE(g.width(), 150);
    EXPECT_GE(g.height(), 160);
    EXPECT_TRUE(screen.contains(g)) << g.x() << "," << g.y() << " " << g.width() << "x" << g.height();
    // The list ends flush with the screen edge. The sums are used because QRect::right() is one
    // less than x + width.
    EXPECT_EQ(g.x() + g.width(), screen.x() + screen.width());
    EXPECT_EQ(g.y() + g.height(), screen.y() + screen.height());
    EXPECT_EQ(popup->lbItems->currentRow(), 3);

    // Moving the row is provisional and Ok commits it: one change in total shows that the row
    // change alone did not notify.
    popup->lbItems->setCurrentRow(1);
    popup->btnOk->Click();
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(changes, 1);
}

// The size is kept and each axis moves by its own overhang: 580 to 680 on a screen 600 high moves
// up 80, to 500 to 600, with x untouched.
TEST(PopupChooser, FitMovesOnlyWhatSticksOut)
{
    const KRect screen{0, 0, 800, 600};
    const struct {
        KRect in, out;
    } cases[] = {
        {{10, 10, 110, 110}, {10, 10, 110, 110}},
        {{750, 550, 850, 650}, {700, 500, 800, 600}},
        {{10, 580, 110, 680}, {10, 500, 110, 600}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kit::FitPopupOnScreen(c.in, screen), c.out);
}

} // namespace
