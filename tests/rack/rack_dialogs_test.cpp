// The models of the rack's dialogs: the plug-in explorer, the card properties and the CPU usage.
#include <gtest/gtest.h>

#include "rack/card_properties.h"
#include "rack/rack_config.h"
#include "rack/cpu_usage.h"
#include "rack/plugin_explorer.h"
#include "rack/rack_window_commands.h"
#include "support/rack_fixture.h"
#include "test_files.h"

using namespace rack_test;

namespace {

// Searches depth first and compares captions exactly, so a node is tested before its children and
// the first match in tree order wins. The result is a bare pointer into the explorer's own tree:
// it must not outlive the explorer, and it is null when nothing matches, so callers check it
// before use.
const rack::ExplorerNode* FindNode(const std::vector<std::unique_ptr<rack::ExplorerNode>>& Nodes,
                                   const std::string& Caption)
{
    for (const auto& n : Nodes) {
        if (n->Caption == Caption) return n.get();
        if (const rack::ExplorerNode* inner = FindNode(n->Children, Caption)) return inner;
    }
    return nullptr;
}

// Keeps the native menu and the menu set side by side because the set holds only a pointer to the
// menu. A copy of this struct would still point at the original's menu. Tests may add further
// menus to the set, but do so before they build the explorer from it.
struct ExplorerRack {
    RackFixture f;
    TMenuItemModel native;
    TSynth::PluginMenus menus;
    ExplorerRack()
    {
        native.Caption = "Native";
        rack::BuildNativeMenu(native, [](const TMenuItemModel&) {});
        menus.Instruments = &native;
    }
};

} // namespace

TEST(PluginExplorer, InsertsArePlacedDiagonallyThirtyTwoPixelsApartAndWrap)
{
    ExplorerRack r;
    int32_t modified = 0;
    rack::PluginExplorer explorer(*r.f.Rack, r.menus, {100, 60}, {1000, 700}, false);
    // Counts the notifications: five inserts must give exactly five, one for each card placed.
    explorer.MarkSongModified = [&] { ++modified; };
    const rack::ExplorerNode* card = FindNode(explorer.Roots(), "Freeverb");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->Data, "SPFREEVERB1LIB.DLL");
    for (int32_t i = 0; i < 5; ++i) {
        ASSERT_TRUE(explorer.Insert(card));
        // The first card lands on the starting point itself and the step is taken afterwards, so
        // the lefts run 100, 132, 164, 196, 228 and the tops 60, 92, 124, 156, 188.
        EXPECT_EQ(r.f.Places.back().Left, 100 + 32 * i);
        EXPECT_EQ(r.f.Places.back().Top, 60 + 32 * i);
    }
    EXPECT_EQ(modified, 5);
    // Successful inserts alone do not make this true. This explorer was built with false as its
    // last argument; the next test passes true and gets true after a single insert.
    EXPECT_FALSE(explorer.CloseWithOk());

    // Past the area's edges the placement comes back in.
    rack::PluginExplorer edge(*r.f.Rack, r.menus, {990, 690}, {1000, 700}, false);
    edge.Insert(card);
    // The step gives 990 + 32 = 1022, which is past the width of 1000. Taking the width off leaves
    // 22, and a further 32 gives 54. The height works the same way: 690 + 32 - 700 + 32 = 54.
    EXPECT_EQ(edge.Placement().X, 990 + 32 - 1000 + 32);
    EXPECT_EQ(edge.Placement().Y, 690 - 700 + 64);
}

TEST(PluginExplorer, ExchangeModeClosesOnTheFirstInsertAndGroupsAreNoPlugins)
{
    ExplorerRack r;
    rack::PluginExplorer explorer(*r.f.Rack, r.menus, {0, 0}, {1000, 700}, true);
    const rack::ExplorerNode* group = FindNode(explorer.Roots(), "Reverb");
    ASSERT_NE(group, nullptr);
    ASSERT_FALSE(group->Children.empty());
    tlv_test::ScriptedUserInterface ui;
    // One answer is scripted for two failing inserts. The second passes true for the double click,
    // so it must fail without a prompt, and the prompt count below stays at 1.
    ui.ExpectMessage(rack::kNotAPlugin, mrOk, mtInformation);
    const int32_t before = r.f.Rack->Cards.Count();
    EXPECT_FALSE(explorer.Insert(group));
    EXPECT_FALSE(explorer.Insert(group, true)); // a double click says nothing
    EXPECT_EQ(ui.Prompts().size(), 1u);
    EXPECT_EQ(r.f.Rack->Cards.Count(), before);
    // Failed inserts must not count as the exchange: the explorer reports Ok only once a real
    // plug-in has gone in.
    EXPECT_FALSE(explorer.CloseWithOk());
    EXPECT_TRUE(explorer.Insert(group->Children[0].get()));
    EXPECT_TRUE(explorer.CloseWithOk());
}

