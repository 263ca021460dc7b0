#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "cards/zrp/zrp_panels.h"

namespace {

using namespace zrp;

TEST(ZrpPanels, LayoutAtTheEditorWidth)
{
    const PanelBounds p = LayoutPanels();
    struct Case {
        const char* Name;
        PanelRect Got, Want;
    };
    const Case cases[] = {
        {"Master", p.Master, {1, 34, 388, 73}},
        {"Env1", p.Env1, {390, 34, 174, 73}},
        {"Env2", p.Env2, {565, 34, 215, 73}},
        {"container", p.Container, {1, 108, 780, 500}},
        {"LFO1", p.Lfo1, {1, 108, 260, 62}},
        {"LFO2", p.Lfo2, {262, 108, 260, 62}},
        {"LFO3", p.Lfo3, {523, 108, 258, 62}},
        {"Osc1", p.Osc1, {1, 191, 780, 80}},
        {"OE", p.OE, {1, 191, 780, 160}},
        {"filters", p.Filters, {1, 372, 780, 150}},
        {"AMod", p.AMod, {193, 213, 153, 56}},
        {"PMod", p.PMod, {347, 213, 153, 56}},
        {"Pitch Release", p.PitchRelease, {501, 213, 87, 56}},
        {"Pitch Attack", p.PitchAttack, {589, 192, 82, 76}},
        {"matrix", p.Matrix, {65, 374, 710, 200}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.Got, k.Want) << k.Name;
    EXPECT_EQ(p.Lfo3.Right(), p.Title.Right()); // LFO3 ends at the title's right edge
}

std::vector<std::string> Captions(const Notebooks& N)
{
    std::vector<std::string> c;
    for (const auto& b : N.Buttons)
        c.push_back(b.Caption);
    return c;
}

TEST(ZrpPanels, ButtonsAndFramesFollowTheCardsGroups)
{
    const PanelBounds p = LayoutPanels();
    struct Case {
        const char* What;
        EditorFeatures F;
        std::vector<std::string> Buttons;
        std::vector<int32_t> Frames;
    };
    const Case cases[] = {
        {"everything",
         {true, true, true, true, true},
         {"Osc", "OE", "Mod1", "Mod2", "Mod2+", "VFX", "VMod", "Instr", "Seq64", "VModX"},
         {10, 11, 13245, 13246}},
        {"no OE", {false, true, true, false, false}, {"Osc", "Mod1", "Mod2", "Mod2+", "VFX", "VMod"}, {10}},
        {"only Mod1, no gate sequencers", {true, false, false, false, false}, {"Osc", "OE", "Mod1", "VFX"}, {10, 11}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.What);
        const Notebooks n = EditorNotebooks(p, k.F);
        EXPECT_EQ(Captions(n), k.Buttons);
        EXPECT_EQ(n.FrameGroups, k.Frames);
        EXPECT_EQ(n.OECommandButton, k.F.OscEnvelopes);
    }
    const Notebooks bare = EditorNotebooks(p, {});
    EXPECT_EQ(bare.FXRowLeft, p.Title.Left);     // no "VMod": the FX buttons start at the title's left,
    EXPECT_EQ(bare.FXRowTop, p.Title.Top + 200); // 200 below its top
    const Notebooks full = EditorNotebooks(p, {true, true, true, true, true});
    EXPECT_EQ(full.Buttons[1].Left - full.Buttons[0].Left, 64);
    EXPECT_EQ(full.Buttons[0].Top, p.Lfo1.Bottom() - p.Container.Top + 2);
}

} // namespace

#include "cards/zrp/zrp_test_card.h"
#include "synthengine/fx_roles.h"

namespace {

// The one-oscillator test card's editor, built headless.
TEST(ZrpPanels, TheCardsEditorHasTheEnginePanels)
{
    TZRPOneOscTestCard card;
    card.Initialize();
    ASSERT_GE(card.Ui.Master, 0);
    EXPECT_EQ(card.EditorWidth, kEditorWidth);
    const TSPThemeGUIPanel* lfo3 = card.Panels[size_t(card.Ui.Lfo[2])];
    EXPECT_EQ(lfo3->AbsLeft, 523);
    EXPECT_EQ(lfo3->Width, 258);
    EXPECT_EQ(lfo3->Caption, "LFO3");
    EXPECT_EQ(card.Panels[size_t(card.Ui.PMod)]->Parent, card.Panels[size_t(card.Ui.Osc1)]);
    EXPECT_EQ(card.Ui.Matrix2, -1); // no second matrix
    std::vector<std::string> captions;
    for (const auto* b : card.UiButtons)
        captions.push_back(b->Caption);
    EXPECT_EQ(captions, (std::vector<std::string>{"Osc", "Mod1", "VFX"})); // no OE, no gate sequencers
    EXPECT_EQ(card.Panels[size_t(card.Ui.VMod)]->PageIndex, 3);

    // The descriptors name the engine's panels, so the framework places the controls there.
    const TParamInfo& attack = card.ParamInfos->Items[size_t(card.Roles.ParamOf(kRoleEnv1 + kEnvAttack))];
    EXPECT_EQ(attack.ControlPanel, card.Ui.Env1);
    EXPECT_EQ(attack.ControlTop, 2);
    EXPECT_EQ(attack.ControlLeft, 86);
    const TParamInfo& poly = card.ParamInfos->Items[size_t(card.Roles.ParamOf(kRoleVoices))];
    EXPECT_EQ(poly.ControlPanel, card.Ui.Master);
    EXPECT_EQ(poly.ControlLabel, "Poly");

    // The envelope amounts sit on the FX output panel, 230 right of "ModCC Amt" and rows above it.
    const TParamInfo& modCc = card.ParamInfos->Items[size_t(card.FirstFXParam + synth::kRoleMIDIModCCAmt)];
    ASSERT_GE(modCc.ControlPanel, 0);
    const TParamInfo& env1 = card.ParamInfos->Items[size_t(card.Roles.ParamOf(kRoleEnv1 + kEnvAmp))];
    EXPECT_EQ(env1.ControlPanel, modCc.ControlPanel);
    EXPECT_EQ(env1.ControlLabel, "Env1*");
    EXPECT_EQ(env1.ControlLeft, modCc.ControlLeft + 230);
    EXPECT_EQ(env1.ControlTop, modCc.ControlTop - 50);
    const TParamInfo& pm = card.ParamInfos->Items[size_t(card.Roles.ParamOf(kRolePitchMethod))];
    EXPECT_EQ(pm.ControlTop, modCc.ControlTop - 20);
}

TEST(ZrpPanels, ACardWithItsOwnEditorHidesTheEnginePanels)
{
    TZRPOneOscTestCard card;
    card.Initialize();
    card.HideZRPPanels();
    for (int32_t p : {card.Ui.Master, card.Ui.Env1, card.Ui.Lfo[2], card.Ui.Osc1, card.Ui.Filters, card.Ui.OE})
        EXPECT_FALSE(card.Panels[size_t(p)]->Visible) << p;
    EXPECT_TRUE(card.Panels[size_t(card.Ui.Container)]->Visible);
}

} // namespace
