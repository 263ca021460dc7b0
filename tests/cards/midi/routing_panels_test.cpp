// Where the routing cards' controls sit: parameter, control kind, label, top, left and panel,
// as the editor lays them out, and the key split's two side panels inside its split panel.
#include <gtest/gtest.h>

#include <string>

#include "cards/midi/midi_family.h"
#include "plugins/param_info.h"
#include "support/midi_card_rig.h"
#include "themes/gui_control.h"
#include "themes/value_controls.h"

namespace {

using mcard_test::MidiRig;

// One expected control. Size is compared with ControlFlags, and Panel is the caption of the panel
// that ControlPanel points to, so the table does not depend on the order of the panels.
struct Place {
    mcard_test::Factory Make;
    int32_t Index, Kind, Size;
    const char* Label;
    int32_t Top, Left;
    const char* Panel;
};

constexpr auto ChanSplit = mcard::MIDIChanSplitRizudUdivMain;
constexpr auto KeySplit = mcard::MIDIKeySplitRizudUdivMain;
constexpr auto Router = mcard::MIDIRouterRizudUdivMain;

// A selection of controls and not every parameter. Top and left of those in LEFT and RIGHT are
// stored relative to their own panel: both sides use left 100.
constexpr Place kPlaces[] = {
    {ChanSplit, 10, 1, 0, "Gain", 36, 22, "MIDI Split"},
    {ChanSplit, 11, 23, 34, "Tune", 10, 150, "MIDI Split"},
    {KeySplit, 12, 23, 34, "Split Key", 25, 150, "MIDI Split"},
    {KeySplit, 23, 23, 34, "Split On", 40, 150, "MIDI Split"},
    {KeySplit, 22, 25, 34, "Use Pan", 25, 280, "MIDI Split"},
    {KeySplit, 13, 23, 34, "Tune", 28, 100, "LEFT"},
    {KeySplit, 16, 25, 34, "Send CCS", 73, 100, "LEFT"},
    {KeySplit, 18, 23, 34, "Gain", 43, 100, "RIGHT"},
    {KeySplit, 19, 25, 34, "Send Notes", 58, 100, "RIGHT"},
    {Router, 10, 1, 0, "Gain", 36, 22, "MIDI Router"},
    {Router, 14, 25, 34, "Use Gain", 55, 150, "MIDI Router"},
    {Router, 16, 25, 34, "Use Pan", 25, 280, "MIDI Router"},
};

// Returns the first panel whose caption matches exactly, or null if there is none, so callers test
// the result before using it. Empty entries in the list are skipped.
TSPThemeGUIPanel* FindPanel(TDSPPLuginX& Card, const std::string& Caption)
{
    for (TSPThemeGUIPanel* p : Card.Panels)
        if (p && p->Caption == Caption) return p;
    return nullptr;
}

TEST(RoutingCardPanels, ControlsSitWhereTheEditorPutsThem)
{
    for (const Place& c : kPlaces) {
        MidiRig card(c.Make);
        SCOPED_TRACE(card->EffectName + " " + std::to_string(c.Index));
        const TParamInfo& info = card->ParamInfo(c.Index);
        EXPECT_EQ(info.ControlKind, c.Kind);
        // The size value is the caption's look, the flag the control's style.
        EXPECT_EQ(info.ControlFlags, uint32_t(c.Size));
        EXPECT_EQ(info.ControlStyle, c.Kind == 1 ? 1 : 0);
        EXPECT_EQ(info.ControlLabel, c.Label);
        EXPECT_EQ(info.ControlTop, c.Top);
        EXPECT_EQ(info.ControlLeft, c.Left);
        // An index of -1 means that the parameter has no panel. Cast to size_t it would become
        // huge, so both bounds are tested before the lookup.
        ASSERT_GE(info.ControlPanel, 0);
        ASSERT_LT(size_t(info.ControlPanel), card->Panels.size());
        EXPECT_EQ(card->Panels[size_t(info.ControlPanel)]->Caption, c.Panel);
    }
    MidiRig in(mcard::MIDIInRizudUdivMain);
    // Starts at 10, where the card's own parameters begin with Gain.
    for (int32_t i = 10; i < in->ParameterCount; ++i)
        EXPECT_EQ(in->ParamInfo(i).ControlPanel, -1) << "MidiIn has no editor";
}

TEST(RoutingCardPanels, PanelsUnderTheTitleAndTheSidesInsideTheSplit)
{
    // The key split's panel is taller than the other two, 190 against 90, because it also holds
    // the two side panels.
    struct Main {
        mcard_test::Factory Make;
        const char* Caption;
        int32_t Height;
    };
    for (const Main& m :
         {Main{ChanSplit, "MIDI Split", 90}, Main{KeySplit, "MIDI Split", 190}, Main{Router, "MIDI Router", 90}}) {
        MidiRig card(m.Make);
        SCOPED_TRACE(card->EffectName);
        const TSPThemeGUIPanel* title = card->Panels[size_t(card->TitlePanelIndex)];
        const TSPThemeGUIPanel* panel = FindPanel(*card, m.Caption);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->AbsLeft, title->AbsLeft);
        // The panel begins exactly where the title ends and shares its left edge and width, so a
        // change to the title moves the expectation with it.
        EXPECT_EQ(panel->AbsTop, title->GetBottom());
        EXPECT_EQ(panel->Width, title->Width);
        EXPECT_EQ(panel->Height, m.Height);
        // The card's name, 90 wide, against the title's right edge.
        ASSERT_NE(card->NameLabel, nullptr);
        EXPECT_EQ(card->NameLabel->Width, 90);
        // 90 wide and starting 92 before the edge, the name keeps 2 free on the right.
        EXPECT_EQ(card->NameLabel->Left, title->Width - 92);
    }
    MidiRig card(KeySplit);
    const TSPThemeGUIPanel* split = FindPanel(*card, "MIDI Split");
    const TSPThemeGUIPanel* left = FindPanel(*card, "LEFT");
    const TSPThemeGUIPanel* right = FindPanel(*card, "RIGHT");
    // The lines below read through all three pointers, so a missing panel must end the test here.
    ASSERT_TRUE(split && left && right);
    EXPECT_EQ(left->Parent, split);
    EXPECT_EQ(right->Parent, split);
    EXPECT_EQ(left->AbsLeft, split->AbsLeft + 10);
    // With the left side starting 10 in and 220 wide, the right one starts at 10 + 220 + 4 = 234
    // from the split panel's edge.
    EXPECT_EQ(right->AbsLeft, left->GetRight() + 4);
    for (const TSPThemeGUIPanel* side : {left, right}) {
        EXPECT_EQ(side->AbsTop, 116);
        EXPECT_EQ(side->Width, 220);
        EXPECT_EQ(side->Height, 106);
    }
}

} // namespace
