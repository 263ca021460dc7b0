/*
 * Works faders, a switch, a zoom control and choice lists with simulated mouse input and checks
 * the value that comes back. Owner plays the program behind a control: Wire() connects the two,
 * value is the current value and reports collects the changes. Knob() adds a new control at the
 * same place on each call, so tests that loop delete theirs before the next pass. Menus and list
 * dialogs end up in host, where a test clicks an item or supplies the answer.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "support/gui_fixture.h"
#include "themes/value_controls.h"

namespace {

using tlv_test::GuiFixture;

class ValueControls : public GuiFixture {
protected:
    // A knob at (50, 50) of 40 x 40 in 0..1 with step 0.1, valued 0.5.
    TSPThemeGUIFader* Knob()
    {
        auto* f = Place<TSPThemeGUIFader>(body.get(), 50, 50, 40, 40);
        owner.Wire(*f);
        owner.value = 0.5f;
        return f;
    }
    Owner owner;
};

TEST_F(ValueControls, VerticalDragMovesByAtLeastOneStep)
{
    struct Case {
        int dy; // positive: down
        float expected;
    };
    // The expected values fit a travel of range * pixels / 255, rounded to steps, plus one step in
    // the direction of the drag. 10 pixels are 0.039, under half a step, and give one step; 13
    // pixels are 0.051 and give two.
    for (Case k : {Case{-1, 0.6f}, Case{-10, 0.6f}, Case{-13, 0.7f}, Case{1, 0.4f}}) {
        SCOPED_TRACE(k.dy);
        auto* f = Knob();
        ASSERT_TRUE(Down(70, 70));
        EXPECT_TRUE(f->IsUpdating());
        EXPECT_TRUE(Move(70, 70 + k.dy));
        EXPECT_NEAR(owner.value, k.expected, 1e-5);
        Up(70, 70 + k.dy);
        EXPECT_NEAR(owner.value, k.expected, 1e-5); // a dragged release does not step
        EXPECT_FALSE(f->IsUpdating());
        delete f;
    }
}

TEST_F(ValueControls, SidewaysDragChangesNothing)
{
    Knob();
    Down(70, 70);
    Move(85, 70);
    Move(55, 70);
    Up(55, 70);
    EXPECT_TRUE(owner.reports.empty());
    EXPECT_FLOAT_EQ(owner.value, 0.5f);
}

TEST_F(ValueControls, ShiftStepsFourTimesInFive)
{
    Knob();
    Down(70, 70);
    // Each move of 3 pixels is about 0.012 of the range, too little for more than the one step a
    // move gives at least. Five such steps would reach 1.0; with shift one is dropped and the
    // value ends at 0.5 + 4 * 0.1.
    for (int i = 1; i <= 5; ++i)
        Move(70, 70 - i * 3, ssShift);
    Up(70, 55);
    EXPECT_EQ(owner.reports.size(), 4u);
    EXPECT_NEAR(owner.value, 0.9f, 1e-5);
    // With the counter back at zero, a later drag does not begin part way through a group of five.
    EXPECT_EQ(FineStepCounter, 0);
}

TEST_F(ValueControls, ClickStepsWithinTheRange)
{
    struct Case {
        float start;
        int button;
        float expected;
    };
    // Left steps up and right steps down. 0.95 + 0.1 is held at the maximum 1.0, and 0.0 - 0.1 at
    // the minimum.
    for (Case k :
         {Case{0.5f, mbLeft, 0.6f}, Case{0.5f, mbRight, 0.4f}, Case{0.95f, mbLeft, 1.0f}, Case{0.0f, mbRight, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << k.start << " " << k.button);
        auto* f = Knob();
        owner.value = k.start;
        Down(70, 70, k.button);
        Up(70, 70, k.button);
        EXPECT_NEAR(owner.value, k.expected, 1e-5);
        EXPECT_EQ(CapturedControl, nullptr);
        delete f;
    }
}

TEST_F(ValueControls, WholeStepsRoundTheDragUp)
{
    auto* f = Knob();
    f->MinValue = 0;
    f->MaxValue = 127;
    f->Step = 1;
    owner.value = 64;
    Down(70, 70);
    Move(70, 69); // 127/255 rounds up to one step, plus one
    // Rounding 0.498 to the nearest step would give none and end at 65.
    EXPECT_FLOAT_EQ(owner.value, 66);
}

TEST_F(ValueControls, SwitchTogglesOnRelease)
{
    auto* s = Place<TSPThemeGUISwitch>(body.get(), 10, 10, 30, 20);
    owner.Wire(*s);
    for (float expected : {1.0f, 0.0f, 1.0f}) {
        Down(15, 15);
        Up(15, 15);
        EXPECT_FLOAT_EQ(owner.value, expected);
    }
}

TEST_F(ValueControls, ValueTextsMapToEvenSteps)
{
    struct Case {
        int count;
        int pick;
        float expected;
    };
    // A pick sets index / (count - 1), so the texts span 0 to 1: text 2 of 8 gives 2/7. A single
    // text would divide by zero and has to give 0.
    for (Case k : {Case{8, 0, 0.0f}, Case{8, 2, 2.0f / 7}, Case{8, 7, 1.0f}, Case{1, 0, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << k.count << " " << k.pick);
        auto* c = Place<TSPThemeGUIFader>(body.get(), 10, 10, 40, 16);
        c->ValueBox = c->ChoiceMenu = true;
        owner.Wire(*c);
        // Differs from the expected values, so a pick that sets nothing is noticed.
        owner.value = 0.5f;
        c->OnGetChoices = [&](TSPThemeGUIControl*, TCtrlChoicesArray& texts, int32_t& n) {
            texts.clear();
            for (int i = 0; i < k.count; ++i)
                texts.push_back("t" + std::to_string(i));
            n = k.count;
        };
        EXPECT_TRUE(Down(15, 15));
        EXPECT_EQ(CapturedControl, nullptr); // the menu press releases at once
        ASSERT_EQ(host.menu->Items.size(), size_t(k.count));
        // The menu opens at the control's left edge, 10, not at the pointer's 15.
        EXPECT_EQ(host.menuAt.X, 10);
        host.Click("t" + std::to_string(k.pick));
        EXPECT_NEAR(owner.value, k.expected, 1e-6);
        delete c;
    }
}

TEST_F(ValueControls, ChoiceMenuChecksTheCurrentTextAndSkipsBlanks)
{
    auto* c = Place<TSPThemeGUIFader>(body.get(), 10, 10, 40, 16);
    c->ValueBox = c->ChoiceMenu = true;
    owner.Wire(*c);
    owner.value = 1.0f;
    c->OnGetChoices = [](TSPThemeGUIControl*, TCtrlChoicesArray& texts, int32_t& n) {
        texts = {"Off", "  ", "On"};
        n = 3;
    };
    ASSERT_TRUE(c->BuildChoiceMenu());
    const auto& items = body->PopupMenu->Items;
    ASSERT_EQ(items.size(), 2u);
    // The tag keeps the index in the texts, counting the blank one. The menu position 1 would
    // stand for 1/2 instead of 2/2.
    EXPECT_EQ(items[1]->Tag, 2);
    EXPECT_TRUE(items[1]->Checked);
    EXPECT_FALSE(items[0]->Checked);
}

TEST_F(ValueControls, ThirtyTextsFillTwoColumns)
{
    auto* c = Place<TSPThemeGUIFader>(body.get(), 10, 10, 40, 16);
    c->OnGetChoices = [](TSPThemeGUIControl*, TCtrlChoicesArray& texts, int32_t& n) {
        texts.assign(30, "x");
        n = 30;
    };
    ASSERT_TRUE(c->BuildChoiceMenu());
    std::vector<size_t> breaks;
    const auto& items = body->PopupMenu->Items;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i]->Break) breaks.push_back(i);
    // Items 0 to 26 fill the first column and the last three start the second.
    EXPECT_EQ(breaks, std::vector<size_t>{27});
}

TEST_F(ValueControls, ChoiceCountBeyondTheTextsIsCut)
{
    auto* c = Place<TSPThemeGUIFader>(body.get(), 10, 10, 40, 16);
    c->OnGetChoices = [](TSPThemeGUIControl*, TCtrlChoicesArray& texts, int32_t& n) {
        texts = {"a", "b"};
        // The count claims more than the array holds; the menu has to stop at the two texts
        // instead of reading past them.
        n = 1000;
    };
    ASSERT_TRUE(c->BuildChoiceMenu());
    EXPECT_EQ(body->PopupMenu->Items.size(), 2u);
}

TEST_F(ValueControls, ListDialogSetsThePickedText)
{
    auto* c = Place<TSPThemeGUIFader>(body.get(), 10, 10, 40, 16);
    c->ValueBox = c->ChoiceMenu = c->ChoiceDialog = true;
    owner.Wire(*c);
    c->OnGetChoices = [](TSPThemeGUIControl*, TCtrlChoicesArray& texts, int32_t& n) {
        texts = {"a", "", "c", "d", "e"};
        n = 5;
    };
    int32_t offered = -1;
    host.answerList = [&](const std::vector<std::string>&, int32_t& selected) {
        offered = selected;
        // Row 1 of the list is index 2 of the texts because the blank is left out, so the value is
        // 2/4 = 0.5. The row taken as an index would give 0.25.
        selected = 1; // "c"
        return true;
    };
    Down(15, 15);
    EXPECT_EQ(host.listShown, (std::vector<std::string>{"a", "c", "d", "e"}));
    EXPECT_EQ(offered, 0);
    EXPECT_FLOAT_EQ(owner.value, 0.5f);

    host.answerList = [](const std::vector<std::string>&, int32_t&) { return false; };
    Down(15, 15);
    EXPECT_FLOAT_EQ(owner.value, 0.5f);
}

TEST_F(ValueControls, PickModeReportsTheControlInsteadOfChangingIt)
{
    auto* f = Knob();
    TSPThemeGUIControl* picked = nullptr;
    // Picking holds during the callback, which is how a handler can tell a pick from a change of
    // value.
    f->OnChange = [&](TSPThemeGUIControl* sender) {
        picked = sender;
        EXPECT_TRUE(body->Picking);
    };
    body->PickArmed = true;
    Down(70, 70);
    Up(70, 70);
    EXPECT_EQ(picked, f);
    EXPECT_FALSE(body->PickArmed);
    EXPECT_TRUE(owner.reports.empty());
}

TEST_F(ValueControls, ZoomMenuOnlyForAPressInside)
{
    auto* z = Place<TSPThemeGUIEZoom>(body.get(), 100, 20, 30, 30);
    z->OnGetZoom = [](TSPThemeGUIControl*, float& v) { v = 60; };
    float chosen = 0;
    z->OnZoomSelect = [&](TSPThemeGUIControl*, float& v) { chosen = v; };
    // This press lies outside the control, which covers 100 to 130 by 20 to 50, so nothing takes
    // it and no menu opens.
    EXPECT_FALSE(Down(10, 140, mbRight));
    EXPECT_EQ(host.menus, 0);
    EXPECT_TRUE(Down(110, 30, mbRight));
    ASSERT_EQ(host.menus, 1);
    EXPECT_EQ(CapturedControl, nullptr);
    ASSERT_EQ(host.menu->Items.size(), 23u);
    EXPECT_TRUE(host.menu->Items[3]->Checked);
    host.Click("Whole*4");
    // 1920 is four times 480; in the same unit the current zoom of 60 is an eighth of a whole.
    EXPECT_FLOAT_EQ(chosen, 1920);
}

TEST_F(ValueControls, KindsPickTheirThemeLists)
{
    struct Case {
        int kind;
        // A pointer to member lets one loop compare each kind against its own list of the theme.
        TSPThemeControlList TSPTheme::*list;
    };
    const Case cases[] = {{ckKnob, &TSPTheme::Knobs},
                          {ckVerticalSlider, &TSPTheme::VerticalSliders},
                          {ckHorizontalSlider, &TSPTheme::HorizontalSliders},
                          {ckVerticalMeter, &TSPTheme::VerticalMeters},
                          {ckHorizontalMeter, &TSPTheme::HorizontalMeters},
                          {ckLed, &TSPTheme::Leds},
                          {ckSwitch, &TSPTheme::Switches},
                          {ckValueBox, &TSPTheme::ValueEdits},
                          {ckSwitchBox, &TSPTheme::ValueEdits}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        TSPThemeGUIControl* c = themes::CreateKindControl(k.kind, body.get());
        ASSERT_TRUE(c);
        c->StyleIndex = 0;
        c->Changed();
        EXPECT_EQ(c->ThemeControl, (GlobalThemes->Items(0)->*k.list).GetControl(0));
        delete c;
    }
    // An unknown kind gives null and adds no child. The zero count also shows that deleting a
    // control takes it out of body.
    EXPECT_EQ(themes::CreateKindControl(2, body.get()), nullptr);
    EXPECT_EQ(body->Children.Count(), 0);
}

} // namespace