TEST(PluginExplorer, HiddenAndDisabledItemsAreAbsent)
{
    ExplorerRack r;
    TMenuItemModel vst;
    vst.Caption = "VST";
    // Builds one plug-in item. The hint holds the path, and that is what the explorer hands on as
    // the node's data.
    auto add = [&](const std::string& Caption, bool Enabled) {
        auto item = std::make_unique<TMenuItemModel>();
        item->Caption = Caption;
        item->Tag = rack::kVstItemTag;
        item->Hint = "/plugins/" + Caption + ".so";
        item->Enabled = Enabled;
        item->OnClick = [](const TMenuItemModel&) {};
        vst.Add(std::move(item));
    };
    add("&Comb", true);
    add("Off", false);
    r.menus.Others = &vst;
    rack::PluginExplorer explorer(*r.f.Rack, r.menus, {0, 0}, {1000, 700}, false);
    // The two roots are the VST menu and the native one, with the VST menu first although the
    // native menu was set earlier.
    ASSERT_EQ(explorer.Roots().size(), 2u);
    EXPECT_EQ(explorer.Roots()[0]->Caption, "VST");
    const rack::ExplorerNode* comb = FindNode(explorer.Roots(), "Comb");
    ASSERT_NE(comb, nullptr);
    // The ampersand is dropped from the caption only. The path has to stay as it was written, or
    // it would name another file.
    EXPECT_EQ(comb->Data, "/plugins/&Comb.so");
    EXPECT_EQ(FindNode(explorer.Roots(), "Off"), nullptr);
    EXPECT_NE(FindNode(explorer.Roots(), "Clarinet"), nullptr); // every native caption has its card now
}

TEST(CardProperties, HeightFollowsTheRowsUpToTwoHundredAndThenScrolls)
{
    cards_test::TestEffect card;
    card.Properties.clear();
    // The height is 4 + 26 for each row + 75, capped at 200. No rows give 79, three give 157, and
    // twenty would need 599, so they are cut to 200 and scroll.
    struct Case {
        size_t Count;
        int32_t Height;
        bool Scrolls;
    } cases[] = {{0, 79, false}, {3, 4 + 3 * 26 + 75, false}, {20, 200, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Count);
        card.Properties.assign(c.Count, {"P", "hint", 2, 0});
        rack::CardPropertiesModel model(card);
        EXPECT_EQ(model.PreferredHeight(), c.Height);
        EXPECT_EQ(model.Scrolls(), c.Scrolls);
        EXPECT_EQ(model.DialogHeight(120, 30), 150 + c.Height);
        ASSERT_EQ(model.Rows().size(), c.Count);
        if (c.Count > 1) {
            // The second row starts at 4 + 26 = 30, the same top margin and row height that the
            // total is built from.
            EXPECT_EQ(model.Rows()[1].Editor, Bounds(100, 30, 120, 21));
        }
    }
}

TEST(CardProperties, OkWritesBackCancelLeavesTheCardAndAnEmptyCaptionIsRefused)
{
    cards_test::TestEffect card;
    card.ProductString = "Echo";
    card.Properties = {{"Midi Channel", "", 2, 1}, {"Mode", "", 5, 0}};
    {
        // The model edits its own copies of the caption and values, so letting it go out of scope
        // without Accept leaves the card untouched.
        rack::CardPropertiesModel model(card);
        model.SetValue(0, 9);
        model.Caption = "Echo 2";
        // Dropped without Ok: Cancel.
    }
    EXPECT_EQ(card.Properties[0].Value, 1);
    EXPECT_EQ(card.ProductString, "Echo");

    rack::CardPropertiesModel model(card);
    model.SetValue(1, 3);
    model.SetValue(7, 3); // no such row
    model.Caption.clear();
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage(rack::kMustHaveCaption, mrOk, mtInformation);
    // A refused Accept writes nothing at all, not even the valid change to the second row. The
    // model keeps that change, so the later Accept stores the 3 without setting it again.
    EXPECT_FALSE(model.Accept());
    EXPECT_EQ(card.Properties[1].Value, 0);
    model.Caption = "Slap";
    model.Description = "Short echo";
    EXPECT_TRUE(model.Accept());
    EXPECT_EQ(card.Properties[1].Value, 3);
    EXPECT_EQ(card.ProductString, "Slap");
    EXPECT_EQ(card.Description, "Short echo");
}

