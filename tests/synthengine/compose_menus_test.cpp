// The step pages' "Compose", "Alter" and "Cmd" menus and the compose preset menus, clicked
// as a user would.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "foundation/folders.h"
#include "foundation/undo_manager.h"
#include "scripted_user_interface.h"
#include "support/layer_test_card.h"
#include "synthengine/compose_menus.h"
#include "test_files.h"

namespace {
using namespace synth;
using synth_test::LayerTestCard;

// A one-voice card with a fixed random seed, so composed steps and random picks repeat from run to
// run.
struct Card : LayerTestCard {
    Card() : LayerTestCard(true, 1, true)
    {
        Initialize();
        Build(1);
        auto g = std::make_shared<std::mt19937>(5);
        RandomSource = [g] { return std::uniform_real_distribution<float>(0.0f, 1.0f)(*g); };
    }
};

// Points the global PresetsFolder at a temporary folder for each test. oldPresets is filled when
// the fixture is constructed, before SetUp changes the global, and TearDown puts it back before
// the folder is removed.
struct ComposeMenus : testing::Test {
    tlv_test::TempDir dir;
    std::string oldPresets = PresetsFolder;
    void SetUp() override { PresetsFolder = dir.Path(); }
    void TearDown() override { PresetsFolder = oldPresets; }
};

std::vector<std::string> Captions(const TMenuItemModel& M)
{
    std::vector<std::string> c;
    for (const auto& i : M.Items)
        c.push_back(i->Caption);
    return c;
}

// Goes down one menu level per caption and returns null when one is missing. If captions repeat on
// a level the last one wins. The result points into M and is valid only as long as that menu.
const TMenuItemModel* Find(const TMenuItemModel& M, std::initializer_list<std::string> Path)
{
    const TMenuItemModel* at = &M;
    for (const std::string& p : Path) {
        const TMenuItemModel* next = nullptr;
        for (const auto& i : at->Items)
            if (i->Caption == p) next = i.get();
        if (!next) return nullptr;
        at = next;
    }
    return at;
}

// Runs the item's handler as a click would. A failed ASSERT leaves only this function, so the
// calling test goes on after it.
void Click(const TMenuItemModel& M, std::initializer_list<std::string> Path)
{
    const TMenuItemModel* i = Find(M, Path);
    ASSERT_NE(i, nullptr) << *Path.begin();
    ASSERT_TRUE(i->OnClick);
    i->OnClick(*i);
}

TEST_F(ComposeMenus, Seq64ComposeMenu)
{
    Card card;
    TMenuItemModel menu;
    FillSeq64ComposeMenu(card, 0, menu);
    const std::vector<std::string> top{"Compose", "Random",   "Params", "Change", "Predef", "Chord",
                                       "Other",   "Settings", "-",      "Undo",   "Redo"};
    EXPECT_EQ(Captions(menu), top);
    EXPECT_FALSE(Find(menu, {"Undo"})->Enabled);
    EXPECT_EQ(Find(menu, {"Compose"})->Hint, "Compose the steps using the current compose parameters.");
    EXPECT_EQ(Captions(*Find(menu, {"Other"})).size(), 9u);
    const TMenuItemModel* chords = Find(menu, {"Chord"});
    ASSERT_EQ(chords->Items.size(), ChordTable().size());
    EXPECT_TRUE(chords->Items[0]->Checked);
    // Long chord lists start a new column at entry 16.
    EXPECT_TRUE(chords->Items.size() <= 16 || chords->Items[16]->Break);

    Click(menu, {"Predef", "Groove Fine"});
    EXPECT_EQ(card.Seq64Compose.tieChance, 25);
    EXPECT_EQ(card.Seq64Compose.min[0], -3);
    Click(menu, {"Chord", ChordTable()[1].Name});
    EXPECT_EQ(card.Seq64Compose.chord, 1);
    EXPECT_EQ(card.Seq64Compose.chordChance, 100);
    // The preset and the chord each composed once, and each compose is one undo entry.
    EXPECT_EQ(card.SeqHistory[0].Manager()->Count(), 2);

    // Enabled and checked states are set when a menu is filled, so a second menu is needed to see
    // the changes.
    TMenuItemModel again;
    FillSeq64ComposeMenu(card, 0, again);
    EXPECT_TRUE(Find(again, {"Undo"})->Enabled);
    EXPECT_FALSE(Find(again, {"Redo"})->Enabled);
    EXPECT_TRUE(Find(again, {"Chord", ChordTable()[1].Name})->Checked);

    tlv_test::ScriptedUserInterface ui;
    // The message has to be scripted before the click that shows it.
    ui.ExpectMessage("Constant is every beat", mrOk);
    Click(menu, {"Predef", "Whats this?"});
}

TEST_F(ComposeMenus, PresetMenusWalkTheFolderTree)
{
    Card card;
    const std::string root = card.GetSubPresetFolder(kSeq64PresetGroup);
    Seq64ComposeSettings s;
    Seq64ComposeDefaults(s);
    s.stepChance = 33;
    // The upper-case extension shows that files are matched without regard to case. The text file
    // written below must be ignored.
    ASSERT_TRUE(Seq64PresetWrite(s, root + "b.SEQ64"));
    s.stepChance = 44;
    // The empty folder must not appear as a submenu of "sub".
    std::filesystem::create_directories(root + "sub/empty");
    ASSERT_TRUE(Seq64PresetWrite(s, root + "sub/a.seq64"));
    tlv_test::WriteFileText(root + "c.txt", "x");
    // Files in subfolders come before those of the folder itself.
    EXPECT_EQ(CollectPresetFiles(root, ".seq64"), (std::vector<std::string>{root + "sub/a.seq64", root + "b.SEQ64"}));

    TMenuItemModel menu;
    FillSeq64ComposeMenu(card, 0, menu);
    const TMenuItemModel* change = Find(menu, {"Change"});
    EXPECT_EQ(Captions(*change), (std::vector<std::string>{"sub", "b"}));
    EXPECT_EQ(Captions(*Find(*change, {"sub"})), std::vector<std::string>{"a"});
    EXPECT_EQ(Find(*change, {"b"})->Hint, root + "b.SEQ64");

    Click(menu, {"Change", "b"});
    EXPECT_EQ(card.Seq64Compose.stepChance, 33);
    // "Change" only loads settings, so no undo history exists yet. "Params" also composes and
    // makes the first entry, and "Random" the second.
    EXPECT_EQ(card.SeqHistory[0].Manager(), nullptr); // loaded, not composed
    Click(menu, {"Params", "sub", "a"});
    EXPECT_EQ(card.Seq64Compose.stepChance, 44);
    EXPECT_EQ(card.SeqHistory[0].Manager()->Count(), 1);
    Click(menu, {"Random"});
    EXPECT_EQ(card.SeqHistory[0].Manager()->Count(), 2);

    // A preset that cannot be read leaves the settings; the compose still runs.
    const uint8_t kept = card.Seq64Compose.stepChance;
    tlv_test::WriteFileBytes(root + "bad.seq64", {9, 0, 0, 0});
    // The menu is filled again because the earlier one was built before the bad file existed.
    TMenuItemModel fresh;
    FillSeq64ComposeMenu(card, 0, fresh);
    Click(fresh, {"Params", "bad"});
    EXPECT_EQ(card.Seq64Compose.stepChance, kept);
    EXPECT_EQ(card.SeqHistory[0].Manager()->Count(), 3);

    // No Rozu presets: "Random" does nothing.
    TMenuItemModel rozu;
    FillRozuComposeMenu(card, rozu);
    EXPECT_TRUE(Find(rozu, {"Params"})->Items.empty());
    Click(rozu, {"Random"});
    EXPECT_EQ(card.RozuHistory.Manager(), nullptr);
    // The random value scales to an index: 0.99 * 2 = 1.98 picks entry 1. An empty list gives an
    // empty name.
    EXPECT_EQ(PickPresetFile({"a", "b"}, 0.99f), "b");
    EXPECT_EQ(PickPresetFile({}, 0.5f), "");
}

TEST_F(ComposeMenus, AlterAndCmdMenus)
{
    Card card;
    TMenuItemModel alter;
    FillSeq64AlterMenu(card, 0, alter);
    ASSERT_EQ(alter.Items.size(), 22u);
    EXPECT_EQ(alter.Items[11]->Caption, "Shift right 4");
    EXPECT_TRUE(alter.Items[11]->Break);
    Click(alter, {"Transpose Up 12"});
    // Step 40 started at 0, so the transpose reaches beyond the first 32 steps.
    EXPECT_EQ(card.GetParameterInt(LayerTestCard::P64(Seq64StepRole(0, 40, 0))), 12);

    // The clipboard is not part of the card and outlives it, so it is emptied to make "Paste
    // Steps" start disabled whatever ran before.
    Seq64StepClipboard() = {};
    TMenuItemModel cmd;
    FillSeq64CmdMenu(card, 0, cmd);
    EXPECT_EQ(Captions(cmd),
              (std::vector<std::string>{"Route", "Reset", "Beat", "LenX", "Curve", "Center", "Amp", "All Zero",
                                        "All Off", "Copy Steps", "Paste Steps", "-", "Undo", "Redo"}));
    EXPECT_FALSE(Find(cmd, {"Paste Steps"})->Enabled);
    const auto lenX = Captions(*Find(cmd, {"LenX"}));
    ASSERT_EQ(lenX.size(), 28u);
    EXPECT_EQ(lenX[1], "Tie");
    EXPECT_EQ(lenX[7], "0.00");
    EXPECT_EQ(lenX[27], "2.00");
    EXPECT_EQ(Captions(*Find(cmd, {"Curve"})).back(), "1.00");
    EXPECT_EQ(Find(cmd, {"Amp"})->Items.size(), 23u);
    Click(cmd, {"LenX", "Tie"});
    // Step lengths and curves are stored in thousandths: the tie entry gives 1000 and a curve of
    // 0.35 gives 350.
    EXPECT_EQ(card.GetParameterInt(LayerTestCard::P64(Seq64StepRole(0, 63, 1))), 1000);
    Click(cmd, {"Curve", "0.35"});
    EXPECT_EQ(card.GetParameterInt(LayerTestCard::P64(Seq64StepRole(0, 5, 2))), 350);
    Click(cmd, {"Route", "Level"});
    EXPECT_EQ(card.GetParameterInt(LayerTestCard::P64(Seq64Role(0, kS64LvlAmt))), 100);
    Click(cmd, {"Beat", "Sixteenth"});
    EXPECT_EQ(card.GetParameterInt(LayerTestCard::P64(Seq64Role(0, kS64Len))), 30);
    Click(cmd, {"Copy Steps"});
    TMenuItemModel cmd2;
    FillSeq64CmdMenu(card, 0, cmd2);
    EXPECT_TRUE(Find(cmd2, {"Paste Steps"})->Enabled);
    // Route, beat and copy add no undo entries.
    EXPECT_EQ(card.SeqHistory[0].Manager()->Count(), 3); // transpose, LenX, Curve

    TMenuItemModel rozu;
    FillRozuCmdMenu(card, rozu);
    EXPECT_EQ(Captions(*Find(rozu, {"Reset"})).size(), 10u);
    card.SetParameter(LayerTestCard::P64(RozuStepRole(3, kRozuBend)), 40);
    Click(rozu, {"Reset", "Step Bend"});
    EXPECT_EQ(card.GetParameterInt(LayerTestCard::P64(RozuStepRole(3, kRozuBend))), 0);
    TMenuItemModel compose;
    FillRozuComposeMenu(card, compose);
    EXPECT_EQ(Captions(compose).size(), 18u);
    // 60 + 12 would be 72 and stops at 64, the same upper limit as for the sequencer steps.
    card.SetParameter(LayerTestCard::P64(RozuStepRole(0, kRozuPch)), 60);
    Click(compose, {"Transpose 12"});
    EXPECT_EQ(card.GetParameterInt(LayerTestCard::P64(RozuStepRole(0, kRozuPch))), 64);
}

} // namespace
