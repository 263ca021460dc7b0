/*
 * Checks the order index of panel controls and what is derived from it: the parameter list, the
 * numbering after a paste or an old file, and MIDI numbers. Setting an index does not settle
 * conflicts; a separate call on the master or on a level does that. Master.Changed rebuilds the
 * parameter list, so tests that use parameters call it after adding controls. Values are kept per
 * program unless a control is left out of presets.
 */
#include <gtest/gtest.h>
#include <vector>

#include "spmodules/gui_control.h"
#include "structure/sp_list.h"
#include "structure/sp_master.h"
#include "support/test_host.h"

namespace {

using sct_test::Design;

class Controller : public TSPGuiController {};
// A panel control that drives no value (a label, a picture).
class Decoration : public TSPGuiControl {};

template <class T> T& Attach(Design& d, TSPList* Level = nullptr)
{
    TSPList& l = Level ? *Level : d.Master.Root();
    TProcessorInfo info;
    info.TypeId = 100;
    info.NewProcessor = true;
    auto m = std::make_unique<T>();
    // The reference is taken before ownership moves to the level, and stays usable while the level
    // holds the module.
    T& ref = *m;
    EXPECT_TRUE(l.AttachProcessor(std::move(m), info));
    return ref;
}

// The index is set after attaching and is not resolved, so a test can set up gaps and duplicates
// on purpose.
Controller& AddController(Design& d, int32_t Order, TSPList* Level = nullptr, bool InPresets = true)
{
    Controller& c = Attach<Controller>(d, Level);
    c.SetControlIndex(Order);
    c.SetInPresets(InPresets);
    return c;
}

std::vector<int32_t> Orders(const std::vector<Controller*>& List)
{
    std::vector<int32_t> out;
    for (auto* c : List)
        out.push_back(c->ControlOrder);
    return out;
}

TEST(ControlOrder, ATakenIndexMovesTheOthersTowardTheFreeOne)
{
    struct Case {
        std::vector<int32_t> Before;
        size_t Edited;
        int32_t NewIndex;
        std::vector<int32_t> After;
    };
    // The edited control's old place is the gap that the others close up to. In the first case C
    // leaves 2 for 0, so A goes from 0 to 1 and B from 1 to 2. In the fourth, -1 is no valid
    // index, and with 0 and 4 taken the first free one is 1.
    const Case cases[] = {
        {{0, 1, 2}, 2, 0, {1, 2, 0}},  // C to the front: A and B move up
        {{0, 1, 2}, 0, 2, {2, 0, 1}},  // A to the end: B and C move down
        {{0, 1, 2}, 1, 7, {0, 1, 2}},  // out of range: the first free index
        {{0, 4, 2}, 2, -1, {0, 4, 1}}, //
        {{0, 1, 3}, 2, 2, {0, 1, 2}},  // free place: nothing else moves
    };
    for (const Case& k : cases) {
        Design d;
        std::vector<Controller*> cs;
        for (int32_t o : k.Before)
            cs.push_back(&AddController(d, o));
        cs[k.Edited]->SetControlIndex(k.NewIndex);
        d.Master.ResolveControlIndex(*cs[k.Edited]);
        EXPECT_EQ(Orders(cs), k.After) << k.Edited << " to " << k.NewIndex;
    }
}

TEST(ControlOrder, ParametersFollowTheOrderWithoutGaps)
{
    Design d;
    d.Master.ParameterBase = 10;
    Controller& a = AddController(d, 9);
    Controller& b = AddController(d, 0);
    Attach<Decoration>(d);
    Controller& c = AddController(d, 5);
    auto& hidden = d.AddNest();
    Controller& inside = AddController(d, 1, hidden.Inner.get());
    d.Master.Changed();
    // Sorted by order, b (0), c (5) and a (9) become parameters 10, 11 and 12, counted from
    // ParameterBase. The decoration drives no value and uses up no number.
    EXPECT_EQ(d.Master.Parameters(), (std::vector<TSPGuiControl*>{&b, &c, &a}));
    EXPECT_EQ(b.ParameterIndex, 10);
    EXPECT_EQ(c.ParameterIndex, 11);
    EXPECT_EQ(a.ParameterIndex, 12);
    // Off its parent's panel a nested controller is no parameter and is not counted.
    EXPECT_EQ(inside.ParameterIndex, -1);
    int32_t n = 0;
    d.Master.Root().CountControllers(n);
    EXPECT_EQ(n, 3);

    hidden.InPanel = true;
    d.Master.Changed();
    EXPECT_EQ(d.Master.Parameters().size(), 4u);
    // Once the nested level shows in the panel, its controller with order 1 falls between b (0)
    // and c (5), so it takes 11 and the later ones move up.
    EXPECT_EQ(inside.ParameterIndex, 11);
}

TEST(ControlOrder, PastedControllersComeAfterTheRest)
{
    Design d;
    AddController(d, 0);
    AddController(d, 1);
    auto& nest = d.AddNest();
    nest.InPanel = true;
    Controller& x = AddController(d, 1, nest.Inner.get());
    Controller& y = AddController(d, 0, nest.Inner.get());
    Controller& z = AddController(d, 4, nest.Inner.get());
    // The root already uses 0 and 1, so the nested controls continue from 2 and keep their
    // relative order: y (0), x (1) and z (4) become 2, 3 and 4.
    nest.Inner->AppendControlIndexes();
    EXPECT_EQ(Orders({&y, &x, &z}), (std::vector<int32_t>{2, 3, 4}));
    // On the root: everything from 0 in its present order.
    d.Master.Root().AppendControlIndexes();
    EXPECT_EQ(Orders({&y, &x, &z}), (std::vector<int32_t>{2, 3, 4}));
}

TEST(ControlOrder, OldFilesAreRenumberedInTreeOrder)
{
    for (const char* version : {"1.04", "1.07", "2.03"}) {
        Design d;
        Controller& a = AddController(d, 7);
        auto& nest = d.AddNest();
        Controller& inner = AddController(d, 7, nest.Inner.get(), false);
        Controller& b = AddController(d, 3);
        d.Master.RenumberControlsForVersion(version);
        const bool renumbered = std::string(version) == "1.04";
        // Renumbering ignores the stored orders and follows the tree: a, then the nested control,
        // then b. The duplicate 7s are thereby separated. The newer versions keep their orders,
        // duplicates included.
        const std::vector<int32_t> expected =
            renumbered ? std::vector<int32_t>{0, 1, 2} : std::vector<int32_t>{7, 7, 3};
        EXPECT_EQ(Orders({&a, &inner, &b}), expected) << version;
    }
}

TEST(ControlOrder, ParameterAccessByNumberAndProgram)
{
    Design d;
    Controller& a = AddController(d, 0);
    a.SetMinText("-10");
    a.SetMaxText("10");
    Controller& shared = AddController(d, 1, nullptr, false);
    d.Master.Changed();
    d.Host.Program = 2;
    // Program -1 stands for the current one, here the host's 2. In the range -10 to 10 the value 5
    // is (5 + 10) / 20 = 0.75 normalized.
    d.Master.SetParameterValue(-1, 0, 5.0f);
    EXPECT_FLOAT_EQ(a.GetNormalized(2), 0.75f);
    EXPECT_FLOAT_EQ(d.Master.GetParameterValue(2, 0), 5.0f);
    EXPECT_FLOAT_EQ(d.Master.GetParameterNormalized(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(d.Master.GetParameterNormalized(9, 0), 0.0f); // no stored value: program 0
    // This control is left out of presets, so it has one value for all programs: what is written
    // under program 4 is read back under 0 and under the current one.
    d.Master.SetParameterNormalized(4, 1, 0.5f);
    EXPECT_FLOAT_EQ(d.Master.GetParameterNormalized(0, 1), 0.5f);
    EXPECT_FLOAT_EQ(shared.GetNormalized(-1), 0.5f);
    // Outside the list: ignored, read as 0.
    d.Master.SetParameterNormalized(0, 2, 1.0f);
    d.Master.SetParameterNormalized(0, -1, 1.0f);
    EXPECT_EQ(d.Master.GetParameterValue(0, 2), 0.0f);
    EXPECT_EQ(d.Master.CurrentProgram(), 2);
}

TEST(ControlOrder, MidiNumbersAcrossTheTree)
{
    Design d;
    Controller& a = AddController(d, 0);
    auto& nest = d.AddNest();
    Controller& hidden = AddController(d, 1, nest.Inner.get(), false);
    Decoration& label = Attach<Decoration>(d, nest.Inner.get());
    a.SetMidiNumber(0);
    hidden.SetMidiNumber(1);
    label.SetMidiNumber(3);
    // 0 is taken on the root and 1 in the nested level, so the search has to cover the whole tree
    // to arrive at 2.
    EXPECT_EQ(d.Master.Root().FirstFreeMidiNumber(), 2);
    // A controller number out of range takes the design's first free one.
    a.SetMidiNumber(200);
    a.PropertiesChanged();
    // The control gave up 0 when it was set to 200, and no other control uses 0, so the first free
    // number is the one it had before.
    EXPECT_EQ(a.MidiNumber, 0);

    hidden.SetControlIndex(6);
    d.Master.Root().OrderToMidiNumbers();
    EXPECT_EQ(hidden.MidiNumber, 6);
    EXPECT_EQ(a.MidiNumber, 0);
}

TEST(ControlOrder, PanelChangesReachTheCurrentProgram)
{
    Design d;
    Controller& a = AddController(d, 0);
    d.Master.Changed();
    d.Host.Program = 1;
    a.SetValueFromPanel(0.25f);
    EXPECT_FLOAT_EQ(a.GetNormalized(1), 0.25f);
    // A panel change is stored for the host's current program and must not leak into the others.
    EXPECT_FLOAT_EQ(a.GetNormalized(0), 0.0f);
}

} // namespace
