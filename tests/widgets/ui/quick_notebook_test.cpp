#include <gtest/gtest.h>
#include <QtTest/QTest>

#include <functional>

#include "widgets/ui/quick_notebook.h"

namespace {

QList<TQuickPageButton*> Tabs(TQuickNotebook& nb)
{
    return nb.TabBar().findChildren<TQuickPageButton*>(Qt::FindDirectChildrenOnly);
}

// Exactly one page is visible, it is PageIndex's, and exactly its tab is marked.
void ExpectConsistent(TQuickNotebook& nb)
{
    int visible = 0;
    for (int32_t i = 0; i < nb.Pages().Count(); ++i)
        if (nb.GetPage(i)->isVisibleTo(&nb)) {
            ++visible;
            EXPECT_EQ(i, nb.PageIndex());
        }
    EXPECT_EQ(visible, nb.Pages().Count() > 0 ? 1 : 0);
    const auto tabs = Tabs(nb);
    ASSERT_EQ(int32_t(tabs.size()), nb.Pages().Count());
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        EXPECT_EQ(tabs[i]->Tag, int32_t(i));
        EXPECT_EQ(tabs[i]->Caption(), nb.Pages().Get(int32_t(i)));
        EXPECT_EQ(tabs[i]->Flat(), int32_t(i) == nb.PageIndex());
    }
}

void FourPages(TQuickNotebook& nb)
{
    nb.Pages().Put(0, "p0");
    for (const char* c : {"p1", "p2", "p3"})
        nb.Pages().Add(c);
}

TEST(QuickNotebook, StartsWithTheDefaultPage)
{
    TQuickNotebook nb;
    EXPECT_EQ(nb.Pages().Count(), 1);
    EXPECT_EQ(nb.ActivePage(), "Default");
    EXPECT_EQ(nb.PageIndex(), 0);
    ExpectConsistent(nb);
}

TEST(QuickNotebook, PageListChangesKeepOneVisiblePageAndItsTab)
{
    struct Case {
        const char* what;
        int32_t activeBefore;
        std::function<void(TQuickPageAccess&)> change;
        const char* activeAfter; // "" for none
        const char* order;
    };
    const Case cases[] = {
        {"delete the active page 0", 0, [](TQuickPageAccess& p) { p.Delete(0); }, "p1", "p1 p2 p3"},
        {"delete the active page 2", 2, [](TQuickPageAccess& p) { p.Delete(2); }, "p0", "p0 p1 p3"},
        {"delete page 0 with page 2 active", 2, [](TQuickPageAccess& p) { p.Delete(0); }, "p2", "p1 p2 p3"},
        {"move 0 to 2", 0, [](TQuickPageAccess& p) { p.Move(0, 2); }, "p0", "p2 p1 p0 p3"},
        {"move with another page active", 3, [](TQuickPageAccess& p) { p.Move(0, 2); }, "p3", "p2 p1 p0 p3"},
        {"clear", 1, [](TQuickPageAccess& p) { p.Clear(); }, "", ""},
        {"insert", 1, [](TQuickPageAccess& p) { p.Insert(1, "new"); }, "new", "p0 new p1 p2 p3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TQuickNotebook nb;
        FourPages(nb);
        nb.SetPageIndex(c.activeBefore);
        c.change(nb.Pages());
        EXPECT_EQ(nb.ActivePage(), c.activeAfter);
        std::string order;
        for (int32_t i = 0; i < nb.Pages().Count(); ++i)
            order += (i ? " " : "") + nb.Pages().Get(i);
        EXPECT_EQ(order, c.order);
        if (nb.Pages().Count() == 0) {
            EXPECT_EQ(nb.PageIndex(), -1);
        }
        ExpectConsistent(nb);
    }
}

TEST(QuickNotebook, SelectingPagesFromCodeAndByTabs)
{
    TQuickNotebook nb;
    nb.show();
    FourPages(nb);
    int changes = 0;
    nb.OnPageChanged = [&](TQuickNotebook&) { ++changes; };
    nb.SetActivePage("nothing");
    EXPECT_EQ(nb.PageIndex(), 3);
    nb.SetActivePage("P1");
    EXPECT_EQ(nb.PageIndex(), 1);
    EXPECT_EQ(changes, 1);

    nb.OnlyClickOnChange = true;
    nb.SetPageIndex(2);
    EXPECT_EQ(changes, 1);
    QTest::mouseClick(Tabs(nb)[0], Qt::LeftButton);
    EXPECT_EQ(nb.PageIndex(), 0);
    EXPECT_EQ(changes, 2);
    QTest::mouseClick(Tabs(nb)[0], Qt::LeftButton); // the active tab: nothing
    EXPECT_EQ(changes, 2);
    ExpectConsistent(nb);

    EXPECT_EQ(nb.FindPage("  P2 "), nb.GetPage(2));
    EXPECT_EQ(nb.FindPage("p9"), nullptr);
    EXPECT_EQ(nb.GetPage(4), nullptr);
    EXPECT_EQ(nb.GetPage(-1), nullptr);
}

TEST(QuickNotebook, ATabThatDeletesItsPageInTheChangeHandler)
{
    TQuickNotebook nb;
    nb.show();
    FourPages(nb);
    nb.SetPageIndex(0);
    nb.OnPageChanged = [](TQuickNotebook& n) {
        if (n.PageIndex() == 3) n.Pages().Delete(3);
    };
    QTest::mouseClick(Tabs(nb)[3], Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(nb.Pages().Count(), 3);
    ExpectConsistent(nb);
}

TEST(QuickNotebook, AutoSizeFollowsTheTabBar)
{
    TQuickNotebook nb;
    nb.SetAutoSizeToTabs(true);
    nb.TabBar().resize(nb.width(), 33);
    QCoreApplication::processEvents();
    nb.show();
    nb.TabBar().resize(nb.width(), 40);
    EXPECT_EQ(nb.height(), nb.TabBar().height() + 1);
}

} // namespace
