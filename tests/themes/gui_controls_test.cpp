/*
 * Checks what controls and panels share: repaint requests, page switching, mouse capture,
 * geometry, lookup and hints, and also the range checks of the string list. A minimal control that
 * counts its paints and clicks takes the place of a real one. Tests place it under the body, send
 * it events, and call Pump where the effect is queued. Most of them rebuild the body first and
 * reset the paint count, so that only later painting is measured.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include "support/gui_fixture.h"
#include "themes/str_value_list.h"
#include "themes/value_controls.h"

namespace {

using tlv_test::GuiFixture;

int gPaints = 0; // paints of counting controls, alive or gone

// A dynamic control that counts its paints.
class Counting : public TSPThemeGUIControl {
public:
    explicit Counting(TSPThemeGUIControl* parent, int layer = 2) : TSPThemeGUIControl(parent) { Layer = layer; }
    void Paint(TCanvas&) override
    {
        ++gPaints;
        PaintedRect = BoundsRect();
    }
    void Click(int32_t, uint32_t) override { ++clicks; }
    // Place calls this once the bounds are set; it derives the absolute position from the parent,
    // so the parent has to be positioned earlier.
    void Changed() override { UpdatePosition(); }
    int clicks = 0;
};

class ControlBase : public GuiFixture {
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        // The counter is global and would otherwise carry paints over from the previous test.
        gPaints = 0;
    }
};

TEST_F(ControlBase, HundredRequestsBeforeThePumpRepaintOnce)
{
    auto* c = Place<Counting>(body.get(), 10, 10, 20, 20);
    // The first rebuild paints the control, so the count is cleared afterwards to leave only
    // queued repaints.
    body->Rebuild(nullptr);
    gPaints = 0;
    for (int i = 0; i < 100; ++i)
        c->Invalidate(false);
    Pump();
    EXPECT_EQ(gPaints, 1);
    ASSERT_EQ(host.painted.size(), 1u);
    EXPECT_EQ(host.painted[0], Bounds(10, 10, 20, 20));
    c->Invalidate(false); // allowed again once handled
    Pump();
    EXPECT_EQ(gPaints, 2);
}

TEST_F(ControlBase, FullRequestMarksTheBodyDirtyAndAsksTheHost)
{
    auto* c = Place<Counting>(body.get(), 10, 10, 20, 20);
    body->Rebuild(nullptr);
    // True asks for the full repaint: the body is marked dirty and its owner is told, and no
    // single rectangle goes to the host.
    c->Invalidate(true);
    Pump();
    EXPECT_TRUE(body->Dirty);
    EXPECT_EQ(invalidations, 1);
    EXPECT_TRUE(host.painted.empty());
}

TEST_F(ControlBase, ControlFreedWithARepaintPendingIsNeverCalled)
{
    auto* c = Place<Counting>(body.get(), 10, 10, 20, 20);
    c->Invalidate(false);
    // Queues the second kind of request as well, so both are still waiting when the control is
    // deleted before the pump.
    c->PostRepaint(true);
    delete c;
    EXPECT_EQ(body->Children.Count(), 0); // a leaf freed alone leaves its panel
    Pump();
    EXPECT_EQ(gPaints, 0);
}

TEST_F(ControlBase, HiddenPageNeitherPaintsNorTakesTheMouse)
{
    auto* page = new TSPThemeGUIPanel(body.get(), "page");
    page->AbsLeft = 0, page->AbsTop = 0, page->Width = 100, page->Height = 100;
    page->GroupKey = 1;
    // The group is not showing page 1 yet, so the control on it is hidden until ShowGroupPage
    // below.
    page->PageIndex = 1;
    auto* c = Place<Counting>(page, 10, 10, 20, 20);
    body->Rebuild(nullptr);
    EXPECT_EQ(gPaints, 0);
    EXPECT_FALSE(c->IsShowing());
    EXPECT_FALSE(Down(15, 15));
    EXPECT_EQ(CapturedControl, nullptr);

    body->ShowGroupPage(1, 1);
    // The switch paints at once, without a pump, and the same press that missed before now reaches
    // the control.
    EXPECT_EQ(gPaints, 1);
    EXPECT_TRUE(Down(15, 15));
    EXPECT_EQ(CapturedControl, c);
}

TEST_F(ControlBase, PageSwitchRebuildsOnlyTheGroupFrame)
{
    // Both pages occupy the same area and hold one control each, so a switch should paint exactly
    // one of them.
    for (int page = 0; page < 2; ++page) {
        auto* p = new TSPThemeGUIPanel(body.get(), "");
        p->AbsLeft = 0, p->AbsTop = 0, p->Width = 100, p->Height = 100;
        p->GroupKey = 1;
        p->PageIndex = page;
        Place<Counting>(p, 10, 10, 20, 20);
    }
    auto* outside = new TSPThemeGUIPanel(body.get(), "");
    // Starts at x 120, clear of the 100-pixel group frame, so a paint here means that more than
    // the frame was rebuilt.
    outside->AbsLeft = 120, outside->AbsTop = 0, outside->Width = 60, outside->Height = 60;
    Place<Counting>(outside, 5, 5, 10, 10);
    body->Rebuild(nullptr);

    struct Case {
        bool framed;
        int farPaints;
    };
    for (Case k : {Case{true, 0}, Case{false, 1}}) {
        SCOPED_TRACE(k.framed);
        body->GroupFrames.clear();
        if (k.framed) body->SetGroupFrame(1, 0, 0, 100, 100);
        gPaints = 0;
        // The first case goes to page 1 and the second back to page 0, so each one really changes
        // the page.
        body->ShowGroupPage(1, k.framed ? 1 : 0);
        EXPECT_EQ(gPaints, 1 + k.farPaints); // the page's control, and the far one only without a frame
        EXPECT_FALSE(body->Dirty);
    }
}

TEST_F(ControlBase, PressOnEmptySpotIsLeftToTheHost)
{
    Place<Counting>(body.get(), 10, 10, 20, 20);
    EXPECT_FALSE(Down(150, 100));
    EXPECT_EQ(CapturedControl, nullptr);
}

TEST_F(ControlBase, ReleaseOutsideStillClicks)
{
    auto* c = Place<Counting>(body.get(), 10, 10, 20, 20);
    EXPECT_TRUE(Down(15, 15));
    // The captured control keeps receiving moves outside its bounds, which is how it comes to be
    // marked as dragged.
    Move(190, 140);
    EXPECT_TRUE(c->Dragged);
    EXPECT_TRUE(Up(190, 140));
    EXPECT_EQ(c->clicks, 1);
    EXPECT_FALSE(c->Pressed);
    EXPECT_EQ(CapturedControl, nullptr);
}

TEST_F(ControlBase, WithoutHostNoPanelShows)
{
    auto* panel = new TSPThemeGUIPanel(body.get(), "");
    auto* c = Place<Counting>(panel, 0, 0, 10, 10);
    EXPECT_TRUE(c->IsShowing());
    body->Active = false;
    // Showing depends on the whole chain up to the body, so switching the body off hides the panel
    // and the control inside it.
    EXPECT_FALSE(panel->IsShowing());
    EXPECT_FALSE(c->IsShowing());
    body->Rebuild(nullptr);
    EXPECT_EQ(gPaints, 0);
}

TEST_F(ControlBase, GeometryFollowsTheParent)
{
    auto* panel = new TSPThemeGUIPanel(body.get(), "");
    panel->AbsLeft = 40;
    panel->AbsTop = 20;
    auto* c = Place<Counting>(panel, 5, 10, 30, 16);
    // Offsets add up along the parents: the top is 20 + 10 = 30, the bottom 30 + 16 = 46 and the
    // right edge 40 + 5 + 30 = 75.
    EXPECT_EQ(c->AbsTop, 30);
    EXPECT_EQ(c->GetBottom(), 46);
    EXPECT_EQ(c->GetRight(), 75);
    EXPECT_EQ(c->Body, body.get());
}

TEST_F(ControlBase, FindControlSearchesPanelsFirst)
{
    auto* direct = Place<Counting>(body.get(), 0, 0, 5, 5);
    auto* panel = new TSPThemeGUIPanel(body.get(), "");
    auto* nested = Place<Counting>(panel, 0, 0, 5, 5);
    direct->ParamIndex = 7;
    nested->ParamIndex = 7;
    panel->ParamIndex = 3;
    // Both controls carry index 7, and the body's direct child wins over the one nested in the
    // panel.
    EXPECT_EQ(body->FindControl(7), direct);
    EXPECT_EQ(body->FindControl(3), panel);
    EXPECT_EQ(body->FindControl(99), nullptr);
    EXPECT_THROW(body->Children.Items(5), std::out_of_range);
}

TEST_F(ControlBase, HintChangesAreSetOnceAndCancelledOnTheGuiThread)
{
    body->HintControl = &host;
    auto* fader = Place<TSPThemeGUIFader>(body.get(), 10, 10, 30, 30);
    fader->OnGetHint = [](TSPThemeGUIControl*, std::string& h) { h = "Cutoff"; };
    Move(15, 15);
    Move(16, 16);
    EXPECT_EQ(host.hint, "Cutoff");
    Pump();
    // The cancel is queued and not run inside the move, and two moves over the same control lead
    // to just one.
    EXPECT_EQ(host.hintCancels, 1);
    Move(150, 100);
    EXPECT_EQ(host.hint, "");
}

TEST(StrValueList, RangeCheckedAndClearedWhole)
{
    TStrValueList list;
    list.Add("one", 1);
    list.Add("two", 2);
    list.Add("three", 3);
    EXPECT_EQ(list.Items(2).Text, "three");
    // Three items make 0 to 2 the valid range, so one step beyond either end has to throw.
    EXPECT_THROW(list.Items(3), std::out_of_range);
    EXPECT_THROW(list.Items(-1), std::out_of_range);
    list.SetItem(0, std::make_unique<TStrValueListItem>(TStrValueListItem{"zero", 0}));
    EXPECT_EQ(list.Items(0).Text, "zero");
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

} // namespace
