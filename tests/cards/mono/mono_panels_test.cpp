// The mono-synth cards' editors: panel places as data, control places, the real cards' panels
// and their "Cmd" buttons driven as a user drives them.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "cards/mono/efm_cards.h"
#include "cards/mono/mono_panels.h"
#include "cards/mono/velmora_cards.h"
#include "support/card_rig.h"
#include "themes/button_controls.h"
#include "themes/gui_control.h"
#include "themes/value_controls.h"

namespace {

using mono::PanelRect;
using mono::PanelShape;

// Stands in for the title panel that LayoutPanels measures from. It starts at 1 and is 4 narrower
// than the editor, so for 670 it is 666 wide and its right edge lies at 667. The built editors are
// held to the same width further down, where the title must measure EditorWidth - 4.
PanelRect TitleFor(int32_t EditorWidth) { return Bounds(1, 1, EditorWidth - 4, 32); }

// Rectangles of the tables as left, top, width and height.
struct Box {
    int32_t Left, Top, Width, Height;
    // Turns width and height into the right and bottom edges a PanelRect holds, so {141, 130, 162,
    // 92} compares as a rectangle ending at 303 and 222. The conversion is implicit, which lets
    // the table rows use plain braces.
    operator PanelRect() const { return Bounds(Left, Top, Width, Height); }
};

// The 236-wide LFO panels of the cards with one row of panels take the room up to the
// container's right edge.
TEST(MonoPanels, LayoutOfEveryCard)
{
    struct Case {
        const char* What;
        PanelShape Shape;
        int32_t Width;
        int32_t ContainerHeight;
        std::vector<Box> Card; // the card's own panels, first and last
        Box Filter, LFO, VolEnv, ModEnv;
    };
    // Neighbours in a row stand 2 apart, and in each case the LFO and the modulation envelope end
    // on the same right edge. For RX451 the filter starts at 1 + 138 + 2 = 141, the LFO at 141 +
    // 162 + 2 = 305 and ends at 665; the envelope below runs from 123 for 542, again to 665. A
    // changed width therefore has to be carried through the rest of its row and matched in the
    // other one.
    const Case cases[] = {
        {"RX451",
         PanelShape::RX451,
         670,
         286,
         {{1, 130, 138, 92}},
         {141, 130, 162, 92},
         {305, 130, 360, 92},
         {1, 224, 120, 90},
         {123, 224, 542, 90}},
        {"RX862",
         PanelShape::RX862,
         692,
         286,
         {{1, 130, 138, 92}, {141, 130, 138, 92}},
         {281, 130, 162, 92},
         {445, 130, 242, 92},
         {1, 224, 244, 90},
         {247, 224, 440, 90}},
        {"Velmora",
         PanelShape::Velmora,
         708,
         471,
         {{1, 130, 138, 92}, {561, 224, 138, 92}},
         {3, 318, 162, 92},
         {167, 318, 506, 92},
         {3, 412, 244, 90},
         {249, 412, 424, 90}},
        {"Velmora20",
         PanelShape::Velmora20,
         708,
         471,
         {{1, 130, 138, 92}, {561, 412, 138, 92}},
         {3, 506, 162, 92},
         {167, 506, 506, 92},
         {3, 600, 244, 90},
         {249, 600, 424, 90}},
        {"Timbrel",
         PanelShape::Timbrel,
         692,
         286,
         {{1, 130, 280, 92}},
         {283, 130, 162, 92},
         {447, 130, 240, 92},
         {1, 224, 244, 90},
         {247, 224, 440, 90}},
        {"Timbrel2",
         PanelShape::Timbrel2,
         670,
         436,
         {{1, 130, 280, 92}, {283, 130, 280, 92}},
         {1, 224, 162, 112},
         {165, 224, 496, 112},
         {1, 338, 244, 102},
         {247, 338, 414, 102}},
        {"EFM3",
         PanelShape::EFM3,
         670,
         478,
         {{1, 130, 330, 88}, {333, 220, 330, 88}},
         {1, 310, 162, 96},
         {165, 310, 496, 96},
         {1, 408, 244, 98},
         {247, 408, 414, 98}},
        {"EFM2",
         PanelShape::EFM2,
         670,
         402,
         {{1, 130, 112, 100}, {389, 130, 272, 100}},
         {1, 232, 162, 96},
         {165, 232, 496, 96},
         {1, 330, 244, 98},
         {247, 330, 414, 98}},
        {"EFM1",
         PanelShape::EFM1,
         670,
         409,
         {{1, 130, 112, 102}, {115, 130, 272, 102}},
         {1, 234, 162, 96},
         {165, 234, 496, 96},
         {1, 332, 244, 98},
         {247, 332, 414, 98}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const mono::PanelLayout l = mono::LayoutPanels(c.Shape, TitleFor(c.Width));
        EXPECT_EQ(l.Container, Bounds(1, 34, c.Width - 4, c.ContainerHeight));
        // Main and Overdrive have the same place on every card, whatever the editor's width: 1 +
        // 460 + 2 = 463, and 463 + 200 = 663 still fits under the narrowest title, which ends at
        // 667.
        EXPECT_EQ(l.Rects[mono::kMainPanel], Bounds(1, 36, 460, 92));
        EXPECT_EQ(l.Rects[mono::kOverdrivePanel], Bounds(463, 36, 200, 92));
        // The card's own panels fill the slots from kCardPanel to the end, one for each caption.
        // This is fatal on failure because the next two checks depend on it: they take the slot at
        // kCardPanel as the card's first panel and back() as its last. With a single panel, as on
        // RX451, both look at the same rectangle.
        ASSERT_EQ(l.Rects.size(), size_t(mono::kCardPanel) + l.CardCaptions.size());
        EXPECT_EQ(l.Rects[mono::kCardPanel], PanelRect(c.Card.front()));
        EXPECT_EQ(l.Rects.back(), PanelRect(c.Card.back()));
        EXPECT_EQ(l.Rects[mono::kFilterPanel], PanelRect(c.Filter));
        EXPECT_EQ(l.Rects[mono::kModLFOPanel], PanelRect(c.LFO));
        EXPECT_EQ(l.Rects[mono::kVolEnvPanel], PanelRect(c.VolEnv));
        EXPECT_EQ(l.Rects[mono::kModEnvPanel], PanelRect(c.ModEnv));
        // Nothing reaches past the title panel's right edge, and no two panels overlap.
        for (size_t i = 0; i < l.Rects.size(); ++i) {
            EXPECT_LE(l.Rects[i].Right, TitleFor(c.Width).Right) << i;
            // Starting at i + 1 compares each pair once and keeps a panel from being tested
            // against itself.
            for (size_t j = i + 1; j < l.Rects.size(); ++j) {
                const PanelRect &a = l.Rects[i], &b = l.Rects[j];
                // Two rectangles are apart when one ends at or before the start of the other on
                // either axis. Sharing an edge is allowed: RX451's filter ends at 303 and the LFO
                // starts at 305, but a start at 303 would pass too, while 302 would count as an
                // overlap.
                const bool apart = a.Right <= b.Left || b.Right <= a.Left || a.Bottom <= b.Top || b.Bottom <= a.Top;
                EXPECT_TRUE(apart) << i << " overlaps " << j;
            }
        }
    }
}

// The order matters beyond the texts: caption n belongs to slot kCardPanel + n, and the control
// tables address the panels by that slot. "Modulator 3" is the fourth caption, so its controls are
// expected on kCardPanel + 3.
TEST(MonoPanels, CardPanelCaptionsInOrder)
{
    EXPECT_EQ(mono::LayoutPanels(PanelShape::EFM3, TitleFor(670)).CardCaptions,
              (std::vector<std::string>{"Carrier", "Modulator 1", "Modulator 2", "Modulator 3"}));
    EXPECT_EQ(mono::LayoutPanels(PanelShape::EFM1, TitleFor(670)).CardCaptions,
              (std::vector<std::string>{"Carrier", "Modulator 1"}));
    const auto velmora20 = mono::LayoutPanels(PanelShape::Velmora20, TitleFor(708)).CardCaptions;
    // Fatal, since front() and back() on an empty list would be undefined. The count and the two
    // ends are checked here, not the captions between them.
    ASSERT_EQ(velmora20.size(), 20u);
    EXPECT_EQ(velmora20.front(), "Oscillator1");
    EXPECT_EQ(velmora20.back(), "Oscillator20");
}

// The places the cards' controls must keep.
TEST(MonoPanels, ControlPlaces)
{
    using mono::kCardPanel;
    // Left and Top count from the corner of the panel in Slot, not from the editor's, so a panel
    // can move in the layout without changing these rows.
    struct Case {
        PanelShape Shape;
        int32_t Index, Slot, Left, Top;
    };
    // The rows sample the ends of evenly spaced groups, which pins both start and step. On EFM3,
    // 222 + 3 * 27 = 303 gives the last routing fader and 162 + 6 * 24 = 306 the last envelope
    // fader; on EFM2, 102 + 6 * 25 = 252.
    const Case cases[] = {
        // envelope rows at top 36, 40 apart from 6: attack first, "Spd" last
        {PanelShape::RX862, 21, mono::kModEnvPanel, 6, 36},
        {PanelShape::RX862, 26, mono::kModEnvPanel, 206, 36},
        {PanelShape::RX862, 54, mono::kVolEnvPanel, 6, 36},
        {PanelShape::RX862, 59, mono::kVolEnvPanel, 206, 36},
        // the filter's faders, the overdrive's faders
        {PanelShape::RX451, 44, mono::kFilterPanel, 8, 36},
        {PanelShape::RX451, 45, mono::kFilterPanel, 47, 36},
        {PanelShape::RX451, 46, mono::kFilterPanel, 86, 36},
        {PanelShape::RX451, 47, mono::kFilterPanel, 125, 36},
        {PanelShape::RX451, 49, mono::kOverdrivePanel, 8, 36},
        {PanelShape::RX451, 51, mono::kOverdrivePanel, 52, 36},
        {PanelShape::RX451, 52, mono::kOverdrivePanel, 96, 36},
        {PanelShape::RX451, 53, mono::kOverdrivePanel, 140, 36},
        // RX451's own: oscillator (wave above bank, right of the caption) and its volume envelope
        {PanelShape::RX451, 57, kCardPanel, 91, 2},
        {PanelShape::RX451, 59, kCardPanel, 91, 18},
        {PanelShape::RX451, 68, mono::kVolEnvPanel, 6, 36},
        // the continue row on "Main", EFM's numbers
        {PanelShape::EFM2, 99, mono::kMainPanel, 64, 76},
        {PanelShape::EFM2, 103, mono::kMainPanel, 332, 76},
        // EFM3's operators
        {PanelShape::EFM3, 68, kCardPanel, 4, 36},
        {PanelShape::EFM3, 66, kCardPanel, 44, 36},
        {PanelShape::EFM3, 65, kCardPanel, 120, 2},
        // routing faders 27 apart and envelope faders 24 apart, room for their value texts
        {PanelShape::EFM3, 72, kCardPanel, 303, 16},
        {PanelShape::EFM3, 75, kCardPanel + 1, 4, 36},
        {PanelShape::EFM3, 76, kCardPanel + 1, 222, 16},
        {PanelShape::EFM3, 93, kCardPanel + 3, 303, 16},
        {PanelShape::EFM3, 95, kCardPanel + 1, 162, 4},
        {PanelShape::EFM3, 103, kCardPanel + 1, 162, 18},
        {PanelShape::EFM3, 124, kCardPanel + 3, 162, 32},
        {PanelShape::EFM3, 96, kCardPanel + 1, 162, 66},
        {PanelShape::EFM3, 122, kCardPanel + 3, 306, 66},
        // EFM2 and EFM1: carrier, modulators with their selectors and envelopes
        {PanelShape::EFM2, 68, kCardPanel, 3, 36},
        {PanelShape::EFM2, 67, kCardPanel, 75, 36},
        {PanelShape::EFM2, 65, kCardPanel, 64, 2},
        {PanelShape::EFM2, 72, kCardPanel + 1, 4, 50},
        {PanelShape::EFM2, 76, kCardPanel + 2, 3, 50},
        {PanelShape::EFM2, 75, kCardPanel + 2, 75, 50},
        {PanelShape::EFM2, 73, kCardPanel + 2, 94, 2},
        {PanelShape::EFM2, 98, kCardPanel + 2, 94, 19},
        {PanelShape::EFM2, 87, kCardPanel + 2, 202, 4},
        // the modulator envelope 25 apart from 102
        {PanelShape::EFM2, 78, kCardPanel + 1, 102, 66},
        {PanelShape::EFM2, 84, kCardPanel + 1, 252, 66},
        {PanelShape::EFM1, 83, kCardPanel + 1, 94, 19},
        {PanelShape::EFM1, 82, kCardPanel + 1, 202, 32},
        {PanelShape::EFM1, 74, kCardPanel + 1, 102, 66},
        // Timbrel's strings: wave and bank side by side right of the caption, seven faders from
        // 4, 40 apart; Timbrel2's bank 10 further right
        {PanelShape::Timbrel, 65, kCardPanel, 90, 2},
        {PanelShape::Timbrel, 71, kCardPanel, 140, 2},
        {PanelShape::Timbrel, 66, kCardPanel, 4, 36},
        {PanelShape::Timbrel, 70, kCardPanel, 244, 36},
        {PanelShape::Timbrel2, 83, kCardPanel + 1, 150, 2},
        {PanelShape::Timbrel2, 77, kCardPanel + 1, 4, 36},
        // Velmora's last oscillator
        {PanelShape::Velmora20, 140, kCardPanel + 19, 6, 48},
        {PanelShape::Velmora20, 160, kCardPanel + 19, 91, 18},
    };
    // Keeps the places of each shape by parameter index, so ControlPlaces runs once for a shape
    // however many cases it has.
    std::map<PanelShape, std::map<int32_t, mono::ControlPlace>> byShape;
    for (const Case& c : cases) {
        auto& places = byShape[c.Shape];
        // An empty map means this is the first case of its shape. While filling it, emplace
        // refuses an index that is already there, which reports a parameter placed twice. A shape
        // gets this check by having at least one row in the table.
        if (places.empty())
            for (const mono::ControlPlace& p : mono::ControlPlaces(c.Shape))
                EXPECT_TRUE(places.emplace(p.Index, p).second) << "twice: " << p.Index;
        // Must stop the test here, because at() below throws for an index without a place.
        ASSERT_TRUE(places.count(c.Index)) << c.Index;
        const mono::ControlPlace& p = places.at(c.Index);
        EXPECT_EQ(p.Slot, c.Slot) << c.Index;
        EXPECT_EQ(p.Left, c.Left) << c.Index;
        EXPECT_EQ(p.Top, c.Top) << c.Index;
    }
}

// Controls that stand relative to others: under "Vel->Spd", "Bend+", "Cutoff Rng" and
// "To Volume", and 58 right of "Key->Vol".
TEST(MonoPanels, RelativeControlPlaces)
{
    // Right and Down are the distance from the control with index Anchor to the one with Index,
    // both on the same panel.
    struct Case {
        PanelShape Shape;
        int32_t Index, Anchor, Right, Down;
    };
    // Rows under an anchor are 14 high. On RX451, 66 stands 14 below 19 and 65 stands 28 below it,
    // so 65 is in the second row although its index is lower. Moving an anchor is fine as long as
    // its followers move along.
    const Case cases[] = {
        {PanelShape::RX451, 66, 19, 0, 14},    {PanelShape::RX451, 65, 19, 0, 28},
        {PanelShape::RX451, 67, 16, 0, 14},    {PanelShape::EFM3, 64, 17, 58, 0},
        {PanelShape::EFM3, 61, 30, 0, 14},     {PanelShape::EFM3, 63, 30, 0, 28},
        {PanelShape::EFM3, 62, 40, 0, 14},     {PanelShape::RX862, 61, 17, 58, 0},
        {PanelShape::RX862, 62, 30, 0, 14},    {PanelShape::RX862, 63, 40, 0, 14},
        {PanelShape::Timbrel, 61, 30, 0, 14},  {PanelShape::Timbrel, 62, 40, 0, 14},
        {PanelShape::Timbrel2, 64, 30, 0, 28}, {PanelShape::Timbrel2, 65, 40, 0, 28},
        {PanelShape::Velmora, 117, 19, 0, 14}, {PanelShape::Velmora, 116, 19, 0, 28},
        {PanelShape::Velmora, 118, 16, 0, 14},
    };
    for (const Case& c : cases) {
        // Rebuilt for each case. A repeated index would keep its first place without a message
        // here; the test above is the one that reports it.
        std::map<int32_t, mono::ControlPlace> places;
        for (const mono::ControlPlace& p : mono::ControlPlaces(c.Shape))
            places.emplace(p.Index, p);
        ASSERT_TRUE(places.count(c.Index) && places.count(c.Anchor)) << c.Index;
        const mono::ControlPlace &p = places.at(c.Index), &a = places.at(c.Anchor);
        // Places count from their own panel, so the two differences below mean something just when
        // both controls share a slot.
        EXPECT_EQ(p.Slot, a.Slot) << c.Index;
        EXPECT_EQ(p.Left, a.Left + c.Right) << c.Index;
        EXPECT_EQ(p.Top, a.Top + c.Down) << c.Index;
    }
}

// What a card must show beyond the panels it shares with the others. Command tells whether a
// button captioned "Cmd" is expected; false demands that there is none.
struct CardCase {
    const char* Library;
    std::vector<std::string> Own; // the card's own panels (the first of them) after the bases' ones
    bool Command;
};

// Own may be a mere beginning of the card's list: Velmora20 has twenty oscillator panels but names
// the first, as the comparison stops at the length of the expected list. RX451 names "Volume
// Envelope" here because it comes after the oscillator, whereas the shared one is expected before
// the card's own panels.
std::vector<CardCase> Cards()
{
    return {
        {"SPRX451_VER1XYZ.DLL", {"Oscillator1", "Volume Envelope"}, false},
        {"SPLAUREL1LIB_XVXCC.DLL", {"Oscillator1", "Oscillator2"}, false},
        {"SPVELMORA_VER1XYZ.DLL", {"Oscillator1"}, true},
        {"SPVELMORA20_VER1XYZ.DLL", {"Oscillator1"}, true},
        {"SPTIMBREL_VER1XYZ.DLL", {"Oscillator1"}, false},
        {"SPTIMBREL2_VER1XYZ.DLL", {"Oscillator1", "Oscillator2"}, false},
        {"SPEFM3_VER1XYZ.DLL", {"Carrier", "Modulator 1", "Modulator 2", "Modulator 3"}, true},
        {"SPEFM2_VER1XYZ.DLL", {"Carrier", "Modulator 1", "Modulator 2"}, false},
        {"SPEFM1_VER1XYZ.DLL", {"Carrier", "Modulator 1"}, false},
    };
}

// Looks at the direct children of the panel and skips other kinds of control through the cast. The
// pointers are borrowed from the panel and must not be used after the card is gone.
std::vector<TSPThemeGUIPopupButton*> PopupButtons(TSPThemeGUIPanel& Panel)
{
    std::vector<TSPThemeGUIPopupButton*> found;
    for (int32_t i = 0; i < Panel.Children.Count(); ++i)
        if (auto* b = dynamic_cast<TSPThemeGUIPopupButton*>(Panel.Children[i])) found.push_back(b);
    return found;
}

// Every card made by its library name builds its editor: the bases' panels in order, the card's
// own, the title's preset buttons and name label, and every control on a panel with no two
// controls of a panel at one place.
TEST(MonoPanels, EveryCardBuildsItsEditor)
{
    for (const CardCase& c : Cards()) {
        // Names the card in a failure message. This matters as an ASSERT in the loop ends the
        // whole test, leaving the cards after it unchecked.
        SCOPED_TRACE(c.Library);
        mono_test::PlayRig<TMonoSynthModBase> rig(c.Library, 44100);
        ASSERT_TRUE(rig.Card);
        TMonoSynthModBase& card = *rig.Card;
        ASSERT_TRUE(card.Body);
        std::vector<std::string> want{"Main", "Modulation Envelope", "Modulation LFO", "Overdrive", "Filter"};
        // The flag is read from the card itself, so the expected list follows it. The caption has
        // to be added before the card's own panels to keep the order in which they are built.
        if (card.Render.HasVolumeEnvelope) want.push_back("Volume Envelope");
        want.insert(want.end(), c.Own.begin(), c.Own.end());
        std::vector<std::string> captions;
        // Starts behind the container, which leaves out the container itself, and stops once as
        // many captions are read as expected. Further panels are ignored; too few give a shorter
        // list and so a mismatch.
        for (size_t i = size_t(card.ContainerPanel) + 1; i < card.Panels.size() && captions.size() < want.size(); ++i)
            captions.push_back(card.Panels[i]->Caption);
        EXPECT_EQ(captions, want);
        // These indices are kept by the card while it builds, so each must lead to a panel lying
        // directly in the container.
        for (int32_t p : {card.MainPanel, card.ModEnvPanel, card.ModLFOPanel, card.FilterPanel, card.OverdrivePanel,
                          card.VolEnvPanel, card.CardPanelA})
            EXPECT_EQ(card.Panels[size_t(p)]->Parent, card.Panels[size_t(card.ContainerPanel)]) << p;

        // The bounds the layout gives reach the panels.
        const TSPThemeGUIPanel* title = card.Panels[size_t(card.TitlePanelIndex)];
        EXPECT_EQ(title->Width, card.EditorWidth - 4);
        const TSPThemeGUIPanel* filter = card.Panels[size_t(card.FilterPanel)];
        EXPECT_EQ(filter->Width, 162);
        const TSPThemeGUIPanel* modEnv = card.Panels[size_t(card.ModEnvPanel)];
        const TSPThemeGUIPanel* lfo = card.Panels[size_t(card.ModLFOPanel)];
        // The same shared right edge as in the layout table, now on real panels: 665 for RX451.
        EXPECT_EQ(modEnv->GetRight(), lfo->GetRight());
        EXPECT_LE(card.Panels.back()->GetBottom(), card.EditorHeight);

        EXPECT_EQ(card.NameLabel->Left, mono::kNameLabelLeft);
        EXPECT_NE(card.PresetButton, nullptr);

        // Taken corners by panel. The panel has to be part of the key: on RX862, parameters 21 and
        // 54 both stand at 6, 36, one on the modulation envelope and one on the volume envelope.
        std::map<int32_t, std::set<std::pair<int32_t, int32_t>>> taken;
        for (int32_t i = 10; i < card.ParameterCount; ++i) {
            const TParamInfo& d = card.ParamInfo(i);
            // A kind of -1 marks a parameter without a control, so it has no place to check.
            if (d.ControlKind == -1) continue;
            // Fatal because the index is cast to size_t further down, where a negative one would
            // turn into a huge subscript.
            ASSERT_GE(d.ControlPanel, 0) << i;
            EXPECT_GT(d.ControlPanel, card.ContainerPanel) << i;
            // Catches two controls with exactly the same corner. Controls that overlap from
            // different corners pass.
            EXPECT_TRUE(taken[d.ControlPanel].insert({d.ControlLeft, d.ControlTop}).second) << "shared place: " << i;
            const TSPThemeGUIControl* control = card.Body->FindControl(i);
            ASSERT_NE(control, nullptr) << i;
            EXPECT_EQ(control->Parent, card.Panels[size_t(d.ControlPanel)]) << i;
        }

        // The "Cmd" button on its panel where the card has one.
        bool command = false;
        // Searches every panel because the button's home differs: EFM3 has it on "Carrier",
        // Velmora20 on "Main".
        for (TSPThemeGUIPanel* p : card.Panels)
            for (const auto* b : PopupButtons(*p))
                command = command || b->Caption == "Cmd";
        EXPECT_EQ(command, c.Command);
    }
}

// Index 94 lies between 93 and 95, which do have places. Its state entry exists all the same, with
// a null control, so code walking the parameters has to allow for that.
TEST(MonoPanels, EFM3HasNoControlForItsUndeclaredIndex)
{
    mono_test::PlayRig<mono::TEFM3> rig("SPEFM3_VER1XYZ.DLL", 44100);
    ASSERT_TRUE(rig.Card);
    EXPECT_EQ(rig.Card->ParamStates[94].Control, nullptr);
}

// Finds the first item with exactly this caption at the top level of the menu; submenus are not
// entered. Returns null when there is none. The item stays owned by the menu, so the pointer is
// valid no longer than the menu.
const TMenuItemModel* Item(const TMenuItemModel& Menu, const std::string& Caption)
{
    for (const auto& i : Menu.Items)
        if (i->Caption == Caption) return i.get();
    return nullptr;
}

// A click on "Cmd" fills a fresh menu; its items run the commands on the card's parameters.
TEST(MonoPanels, EFM3CommandButtonRunsItsMenu)
{
    mono_test::PlayRig<mono::TEFM3> rig("SPEFM3_VER1XYZ.DLL", 44100);
    ASSERT_TRUE(rig.Card);
    mono::TEFM3& card = *rig.Card;
    TSPThemeGUIPopupButton* cmd = card.CommandButton;
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(cmd->Parent, card.Panels[size_t(card.CardPanelA)]);
    EXPECT_EQ(card.Panels[size_t(card.CardPanelA)]->Caption, "Carrier");
    EXPECT_EQ(cmd->Left, 200);
    EXPECT_EQ(cmd->Top, 50);

    // Before is set ahead of the click, so a command that does nothing fails. For a reset this
    // holds just as long as Before differs from the declared default; keep that in mind when
    // adding rows.
    struct Case {
        const char* Caption;
        int32_t Index;
        float Before;
        bool Default; // back to the declared default, else moved away from Before
    };
    const Case cases[] = {
        {"Reset Algorithm Levels", 76, 700, true},
        {"Reset Modulator Envelopes", 97, 2000, true},
        {"Reset Modulators", 66, 12, true},
        {"Randomize Algorithm Levels - Coarse", 83, -1000, false},
        {"Randomize Tuning - Logical", 74, -100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Caption);
        card.SetParameter(c.Index, c.Before);
        // A new menu for each case, so the count of 14 comes from this one fill.
        TMenuItemModel menu;
        cmd->OnFillMenu(cmd, menu, true);
        EXPECT_EQ(menu.Items.size(), 14u);
        const TMenuItemModel* item = Item(menu, c.Caption);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->OnClick);
        item->OnClick(*item);
        // The two branches use different scales: DefaultValue is normalized and is compared with
        // the normalized reading, while Before was given to SetParameter in the parameter's own
        // units and is compared with GetParameter.
        if (c.Default)
            EXPECT_EQ(card.GetParameterNormalized(c.Index), card.ParamInfo(c.Index).DefaultValue);
        else
            EXPECT_NE(card.GetParameter(c.Index), c.Before);
    }
}

TEST(MonoPanels, VelmoraCommandButtonRunsItsMenu)
{
    mono_test::PlayRig<mono::TVelmoraBase> rig("SPVELMORA20_VER1XYZ.DLL", 44100);
    ASSERT_TRUE(rig.Card);
    mono::TVelmoraBase& card = *rig.Card;
    TSPThemeGUIPopupButton* cmd = card.CommandButton;
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(cmd->Parent, card.Panels[size_t(card.MainPanel)]);
    EXPECT_EQ(cmd->Left, 400);
    EXPECT_EQ(cmd->Top, 70);

    // One filled menu serves all the commands below and must outlive the item pointers taken from
    // it.
    TMenuItemModel menu;
    cmd->OnFillMenu(cmd, menu, true);
    const TMenuItemModel* loud = Item(menu, "Reset Osc Amplitudes - 1.0");
    ASSERT_NE(loud, nullptr);
    loud->OnClick(*loud);
    // Oscillators count from 1 in the Layout helpers. The amplitude that the caption calls 1.0
    // reads as 1000 in the parameter's integer form.
    for (int32_t n = 1; n <= 20; ++n)
        EXPECT_EQ(card.GetParameterInt(card.Layout.Amp(n)), 1000) << n;

    const TMenuItemModel* classic = Item(menu, "Classic2 Tuning");
    ASSERT_NE(classic, nullptr);
    classic->OnClick(*classic);
    EXPECT_EQ(card.GetParameterInt(card.Layout.Coarse(10)), 36);
    EXPECT_EQ(card.GetParameterInt(card.Layout.Fine(20)), -1);

    // A wave of a bank's submenu goes to every oscillator, with its bank.
    const TMenuItemModel* perc = Item(menu, "Perc");
    ASSERT_NE(perc, nullptr);
    // Items[3] is the fourth entry, so the submenu needs more than three.
    ASSERT_GT(perc->Items.size(), 3u);
    const TMenuItemModel& wave = *perc->Items[3];
    wave.OnClick(wave);
    // The first and the last oscillator stand for all twenty. The wave is compared with the item's
    // Tag, so the test doesn't depend on which wave happens to be fourth in the bank; the bank
    // itself must be 3.
    for (int32_t n : {1, 20}) {
        EXPECT_EQ(card.GetParameterInt(card.Layout.Bank(n)), 3) << n;
        EXPECT_EQ(card.GetParameterInt(card.Layout.Wave(n)), wave.Tag) << n;
    }
}

} // namespace
