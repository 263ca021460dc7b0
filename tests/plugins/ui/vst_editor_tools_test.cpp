// The plug-in editor window on a card: the toolbar's themed controls work the card's own
// parameters, and the tools menu shows and runs the card's preset, bank, stay-on-top and
// PC-keyboard commands.
#include <gtest/gtest.h>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>

#include "foundation/application.h"
#include "foundation/folders.h"
#include "foundation/post_back.h"
#include "plugins/card_hooks.h"
#include "plugins/ui/vst_editor_window.h"
#include "plugins/vst_host_card.h"
#include "scripted_user_interface.h"
#include "support/test_rack_cards.h"
#include "support/vst_fixtures.h"
#include "test_files.h"
#include "themes/theme.h"
#include "themes/ui/theme_gui_window.h"
#include "themes/value_controls.h"

namespace {

// Checks the plug-in editor window against a live card: a test opens the window on the fixture's
// card, builds the tools menu as a tree of item models, and runs an item's handler directly
// instead of showing a menu. The effects are then read back from the card, the rack keyboard, the
// song or the window. A menu model reflects the state at the moment it is built, so tests change
// the state first and build again to see it.
std::vector<std::string> Captions(const TMenuItemModel& m)
{
    std::vector<std::string> out;
    for (const auto& i : m.Items)
        out.push_back(i->Caption);
    return out;
}
// Looks only at the direct children, so a submenu entry needs the submenu's item passed as m. The
// result belongs to the menu and lasts only as long as it does; null means no such caption.
const TMenuItemModel* Item(const TMenuItemModel& m, const std::string& caption)
{
    for (const auto& i : m.Items)
        if (i->Caption == caption) return i.get();
    return nullptr;
}
// A failed ASSERT here leaves only this helper, so the calling test runs on with the failure
// recorded.
void Click(const TMenuItemModel& m, const std::string& caption)
{
    const TMenuItemModel* i = Item(m, caption);
    ASSERT_NE(i, nullptr) << caption;
    ASSERT_TRUE(i->OnClick) << caption;
    i->OnClick(*i);
}

// Each test gets a new fixture with its own card and temporary folder. PluginsFolder, the
// post-back and the rack keyboard pointer outlive it, which is why TearDown puts them back.
class EditorOnCard : public testing::Test {
protected:
    void SetUp() override
    {
        InitPostBack();
        themes::InitializeThemes();
        oldPlugins = PluginsFolder;
        PluginsFolder = folder.Path() + "/";
        card = std::make_unique<TVSTPluginMaster>();
        card->OpenFile(cards_test::Fixture("effect"));
        card->Initialize();
        ASSERT_TRUE(card->Host->Loaded);
    }
    // The window was built on a reference to the card's host, so it has to go before the card. The
    // keyboard pointer may still hold the address of a test's local variable, which is gone by
    // now.
    void TearDown() override
    {
        window.reset();
        card.reset();
        cards::RackPCKeyboard = nullptr;
        PluginsFolder = oldPlugins;
        FinalizePostBack();
    }
    // Builds the window straight on the host, without the CreateVstEditor hook. Opening again
    // destroys the previous window, so references from an earlier call must not be used
    // afterwards.
    TAForm_VSTPlugin& Open()
    {
        window = std::make_unique<TAForm_VSTPlugin>(*card->Host);
        return *window;
    }
    tlv_test::TempDir folder;
    std::string oldPlugins;
    std::unique_ptr<TVSTPluginMaster> card;
    std::unique_ptr<TAForm_VSTPlugin> window;
};

TEST_F(EditorOnCard, ToolbarControlsWorkTheCardsParameters)
{
    struct Case {
        int32_t parameter, left;
        float set; // normalised; below 0: not set from here
    };
    TAForm_VSTPlugin& w = Open();
    ASSERT_NE(w.Controls(), nullptr);
    // The boxes stand 50 pixels apart from 8, in this order: parameter 10 is sixth, at 8 + 5 * 50
    // = 258.
    for (const Case c : {Case{0, 8, 0.25f}, Case{1, 58, 0.75f}, Case{2, 108, 1}, Case{3, 158, -1}, Case{4, 208, 1},
                         Case{10, 258, 0.5f}}) {
        SCOPED_TRACE(c.parameter);
        auto* box = dynamic_cast<TSPThemeGUIFader*>(w.Controls()->FindControl(c.parameter));
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->ValueBox);
        EXPECT_EQ(box->Left, c.left);
        EXPECT_EQ(box->Top, 16);
        EXPECT_FALSE(box->GetCaption().empty());
        EXPECT_NEAR(box->GetValue(), card->GetParameterNormalized(c.parameter), 1e-6f);
        if (c.set < 0) continue; // solo belongs to the rack
        float v = c.set;
        box->OnSetValue(box, v);
        // The card may round what it is given, hence the wider tolerance; the box must then show
        // the card's value, not the one asked for.
        EXPECT_NEAR(card->GetParameterNormalized(c.parameter), c.set, 1e-3f);
        EXPECT_NEAR(box->GetValue(), card->GetParameterNormalized(c.parameter), 1e-6f);
    }
}

