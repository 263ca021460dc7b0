/*
 * Drives the structure editor and its module boxes with made-up mouse events, then checks the
 * design model, the menus and what was drawn. The fixture binds one editor to the root level of
 * one design; modules are added to that level, get their boxes, and are painted into a canvas that
 * records lines, texts, ellipses and fills. Tests that read wires or port squares paint first.
 * Three kinds of coordinates meet here: stored module positions, view positions (stored less the
 * scroll), and positions inside a box, which its own mouse methods take.
 */
#include <gtest/gtest.h>

#include "spmodules/decoration_modules.h"

#include <filesystem>

#include "scripted_user_interface.h"
#include "structure/custom_processor.h"
#include "structure/design_canvas.h"
#include "structure/module_factory.h"
#include "support/recording_canvas.h"
#include "support/test_host.h"

namespace {

using sct_test::RecordingCanvas;

// For the wire (0,0) to (10,100), the walk stands at x = 5 when y = 50, so (5,50) hits while
// (0,50), though inside the bounding box, misses. For the gentle wire (0,0) to (100,10), the walk
// is at y = 5 when x = 50: y = 7 is two pixels off and hits, y = 8 is three off and misses.
// Vertical wires get no such tolerance.
TEST(WireHitTest, VerticalExactSlopedWithinTwoPixelsOfTheWalk)
{
    struct Case {
        const char* What;
        TPoint P, Q;
        TPoint At;
        bool Hit;
    };
    const Case cases[] = {
        {"on a vertical wire", {100, 50}, {100, 150}, {100, 100}, true},
        {"one pixel beside a vertical wire", {100, 50}, {100, 150}, {101, 100}, false},
        {"one pixel beside, other side", {100, 50}, {100, 150}, {99, 100}, false},
        {"past the end of a vertical wire", {100, 50}, {100, 150}, {100, 151}, false},
        {"on a horizontal wire", {10, 40}, {200, 40}, {150, 40}, true},
        {"on the walk of a steep wire", {0, 0}, {10, 100}, {5, 50}, true},
        {"inside a steep wire's box, far from its walk", {0, 0}, {10, 100}, {0, 50}, false},
        {"steep wire walked the other way", {10, 0}, {0, 100}, {5, 50}, true},
        {"steep wire, output end above", {0, 100}, {10, 0}, {5, 50}, true},
        {"two pixels off a gentle wire", {0, 0}, {100, 10}, {50, 7}, true},
        {"three pixels off a gentle wire", {0, 0}, {100, 10}, {50, 8}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        sct::TWireRecord w;
        // P is the input end and Q the output end. That is why the case with P at y 100 and Q at y
        // 0 is the one called "output end above".
        w.Destination = c.P;
        w.Source = c.Q;
        const std::vector<sct::TWireRecord> wires{w};
        EXPECT_EQ(sct::FindWireIn(wires, c.At.X, c.At.Y) != nullptr, c.Hit);
    }
}

class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Editor.LookSource = &sct_test::TestLook;
        Editor.Bind(&Level(), &D.Master);
        Editor.LibraryFolder = [] { return std::string(); };
    }
    TSPList& Level() { return D.Master.Root(); }
    // The position goes into the module's stored fields, so X and Y are canvas coordinates and
    // ignore any scroll. The box must be made here too, because Box() dereferences the result of
    // BoxOf without a check.
    TSPBAse& Add(int32_t Type, int32_t X, int32_t Y)
    {
        TSPBAse& p = D.Add(Type);
        p.BoxLeft = X;
        p.BoxTop = Y;
        Editor.CreateMissingBoxes();
        return p;
    }
    TSignalProcessorControl& Box(TSPBAse& P) { return *Editor.BoxOf(P); }
    void Paint()
    {
        // Clearing first keeps the counts of texts, ellipses and lines to a single paint; without
        // it a mark from an earlier paint would still be found.
        Canvas.Clear();
        sct_test::Paint(Editor, Canvas);
    }
    // The middle of a port's square, in its box's coordinates.
    static TPoint PortMiddle(TSignalProcessorControl& B, bool Input, int16_t Index)
    {
        for (const auto& q : B.PortSquares())
            if (q.IsInput == Input && q.Index == Index)
                return {(q.Rect.Left + q.Rect.Right) / 2, (q.Rect.Top + q.Rect.Bottom) / 2};
        // ADD_FAILURE marks the test failed but does not stop it, so the caller goes on with the
        // point (0,0).
        ADD_FAILURE() << "no square";
        return {};
    }
    // A drag with the left button from a port of one box to a port of another.
    void DragPort(TSPBAse& From, bool FromInput, int16_t FromIndex, TSPBAse& To, bool ToInput, int16_t ToIndex)
    {
        TSignalProcessorControl& a = Box(From);
        TSignalProcessorControl& b = Box(To);
        const TPoint p = PortMiddle(a, FromInput, FromIndex);
        const TPoint q = PortMiddle(b, ToInput, ToIndex);
        a.MouseDown(sct::kButtonLeft, p.X, p.Y);
        // The target point is turned from the second box's coordinates into the first's. With box
        // a at left 10, box b at left 200 and the port middle at 4, x is 200 + 4 - 10 = 194.
        const int32_t x = b.Left() + q.X - a.Left(), y = b.Top() + q.Y - a.Top();
        a.MouseMove(true, false, x, y);
        a.MouseUp(sct::kButtonLeft, x, y);
    }

