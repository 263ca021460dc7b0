// The card menus as data, option choices and the program commands.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/application.h"
#include "foundation/folders.h"
#include "plugins/card_hooks.h"
#include "plugins/dsp_plugin_x.h"
#include "scripted_user_interface.h"
#include "support/test_rack_cards.h"

namespace {
using namespace cards_test;
namespace fs = std::filesystem;

const TMenuItemModel* Find(const TMenuItemModel& m, const std::string& caption)
{
    for (const auto& i : m.Items)
        if (i->Caption == caption) return i.get();
    return nullptr;
}
void Click(const TMenuItemModel* item)
{
    ASSERT_TRUE(item);
    ASSERT_TRUE(item->OnClick);
    item->OnClick(*item);
}

TEST(CardMenus, WindowsOfLaterLayersAreDisabledUntilTheirHooksAreFilled)
{
    TestEffect card;
    card.Initialize();
    const cards::CardHooks saved = cards::Hooks();
    cards::Hooks() = {};
    TMenuItemModel menu;
    card.FillOptionsMenu(menu);
    EXPECT_FALSE(Find(menu, "Controllers")->Enabled);
    EXPECT_FALSE(Find(menu, "Quick Help...")->Enabled);
    std::vector<std::string> shown;
    cards::Hooks().ShowControllerMap = [&](TDSPPLuginX& c) { shown.push_back(&c == &card ? "map" : "?"); };
    cards::Hooks().ShowQuickHelp = [&](TDSPPLuginX& c) { shown.push_back(&c == &card ? "help" : "?"); };
    menu.Clear();
    card.FillOptionsMenu(menu);
    EXPECT_TRUE(Find(menu, "Controllers")->Enabled);
    EXPECT_TRUE(Find(menu, "Quick Help...")->Enabled);
    Click(Find(menu, "Controllers"));
    Click(Find(menu, "Quick Help..."));
    EXPECT_EQ(shown, (std::vector<std::string>{"map", "help"}));
    cards::Hooks() = saved;
}

TEST(CardMenus, OptionsMenuEntriesAndChecks)
{
    TestEffect card;
    card.Initialize();
    TMenuItemModel menu;
    card.FillOptionsMenu(menu);
    std::vector<std::string> top;
    for (const auto& i : menu.Items)
        top.push_back(i->Caption);
    EXPECT_EQ(
        top, (std::vector<std::string>{"Preset Files", "Controllers", "Set Parameter Defaults", "Reset MIDI CC Mode",
                                       "Tempo Sync", "Mod Res", "Theme", "-", "Help...", "Quick Help...", "About..."}));
    card.ResetCCMode = 2;
    menu.Clear();
    card.FillOptionsMenu(menu);
    const TMenuItemModel* cc = Find(menu, "Reset MIDI CC Mode");
    EXPECT_TRUE(Find(*cc, "After program change")->Checked);
    Click(Find(*cc, "Use the global option"));
    EXPECT_EQ(card.ResetCCMode, 0);
    menu.Clear();
    card.FillOptionsMenu(menu);
    EXPECT_TRUE(Find(*Find(menu, "Reset MIDI CC Mode"), "Use the global option")->Checked);

    card.ResetGroupFlags = 0b101;
    menu.Clear();
    card.FillOptionsMenu(menu);
    const TMenuItemModel* reset = Find(menu, "Reset");
    ASSERT_TRUE(reset);
    ASSERT_EQ(reset->Items.size(), 2u);
    EXPECT_EQ(reset->Items[1]->Caption, "Reset Flt");
}

TEST(CardMenus, ForceAllTo1msWinsOverEveryCard)
{
    TestEffect a, b;
    a.Initialize();
    b.Initialize();
    b.ModResolution = 8;
    b.RecomputeModResolution();
    EXPECT_EQ(b.EffectiveModResolution, 8);
    TMenuItemModel menu;
    a.FillOptionsMenu(menu);
    Click(Find(*Find(*Find(menu, "Mod Res"), "Global Option"), "Force All To 1ms"));
    b.RecomputeModResolution();
    EXPECT_EQ(a.EffectiveModResolution, 1);
    EXPECT_EQ(b.EffectiveModResolution, 1);
    cards::GlobalModResolution = 1;
}

TEST(CardMenus, CopyProgramToTheFirstEmptyOne)
{
    TestEffect card;
    card.Initialize();
    for (int i = 0; i < card.ProgramCount; ++i)
        card.SetProgramName(i, i == 3 ? "" : "P" + std::to_string(i));
    card.SetProgram(127);
    card.SetParameterNormalized(kEffectGain, 0.25f);
    card.Programs[127].Values[kEffectGain] = 0.25f;
    EXPECT_TRUE(card.CopyProgram(-2));
    EXPECT_EQ(card.CurrentProgram, 3);
    EXPECT_EQ(card.GetProgramName(3), "P127");
    EXPECT_FLOAT_EQ(card.Programs[3].Values[kEffectGain], 0.25f);
    EXPECT_FALSE(card.CopyCurrentProgramTo(128));
}

TEST(CardMenus, CopyProgramAsksWhere)
{
    TestEffect card;
    card.Initialize();
    card.SetProgram(2);
    card.SetProgramName(2, "Lead");
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectAskText("Where", true, "x9").ExpectMessage("Must be a number from 0 to 127", mrOk);
        EXPECT_FALSE(card.CopyProgram(-1));
    }
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectAskText("Where", true, "200");
        EXPECT_FALSE(card.CopyProgram(-1));
    }
    // Every program named: the search says so and asks.
    for (int i = 0; i < card.ProgramCount; ++i)
        card.SetProgramName(i, "P");
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("No empty program found", mrOk).ExpectAskText("Where", true, "9");
    EXPECT_TRUE(card.CopyProgram(-2));
    EXPECT_EQ(card.CurrentProgram, 9);
}