TEST_F(EditorOnCard, ToolsMenuShowsWhatTheCardCanDo)
{
    const std::vector<std::string> files = {
        "Rename Preset", "Copy Preset",       "Clear Presets",   "-", "Load Preset", "Load Bank", "Save Preset",
        "Save Bank",     "Load Default Bank", "Recover Bank...", "-"};
    auto with = [&](std::vector<std::string> tail) {
        std::vector<std::string> all = files;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    cards::VstPCKeyboard keyboard;
    struct Case {
        bool fileProcessing;
        cards::VstPCKeyboard* keyboard;
        std::vector<std::string> captions;
    };
    const std::vector<std::string> cardItems = {
        "Controllers...", "Stay On Top", "Scale Parameter", "Write Controllers To Track", "Change Plugin Port", "-"};
    auto withCard = [&](std::vector<std::string> tail) {
        std::vector<std::string> all = cardItems;
        all.insert(all.end(), tail.begin(), tail.end());
        return with(all);
    };
    // The three menus have 11 + 6 + 1 = 18, 11 + 6 + 5 = 22 and 11 + 2 = 13 entries, so the traced
    // count tells which case failed. With file processing on, the card items and most keyboard
    // items go even though a keyboard is present.
    for (const Case& c : {Case{false, nullptr, withCard({"Close"})},
                          Case{false, &keyboard,
                               withCard({"Reset Keyboard Transpose", "PC Keyboard Map", "Play Keyboard",
                                         "PC Keyboard Channel", "Close"})},
                          Case{true, &keyboard, with({"PC Keyboard Channel", "Close"})}}) {
        SCOPED_TRACE(c.captions.size());
        card->FileProcessing = c.fileProcessing;
        cards::RackPCKeyboard = c.keyboard;
        EXPECT_EQ(Captions(*Open().BuildToolsMenu()), c.captions);
    }
}

TEST_F(EditorOnCard, LaterWindowsAndSongCommandsAreDisabledUntilTheirHookIsFilled)
{
    const char* items[] = {"Controllers...", "Scale Parameter", "Write Controllers To Track", "Change Plugin Port"};
    cards::CardHooks saved = cards::Hooks();
    cards::Hooks() = {};
    {
        auto menu = Open().BuildToolsMenu();
        for (const char* caption : items)
            EXPECT_FALSE(Item(*menu, caption)->Enabled) << caption;
    }
    std::vector<std::string> calls;
    cards::Hooks().ShowControllerMap = [&](TDSPPLuginX& c) { calls.push_back(&c == card.get() ? "map" : "?"); };
    // The index arrives preset to the first parameter, as the recorded name proves. Returning
    // false must leave the song unmodified.
    cards::Hooks().ScaleDialog = [&](const std::vector<std::string>& names, int32_t& index, float& factor) {
        calls.push_back("scale " + names.at(size_t(index)));
        return false;
    };
    cards::Hooks().WriteControllersToTrack = [&](TDSPPLuginX& c) {
        calls.push_back("write");
        return true;
    };
    cards::Hooks().ChangePluginPort = [&](TDSPPLuginX& c) {
        calls.push_back("port");
        return false;
    };
    cards_test::FakeSong song;
    card->Sequencer = &song;
    auto menu = Open().BuildToolsMenu();
    for (const char* caption : items) {
        EXPECT_TRUE(Item(*menu, caption)->Enabled) << caption;
        Click(*menu, caption);
    }
    const std::string first = "scale " + card->ParamInfo(0).Name;
    EXPECT_EQ(calls, (std::vector<std::string>{"map", first, "write", "port"}));
    EXPECT_EQ(song.Modified, 1); // only the track write changed something
    // The song is a local of this test while the card lives until TearDown, so the card must let
    // go of it here.
    card->Sequencer = nullptr;
    cards::Hooks() = saved;
}

TEST_F(EditorOnCard, StayOnTopChoiceTakesEffectOnReopening)
{
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Close and re-open the panel", mrOk);
    card->StayOnTopMode = 1;
    auto menu = Open().BuildToolsMenu();
    // Refers into the menu, which therefore has to stay alive to the end of the test.
    const TMenuItemModel& top = *Item(*menu, "Stay On Top");
    EXPECT_EQ(Captions(top), (std::vector<std::string>{"Default", "Yes", "No"}));
    EXPECT_TRUE(Item(top, "Yes")->Checked);
    EXPECT_FALSE(Item(top, "No")->Checked);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    Click(top, "No");
    EXPECT_EQ(card->StayOnTopMode, 2);
    // The click only stores the mode; the window already open keeps its flag, and the next one
    // built reads the new mode.
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(Open().windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(EditorOnCard, KeyboardItemsReachTheRacksKeyboard)
{
    int resets = 0, maps = 0;
    cards::VstPCKeyboard keyboard{[&] { ++resets; }, [&] { ++maps; }};
    cards::RackPCKeyboard = &keyboard;
    cards::PCKeyboardChannel = 0;
    auto menu = Open().BuildToolsMenu();
    Click(*menu, "Reset Keyboard Transpose");
    Click(*menu, "PC Keyboard Map");
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(maps, 1);
    const TMenuItemModel& channels = *Item(*menu, "PC Keyboard Channel");
    ASSERT_EQ(channels.Items.size(), 16u);
    EXPECT_TRUE(channels.Items[0]->Checked);
    // Captions count from 1 and the stored channel from 0, so "3" gives 2.
    Click(channels, "3");
    EXPECT_EQ(cards::PCKeyboardChannel.load(), 2);
    EXPECT_TRUE(Item(*window->BuildToolsMenu(), "PC Keyboard Channel")->Items[2]->Checked);
    cards::PCKeyboardChannel = 0;
}

TEST_F(EditorOnCard, DefaultBankLoadsOnlyWhenConfirmed)
{
    // Writes the default bank with the present values, so loading it later has a known result.
    ASSERT_TRUE(card->SaveBankFile(card->GetFactoryBankPath()));
    const float saved = card->GetParameter(16);
    struct Case {
        TModalResult answer;
        bool restored;
    };
    for (const Case c : {Case{mrNo, false}, Case{mrYes, true}}) {
        SCOPED_TRACE(c.answer);
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("Load default bank?", c.answer);
        // Moves the parameter at least 0.4 away from the saved value, for example 0.3 to 0.9 or
        // 0.5 to 0.1, so an unrestored value cannot pass for the saved one.
        card->SetParameter(16, saved < 0.5f ? 0.9f : 0.1f);
        Click(*Open().BuildToolsMenu(), "Load Default Bank");
        EXPECT_EQ(card->GetParameter(16) == saved, c.restored);
    }
}

TEST_F(EditorOnCard, CopyPresetCopiesAndReselectsTheList)
{
    tlv_test::ScriptedUserInterface ui;
    // The typed number is the zero-based program index, the same one the list shows before the
    // name.
    ui.ExpectAskText("Where", true, "2");
    TAForm_VSTPlugin& w = Open();
    Click(*w.BuildToolsMenu(), "Copy Preset");
    EXPECT_EQ(card->CurrentProgram, 2);
    EXPECT_EQ(card->Host->GetProgram(), 2);
    EXPECT_EQ(w.Programs()->currentIndex(), 2);
    EXPECT_EQ(w.Programs()->itemText(2).toStdString(), "2-Alpha");
    EXPECT_TRUE(w.RebuildPending());
}

} // namespace