TEST(CpuUsage, PercentOfOneBlockAndAFreeFigureThatMayGoNegative)
{
    RackFixture f;
    TRizudUdivRecord* a = f.Add(MakeEffect);
    TRizudUdivRecord* b = f.Add(MakeEffect);
    constexpr double kTicksPerMs = 1000.0;
    f.Rack->Master->SetBlockNs(100); // 0.1 ms
    a->Card()->SetBlockNs(500);      // 0.5 ms
    // Timed on the counter: 625 ticks of 0.4 ns, 250 ns.
    b->Card()->SetBlockTicks(625, 0.4);
    // With 1000 ticks to the full load, 500 is 50%, the master's 100 is 10% and b's 250 is 25%.
    // Free is what remains: 100 - 10 - 50 - 25 = 15.
    rack::CpuFigures figures = rack::ComputeCpuFigures(*f.Rack, kTicksPerMs);
    // Two cards were added but there are three rows. The first added card is at index 1, and its
    // number is the index plus one.
    ASSERT_EQ(figures.Rows.size(), 3u);
    EXPECT_EQ(figures.Rows[1].Percent, "50.00%");
    EXPECT_EQ(figures.Rows[1].Number, "2");
    EXPECT_EQ(figures.Rows[1].Plugin, std::to_string(a->Card()->PortNumber) + "-" + a->Card()->ProductString);
    EXPECT_EQ(figures.Master, "Master process = 10.00");
    EXPECT_EQ(figures.Free, "CPU % Free = 15.00");
    EXPECT_EQ(figures.Sampler, "Internal Sampler:- 0.00%");

    b->Card()->SetBlockNs(900);
    figures = rack::ComputeCpuFigures(*f.Rack, kTicksPerMs);
    // At 900 the second card alone takes 90%, so 100 - 10 - 50 - 90 = -50. The figure is not
    // clamped at zero, which lets an overload show.
    EXPECT_EQ(figures.Free, "CPU % Free = -50.00");
}

TEST(CpuUsage, UpdatePeriodFileIsSizeChecked)
{
    tlv_test::TempDir dir;
    const std::string file = dir.File("CPUDlg.Set");
    // The file does not exist yet, and the default of 200 is returned.
    EXPECT_EQ(rack::ReadCpuUpdatePeriod(file), 200);
    // Only a file of exactly the right size with a positive number replaces the default. The
    // lengths are given explicitly because a string built from a bare literal stops at its first
    // zero byte, which would shorten the four-byte cases.
    struct Case {
        std::string Bytes;
        int32_t Period;
    } cases[] = {{"", 200},
                 {std::string("\x2c\x01", 2), 200},
                 {std::string("\x2c\x01\x00\x00", 4), 300},
                 {std::string("\xff\xff\xff\xff", 4), 200},
                 {std::string("\x00\x00\x00\x00", 4), 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Bytes.size());
        tlv_test::WriteFileText(file, c.Bytes);
        EXPECT_EQ(rack::ReadCpuUpdatePeriod(file), c.Period);
    }
    ASSERT_TRUE(rack::WriteCpuUpdatePeriod(file, 450));
    EXPECT_EQ(rack::ReadCpuUpdatePeriod(file), 450);
}

