// The card's headless editor: title panel, parameter controls, deferred refreshes.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "foundation/application.h"
#include "foundation/post_back.h"
#include "platform/dispatcher.h"
#include "plugins/dsp_plugin_x.h"
#include "support/test_rack_cards.h"
#include "themes/builtin_themes.h"
#include "themes/button_controls.h"
#include "themes/value_controls.h"

namespace {
using namespace cards_test;

constexpr int32_t kOwn = cards::kFirstOwnParameter;

// A card with an editor of three panels and parameters placed on them.
class EditorCard : public TDSPPLuginX {
public:
    explicit EditorCard(uint8_t kind)
    {
        EffectName = "Editor Card";
        Kind = kind;
        HasEditorFlag = true;
        SetUniqueId('t', 'E', 'd', char('0' + kind));
        SetParameterCount(kOwn + 3);
    }
    void CreatePanels() override
    {
        TDSPPLuginX::CreatePanels();
        auto* p = new TSPThemeGUIPanel(Body.get(), "Own");
        AddPanel(p);
        SetPanelBounds(2, 2, 40, 396, 300);
    }
    void DeclareParameters() override
    {
        TDSPPLuginX::DeclareParameters();
        if (ParamInfos->Declared) return;
        auto& d = ParamInfos->Items;
        InitParamInfo(2, d[kOwn], "Level", 1, 64, 0, 127, "");
        SetParamControl(d[kOwn], ckKnob, 2, 10, 10, 0, "LVL", 4);
        InitParamInfo(2, d[kOwn + 1], "Lost", 1, 0, 0, 3, "Nowhere");
        SetParamControl(d[kOwn + 1], ckValueBox, 7, 10, 10, 0, "LOST", 0);
        InitParamInfo(2, d[kOwn + 2], "Shape", 1, 0, 0, 2, "Wave shape");
        SetParamControl(d[kOwn + 2], 27, 2, 60, 10, 0, "SHP", 0);
    }
    void ParameterChanged(int32_t Index) override
    {
        ++changes;
        TDSPPLuginX::ParameterChanged(Index);
    }
    void RefreshControl(int32_t Index) override
    {
        refreshed.push_back(Index);
        TDSPPLuginX::RefreshControl(Index);
    }
    TSPThemeGUIControl* ControlOf(int32_t i)
    {
        return static_cast<TSPThemeGUIControl*>(ParamStates[size_t(i)].Control);
    }
    int changes = 0;
    std::vector<int32_t> refreshed;
};

class CardEditor : public testing::Test {
protected:
    void SetUp() override
    {
        InitPostBack();
        themes::InitializeThemes();
    }
    void TearDown() override { FinalizePostBack(); }
    static size_t Pump() { return plat::Dispatcher::Instance().Pump(); }
};

TEST_F(CardEditor, TitlePanelAndButtonsByKind)
{
    struct Case {
        uint8_t kind;
        int32_t menuLeft;
        bool bypass;
    };
    for (const Case& c : {Case{cards::kKindEffect, 269, true}, Case{cards::kKindInstrument, 209, false}}) {
        EditorCard card(c.kind);
        card.Initialize();
        ASSERT_EQ(card.Panels.size(), 3u);
        EXPECT_EQ(card.Panels[1]->Height, 32);
        EXPECT_EQ(card.Panels[1]->Width, 396);
        ASSERT_TRUE(card.MenuButton);
        EXPECT_EQ(card.MenuButton->Left, c.menuLeft);
        EXPECT_EQ(card.MenuButton->Caption, "Menu...");
        EXPECT_EQ(card.NameLabel->Caption, "Editor Card");
        EXPECT_TRUE(card.ControlOf(0));
        EXPECT_EQ(card.ControlOf(cards::kBypassParameter) != nullptr, c.bypass);
        // Default styles: title panel 0, body 2.
        EXPECT_EQ(card.Panels[1]->StyleIndex, 0);
        EXPECT_EQ(card.Body->StyleIndex, 2);
    }
}

TEST_F(CardEditor, ControlsFollowTheirDescriptors)
{
    EditorCard card(cards::kKindEffect);
    card.Initialize();
    EXPECT_EQ(card.ControlOf(kOwn + 1), nullptr); // panel 7 of 3
    TSPThemeGUIControl* level = card.ControlOf(kOwn);
    ASSERT_TRUE(level);
    EXPECT_EQ(level->Parent, card.Panels[2]);
    EXPECT_EQ(level->ParamIndex, kOwn);
    EXPECT_EQ(level->TextAlign, 2);
    EXPECT_FLOAT_EQ(level->Step, 1.0f / 127);
    EXPECT_EQ(level->GetCaption(), "LVL");
    EXPECT_NEAR(level->GetValue(), 64.0f / 127, 1e-6);
    TSPThemeGUIControl* shape = card.ControlOf(kOwn + 2);
    ASSERT_TRUE(shape);
    EXPECT_TRUE(shape->ChoiceDialog);
    TCtrlChoicesArray choices;
    int32_t count = 0;
    shape->OnGetChoices(shape, choices, count);
    EXPECT_EQ(count, 3);
    std::string hint;
    shape->OnGetHint(shape, hint);
    EXPECT_EQ(hint, "Wave shape");
    card.Panels[2]->OnGetHint = level->OnGetHint;
    card.Panels[2]->OnGetHint(card.Panels[2], hint);
    EXPECT_EQ(hint, "");
}

TEST_F(CardEditor, PresetButtonsNameLabelAndBeatMenu)
{
    EditorCard card(cards::kKindEffect);
    card.RandomizeMenuFlags = 1;
    card.Initialize();
    card.CreatePresetButtons();
    card.CreatePresetButtons();
    int presets = 0;
    for (int32_t i = 0; i < card.Panels[1]->Children.Count(); ++i)
        presets += card.Panels[1]->Children[i]->Caption == "Preset";
    EXPECT_EQ(presets, 1);
    const auto* m = card.MenuButton;
    EXPECT_EQ(card.PresetButton->Left, m->Left + m->Width + 52);
    EXPECT_EQ(card.AutoButton->Left, card.PresetButton->Left + card.PresetButton->Width + 52);
    card.CreateKeyboardChannelButton();
    EXPECT_EQ(card.KeyboardChannelButton->Left, card.AutoButton->Left + card.AutoButton->Width + 52);

    card.PlaceNameLabel(-1, 100);
    EXPECT_EQ(card.NameLabel->Left, 294);

    TMenuItemModel beats;
    card.FillBeatMenu(beats, {});
    ASSERT_EQ(beats.Items.size(), 24u);
    for (size_t i = 0; i < 24; ++i) {
        EXPECT_EQ(beats.Items[i]->Break, i == 12);
        EXPECT_EQ(beats.Items[i]->Tag, int32_t(i + 1) * 250);
    }
    EXPECT_FLOAT_EQ(TDSPPLuginX::BeatTagToTicks(250), 30.0f);
}

TEST(CardEditorWindow, PlacementTable)
{
    cards::ScreenSize s{1000, 800, 1000, 800};
    struct Case {
        int32_t savedLeft, savedTop, left, top;
    } cases[] = {
        {-10000, -10000, 350, 300}, // none saved: centred
        {-500, 50, 350, 50},        // right edge off the left: centred horizontally
        {1200, 50, 350, 50},        // beyond the desktop
        {100, 900, 100, 300},       // below the desktop
        {100, 60, 100, 60},
    };
    for (const Case& c : cases) {
        int32_t left = 0, top = 0;
        cards::PlaceEditorWindow(c.savedLeft, c.savedTop, 300, 200, s, left, top);
        EXPECT_EQ(left, c.left) << c.savedLeft;
        EXPECT_EQ(top, c.top) << c.savedTop;
    }
}

TEST_F(CardEditor, ChangeFromAnotherThreadRefreshesAfterThePumpOnly)
{
    EditorCard card(cards::kKindEffect);
    card.Initialize();
    Pump();
    card.refreshed.clear();
    std::thread([&] { card.SetParameterNormalized(kOwn, 0.25f); }).join();
    EXPECT_TRUE(card.refreshed.empty());
    Pump();
    EXPECT_EQ(card.refreshed, std::vector<int32_t>{kOwn});
    EXPECT_FALSE(card.ControlOf(kOwn)->RepaintAllowed); // its repaint is queued

    Pump();
    card.refreshed.clear();
    card.BeginUpdate(false);
    card.SetParameterNormalized(kOwn, 0.5f);
    Pump();
    EXPECT_TRUE(card.refreshed.empty());
    --card.UpdateCount;
}

// A program change in the block opens and closes its bracket while the editor refreshes.
TEST_F(CardEditor, TheEditorRefreshesWhileTheBlockBracketsAnUpdate)
{
    EditorCard card(cards::kKindEffect);
    card.Initialize();
    Pump();
    std::atomic<bool> done{false};
    std::thread audio([&] {
        for (int i = 0; i < 2000; ++i) {
            card.BeginUpdate(false);
            card.EndUpdate(false);
        }
        done = true;
    });
    while (!done.load())
        card.RefreshControl(kOwn);
    audio.join();
    EXPECT_EQ(card.UpdateCount, 0);
}

TEST_F(CardEditor, ControlChangeSetsTheParameterAndTellsTheHost)
{
    EditorCard card(cards::kKindEffect);
    RecordingHost host;
    card.Initialize();
    card.Host = &host;
    card.changes = 0;
    TSPThemeGUIControl* c = card.ControlOf(kOwn);
    float v = 0.75f;
    c->OnSetValue(c, v);
    EXPECT_NEAR(card.GetParameterNormalized(kOwn), 0.75f, 1e-6);
    EXPECT_EQ(card.changes, 1);
    EXPECT_EQ(host.Count(cards::kHostParameter), 1);
    EXPECT_EQ(host.Calls.back().V1, float(kOwn));
}

TEST_F(CardEditor, PendingRequestsOfADestroyedCardNeverRun)
{
    auto card = std::make_unique<EditorCard>(cards::kKindEffect);
    card->Initialize();
    card->RefreshParameter(kOwn, false);
    card->UpdateParameterControls(0, 1, -1);
    card->RequestEditorRebuild();
    card.reset();
    Pump();
    SUCCEED();
}

TEST_F(CardEditor, OptionsMenuOffersPicking)
{
    EditorCard card(cards::kKindEffect);
    card.Initialize();
    TMenuItemModel menu;
    card.FillOptionsMenu(menu);
    const TMenuItemModel* pick = nullptr;
    for (const auto& i : menu.Items)
        if (i->Caption == "Pick MIDI") pick = i.get();
    ASSERT_TRUE(pick);
    ASSERT_EQ(pick->Items.size(), 5u);
    EXPECT_EQ(pick->Items[2]->Tag, 21);
}

} // namespace
