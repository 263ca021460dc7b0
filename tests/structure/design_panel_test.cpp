#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/application.h"
#include "spmodules/decoration_modules.h"
#include "spmodules/fader_module.h"
#include "structure/design_panel.h"
#include "support/panel_controllers.h"
#include "support/test_host.h"
#include "restore_hooks.h"
#include "scripted_user_interface.h"
#include "structure/designer_hooks.h"
#include "themes/gui_control.h"
#include "themes/theme.h"

namespace {

// The screen side of a panel: the window's client origin at (100, 200), a cursor the test sets.
struct View : sct::PanelView {
    TPoint CursorPos() override { return Cursor; }
    void SetCursorPos(TPoint At) override { Cursor = At; }
    void ShowCursor(bool) override {}
    TPoint ParentOrigin() override { return {100, 200}; }
    // Equal to the parent's origin, so a point on the top panel plus (100, 200) is its screen
    // position.
    TPoint PanelOrigin() override { return {100, 200}; }
    void SetCursor(spm::PanelCursor) override {}
    // Keeps a bare pointer to a menu that belongs to the caller; it says which menu was shown, not
    // what the menu held at that moment.
    void ShowMenu(TMenuItemModel& Menu, TPoint) override { Shown = &Menu; }
    // Tests compare this count before and after a step and so don't depend on how many repaints
    // one step causes.
    void PanelChanged() override { ++Changes; }
    TPoint Cursor{0, 0};
    TMenuItemModel* Shown = nullptr;
    int Changes = 0;
};

// Lists the top level only, in menu order and with separators as "-"; submenu entries are not
// followed.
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
    // Both controls start at the same point, so the layer alone can decide who is hit.
    back.PanelLeft = front.PanelLeft = 10;
    back.PanelTop = front.PanelTop = 10;
    View v;
    TSPPanel p(d.Master.Root(), v);
    EXPECT_EQ(p.ControlAt(20, 20), &front);
    // A press there goes to the front control although the back one comes first in the list.
    p.MouseDown(mbLeft, 0, 20, 20);
    EXPECT_EQ(p.CapturedControl(), &front);
    p.MouseUp(mbLeft, 0, 20, 20);
    EXPECT_EQ(p.CapturedControl(), nullptr);
    // The panel already exists here: a changed layer must count at the next hit test without the
    // panel being rebuilt.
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
    // Snapping takes its grid from the global application, so a local one stands in for the test.
    // The old pointer goes back at the end, because app dies with this function.
    TheApplication = &app;
    app.Settings.GridSize = 10;
    View v;
    d.Master.Root().SetPanelSize(200, 100);
    TSPPanel p(d.Master.Root(), v);
    ASSERT_EQ(p.Width, 200);
    struct Case {
        // The cases run on one panel and each starts from the width the last one left: a drag to
        // 43 gives 50, so the next press is at 48, and moving to 50 keeps the width at 50.
        int32_t X, Width;
    } cases[] = {{43, 50}, {50, 50}, {200, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.X);
        // A move without a button sets the drag zone, and the press then grabs it. Two pixels
        // inside the edge still counts as the right zone.
        p.MouseMove(0, p.Width - 2, 50);
        ASSERT_EQ(p.DragZone, sct::kZoneRight);
        p.MouseDown(mbLeft, 0, p.Width - 2, 50);
        p.MouseMove(sct::kLeftButtonHeld, c.X, 50);
        p.MouseUp(mbLeft, 0, c.X, 50);
        EXPECT_EQ(p.Width, c.Width);
        // The new width must reach the level too, not just the panel that was dragged.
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
    // The child is built by hand with top as its parent. It is declared later, so it is destroyed
    // before the parent it points to.
    TSPPanel child(inner, v, &top);
    ASSERT_FALSE(child.Fixed);
    // The top edge: the panel follows the cursor, its height stays.
    child.MouseMove(0, 20, 2);
    ASSERT_EQ(child.DragZone, sct::kZoneTop);
    child.MouseDown(mbLeft, 0, 20, 2);
    // Screen position of the grab point after the drag: origin 100 plus the child's left 20 plus x
    // 20, and origin 200 plus the new top 36 plus the grab offset 2. Taking 200 and 2 off 238
    // gives the expected Top of 36.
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
    // With its top at 36 and a height of at least 90 the child reaches down to 126 or more, past
    // the parent's 100, so the parent has to grow.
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
    // The panel shows its own single popup model. Its items are filled in again at a press, so
    // pointers to items shouldn't be kept from one press to the next.
    ASSERT_EQ(v.Shown, &p.GetPopupMenu());
    EXPECT_EQ(Captions(p.GetPopupMenu()),
              (std::vector<std::string>{"Panel Presets", "Save Panel Preset", "-", "Master Panel Presets",
                                        "Save Master Panel Preset"}));
    p.SetPlayMode(false);
    p.MouseUp(mbRight, 0, 50, 50);
    // A new press in design mode brings a different first item from the same model, which shows
    // that the play mode list was not kept.
    p.MouseDown(mbRight, 0, 50, 50);
    EXPECT_EQ(p.GetPopupMenu().Items.front()->Caption, "Transparent");
}

TEST(DesignPanel, KnobFromTheMenuLandsAtThePressPoint)
{
    sct_test::Design d;
    View v;
    d.Master.Root().SetPanelSize(300, 200);
    TSPPanel p(d.Master.Root(), v);
    // The press point is remembered: both controls made from this one menu must land at (120, 40).
    p.MouseDown(mbRight, 0, 120, 40);
    TMenuItemModel* controls = nullptr;
    for (auto& i : p.GetPopupMenu().Items)
        if (i->Caption == "Panel Controls") controls = i.get();
    ASSERT_NE(controls, nullptr);
    for (const char* look : {"Knob", "Fader"}) {
        SCOPED_TRACE(look);
        for (auto& i : controls->Items)
            if (i->Caption == look) i->OnClick(*i);
        // New processors go to the end of the list, so the last one is the control just made.
        TSPBAse& made = d.Master.Root().Processor(d.Master.Root().ProcessorCount() - 1);
        auto* fader = dynamic_cast<TSPFader*>(&made);
        ASSERT_NE(fader, nullptr);
        // Both menu entries create a TSPFader; only the Slider flag tells the fader from the knob.
        EXPECT_EQ(fader->Slider, std::string(look) == "Fader");
        EXPECT_EQ(made.PanelLeft, 120);
        EXPECT_EQ(made.PanelTop, 40);
    }
}

// A panel control on a nested level, so that the level shows on its parent's panel.
void AddControlTo(TSPList& Level)
{
    auto c = std::make_unique<TSPGuiController>();
    c->ModuleType = 26;
    c->PanelControl = true;
    // Clear of the top edge the tests drag.
    c->PanelLeft = 2;
    c->PanelTop = 12;
    c->ControlWidth = c->ControlHeight = 10;
    TProcessorInfo info;
    info.TypeId = 26;
    EXPECT_TRUE(Level.AttachProcessor(std::move(c), info));
}

// Returns the first match on this menu level, or null. The item still belongs to the menu, so the
// pointer is of no use once the menu is filled again.
TMenuItemModel* Find(TMenuItemModel& Menu, const std::string& Caption)
{
    for (auto& i : Menu.Items)
        if (i->Caption == Caption) return i.get();
    return nullptr;
}

// A missing caption ends only this helper, since a fatal assertion returns from the function it
// stands in; the calling test records the failure and goes on.
void Click(TMenuItemModel& Menu, const std::string& Caption)
{
    TMenuItemModel* item = Find(Menu, Caption);
    ASSERT_NE(item, nullptr) << Caption;
    item->OnClick(*item);
}

// Two windows on one design: both are told of every repaint, a child panel moved in one moves in
// the other, and the window that stays keeps being told after the other closed.
TEST(DesignPanel, EveryPanelOfALevelRepaintsAndFollowsItsBounds)
{
    sct_test::Design d;
    auto& nest = d.AddNest();
    nest.InPanel = true;
    TSPList& inner = *nest.Inner;
    AddControlTo(inner);
    TSPList& root = d.Master.Root();
    root.SetPanelSize(200, 150);
    inner.SetPanelSize(40, 30);
    inner.SetPanelLeft(20);
    inner.SetPanelTop(20);
    View v1, v2;
    // On the heap, so that this window can close in mid-test while the second stays open.
    auto first = std::make_unique<TSPPanel>(root, v1);
    TSPPanel second(root, v2);
    first->CreatePanels();
    second.CreatePanels();
    ASSERT_EQ(first->Children.size(), 1u);
    ASSERT_EQ(second.Children.size(), 1u);
    // Each window adds one panel to the root and, through CreatePanels, one child panel to the
    // nested level, which makes two on both lists.
    EXPECT_EQ(root.Panels().size(), 2u);
    EXPECT_EQ(inner.Panels().size(), 2u);

    const int seen1 = v1.Changes, seen2 = v2.Changes;
    root.RepaintPanels();
    EXPECT_GT(v1.Changes, seen1);
    EXPECT_GT(v2.Changes, seen2);

    TSPPanel& child = *first->Children[0];
    child.MouseMove(0, 20, 2);
    ASSERT_EQ(child.DragZone, sct::kZoneTop);
    child.MouseDown(mbLeft, 0, 20, 2);
    // The same sum as for a single window: 238 less origin 200 less grab offset 2 gives a Top of
    // 36.
    v1.Cursor = {100 + 20 + 20, 200 + 36 + 2};
    child.MouseMove(sct::kLeftButtonHeld, 20, 17);
    child.MouseUp(mbLeft, 0, 20, 17);
    ASSERT_EQ(child.Top, 36);
    // Nothing touched the second window. Its child follows because the drag changed the bounds of
    // the level that both children show.
    EXPECT_EQ(second.Children[0]->Top, 36);

    // Closing the window must take both its panel and its child panel off the lists, or the call
    // on the inner level below would reach a destroyed panel.
    first.reset();
    EXPECT_EQ(root.Panels().size(), 1u);
    EXPECT_EQ(inner.Panels().size(), 1u);
    const int seen = v2.Changes;
    inner.InvalidatePanel(true, true);
    EXPECT_GT(v2.Changes, seen);
}

TEST(DesignPanel, APanelThatOutlivesItsDesignLetsGoQuietly)
{
    View v;
    // Declared outside the block, so panel and child outlive the design. They must have let go of
    // its levels by then, because reset() runs when those levels are gone. The view comes first
    // and outlives both.
    std::unique_ptr<TSPPanel> p;
    {
        sct_test::Design d;
        auto& nest = d.AddNest();
        nest.InPanel = true;
        AddControlTo(*nest.Inner);
        p = std::make_unique<TSPPanel>(d.Master.Root(), v);
        p->CreatePanels();
        ASSERT_EQ(p->Children.size(), 1u);
    }
    p.reset();
}

TEST(DesignPanel, SkinMenuChoosesSystemSkinsAndEditsACopy)
{
    // The theme list has to exist before design and panel look into it. The inner block makes sure
    // both are gone before FinalizeThemes.
    themes::InitializeThemes();
    // The editor hook set further down is global; this keeps it from leaking into later tests.
    tlv_test::RestoreHooks<sct::DesignerDialogs> restore(sct::DesignerHooks());
    {
        sct_test::Design d;
        TSPList& root = d.Master.Root();
        View v;
        TSPPanel p(root, v);
        p.CreatePanels();
        // Opens the menu afresh so that its items match the present skin. The returned reference
        // points into the popup model, so an earlier result should not be used after another call.
        auto menu = [&]() -> TMenuItemModel& {
            p.MouseDown(mbRight, 0, 50, 50);
            p.MouseUp(mbRight, 0, 50, 50);
            TMenuItemModel* skin = Find(p.GetPopupMenu(), "Skin");
            EXPECT_NE(skin, nullptr);
            return *skin;
        };
        TMenuItemModel& skin = menu();
        EXPECT_EQ(Captions(skin), (std::vector<std::string>{"System Skin", "-", "Load Custom Skin",
                                                            "Save Current Skin To Disk", "Edit Skin"}));
        TMenuItemModel& system = *skin.Items[0];
        ASSERT_EQ(int32_t(system.Items.size()), GlobalThemes->Count());
        ASSERT_GT(system.Items.size(), 1u);
        EXPECT_TRUE(system.Items[0]->Checked);
        // Menu items stand in the order of the global themes: item 1 selects theme 1.
        system.Items[1]->OnClick(*system.Items[1]);
        EXPECT_EQ(root.GetThemeIndex(), 1);
        EXPECT_EQ(root.GetTheme(), GlobalThemes->Items(1));

        // Without an editor nothing changes; with one, the edited copy becomes the design's own.
        Click(menu(), "Edit Skin");
        EXPECT_FALSE(root.UsesOwnTheme());
        const std::string systemName = GlobalThemes->Items(1)->Name;
        // The hook changes the theme it is handed and returns true to have the result taken over.
        sct::DesignerHooks().EditSkin = [](TSPTheme& Theme) {
            Theme.Name = "Mine";
            return true;
        };
        Click(menu(), "Edit Skin");
        EXPECT_TRUE(root.UsesOwnTheme());
        // A design with its own theme has no place in the global list and reports -1.
        EXPECT_EQ(root.GetThemeIndex(), -1);
        ASSERT_NE(root.GetTheme(), nullptr);
        EXPECT_EQ(root.GetTheme()->Name, "Mine");
        // The system skin's name is unchanged, so the editor worked on a copy.
        EXPECT_EQ(GlobalThemes->Items(1)->Name, systemName);

        TMenuItemModel& own = menu();
        ASSERT_NE(Find(own, "Custom Skin"), nullptr);
        EXPECT_TRUE(Find(own, "Custom Skin")->Checked);
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("Clear custom skin? No undo...", mrNo);
        // Answering No keeps the custom skin. Yes drops it and goes back to theme 0, not to theme
        // 1, which was chosen before editing.
        Click(own, "Clear Custom Skin");
        EXPECT_TRUE(root.UsesOwnTheme());
        ui.ExpectMessage("Clear custom skin? No undo...", mrYes);
        Click(menu(), "Clear Custom Skin");
        EXPECT_FALSE(root.UsesOwnTheme());
        EXPECT_EQ(root.GetThemeIndex(), 0);

        // The surface styles of the theme, the level's own marked.
        TMenuItemModel* surface = Find(p.GetPopupMenu(), "Panel Surface");
        // Clearing the skin changed the theme, so the menu is opened again before its entries are
        // counted against that theme's surfaces.
        p.MouseDown(mbRight, 0, 50, 50);
        p.MouseUp(mbRight, 0, 50, 50);
        surface = Find(p.GetPopupMenu(), "Panel Surface");
        ASSERT_NE(surface, nullptr);
        ASSERT_EQ(int32_t(surface->Items.size()), root.GetTheme()->Surfaces.Count());
        ASSERT_GT(surface->Items.size(), 1u);
        surface->Items[1]->OnClick(*surface->Items[1]);
        EXPECT_EQ(root.GetBackgroundIndex(), 1);
    }
    themes::FinalizeThemes();
}

// The panel editor's menu over a control: its styles, its own commands, a ready-made caption, and
// Delete, after which no panel holds the control any more.
TEST(DesignPanel, ControlMenuRestylesRenamesRunsCommandsAndDeletes)
{
    themes::InitializeThemes();
    {
        sct_test::Design d;
        TSPList& root = d.Master.Root();
        root.SetPanelSize(300, 200);
        // The casts here are unchecked: they hold only as long as type 26 makes a TSPFader and
        // kPictureType a TSPPicture.
        auto& knob = static_cast<TSPFader&>(d.Add(26));
        knob.PanelLeft = 10;
        knob.PanelTop = 10;
        auto& picture = static_cast<TSPPicture&>(d.Add(kPictureType));
        picture.PanelLeft = 150;
        picture.PanelTop = 10;
        picture.PictureFileName = "/pictures/logo.png";
        View v;
        TSPPanel p(root, v);
        p.CreatePanels();
        // Shown is cleared first, so a press that opens no menu is noticed. The button stays down
        // on return, and the caller sends the release.
        auto menuOver = [&](int32_t X, int32_t Y) -> TMenuItemModel& {
            v.Shown = nullptr;
            p.MouseDown(mbRight, 0, X, Y);
            EXPECT_NE(v.Shown, nullptr);
            return *v.Shown;
        };

        TMenuItemModel& menu = menuOver(20, 20);
        EXPECT_EQ(Captions(menu), (std::vector<std::string>{"Properties", "Skin Control", "Auto-caption", "Delete"}));
        TMenuItemModel& styles = *Find(menu, "Skin Control");
        ASSERT_EQ(int32_t(styles.Items.size()), root.GetTheme()->Knobs.Count());
        ASSERT_GT(styles.Items.size(), 1u);
        EXPECT_TRUE(styles.Items[0]->Checked);
        styles.Items[1]->OnClick(*styles.Items[1]);
        EXPECT_EQ(knob.StyleIndex, 1);
        EXPECT_EQ(p.CapturedControl(), nullptr) << "a menu choice releases the control";
        p.MouseUp(mbRight, 0, 20, 20);

        TMenuItemModel& captions = *Find(menuOver(20, 20), "Auto-caption");
        // Relies on the order of the ready-made captions: the fifth one is "Cutoff".
        captions.Items[4]->OnClick(*captions.Items[4]);
        EXPECT_EQ(knob.Caption, "Cutoff");
        p.MouseUp(mbRight, 0, 20, 20);

        TMenuItemModel& pictureMenu = menuOver(160, 20);
        EXPECT_EQ(Captions(pictureMenu),
                  (std::vector<std::string>{"Properties", "Skin Control", "Load Picture", "Save Picture",
                                            "Clear Picture", "Auto-caption", "Delete"}));
        Click(pictureMenu, "Clear Picture");
        EXPECT_TRUE(picture.PictureFileName.empty());
        p.MouseUp(mbRight, 0, 160, 20);

        const int32_t count = root.ProcessorCount();
        // The press that opened the menu was on this very control, so deletion has to clear the
        // capture as well; the release below then finds no control to act on.
        Click(menuOver(20, 20), "Delete");
        EXPECT_EQ(root.ProcessorCount(), count - 1);
        EXPECT_EQ(p.CapturedControl(), nullptr);
        EXPECT_EQ(p.ControlAt(20, 20), nullptr);
        p.MouseUp(mbRight, 0, 20, 20);
    }
    themes::FinalizeThemes();
}

// A nested level shown on its parent's panel that goes takes its child panel with it.
TEST(DesignPanel, ANestedLevelThatGoesTakesItsChildPanel)
{
    sct_test::Design d;
    auto& nest = d.AddNest();
    nest.InPanel = true;
    AddControlTo(*nest.Inner);
    View v;
    TSPPanel p(d.Master.Root(), v);
    p.CreatePanels();
    ASSERT_EQ(p.Children.size(), 1u);
    // The nested level is looked up by its ID.
    TProcessorInfo info;
    info.ID = nest.ProcessorID;
    ASSERT_TRUE(d.Master.Root().DeleteProcessor(info, true));
    // The child panel must be gone as soon as the level is deleted, without another CreatePanels.
    EXPECT_TRUE(p.Children.empty());
    int32_t x = 25, y = 25;
    EXPECT_EQ(p.PanelAt(x, y), &p);
}

} // namespace