// The stored code is not the position in the list. In kind 10 "Seconds" comes first but stores 1,
// while "Milliseconds" stores 0. Each case therefore checks both directions: code to shown item,
// and chosen item to code.
TEST(CardProperties, EachKindHasItsEditorAndAChosenItemStoresItsCode)
{
    struct Case {
        int32_t Kind;
        rack::PropertyEditor Editor;
        const char* First;  // the list's first item
        int32_t StoredCode; // shown as the item below
        const char* ShownItem;
        const char* ChosenItem; // chosen, stores the code below
        int32_t ChosenCode;
    } cases[] = {
        {5, rack::PropertyEditor::List, "Switch", 8, "Knob Line", "Vertical Fader", 2},
        {6, rack::PropertyEditor::List, "Range", 49, "Kilohertz", "Percentage", 34},
        {7, rack::PropertyEditor::List, "Controller", 21, "NRPN", "Channel Aftertouch", 208},
        {8, rack::PropertyEditor::List, "Small", 2, "Large", "Default", 1},
        {10, rack::PropertyEditor::List, "Seconds", 0, "Milliseconds", "Seconds", 1},
        {11, rack::PropertyEditor::List, "Normal", 1, "Tile", "Stretch", 2},
        {12, rack::PropertyEditor::List, "Horizontal", 1, "Vertical", "Horizontal", 0},
        {13, rack::PropertyEditor::List, "Meter", 1, "Led", "Meter", 0},
        {14, rack::PropertyEditor::List, "Red", 2, "Blue", "Green", 1},
        {15, rack::PropertyEditor::List, "Periodic", 1, "Average", "Periodic", 0},
        {16, rack::PropertyEditor::List, "None", 3, "Test And Silence", "Add noise", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Kind);
        cards_test::TestEffect card;
        // Accept refuses an empty caption, so the card needs a name before the values can be
        // written back.
        card.ProductString = "Echo";
        card.Properties = {{"P", "", c.Kind, c.StoredCode}};
        const rack::PropertyView view = rack::ViewOf(card.Properties[0]);
        EXPECT_EQ(view.Editor, c.Editor);
        ASSERT_FALSE(view.Items.empty());
        EXPECT_EQ(view.Items.front(), c.First);
        // Stops here on a negative selection, which the cast to size_t below would turn into a
        // huge index.
        ASSERT_GE(view.Selected, 0);
        EXPECT_EQ(view.Items[size_t(view.Selected)], c.ShownItem);
        const auto chosen = std::find(view.Items.begin(), view.Items.end(), std::string(c.ChosenItem));
        ASSERT_NE(chosen, view.Items.end());
        rack::CardPropertiesModel model(card);
        model.SetItem(0, int32_t(chosen - view.Items.begin()));
        // The index one past the end must be ignored, leaving the item chosen just before as the
        // one that Accept stores.
        model.SetItem(0, int32_t(view.Items.size())); // no such item: nothing changes
        ASSERT_TRUE(model.Accept());
        EXPECT_EQ(card.Properties[0].Value, c.ChosenCode);
    }
}

TEST(CardProperties, TrueFalseNumbersAndTextsAreEditedInTheirOwnValues)
{
    cards_test::TestEffect card;
    card.ProductString = "Echo";
    card.Properties = {{"On", "", rack::kBooleanProperty},       {"Count", "", rack::kIntegerProperty, 4},
                       {"Depth", "", rack::kRealProperty},       {"Label", "", rack::kTextProperty},
                       {"CC", "", rack::kControllerProperty, 1}, {"Odd", "", 99, 5}};
    card.Properties[2].Real = 0.5;
    // Runs parallel to the properties above, entry by entry. The last one, kind 99, gets no
    // editor.
    const rack::PropertyEditor editors[] = {rack::PropertyEditor::TrueFalse,  rack::PropertyEditor::Integer,
                                            rack::PropertyEditor::Real,       rack::PropertyEditor::Text,
                                            rack::PropertyEditor::Controller, rack::PropertyEditor::None};
    for (size_t i = 0; i < card.Properties.size(); ++i)
        EXPECT_EQ(rack::ViewOf(card.Properties[i]).Editor, editors[i]) << i;
    EXPECT_EQ(rack::ViewOf(card.Properties[0]).Items, (std::vector<std::string>{"True", "False"}));
    // The flag was left at its default of false, and "False" is the second item. Choosing item 0
    // below therefore turns it on.
    EXPECT_EQ(rack::ViewOf(card.Properties[0]).Selected, 1);

    rack::CardPropertiesModel model(card);
    model.SetItem(0, 0);
    model.SetNumber(1, 6.5); // whole numbers are rounded, halves to even
    model.SetNumber(2, -1.25);
    // Texts are cut to 255 characters, so 300 go in and 255 are stored.
    model.SetText(3, std::string(300, 'a'));
    model.SetNumber(4, 74.4);
    ASSERT_TRUE(model.Accept());
    EXPECT_TRUE(card.Properties[0].Boolean);
    // 6.5 lies halfway and goes to the even 6; rounding halves up would give 7.
    EXPECT_EQ(card.Properties[1].Value, 6);
    EXPECT_DOUBLE_EQ(card.Properties[2].Real, -1.25);
    EXPECT_EQ(card.Properties[3].Text, std::string(255, 'a'));
    EXPECT_EQ(card.Properties[4].Value, 74);
    EXPECT_EQ(card.Properties[5].Value, 5) << "a kind the program does not know keeps its value";
}