    // Members are destroyed in reverse order, so the editor goes before the design it is bound to.
    // Keep D declared ahead of Editor.
    sct_test::Design D;
    TSPStructureEditor Editor;
    RecordingCanvas Canvas;
};

TEST_F(CanvasTest, RightClickOnAWireOffersOnlyItsDeleteItemElsewhereThePalette)
{
    TSPBAse& pitch = Add(58, 10, 10);
    TSPBAse& sine = Add(92, 200, 10);
    ASSERT_TRUE(sine.ConnectInput(0, 0, &pitch));
    Paint();
    ASSERT_EQ(Editor.Wires().size(), 1u);
    // Level the two port rows, whatever the styles of the two boxes.
    pitch.BoxTop += Editor.Wires()[0].Destination.Y - Editor.Wires()[0].Source.Y;
    // The line above moved just the stored position, so the wire must be laid out again. If the
    // input end was at y 40 and the output end at y 34, the pitch box went down 6 and its output
    // end came level with the input.
    Paint();
    const sct::TWireRecord& w = Editor.Wires()[0];
    ASSERT_EQ(w.Destination.Y, w.Source.Y) << "boxes at one height give a level wire";
    EXPECT_EQ(w.Hint, pitch.Caption + "-->>" + sine.Caption);

    // On a level wire the mean of the two X values at the shared Y is a point of the wire, so no
    // slope has to be worked out to hit it.
    Editor.MouseDown(sct::kButtonRight, (w.Destination.X + w.Source.X) / 2, w.Source.Y);
    ASSERT_TRUE(Editor.PopupMenu);
    ASSERT_EQ(Editor.PopupMenu->Items.size(), 1u);
    const TMenuItemModel& item = *Editor.PopupMenu->Items[0];
    EXPECT_EQ(item.Caption, "delete " + pitch.Caption + ":->>" + sine.Caption);
    EXPECT_EQ(item.Hint, "Delete this wire");
    Editor.MouseUp(0, 0);

    Editor.MouseDown(sct::kButtonRight, 400, 300);
    ASSERT_GT(Editor.PopupMenu->Items.size(), 1u);
    EXPECT_EQ(Editor.PopupMenu->Items[0]->Caption, "Math");
    Editor.MouseUp(0, 0);

    // The wire menu's command removes both ends of the connection.
    Editor.MouseDown(sct::kButtonRight, (w.Destination.X + w.Source.X) / 2, w.Source.Y);
    // The handler takes the clicked item as its argument, so the item is passed to itself.
    Editor.PopupMenu->Items[0]->OnClick(*Editor.PopupMenu->Items[0]);
    // A connection is recorded at the input and at the output. Checking both counts shows that the
    // deletion left no half of it behind.
    EXPECT_EQ(sine.Input(0).ConnectionCount(), 0);
    EXPECT_EQ(pitch.Output(0).ConnectionCount(), 0);
    EXPECT_TRUE(D.Master.Modified);
}

