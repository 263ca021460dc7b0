/*
 * Tests the layout functions on their own first and then cards built headless, so a wrong number
 * on a card can be traced to the layout behind it. LayoutPanels gives the rectangles, and
 * EditorNotebooks turns them and the feature flags into buttons and frames. The card tests read
 * the result through card.Ui, whose fields are indexes into card.Panels. Initialize builds those
 * panels, so a card is looked at only after that call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "cards/zrp/zrp_panels.h"

namespace {

using namespace zrp;

// Neighbours stand one pixel apart: Env1 starts at 1 + 388 + 1 = 390, Env2 at 390 + 174 + 1 = 565
// and LFO2 at 1 + 260 + 1 = 262. To keep that gap, a changed width needs the rows to its right
// changed as well.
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

// Keeps the order of the buttons, so a comparison fails on a swapped pair as well as on a missing
// caption.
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
        // Filled by position in the table, so reordering the fields of EditorFeatures changes what
        // a row means without a compile error.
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
    // Button tops count from the container, not from the editor: LFO1 ends at 108 + 62 = 170, and
    // less the container's 108 plus 2 that is 64.
    EXPECT_EQ(full.Buttons[0].Top, p.Lfo1.Bottom() - p.Container.Top + 2);
}

} // namespace

#include "cards/zrp/zrp_test_card.h"
#include "synthengine/fx_roles.h"
#include "themes/envelope_editor.h"

namespace {

// The one-oscillator test card's editor, built headless.
TEST(ZrpPanels, TheCardsEditorHasTheEnginePanels)
{
    TZRPOneOscTestCard card;
    card.Initialize();
    // An index of -1 stands for a panel the card lacks. Without the master panel the test ends
    // here and does not go on to look up the others.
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
    // The VMod panel exists and has its page number even though this card has no VMod button.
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
    // Has to be a real panel: with -1 on both sides the comparison of the two panels below would
    // pass with nothing placed.
    ASSERT_GE(modCc.ControlPanel, 0);
    const TParamInfo& env1 = card.ParamInfos->Items[size_t(card.Roles.ParamOf(kRoleEnv1 + kEnvAmp))];
    EXPECT_EQ(env1.ControlPanel, modCc.ControlPanel);
    EXPECT_EQ(env1.ControlLabel, "Env1*");
    EXPECT_EQ(env1.ControlLeft, modCc.ControlLeft + 230);
    EXPECT_EQ(env1.ControlTop, modCc.ControlTop - 50);
    const TParamInfo& pm = card.ParamInfos->Items[size_t(card.Roles.ParamOf(kRolePitchMethod))];
    // The last of three rows 15 apart, with Env1* at -50, Env2* at -35 and this one at -20.
    EXPECT_EQ(pm.ControlTop, modCc.ControlTop - 20);
}

// Hiding works on panels that Initialize has built, so it has to come second. The container is the
// one checked here that must stay visible.
TEST(ZrpPanels, ACardWithItsOwnEditorHidesTheEnginePanels)
{
    TZRPOneOscTestCard card;
    card.Initialize();
    card.HideZRPPanels();
    for (int32_t p : {card.Ui.Master, card.Ui.Env1, card.Ui.Lfo[2], card.Ui.Osc1, card.Ui.Filters, card.Ui.OE})
        EXPECT_FALSE(card.Panels[size_t(p)]->Visible) << p;
    EXPECT_TRUE(card.Panels[size_t(card.Ui.Container)]->Visible);
}

// The positions follow from the area's corner at 1, 130: a page starts 64 right and 2 below it, at
// 65 and 132, and the entry panels another 2 right and 20 below that, at 67 and 152.
TEST(ZrpPanels, ExtendedModulationPagesAndTheirEntries)
{
    const ModXLayout l = LayoutModXPages(1, 130, 784, 240);
    EXPECT_EQ(l.Area, (PanelRect{1, 130, 784, 240}));
    ASSERT_EQ(l.Pages.size(), 6u);
    const char* pages[] = {"Env..10", "Env..20", "Env..30", "Maps1", "Maps2", "Dual.."};
    for (int32_t k = 0; k < 6; ++k) {
        const PageEntries& p = l.Pages[size_t(k)];
        SCOPED_TRACE(pages[k]);
        EXPECT_EQ(p.Page, (PanelRect{65, 132, 713, 235}));
        EXPECT_EQ(p.Button.Caption, pages[k]);
        EXPECT_EQ(p.Button.Group, 500);
        EXPECT_EQ(p.Button.Page, k);
        EXPECT_EQ(p.Button.Top, 32 + 20 * k);
        ASSERT_EQ(p.Buttons.size(), k == 5 ? 6u : 10u);
        for (size_t j = 0; j < p.Buttons.size(); ++j) {
            // A group number per page keeps its entries apart from those of the other pages, which
            // reuse the same page numbers from 0.
            EXPECT_EQ(p.Buttons[j].Group, 400 + k);
            EXPECT_EQ(p.Buttons[j].Page, int32_t(j));
            EXPECT_EQ(p.Buttons[j].Left, 4 + 62 * int32_t(j));
            EXPECT_EQ(p.Panels[j], (PanelRect{67, 152, 706, 212}));
        }
    }
    // Envelopes and maps are numbered across their pages; the pads have their own names.
    struct Entry {
        int32_t Page, Index;
        const char* Caption;
    };
    // A caption's number is ten for each earlier page of its kind, plus the index, plus one: page
    // 2, index 9 gives 30, and page 4, the second map page, gives 10 + 9 + 1 = 20.
    for (const Entry& e : {Entry{0, 0, "MEnv1"}, Entry{1, 0, "MEnv11"}, Entry{2, 9, "MEnv30"}, Entry{3, 0, "Map1"},
                           Entry{4, 9, "Map20"}, Entry{5, 0, "ModXY1"}, Entry{5, 3, "ModAD1"}, Entry{5, 5, "ModAD3"}})
        EXPECT_EQ(l.Pages[size_t(e.Page)].Buttons[size_t(e.Index)].Caption, e.Caption);
}

TEST(ZrpPanels, VoiceEnvelopePanelHasOneEntryPerShownEnvelope)
{
    const VoiceEnvLayout l = LayoutVoiceEnvPanel(10, 50, 720, 200, 3);
    EXPECT_EQ(l.Area, (PanelRect{10, 50, 720, 200}));
    ASSERT_EQ(l.Buttons.size(), 3u);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(l.Buttons[size_t(i)].Caption, "Env" + std::to_string(i));
        EXPECT_EQ(l.Buttons[size_t(i)].Group, 11000);
        EXPECT_EQ(l.Buttons[size_t(i)].Page, i);
        EXPECT_EQ(l.Buttons[size_t(i)].Left, 2 + 59 * i);
        // Starts 2 right and 20 below the area, with the height cut by 28 to 172. The width does
        // not follow the area: it is 706 for 720 here and also 706 for 780 in the card test below.
        EXPECT_EQ(l.Panels[size_t(i)], (PanelRect{12, 70, 706, 172}));
    }
    EXPECT_TRUE(LayoutVoiceEnvPanel(0, 0, 100, 100, 0).Buttons.empty());
}

// A card that shows two voice envelopes and places their panel in its filter panel.
class VoiceEnvCard : public TZRPOneOscTestCard {
public:
    // Both settings are made in the constructor because Initialize, which the tests call
    // afterwards, builds the panels and editors from them.
    VoiceEnvCard()
    {
        Roles.SetGroup(Group::VoiceEnvs, true);
        Roles.SetVoiceEnvShown(2);
    }
};

TEST(ZrpPanels, TheVoiceEnvelopePanelMovesIntoItsParentWithItsPages)
{
    VoiceEnvCard card;
    card.Initialize();
    ASSERT_GE(card.Ui.VoiceEnvArea, 0);
    ASSERT_EQ(card.Ui.VoiceEnvs.size(), 2u);
    EXPECT_EQ(card.Ui.ModX, -1); // no extended modulation: no pages
    card.LayoutModXPages(0, 0, 784, 240);
    EXPECT_TRUE(card.ModXButtons.empty());

    card.LayoutVoiceEnvPanel(card.Ui.Filters, 1, 372, 780, 150);
    card.LayoutVoiceEnvPanel(card.Ui.Filters, 1, 372, 780, 150); // again: moved, not doubled
    const TSPThemeGUIPanel* area = card.Panels[size_t(card.Ui.VoiceEnvArea)];
    EXPECT_EQ(area->Parent, card.Panels[size_t(card.Ui.Filters)]);
    EXPECT_EQ((PanelRect{area->AbsLeft, area->AbsTop, area->Width, area->Height}), (PanelRect{1, 372, 780, 150}));
    ASSERT_EQ(card.VoiceEnvButtons.size(), 2u);
    for (int32_t i = 0; i < 2; ++i) {
        const TSPThemeGUIPanel* env = card.Panels[size_t(card.Ui.VoiceEnvs[size_t(i)])];
        EXPECT_EQ((PanelRect{env->AbsLeft, env->AbsTop, env->Width, env->Height}), (PanelRect{3, 392, 706, 122}));
        EXPECT_EQ(env->GroupKey, 11000);
        EXPECT_EQ(env->PageIndex, i);
        const TSPThemeGUINoteBookButton* b = card.VoiceEnvButtons[size_t(i)];
        EXPECT_EQ(b->Caption, "Env" + std::to_string(i));
        EXPECT_EQ(b->Parent, area);
        // Left counts from the parent area, which itself stands at 1, so the buttons are at 2 and
        // 61 within it.
        EXPECT_EQ(b->Left, 2 + 59 * i);
    }
    // A bad parent changes nothing.
    card.LayoutVoiceEnvPanel(int32_t(card.Panels.size()), 0, 0, 10, 10);
    EXPECT_EQ(area->Parent, card.Panels[size_t(card.Ui.Filters)]);
}

TEST(ZrpPanels, EachShownVoiceEnvelopeHasAnEditorThatMakesItsShapeOnTheFirstEdit)
{
    VoiceEnvCard card;
    card.Initialize();
    for (int32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        TSPThemeGUIEnvelopeEditor* e = card.VoiceEnvEditors[size_t(i)];
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Parent, card.Panels[size_t(card.Ui.VoiceEnvs[size_t(i)])]);
        EXPECT_EQ((PanelRect{e->Left, e->Top, e->Width, e->Height}), kEnvelopeEditorRect);
        void* shown = nullptr;
        // The last argument tells a look (0) from an edit (1). A look has to leave the pointer
        // null, so that showing an editor adds no shape to the program.
        e->OnGetData(e, shown, 0);
        EXPECT_EQ(shown, nullptr) << "a look made a shape";
        e->OnGetData(e, shown, 1);
        ASSERT_NE(shown, nullptr);
        // The same object and not a copy, so edits go straight into the current program's data.
        EXPECT_EQ(shown, card.CurrentExtras()->VoiceEnv(i));
    }
    EXPECT_EQ(card.VoiceEnvEditors[2], nullptr) << "an editor for an envelope the card does not show";
    // Asking for creation does not lift the shown count: index 2 lies behind the two shown
    // envelopes, 0 and 1.
    EXPECT_EQ(card.GetVoiceEnvForEditor(2, true), nullptr);
    // Without extended modulation there are no envelope, map or text editors.
    EXPECT_EQ(card.ModEnvEditors[0], nullptr);
    EXPECT_EQ(card.GetModEnvForEditor(0, true), nullptr);
    EXPECT_EQ(card.GetTextSlotForEditor(0), "");
}

} // namespace
