#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/application.h"
#include "spmodules/fader_module.h"
#include "structure/design_panel.h"
#include "support/panel_controllers.h"
#include "support/test_host.h"
#include "themes/gui_control.h"

namespace {

// The screen side of a panel: the window's client origin at (100, 200), a cursor the test sets.
struct View : sct::PanelView {
    TPoint CursorPos() override { return Cursor; }
    void SetCursorPos(TPoint At) override { Cursor = At; }
    void ShowCursor(bool) override {}
    TPoint ParentOrigin() override { return {100, 200}; }
    TPoint PanelOrigin() override { return {100, 200}; }
    void SetCursor(spm::PanelCursor) override {}
    void ShowMenu(TMenuItemModel& Menu, TPoint) override { Shown = &Menu; }
    void PanelChanged() override { ++Changes; }
    TPoint Cursor{0, 0};
    TMenuItemModel* Shown = nullptr;
    int Changes = 0;
};

std::vector<std::string> Captions(const TMenuItemModel& Menu)
{
    std::vector<std::string> v;
    for (const auto& i : Menu.Items)
        v.push_back(i->Caption);
    return v;
}

TEST(DesignPanel, TheFrontLayerWinsTheOverlapAndNegativeLayersAreNeverHit)
{
    sct_test::Design d;
    TSPGuiControl& back = sct_test::AddController(d, 26, 0);
    TSPGuiControl& front = sct_test::AddController(d, 26, 1);
    back.Layer = 0;
    front.Layer = 1;
    back.PanelLeft = front.PanelLeft = 10;
    back.PanelTop = front.PanelTop = 10;
    View v;
    TSPPanel p(d.Master.Root(), v);
    EXPECT_EQ(p.ControlAt(20, 20), &front);
    front.Layer = -1;
    EXPECT_EQ(p.ControlAt(20, 20), &back);
    back.Layer = -1;
    EXPECT_EQ(p.ControlAt(20, 20), nullptr);
    EXPECT_EQ(p.ControlAt(42, 20), nullptr) << "right edge is outside";
}

TEST(DesignPanel, EdgeDragsSnapChangedValuesToTheGrid)
{
    sct_test::Design d;
    TCustomMirelApplication app;
    TCustomMirelApplication* saved = TheApplication;
    TheApplication = &app;
    app.Settings.GridSize = 10;
    View v;
    d.Master.Root().SetPanelSize(200, 100);
    TSPPanel p(d.Master.Root(), v);
    ASSERT_EQ(p.Width, 200);
    struct Case {
        int32_t X, Width;
    } cases[] = {{43, 50}, {50, 50}, {200, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.X);
        p.MouseMove(0, p.Width - 2, 50);
        ASSERT_EQ(p.DragZone, sct::kZoneRight);
        p.MouseDown(mbLeft, 0, p.Width - 2, 50);
        p.MouseMove(sct::kLeftButtonHeld, c.X, 50);
        p.MouseUp(mbLeft, 0, c.X, 50);
        EXPECT_EQ(p.Width, c.Width);
        EXPECT_EQ(d.Master.Root().PanelWidth, c.Width);
    }
    TheApplication = saved;
}

TEST(DesignPanel, ChildPanelEdgesMoveItAndItsParentGrows)
{
    sct_test::Design d;
    auto& nest = d.AddNest();
    nest.InPanel = true;
    TSPList& inner = *nest.Inner;
    d.Master.Root().SetPanelSize(100, 100);
    inner.SetPanelSize(40, 30);
    inner.SetPanelLeft(20);
    inner.SetPanelTop(20);
    View v;
    TSPPanel top(d.Master.Root(), v);
    TSPPanel child(inner, v, &top);
    ASSERT_FALSE(child.Fixed);
    // The top edge: the panel follows the cursor, its height stays.
    child.MouseMove(0, 20, 2);
    ASSERT_EQ(child.DragZone, sct::kZoneTop);
    child.MouseDown(mbLeft, 0, 20, 2);
    v.Cursor = {100 + 20 + 20, 200 + 36 + 2};
    child.MouseMove(sct::kLeftButtonHeld, 20, 17);
    child.MouseUp(mbLeft, 0, 20, 17);
    EXPECT_EQ(child.Top, 36);
    EXPECT_EQ(child.Height, 30);
    EXPECT_EQ(inner.GetPanelTop(), 36);
    // The bottom edge past the parent's: the parent grows to hold it.
    child.MouseMove(0, 20, 28);
    ASSERT_EQ(child.DragZone, sct::kZoneBottom);
    child.MouseDown(mbLeft, 0, 20, 28);
    child.MouseMove(sct::kLeftButtonHeld, 20, 90);
    child.MouseUp(mbLeft, 0, 20, 90);
    EXPECT_GE(child.Height, 90);
    EXPECT_GE(top.Height, child.Top + child.Height);
}

TEST(DesignPanel, PlayModeMenuOffersOnlyPresets)
{
    sct_test::Design d;
    View v;
    TSPPanel p(d.Master.Root(), v);
    p.SetPlayMode(true);
    p.MouseDown(mbRight, 0, 50, 50);
    ASSERT_EQ(v.Shown, &p.GetPopupMenu());
    EXPECT_EQ(Captions(p.GetPopupMenu()),
              (std::vector<std::string>{"Panel Presets", "Save Panel Preset", "-", "Master Panel Presets",
                                        "Save Master Panel Preset"}));
    p.SetPlayMode(false);
    p.MouseUp(mbRight, 0, 50, 50);
    p.MouseDown(mbRight, 0, 50, 50);
    EXPECT_EQ(p.GetPopupMenu().Items.front()->Caption, "Transparent");
}

TEST(DesignPanel, KnobFromTheMenuLandsAtThePressPoint)
{
    sct_test::Design d;
    View v;
    d.Master.Root().SetPanelSize(300, 200);
    TSPPanel p(d.Master.Root(), v);
    p.MouseDown(mbRight, 0, 120, 40);
    TMenuItemModel* controls = nullptr;
    for (auto& i : p.GetPopupMenu().Items)
        if (i->Caption == "Panel Controls") controls = i.get();
    ASSERT_NE(controls, nullptr);
    for (const char* look : {"Knob", "Fader"}) {
        SCOPED_TRACE(look);
        for (auto& i : controls->Items)
            if (i->Caption == look) i->OnClick(*i);
        TSPBAse& made = d.Master.Root().Processor(d.Master.Root().ProcessorCount() - 1);
        auto* fader = dynamic_cast<TSPFader*>(&made);
        ASSERT_NE(fader, nullptr);
        EXPECT_EQ(fader->Slider, std::string(look) == "Fader");
        EXPECT_EQ(made.PanelLeft, 120);
        EXPECT_EQ(made.PanelTop, 40);
    }
}

} // namespace