TEST_F(CanvasTest, DeletingAWireThatNoLongerStandsChangesNothing)
{
    TSPBAse& pitch = Add(58, 10, 10);
    TSPBAse& sine = Add(92, 200, 10);
    TSPBAse& other = Add(58, 10, 100);
    ASSERT_TRUE(sine.ConnectInput(0, 0, &pitch));
    Paint();
    // The choice is set directly instead of through the menu, which leaves room to change the
    // connection between the choosing and the deletion.
    Editor.ChosenWire = Editor.Wires()[0];
    Editor.WireChosen = true;
    ASSERT_TRUE(sine.ConnectInput(0, 0, &other)) << "the chosen connection is replaced";
    // The chosen record still describes the wire from pitch, while the input now holds other. A
    // deletion that went by the input alone would take the new connection away.
    Editor.DeleteSelectedWire();
    EXPECT_EQ(sine.Input(0).ConnectionCount(), 1);
    EXPECT_EQ(other.Output(0).ConnectionCount(), 1);
    Editor.DeleteSelectedWire(); // none chosen any more
    EXPECT_EQ(sine.Input(0).ConnectionCount(), 1);
}

TEST_F(CanvasTest, APaletteCommandStopsTheNextRubberBand)
{
    Editor.ScrollX = 100;
    Editor.ScrollY = 40;
    Editor.MouseDown(sct::kButtonRight, 300, 200);
    const TMenuItemModel& math = *Editor.PopupMenu->Items[0];
    const TMenuItemModel& constant = *math.Items[0];
    ASSERT_EQ(constant.Caption, "Constant");
    // Runs the command as a menu would, without a MouseUp reaching the editor. The editor
    // therefore still believes the button is down, and CommandJustRan is what tells it otherwise.
    constant.OnClick(constant);
    ASSERT_EQ(Level().ProcessorCount(), 1);
    // The press was at view (300,200) with the canvas scrolled by (100,40), so the module belongs
    // at 300 + 100 = 400 and 200 + 40 = 240.
    EXPECT_EQ(Level().Processor(0).BoxLeft, 400) << "stored in canvas coordinates";
    EXPECT_EQ(Level().Processor(0).BoxTop, 240);
    EXPECT_TRUE(Editor.CommandJustRan);

    // The menu took the release: the next move with the button down must not select.
    Editor.RubberBandActive = true;
    // This move uses up the flag: it clears CommandJustRan and ButtonPressed and starts no band. A
    // band whose Left is -1 stands for no band.
    Editor.MouseMove(true, 500, 500);
    EXPECT_FALSE(Editor.CommandJustRan);
    EXPECT_FALSE(Editor.ButtonPressed);
    EXPECT_EQ(Editor.RubberBand.Left, -1);
    EXPECT_FALSE(Level().Processor(0).Selected);
}

// The band tests a module's stored corner point. For a band from (0,0) to (100,100), corners at 10
// and 50 are inside, while (100,100) and (60,100) lie on the far edges and stay out. The second
// drag runs from bottom right to top left, so the band has to be put in order before it is
// compared.
TEST_F(CanvasTest, RubberBandSelectsTheSameEitherWayAndLeavesTheFarEdgesOut)
{
    TSPBAse& a = Add(28, 10, 10);
    TSPBAse& b = Add(28, 50, 50);
    TSPBAse& c = Add(28, 100, 100);
    TSPBAse& e = Add(28, 60, 100);
    const std::pair<TPoint, TPoint> drags[] = {{{0, 0}, {100, 100}}, {{100, 100}, {0, 0}}};
    for (const auto& [from, to] : drags) {
        Editor.MouseDown(sct::kButtonLeft, from.X, from.Y);
        Editor.MouseMove(true, to.X, to.Y);
        EXPECT_TRUE(a.Selected);
        EXPECT_TRUE(b.Selected);
        EXPECT_FALSE(c.Selected) << "on the right and bottom edges";
        EXPECT_FALSE(e.Selected) << "on the bottom edge";
        Editor.MouseUp(to.X, to.Y);
        EXPECT_EQ(Editor.RubberBand.Left, -1);
        // Without this the second drag would find a and b already selected and could pass without
        // selecting anything.
        Editor.DeselectAll();
    }
    // Canvas coordinates: with the canvas scrolled the band still meets the stored positions.
    Editor.ScrollX = 40;
    Editor.ScrollY = 40;
    Editor.MouseDown(sct::kButtonLeft, 0, 0);
    // With a scroll of 40 the view band (0,0) to (30,30) covers canvas (40,40) to (70,70). The
    // module at 50 is inside it and the one at 10 is not.
    Editor.MouseMove(true, 30, 30);
    EXPECT_TRUE(b.Selected);
    EXPECT_FALSE(a.Selected);
}

