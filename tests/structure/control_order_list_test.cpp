/*
 * Checks the list used to reorder panel controls: opening it closes the gaps in their order, and
 * Move writes the new orders straight into the controls. Results are compared in creation order,
 * so a vector such as {6, 5, 7, 8} tells which control holds which index.
 */
#include <gtest/gtest.h>

#include <vector>

#include "structure/control_order_list.h"
#include "support/panel_controllers.h"
#include "support/test_host.h"

namespace {

std::vector<int32_t> Orders(const std::vector<TSPGuiControl*>& C)
{
    std::vector<int32_t> v;
    for (const TSPGuiControl* c : C)
        v.push_back(c->ControlOrder);
    return v;
}

TEST(ControlOrderList, OpeningRenumbersFromTheFirstIndex)
{
    sct_test::Design d;
    std::vector<TSPGuiControl*> c;
    for (int32_t order : {9, 3, 20})
        c.push_back(&sct_test::AddController(d, 26, order));
    sct::ControlOrderList list(d.Master.Root());
    // Numbering starts at the lowest order found, 3, and closes the gaps: 3 stays, 9 becomes 4 and
    // 20 becomes 5.
    EXPECT_EQ(Orders(c), (std::vector<int32_t>{4, 3, 5}));
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{"3 :  : c3", "4 :  : c9", "5 :  : c20"}));
}

TEST(ControlOrderList, MovesSwapNeighboursAndClampAtTheEnds)
{
    sct_test::Design d;
    std::vector<TSPGuiControl*> c;
    for (int32_t order : {5, 6, 7, 8})
        c.push_back(&sct_test::AddController(d, 26, order));
    sct::ControlOrderList list(d.Master.Root());
    struct Step {
        int32_t Line, D;
        std::vector<int32_t> Orders;
        int32_t Current;
    } steps[] = {
        {1, -1, {6, 5, 7, 8}, 0},  // the selected line swaps with the one above
        {-1, -1, {6, 4, 7, 8}, 0}, // the top line only goes lower
        {3, +10, {6, 4, 7, 8}, 3}, // the last line cannot pass the largest index
    };
    // The steps share one list, so each begins with the orders and selection the previous one
    // left. A Line of -1 keeps the selection: the control moved to the top by the first step, now
    // at 5, goes on to 4.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.D);
        list.Lines();
        if (s.Line >= 0) {
            list.Selected.assign(4, false);
            list.Selected[size_t(s.Line)] = true;
        }
        list.Move(s.D);
        EXPECT_EQ(Orders(c), s.Orders);
        EXPECT_EQ(list.CurrentLine(), s.Current);
    }
    list.ToMidiNumbers();
    // The second control ended at order 4, and that order is copied into its MIDI number.
    EXPECT_EQ(c[1]->MidiNumber, 4);
}

} // namespace