TEST(CardMenus, StepPresetFileWrapsBothWays)
{
    const fs::path root = fs::temp_directory_path() / ("tlv_presets_" + std::to_string(::getpid()));
    fs::remove_all(root);
    const std::string saved = PresetsFolder;
    PresetsFolder = root.string() + "/";
    TestEffect card;
    card.Initialize();
    const fs::path folder = card.GetPresetFolder();
    fs::create_directories(folder / "sub");
    for (const auto& name : {"a.fxp", "b.fxp", "sub/z.fxp", "notes.txt"})
        card.SaveProgramFile((folder / name).string());
    const auto files = cards::ListPresetFiles(folder.string());
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(fs::path(files[0]).filename(), "z.fxp");

    card.CurrentPresetFileIndex = 2;
    card.StepPresetFile(1);
    EXPECT_EQ(card.CurrentPresetFileIndex, 0);
    card.StepPresetFile(-1);
    EXPECT_EQ(card.CurrentPresetFileIndex, 2);
    card.StepPresetFile(0);
    EXPECT_LE(card.CurrentPresetFileIndex, 2);

    TMenuItemModel menu;
    card.FillProgramMenu(menu);
    EXPECT_TRUE(Find(menu, "sub"));
    EXPECT_TRUE(Find(menu, "a"));
    EXPECT_TRUE(Find(menu, "Save Preset..."));
    PresetsFolder = saved;
    fs::remove_all(root);
}

class RandomCard : public TestEffect {
public:
    void Randomize(const TRandomizeSettings& s) override { Last = s; }
    TRandomizeSettings Last;
};

TEST(CardMenus, RandomizeMenuByFlagsAndItsRequests)
{
    RandomCard card;
    card.Initialize();
    card.RandomizeMenuFlags = (1u << 3) | (1u << 6);
    TMenuItemModel menu;
    card.FillResetMenu(menu);
    ASSERT_EQ(menu.Items.size(), 15u);
    EXPECT_EQ(menu.Items[0]->Caption, "Osc-Sin/Tri/Cos");
    EXPECT_TRUE(menu.Items[1]->Break);

    struct Case {
        int32_t Tag, Category;
        float Amp, Pan, Coarse, Fine, Wave;
    } cases[] = {{8, 0, 1, 1, 1, 1, 1},   {26, 14, 1, 1, 1, 1, 1}, {27, 15, 1, 1, 1, 1, 0},
                 {31, 15, 0, 0, 1, 0, 0}, {34, 15, 0, 0, 0, 1, 0}, {40, 15, 1, 0, 0, 0, 0},
                 {41, 15, 0, 1, 0, 0, 0}, {42, 15, 1, 1, 0, 0, 0}, {99, -1, 1, 1, 1, 1, 1}};
    for (const Case& c : cases) {
        card.SelectRandomizeEntry(c.Tag);
        const TRandomizeSettings& s = card.Last;
        EXPECT_EQ(s.Command, c.Tag);
        EXPECT_EQ(s.OscCategory, c.Category) << c.Tag;
        EXPECT_EQ(s.AmpChance, c.Amp) << c.Tag;
        EXPECT_EQ(s.PanChance, c.Pan) << c.Tag;
        EXPECT_EQ(s.CoarseChance, c.Coarse) << c.Tag;
        EXPECT_EQ(s.FineChance, c.Fine) << c.Tag;
        EXPECT_EQ(s.WaveChance, c.Wave) << c.Tag;
    }
}

} // namespace