TEST_F(CanvasTest, FeedbackConnectionShowsZMarkAndLoopInputsDrawInFeedbackColour)
{
    TSPBAse& pitch = Add(58, 10, 10);
    TSPBAse& sine = Add(92, 200, 60);
    ASSERT_TRUE(sine.ConnectInput(0, 0, &pitch));
    const sct::DesignerLook look = sct_test::TestLook();

    // The flags are set by hand, not by building a real loop, so that each drawing rule can be
    // seen alone.
    sine.Input(0).Feedback = true;
    sine.Input(0).OnLoop = true;
    Paint();
    const sct::TWireRecord& w = Editor.Wires()[0];
    // The wire is drawn from its input end to its output end. The search relies on that direction,
    // and so does the count of cross strokes below.
    auto wire = std::find_if(Canvas.Lines.begin(), Canvas.Lines.end(),
                             [&](const auto& l) { return l.From == w.Destination && l.To == w.Source; });
    ASSERT_NE(wire, Canvas.Lines.end());
    EXPECT_EQ(wire->Colour, look[sct::kColourFbkWire]);
    ASSERT_EQ(Canvas.Texts.size(), 1u);
    EXPECT_EQ(Canvas.Texts[0].Value, "Z^");
    // The mark stands 13 pixels left of the input end and 6 above it: for an end at (200,70) the
    // text goes to (187,64).
    EXPECT_EQ(Canvas.Texts[0].X, w.Destination.X - 12 - 1);
    EXPECT_EQ(Canvas.Texts[0].Y, w.Destination.Y - 6);
    EXPECT_EQ(Canvas.Texts[0].Colour, look[sct::kColourFbkWire]);

    // Loop mark alone: feedback colour and no end mark; a plain wire ends in a cross.
    sine.Input(0).Feedback = false;
    Paint();
    EXPECT_TRUE(Canvas.Texts.empty());
    EXPECT_TRUE(Canvas.Ellipses.empty());
    sine.Input(0).OnLoop = false;
    // A live-critical input ends its wire in one ellipse of the critical colour in place of the
    // cross.
    sine.Input(0).LiveCritical = true;
    Paint();
    ASSERT_EQ(Canvas.Ellipses.size(), 1u);
    EXPECT_EQ(Canvas.Ellipses[0].Colour, look[sct::kColourCriticalWire]);
    sine.Input(0).LiveCritical = false;
    Paint();
    // Counts lines of the wire colour that finish at the input end's X. The wire itself finishes
    // at its output end, so it is left out and the two strokes of the cross remain.
    const auto crosses = std::count_if(Canvas.Lines.begin(), Canvas.Lines.end(), [&](const auto& l) {
        return l.Colour == look[sct::kColourWire] && l.To.X == w.Destination.X;
    });
    EXPECT_EQ(crosses, 2);
}

TEST_F(CanvasTest, ABackgroundChangeShowsAtTheNextPaint)
{
    sct::DesignerLook look = sct_test::TestLook();
    // The lambda holds look by reference, so the change to the local below is what the editor
    // reads at its next paint, with no notice given to it.
    Editor.LookSource = [&] { return look; };
    Editor.CanvasPaint(Canvas, 10, 10);
    EXPECT_EQ(Editor.Color, look[sct::kColourBkgnd]);
    look.Colours[sct::kColourBkgnd] = 0x123456;
    Editor.CanvasPaint(Canvas, 10, 10);
    EXPECT_EQ(Editor.Color, 0x123456u);
    EXPECT_EQ(Canvas.Fills.back().Colour, 0x123456u) << "the last fill is the background";
}

