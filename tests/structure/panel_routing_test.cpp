/*
 * Drives a design card from the panel, from a second thread and through its parameters, and checks
 * the sound, the repaints and the value texts that follow. BuildSwitchDesign wires two constants
 * through a switch to the output, so the last rendered sample tells which input is routed. Work
 * posted to the dispatcher takes effect when a test calls Pump, so the tests read counters before
 * and after that call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "post_back_test.h"
#include "foundation/post_back.h"
#include "platform/dispatcher.h"
#include "spmodules/switch_modules.h"
#include "structure/design_panel.h"
#include "themes/gui_control.h"
#include "themes/theme.h"
#include "support/design_card_fixture.h"

// The design's own level reroutes, redraws and names values: what the panel and the card's
// display show a musician, on a real design card.

namespace {

using namespace sct_test;

// Keeps the cursor in memory and puts both origins at 0, so no offset enters the coordinates. The
// one thing the tests read back is Changes, the number of repaint requests.
struct View : sct::PanelView {
    TPoint CursorPos() override { return Cursor; }
    void SetCursorPos(TPoint At) override { Cursor = At; }
    void ShowCursor(bool) override {}
    TPoint ParentOrigin() override { return {0, 0}; }
    TPoint PanelOrigin() override { return {0, 0}; }
    void SetCursor(spm::PanelCursor) override {}
    void ShowMenu(TMenuItemModel&, TPoint) override {}
    void PanelChanged() override { ++Changes; }
    TPoint Cursor{0, 0};
    int Changes = 0;
};

class PanelRouting : public tlv_test::PostBackTest {};

// Two constants into a plain switch, the switch to both sides of the output.
TSPSwitch& BuildSwitchDesign(TRizudUdivDesignHost& C, float First, float Second)
{
    TSPMaster& m = C.Master();
    TSPList& root = m.Root();
    // Modules are added and wired between BeginUpdate and EndUpdate; AfterLoad and the parameter
    // request follow when the graph is whole.
    m.BeginUpdate();
    auto& a = static_cast<TSPConstant&>(Add(root, kConstantType));
    auto& b = static_cast<TSPConstant&>(Add(root, kConstantType));
    // The constants take their values as text, for instance 0.25 as 0.250000, and
    // PropertiesChanged is called after the text is set.
    a.ValueText = std::to_string(First);
    b.ValueText = std::to_string(Second);
    a.PropertiesChanged();
    b.PropertiesChanged();
    auto& sw = static_cast<TSPSwitch&>(Add(root, kSwitchType));
    sw.SetMaxText("2");
    sw.PropertiesChanged();
    sw.ConnectInput(0, 0, &a);
    sw.ConnectInput(1, 0, &b);
    TSPBAse& out = Add(root, kOutputChannelType);
    out.ConnectInput(0, 0, &sw);
    out.ConnectInput(1, 0, &sw);
    m.EndUpdate();
    m.AfterLoad();
    C.Perform(sct::kRequestParametersChanged);
    return sw;
}

// Returns the last sample of four blocks, so whatever happens at the start of the rendering after
// a change does not count.
float LastSample(TRizudUdivDesignHost& C)
{
    const std::vector<float> v = Render(C, 4);
    return v.back();
}

// A run-mode click on the switch's second position.
void ClickSecondPosition(TSPPanel& Panel, TSPSwitch& Sw)
{
    const int32_t x = Sw.PanelLeft + Sw.ControlWidth / 2;
    // Three quarters down is the middle of the lower half: with a height of 40 the offset is 30.
    // The multiplication has to come first, as 3 / 4 in integers is 0.
    const int32_t y = Sw.PanelTop + Sw.ControlHeight * 3 / 4;
    Panel.MouseDown(mbLeft, 0, x, y);
    Panel.MouseUp(mbLeft, 0, x, y);
}

TEST_F(PanelRouting, ASwitchFlippedOnThePanelReroutesTheSoundAtEveryRate)
{
    for (const int32_t rate : {44100, 48000, 96000}) {
        SCOPED_TRACE(rate);
        Card c;
        // Integer division gives 44 for 44100, 48 for 48000 and 96 for 96000.
        TDSPRateInfo info = MakeRateInfo(rate, rate / 1000);
        c->SetInfo(info);
        TSPSwitch& sw = BuildSwitchDesign(*c.C, 0.25f, 0.75f);
        const float first = LastSample(*c.C);
        // The sample is a divisor further down, so it must be clearly away from 0.
        ASSERT_GT(std::fabs(first), 1e-4f) << "the first input sounds";
        View v;
        TSPPanel panel(c->Master().Root(), v);
        panel.SetPlayMode(true);
        const int32_t compiles = c->Master().CompileCounter;
        ClickSecondPosition(panel, sw);
        EXPECT_EQ(sw.Position(), 1);
        EXPECT_GT(c->Master().CompileCounter, compiles) << "the move recompiled the routing";
        // 0.75 / 0.25 is 3. Comparing the ratio keeps any constant gain between the switch and the
        // output out of the result.
        EXPECT_NEAR(LastSample(*c.C) / first, 3.0f, 1e-3f) << "the output follows the second constant";
    }
}

TEST_F(PanelRouting, AMoveFromAnotherThreadRecompilesOnTheGuiThreadOnly)
{
    Card c;
    TSPSwitch& sw = BuildSwitchDesign(*c.C, 0.5f, -0.5f);
    const float first = LastSample(*c.C);
    const int32_t compiles = c->Master().CompileCounter;
    // As automation reaches the design inside the card's block.
    std::thread audio([&] {
        sw.SetValue(-1, 1.0f);
        sw.SetValue(-1, 1.0f);
    });
    // The join comes before any further read of the switch or the counter, so the two threads do
    // not touch the design at once.
    audio.join();
    EXPECT_EQ(c->Master().CompileCounter, compiles) << "nothing compiled on the caller's thread";
    plat::Dispatcher::Instance().Pump();
    EXPECT_EQ(c->Master().CompileCounter, compiles + 1) << "two moves, one posted recompile";
    // The constants are 0.5 and -0.5, so the new routing shows as the same level with the opposite
    // sign.
    EXPECT_NEAR(LastSample(*c.C), -first, 1e-5f);
}

TEST_F(PanelRouting, AValueSetByTheCardRedrawsTheOpenPanel)
{
    themes::InitializeThemes();
    {
        // The inner scope ends the panel and the card before FinalizeThemes runs.
        Card c;
        TSPFader& fader = BuildSynth(*c.C);
        View v;
        TSPList& root = c->Master().Root();
        TSPPanel panel(root, v);
        root.CreatePanels(panel, true);
        root.RebuildBackground();
        ASSERT_NE(fader.PaintRect.Left, -1) << "the knob was drawn";
        // Runs what building and drawing have posted, so that the repaints counted below come from
        // the parameter.
        plat::Dispatcher::Instance().Pump();
        // Automation, MIDI and presets all arrive through the card's parameter.
        for (const float value : {0.1f, 0.9f}) {
            SCOPED_TRACE(value);
            const int changes = v.Changes;
            c->SetParameterValue(10, value);
            plat::Dispatcher::Instance().Pump();
            EXPECT_GT(v.Changes, changes) << "the panel window repaints";
            EXPECT_FALSE(root.BackgroundDirty()) << "a knob's move redraws the knob, not the whole panel";
        }
    }
    themes::FinalizeThemes();
}

TEST_F(PanelRouting, FaderKindsShowTheCardsNamesOnThePanelAndInTheDisplay)
{
    Card c;
    TSPFader& fader = BuildSynth(*c.C);
    struct Case {
        int32_t Kind;
        float Value;
    } cases[] = {{11, 1.0f}, {12, 3.0f}, {39, 2.0f}, {75, 0.5f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Kind);
        fader.DataType = k.Kind;
        // The bare number goes in first and FormatParamValue may replace it. A kind without names
        // would leave it standing, which the last check of the loop catches.
        std::string expected = cards::FixedText(k.Value, 2);
        FormatParamValue(int16_t(k.Kind), expected, k.Value, fader.Minimum, fader.Maximum);
        const std::string shown = fader.FormatValue(k.Value);
        EXPECT_EQ(shown, expected);
        EXPECT_NE(shown, cards::FixedText(k.Value, 2)) << "a name, not a bare number";
    }
    // The loop leaves kind 75 behind, so the kind is set again before the card's display is
    // compared.
    fader.DataType = 11;
    c->SetParameterValue(10, 1.0f);
    std::string display;
    ASSERT_TRUE(c->GetParameterDisplay(0, 10, display, 0));
    EXPECT_EQ(display, fader.FormatValue(1.0f));
}

} // namespace