TEST_F(CanvasTest, BoxesKeepTheirMinimumSizes)
{
    TSPBAse& c = Add(28, 10, 10);
    // One letter keeps the header text narrow, so the minimum width decides the size and not the
    // caption.
    c.Caption = "C";
    c.BoxStyle = 1;
    Paint();
    EXPECT_EQ(Box(c).Width, sct::kMinBoxWidth);
    EXPECT_GE(Box(c).Height, sct::kMinPictureBoxHeight);

    TSPBAse& wide = Add(28, 10, 100);
    wide.Caption = std::string(20, 'W');
    Paint();
    // Twenty letters at 6 pixels make 120, and the margin of 8 brings the box to 128.
    EXPECT_EQ(Box(wide).Width, 20 * 6 + 8) << "header text width + 8";
}

TEST_F(CanvasTest, PortSquaresAreStrict)
{
    TSPBAse& sine = Add(92, 10, 10);
    Paint();
    const auto& squares = Box(sine).PortSquares();
    ASSERT_FALSE(squares.empty());
    const KRect r = squares[0].Rect;
    // Points on the left, top and right edges miss; one pixel in from the top left corner hits.
    // The last check compares addresses, so FindPortAt must return an element of the very list
    // that PortSquares hands out.
    EXPECT_EQ(Box(sine).FindPortAt(r.Left, r.Top + 2), nullptr);
    EXPECT_EQ(Box(sine).FindPortAt(r.Left + 2, r.Top), nullptr);
    EXPECT_EQ(Box(sine).FindPortAt(r.Right, r.Top + 2), nullptr);
    EXPECT_EQ(Box(sine).FindPortAt(r.Left + 1, r.Top + 1), &squares[0]);
}

TEST_F(CanvasTest, DragsBetweenPortsConnectOrRefuseWithTheirMessages)
{
    TSPBAse& pitch = Add(58, 10, 10);
    TSPBAse& other = Add(58, 10, 120);
    TSPBAse& sine = Add(92, 200, 10);
    TSPBAse& sine2 = Add(92, 200, 120);
    Paint();
    {
        tlv_test::ScriptedUserInterface ui;
        // The replies are queued in the order of the two drags below: output to output first, then
        // input to input.
        ui.ExpectMessage("Cannot connect an output to an output.", mrOk, mtInformation, mbOK);
        ui.ExpectMessage("Cannot connect an input to an input .", mrOk, mtInformation, mbOK);
        DragPort(pitch, false, 0, other, false, 0);
        DragPort(sine, true, 0, sine2, true, 0);
    }
    EXPECT_EQ(sine.Input(0).ConnectionCount(), 0);
    EXPECT_EQ(sine2.Input(0).ConnectionCount(), 0);

    // Remembered so that the check after the drag can tell that connecting compiled the design
    // again.
    const int32_t compiles = D.Master.CompileCounter;
    DragPort(sine, true, 0, pitch, false, 0); // from the input end
    ASSERT_EQ(sine.Input(0).ConnectionCount(), 1);
    EXPECT_EQ(sine.Input(0).Connections[0].Module, &pitch);
    EXPECT_GT(D.Master.CompileCounter, compiles);
    EXPECT_TRUE(D.Master.Modified);

    // An input here holds one connection, so a second output dropped on it takes the place of the
    // first. The count stays 1, and the output that lost its place must drop to 0.
    DragPort(other, false, 0, sine, true, 0); // replaces the first
    ASSERT_EQ(sine.Input(0).ConnectionCount(), 1);
    EXPECT_EQ(sine.Input(0).Connections[0].Module, &other);
    EXPECT_EQ(pitch.Output(0).ConnectionCount(), 0);
    EXPECT_FALSE(Editor.DragLineShown);
}

TEST_F(CanvasTest, DuplicatesLandEighteenOrSixteenPixelsOff)
{
    TSPBAse& sine = Add(92, 100, 60);
    sine.Caption = "Lead";
    Editor.ScrollX = 30;
    Editor.ScrollY = 20;
    Paint();
    TMenuItemModel dup;
    dup.Tag = sct::kCmdDuplicate;
    Box(sine).MenuItemClick(dup);
    ASSERT_EQ(Level().ProcessorCount(), 2);
    TSPBAse& copy = Level().Processor(1);
    // The copy is offset from the stored position, 100 + 18 and 60 + 18. The scroll of (30,20)
    // must not enter into it.
    EXPECT_EQ(copy.BoxLeft, 118);
    EXPECT_EQ(copy.BoxTop, 78);
    EXPECT_EQ(copy.Caption, "Lead");
    EXPECT_NE(copy.ProcessorID, sine.ProcessorID);
    EXPECT_NE(Editor.BoxOf(copy), nullptr);

    TSPBAse& custom = Add(sct::kCustomProcessorType, 300, 300);
    const auto cwd = std::filesystem::current_path();
    Box(custom).MenuItemClick(dup);
    // The level now holds the sine, its copy, the custom module and its copy, in that order, so
    // the newest is at index 3.
    ASSERT_EQ(Level().ProcessorCount(), 4);
    TSPBAse& copy2 = Level().Processor(3);
    EXPECT_EQ(copy2.ModuleType, sct::kCustomProcessorType);
    EXPECT_EQ(copy2.BoxLeft, 316);
    EXPECT_EQ(copy2.BoxTop, 316);
    EXPECT_NE(copy2.ProcessorID, custom.ProcessorID);
    EXPECT_FALSE(std::filesystem::exists(cwd / "tempfile.tmp"));
}

TEST_F(CanvasTest, ControlsForDisconnectedInputsStandLeftOfTheBox)
{
    std::string error;
    if (!sct::CreateModule(sct::kFaderType, error)) GTEST_SKIP() << "faders are not built yet: " << error;
    TSPBAse& pitch = Add(58, 10, 10);
    TSPBAse& fm = Add(106, 300, 200); // three inputs or more
    ASSERT_GE(fm.InputCount(), 3);
    // One input is taken, so the command has one control fewer to make than the module has inputs.
    ASSERT_TRUE(fm.ConnectInput(1, 0, &pitch));
    Paint();
    const int32_t before = Level().ProcessorCount();
    TMenuItemModel cmd;
    cmd.Tag = sct::kCmdControlsDisconnected;
    Box(fm).MenuItemClick(cmd);
    const int32_t made = Level().ProcessorCount() - before;
    EXPECT_EQ(made, fm.InputCount() - 1);
    for (int32_t i = 0; i < made; ++i) {
        // New modules are appended to the level, so the controls made by the command start at
        // index before.
        const TSPBAse& k = Level().Processor(before + i);
        EXPECT_EQ(k.BoxLeft, 300 - 85);
        // The controls stand at x = 215 and at y = 204, 222, 240 and so on. The row counts the
        // controls made, so the connected input leaves no gap.
        EXPECT_EQ(k.BoxTop, 204 + 18 * i);
    }
}

TEST_F(CanvasTest, DraggingABoxStopsAtZeroUnlessScrolled)
{
    TSPBAse& c = Add(28, 5, 5);
    TSPBAse& other = Add(28, 100, 100);
    Paint();
    other.SetSelected(true);
    c.SetSelected(true);
    Box(c).MouseDown(sct::kButtonLeft, 10, 10);
    EXPECT_TRUE(c.Selected);
    EXPECT_TRUE(other.Selected) << "pressing a selected box keeps the selection";
    // The box was gripped at (10,10), so this move asks for 5 - 10 = -5. It stops at 0, which
    // makes the real offset -5, and the other selected box goes from 100 to 95 and not to 90.
    Box(c).MouseMove(true, false, 0, 0);
    EXPECT_EQ(c.BoxLeft, 0);
    EXPECT_EQ(c.BoxTop, 0);
    EXPECT_EQ(other.BoxLeft, 95) << "the other selected box moves by the same offset";
    Box(c).MouseUp(sct::kButtonLeft, 0, 0);

    Editor.ScrollX = 50;
    Editor.ScrollY = 50;
    c.BoxLeft = c.BoxTop = 60;
    Box(c).MouseDown(sct::kButtonLeft, 10, 10);
    // Stored 60 less the scroll of 50 is view 10, and the move of -10 brings the box to view 0,
    // stored 50. The next move is measured from the box's new place: -20 - 10 = -30 in the view,
    // which is stored 20.
    Box(c).MouseMove(true, false, 0, 0);
    EXPECT_EQ(c.BoxLeft, 50) << "stored = view position + scroll";
    Box(c).MouseMove(true, false, -20, -20);
    EXPECT_EQ(c.BoxLeft, 20) << "a scrolled canvas sets no limit: view -30";
    EXPECT_TRUE(D.Master.Modified);
}

TEST_F(CanvasTest, ScrolledBoxesStandAtTheirStoredPositionsLessTheScroll)
{
    TSPBAse& c = Add(28, 300, 200);
    Editor.ScrollX = 100;
    Editor.ScrollY = 50;
    // The box dates from before the scroll was set, so the boxes are rebuilt before their
    // positions are read: 300 - 100 = 200 and 200 - 50 = 150.
    Editor.Rebuild();
    EXPECT_EQ(Box(c).Left(), 200);
    EXPECT_EQ(Box(c).Top(), 150);
    EXPECT_EQ(Editor.FindProcessorAt(200, 150), &c) << "edges included";
    EXPECT_EQ(Editor.FindProcessorAt(199, 150), nullptr);
}

TEST_F(CanvasTest, DeletingAModuleFromItsMenuTakesItsBoxAway)
{
    TSPBAse& c = Add(28, 10, 10);
    Paint();
    c.Caption = "x";
    TMenuItemModel del;
    del.Tag = sct::kCmdDelete;
    // The command runs on the very box it takes away. After it, c refers to a deleted module, so
    // just the level and the editor's box list are asked.
    Box(c).MenuItemClick(del);
    EXPECT_EQ(Level().ProcessorCount(), 0);
    EXPECT_TRUE(Editor.Boxes().empty());
}

TEST_F(CanvasTest, BoxMenuFollowsTheModule)
{
    TSPBAse& sine = Add(92, 10, 10);
    TSPBAse& pitch = Add(58, 10, 100);
    Paint();
    auto captions = [](const TMenuItemModel& m) {
        std::vector<std::string> c;
        for (const auto& i : m.Items)
            c.push_back(i->Caption);
        return c;
    };
    // The menu is a temporary that lasts until the end of this statement; captions copies the
    // strings out, so nothing refers to it later.
    const auto withInputs = captions(*Box(sine).BuildBoxMenu());
    EXPECT_EQ(withInputs.front(), "Properties");
    EXPECT_NE(std::find(withInputs.begin(), withInputs.end(), "Controls - All inputs"), withInputs.end());
    EXPECT_NE(std::find(withInputs.begin(), withInputs.end(), "Auto-caption"), withInputs.end());
    EXPECT_EQ(withInputs.back(), "Help...");
    const auto noInputs = captions(*Box(pitch).BuildBoxMenu());
    EXPECT_EQ(std::find(noInputs.begin(), noInputs.end(), "Controls - All inputs"), noInputs.end());
    EXPECT_EQ(captions(*Box(sine).BuildPortMenu(true)),
              (std::vector<std::string>{"Properties", "Mute", "Create Control"}));
    EXPECT_EQ(captions(*Box(sine).BuildPortMenu(false)), (std::vector<std::string>{"Properties", "Mute"}));

    // An auto-caption item renames the module.
    auto menu = Box(sine).BuildBoxMenu();
    // Index 4 picks the fifth entry of the caption submenu. The menu is kept in a variable because
    // its items must outlive the click.
    for (const auto& i : menu->Items)
        if (i->Caption == "Auto-caption") i->Items[4]->OnClick(*i->Items[4]);
    EXPECT_EQ(sine.Caption, "Cutoff");
}

// A module's own commands follow Properties on its box menu and reach the module.
TEST_F(CanvasTest, BoxMenuOffersTheModulesOwnCommands)
{
    // The cast is not checked at run time, so it depends on the factory making a TSPPicture for
    // this type number.
    auto& picture = static_cast<TSPPicture&>(Add(kPictureType, 10, 10));
    picture.PictureFileName = "/pictures/logo.png";
    Paint();
    auto menu = Box(picture).BuildBoxMenu();
    ASSERT_GE(menu->Items.size(), 4u);
    EXPECT_EQ(menu->Items[1]->Caption, "Load Picture");
    EXPECT_EQ(menu->Items[2]->Caption, "Save Picture");
    EXPECT_EQ(menu->Items[3]->Caption, "Clear Picture");
    EXPECT_EQ(menu->Items[3]->Tag, TSPPicture::kClearPicture);
    // The item's tag is the module's own command number, and the emptied file name proves that the
    // click got as far as the module.
    menu->Items[3]->OnClick(*menu->Items[3]);
    EXPECT_TRUE(picture.PictureFileName.empty());
}

} // namespace
