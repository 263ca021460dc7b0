// Card boxes in the rack area: their size and connectors, the bars, dragging a box and a wire.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <thread>

#include "../themes/support/recording_canvas.h"
#include "foundation/global_section.h"
#include "rack/card_panels.h"
#include "rack/gui_rack_lock.h"
#include "rack/rack_config.h"
#include "widgets/colour_set.h"
#include "support/hung_rack_lock.h"
#include "support/rack_fixture.h"

using namespace rack_test;

namespace {

// Text 6 pixels a character and 12 high, so sizes follow from the layout's arithmetic alone.
using FixedCanvas = tlv_test::RecordingCanvas;
// The title bar is as high as one line of text on this canvas. The expected heights and connector
// positions below are built on it.
constexpr int32_t kTitle = 12;

// The braces in the tests follow this order: {2, 1, 1, 0} is two audio inputs, one MIDI input, one
// audio output and no MIDI output.
struct PortCounts {
    int32_t AudioIn, MidiIn, AudioOut, MidiOut;
};
// A card factory takes no arguments, so the wanted counts reach the PortCard constructor through
// this variable. PanelRack::Add sets it before each card.
PortCounts gPorts{1, 1, 1, 1};

class PortCard : public cards_test::TestEffect {
public:
    PortCard()
    {
        AudioInputCount = gPorts.AudioIn;
        MidiInputCount = gPorts.MidiIn;
        AudioOutputCount = gPorts.AudioOut;
        MidiOutputCount = gPorts.MidiOut;
        // The allocating calls take no arguments, so the four counts must be in place before them.
        AllocateAudioPorts();
        AllocateMidiPorts();
    }
};
TDSPPLuginX** MakePortCard() { return (new PortCard)->GetHandle(); }

// A rack whose cards get real boxes; the master is made again so that it has one too.
struct PanelRack {
    RackFixture f;
    // Declared after the fixture, so it is built once the rack exists and destroyed before the
    // rack it refers to.
    rack::CardPanels panels{*f.Rack};
    FixedCanvas canvas;
    int32_t invalidated = 0;

    PanelRack()
    {
        panels.Area.Invalidate = [this] { ++invalidated; };
        // Stands in for the window's scroll area. It is the limit for dragged boxes: a box can go
        // no further than 2000 minus its own size.
        panels.Area.ScrollRange = [] { return KRect{0, 0, 2000, 2000}; };
        // Has to wait until the panels are constructed, since only cards made from then on get a
        // box from them.
        f.Rack->NewRack();
    }
    TRizudUdivPanel& Add(PortCounts Ports, int32_t Left, int32_t Top, const std::string& Caption = "Fx")
    {
        gPorts = Ports;
        // Top comes before Left in this call, the reverse of this method's own parameters.
        TRizudUdivRecord* r = f.Add(&MakePortCard, true, Top, Left);
        EXPECT_NE(r, nullptr);
        r->Caption = Caption;
        auto& panel = *static_cast<TRizudUdivPanel*>(r->Panel);
        // The caption was replaced after the card was created, and the box's width depends on it.
        // Without a new layout the size and connectors would be those of the old caption.
        panel.MarkLayoutDirty();
        panel.Layout(canvas);
        return panel;
    }
    TRizudUdivPanel& Master() { return *static_cast<TRizudUdivPanel*>(f.Rack->MasterRecord->Panel); }
    // A press, moves and a release of the left button, given in the box's coordinates at the
    // press; each event reaches the box in its coordinates of the moment, as the window sends it.
    static void Drag(TRizudUdivPanel& Panel, TPoint From, TPoint To)
    {
        // The box may move while it is dragged, so its place at the press is kept as the fixed
        // reference. With the box pressed at 40 and since moved to 48, the point 27 is sent as 40
        // + 27 - 48 = 19.
        const TPoint origin{Panel.Left, Panel.Top};
        const auto local = [&](TPoint P) { return TPoint{origin.X + P.X - Panel.Left, origin.Y + P.Y - Panel.Top}; };
        Panel.MouseDown(rack::kLeftButton, From.X, From.Y);
        for (TPoint p : {TPoint{(From.X + To.X) / 2, (From.Y + To.Y) / 2}, To}) {
            const TPoint l = local(p);
            Panel.MouseMove(l.X, l.Y);
        }
        const TPoint l = local(To);
        Panel.MouseUp(rack::kLeftButton, l.X, l.Y);
    }
};

// Rounds down, which still falls inside a connector: one reaching from 0 to 7 gives 3.
TPoint Middle(const KRect& R) { return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}; }

const rack::PanelConnector& Find(const TRizudUdivPanel& Panel, uint8_t Side, uint8_t Kind, int32_t Port)
{
    for (const auto& c : Panel.Connectors())
        if (c.Side == Side && c.Kind == Kind && c.Port == Port) return c;
    // The function returns a reference, so the failing case needs an object that lives on. The
    // failure is recorded and the caller gets an empty connector instead of ending the test here.
    static const rack::PanelConnector none{};
    ADD_FAILURE() << "no connector";
    return none;
}

// Counts the drawing calls made while the process lock is held, as a block trying for it from
// the audio thread would find it.
class LockWatchingCanvas : public FixedCanvas {
public:
    int32_t calls = 0, heldCalls = 0;
    void FillRect(const KRect& r) override { Note(), FixedCanvas::FillRect(r); }
    void Polygon(std::span<const TPoint> p) override { Note(), FixedCanvas::Polygon(p); }
    void TextOut(int32_t x, int32_t y, const std::string& text) override { Note(), FixedCanvas::TextOut(x, y, text); }
    void DrawLine(TPoint from, TPoint to) override { Note(), FixedCanvas::DrawLine(from, to); }

private:
    void Note()
    {
        ++calls;
        // Asks from a thread of its own, as the audio thread would. The launch policy keeps the
        // question from being run on the drawing thread by get(), and waiting for the answer ties
        // it to this one drawing call.
        const bool free = std::async(std::launch::async, [] {
                              if (!GlobalSection.TryEnter()) return false;
                              // The probing thread gives the lock back itself, so the next drawing
                              // call is not counted as held because of this one.
                              GlobalSection.Leave();
                              return true;
                          }).get();
        if (!free) ++heldCalls;
    }
};

} // namespace

// Width is the larger of what the caption and the ports need. For the heights, 12 + 25 = 37 goes
// up to 40, and with three rows of inputs 12 + 5 + 36 + 17 = 70 goes up to 72.
TEST(CardPanel, SizeFollowsCaptionAndPortsOnAFourPixelGrid)
{
    PanelRack r;
    struct Case {
        PortCounts Ports;
        std::string Caption;
        int32_t Width, Height;
    } cases[] = {
        // No ports, short caption: 14 + 14 + 38 = 66, up to 68; title + 25 up to a multiple of 4.
        {{0, 0, 0, 0}, "Fx", 68, rack::RoundUpTo4(kTitle + 25)},
        // A caption wider than the ports' part: 20 characters of 6 pixels + 16.
        {{0, 0, 0, 0}, std::string(20, 'x'), 136, rack::RoundUpTo4(kTitle + 25)},
        // The ports' own names: inputs "In" "In" "MIDI" (widest 24) and output "Out" (18):
        // 33 + 23 + 38 = 94, up to 96; rows 5 + 36.
        {{2, 1, 1, 0}, "Fx", 96, rack::RoundUpTo4(kTitle + 5 + 36 + 17)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Caption);
        TRizudUdivPanel& p = r.Add(c.Ports, 0, 0, c.Caption);
        EXPECT_EQ(p.TitleHeight(), kTitle);
        EXPECT_EQ(p.Width, c.Width);
        EXPECT_EQ(p.Height, c.Height);
    }
}

TEST(CardPanel, MidiInputsFollowTheAudioInputsTwelvePixelsApart)
{
    PanelRack r;
    TRizudUdivPanel& p = r.Add({2, 1, 1, 0}, 0, 0);
    const auto& first = Find(p, rack::kInputSide, rack::kAudioConnector, 0);
    const auto& midi = Find(p, rack::kInputSide, rack::kMidiConnector, 0);
    // Connectors are 7 pixel squares in the box's own coordinates. The first input touches the
    // left edge and reaches from 12 + 7 = 19 down to 26.
    EXPECT_EQ(first.Rect, (KRect{0, kTitle + 7, 7, kTitle + 14}));
    // Rows are 12 apart: the audio inputs take rows 0 and 1, so the MIDI input is in row 2, which
    // is 24 further down.
    EXPECT_EQ(midi.Rect.Top - first.Rect.Top, 24);
    EXPECT_EQ(&midi, &p.Connectors()[2]);
    const auto& out = Find(p, rack::kOutputSide, rack::kAudioConnector, 0);
    EXPECT_EQ(out.Rect, (KRect{p.Width - 7, kTitle + 7, p.Width, kTitle + 14}));
    // Hits are strictly inside; anchors are in the area's coordinates.
    EXPECT_EQ(p.ConnectorAt(first.Rect.Left, first.Rect.Top + 3), nullptr);
    // One pixel can decide a hit: x = 0 is the connector's edge and misses, while x = 3 in the
    // same row finds it.
    EXPECT_EQ(p.ConnectorAt(3, first.Rect.Top + 3), &first);
    // Moving the box leaves the connector rectangles alone, as they are relative to it. Only the
    // anchors shift: the MIDI input is at 12 + 7 + 24 = 43 in the box, so its anchor is at 40 + 43
    // + 3 = 86 in the area.
    p.Left = 100;
    p.Top = 40;
    EXPECT_EQ(p.ConnectorAnchor(rack::kInputSide, 0, rack::kMidiConnector), (TPoint{100, 40 + midi.Rect.Top + 3}));
    EXPECT_EQ(p.ConnectorAnchor(rack::kOutputSide, 0, rack::kAudioConnector),
              (TPoint{100 + p.Width - 7 + 7, 40 + out.Rect.Top + 3}));
}

TEST(CardPanel, BottomRowsSetVolumeAndPanFromTheClickedX)
{
    PanelRack r;
    TRizudUdivPanel& p = r.Add({1, 0, 1, 0}, 0, 0);
    TDSPPLuginX& card = *p.Card();
    // A click at a quarter of the width stands for the value 0.25.
    const int32_t h = p.Height, x = p.Width / 4;
    struct Case {
        int32_t Row;
        int32_t Bar; // -1 neither
    } cases[] = {{h - 16, 0}, {h - 9, 0}, {h - 8, 1}, {h - 2, 1}, {h - 1, -1}, {h - 17, -1}};
    // Rows h - 16 to h - 9 set parameter 0, the volume, and h - 8 to h - 2 set parameter 1, the
    // pan. The cases click both ends of each bar and the rows just outside them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Row);
        // Both start at 1, so the bar that was hit shows as 0.25 and the other must still be 1.
        card.SetParameterNormalized(0, 1.0f);
        card.SetParameterNormalized(1, 1.0f);
        p.MouseDown(rack::kLeftButton, x, c.Row);
        p.MouseUp(rack::kLeftButton, x, c.Row);
        for (int32_t bar : {0, 1})
            EXPECT_NEAR(card.GetParameterNormalized(bar), bar == c.Bar ? 0.25f : 1.0f, 0.01f) << bar;
        // A click beside the bars selects the card instead of setting a value.
        if (c.Bar < 0) {
            EXPECT_EQ(r.f.Rack->ActiveCard, &card);
        }
    }
}

TEST(CardPanel, DraggingABoxSnapsItToTheGridWithinTheScrollRange)
{
    PanelRack r;
    TRizudUdivPanel& p = r.Add({1, 0, 1, 0}, 40, 40);
    p.Left = 40;
    p.Top = 40;
    // Pressed in the title bar, above the first connector at 19, so the drag moves the box and
    // does not start a wire. The pointer travels 17 across and 13 down.
    PanelRack::Drag(p, {10, 5}, {27, 18});
    EXPECT_EQ(p.Left, 56); // 40 + 17 = 57, down to 56
    EXPECT_EQ(p.Top, 52);  // 40 + 13 = 53, down to 52
    EXPECT_TRUE(r.f.Rack->RackModified());
    PanelRack::Drag(p, {10, 5}, {-500, -500});
    EXPECT_EQ(p.Left, 0);
    EXPECT_EQ(p.Top, 0);
    PanelRack::Drag(p, {10, 5}, {5000, 5000});
    // The far edges end exactly at the scroll range. Box sizes are multiples of 4, so this place
    // is on the grid as well.
    EXPECT_EQ(p.Left, 2000 - p.Width);
    EXPECT_EQ(p.Top, 2000 - p.Height);
}

TEST(CardPanel, AWireDroppedOnAnInputConnectsAndOnAnOutputIsRefused)
{
    PanelRack r;
    TRizudUdivPanel& a = r.Add({1, 0, 1, 0}, 0, 0);
    TRizudUdivPanel& b = r.Add({1, 0, 1, 0}, 200, 0);
    const TPoint out = Middle(Find(a, rack::kOutputSide, rack::kAudioConnector, 0).Rect);
    // Drag takes points relative to the box it starts from, so the target in b is converted
    // through the area: with a at 0 and b at 200, the x of 3 in b becomes 203.
    const auto drop = [&](uint8_t Side) {
        const TPoint target = Middle(Find(b, Side, rack::kAudioConnector, 0).Rect);
        PanelRack::Drag(a, out, {b.Left + target.X - a.Left, b.Top + target.Y - a.Top});
    };
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("Cannot connect an output to an output.", mrOk, mtInformation);
        drop(rack::kOutputSide);
        EXPECT_EQ(ui.Prompts().size(), 1u);
    }
    // A refused drop leaves no connection on either card, and the box must have left its
    // connecting state as if the wire had been dropped on nothing.
    EXPECT_TRUE(a.Card()->AudioOutputs[0].Connections.empty());
    EXPECT_TRUE(b.Card()->AudioOutputs[0].Connections.empty());
    EXPECT_FALSE(a.Connecting());

    drop(rack::kInputSide);
    ASSERT_EQ(a.Card()->AudioOutputs[0].Connections.size(), 1u);
    EXPECT_EQ(*a.Card()->AudioOutputs[0].Connections[0]->Card, b.Card());

    // The area draws the wire from connector to connector.
    FixedCanvas area;
    r.panels.PaintArea(area);
    const TPoint from = a.ConnectorAnchor(rack::kOutputSide, 0, rack::kAudioConnector);
    const TPoint to = b.ConnectorAnchor(rack::kInputSide, 0, rack::kAudioConnector);
    EXPECT_TRUE(
        std::any_of(area.lines.begin(), area.lines.end(), [&](const auto& l) { return l.from == from && l.to == to; }));
    // The wire can also be found again by position: the point halfway between its two anchors
    // leads to the card it ends at.
    EXPECT_EQ(r.f.Rack->WireAtPoint((from.X + to.X) / 2, (from.Y + to.Y) / 2).DestinationId, b.CardId());
}

TEST(CardPanel, DroppingOutsideACardOrOnItselfDoesNothing)
{
    PanelRack r;
    TRizudUdivPanel& a = r.Add({1, 0, 1, 0}, 0, 0);
    const TPoint out = Middle(Find(a, rack::kOutputSide, rack::kAudioConnector, 0).Rect);
    const TPoint in = Middle(Find(a, rack::kInputSide, rack::kAudioConnector, 0).Rect);
    tlv_test::ScriptedUserInterface ui;
    // {900, 900} lies within the scroll range but has no box under it. The second drag ends on the
    // card's own input, which would feed it its own output.
    PanelRack::Drag(a, out, {900, 900});
    PanelRack::Drag(a, out, in);
    EXPECT_TRUE(a.Card()->AudioOutputs[0].Connections.empty());
    // Both drops are dropped silently, unlike the one on another card's output, which explains
    // itself in a message.
    EXPECT_TRUE(ui.Prompts().empty());
}

TEST(CardPanel, PaintsCaptionPortNamesLampAndMarksAnInactiveCard)
{
    PanelRack r;
    TRizudUdivPanel& p = r.Add({1, 1, 1, 0}, 0, 0, "Delay");
    FixedCanvas c;
    p.Paint(c);
    EXPECT_TRUE(c.HasText("Delay"));
    for (const char* port : {"In", "MIDI", "Out"})
        EXPECT_TRUE(c.HasText(port)) << port;
    // The lamp is an 8 pixel square, 3 pixels in from the top and right edges. The fills are
    // matched by this exact rectangle.
    const auto lamp = KRect{p.Width - 11, 3, p.Width - 3, 11};
    const auto lampFill = [&](const FixedCanvas& Canvas) {
        TColor colour = clNone;
        // Runs through all fills without stopping, because a later fill covers an earlier one.
        // Without a match the answer stays clNone, which fails both lamp checks.
        for (const auto& f : Canvas.fills)
            if (f.rect == lamp) colour = f.colour;
        return colour;
    };
    EXPECT_EQ(lampFill(c), clBlack);
    const auto redLines = [](const FixedCanvas& Canvas) {
        return std::count_if(Canvas.lines.begin(), Canvas.lines.end(),
                             [](const auto& l) { return l.colour == clRed && l.width == 2; });
    };
    EXPECT_EQ(redLines(c), 0);

    p.Card()->Active = false;
    FixedCanvas muted;
    p.Paint(muted);
    EXPECT_EQ(lampFill(muted), clRed);
    // An inactive card has each connector crossed out with two red lines. One audio input, one
    // MIDI input and one output make 3 connectors and so 6 lines.
    EXPECT_EQ(redLines(muted), 2 * int64_t(p.Connectors().size()));
}

// The box takes the colour set of its card's kind; a MIDI processor card's set wins over it.
TEST(CardPanel, MidiProcessorCardsHaveTheirOwnColours)
{
    PanelRack r;
    TRizudUdivPanel& p = r.Add({1, 1, 1, 0}, 0, 0);
    const auto boxFill = [&] {
        // The card changes between the two paints, so the layout is made again each time.
        p.MarkLayoutDirty();
        FixedCanvas c;
        p.Paint(c);
        // The box's own fill is the one covering its full size, from 0, 0 in its own coordinates.
        for (const auto& f : c.fills)
            if (f.rect == KRect{0, 0, p.Width, p.Height}) return f.colour;
        return TColor(clNone);
    };
    // Checked before the card is marked as a MIDI processor, because equal colours to begin with
    // would make the second check meaningless.
    EXPECT_NE(boxFill(), CardPanelColors.Kinds[3].Face);
    p.Card()->MidiProcessorCard = true;
    EXPECT_EQ(boxFill(), CardPanelColors.Kinds[3].Face);
}

// The rack area's background: flat at 0, else one line per row whose colour is scaled from 1 at
// the top downwards (positive) or from 1 - |g| / 100 upwards (negative).
TEST(CardPanel, RackBackgroundGradientScalesEachRow)
{
    // With 4 rows, row i of gradient 50 is scaled by 1 - 0.5 * i / 4, so 200 gives 175 in row 1.
    // At -100 the scale climbs from 0 by a quarter a row. At 25, row 1 comes to 187.5 and row 3 to
    // 162.5, and both round up.
    struct Case {
        int32_t Gradient;
        std::vector<int32_t> Greys; // the rows' red = green = blue
    } cases[] = {{50, {200, 175, 150, 125}}, {-100, {0, 50, 100, 150}}, {25, {200, 188, 175, 163}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Gradient);
        FixedCanvas canvas;
        // The rectangle starts at 10 and not at 0, so that a scale counted from the canvas's top
        // instead of the rectangle's would show in the colours.
        rack::PaintRackBackground(canvas, KRect{0, 10, 30, 14}, RGB(200, 200, 200), c.Gradient);
        EXPECT_TRUE(canvas.fills.empty());
        ASSERT_EQ(canvas.lines.size(), c.Greys.size());
        for (size_t i = 0; i < c.Greys.size(); ++i) {
            const int32_t g = c.Greys[i];
            EXPECT_EQ(canvas.lines[i].colour, TColor(RGB(g, g, g))) << i;
            EXPECT_EQ(canvas.lines[i].from.Y, 10 + int32_t(i));
            EXPECT_EQ(canvas.lines[i].to.X, 30);
        }
    }
    FixedCanvas flat;
    rack::PaintRackBackground(flat, KRect{0, 0, 30, 14}, clRed, 0);
    ASSERT_EQ(flat.fills.size(), 1u);
    EXPECT_EQ(flat.fills[0].colour, TColor(clRed));
}

TEST(CardPanel, FreedWithItsCard)
{
    PanelRack r;
    TRizudUdivPanel& a = r.Add({1, 0, 1, 0}, 0, 0);
    // Both the id and the count are taken first, since the reference to the box is dead once its
    // card is removed.
    const int32_t id = a.CardId();
    const size_t before = r.panels.Panels().size();
    EXPECT_EQ(r.panels.PanelOf(id), &a);
    EXPECT_TRUE(r.f.Rack->RemoveCard(id));
    EXPECT_EQ(r.panels.Panels().size(), before - 1);
    EXPECT_EQ(r.panels.PanelOf(id), nullptr);
}

TEST(CardPanel, ClampingBringsEveryBoxIntoTheRackAreaAndTheRackFileKeepsWhereItWent)
{
    PanelRack r;
    // The far limit here is 800 both ways, not the scroll range of 2000. A box at 800 stays, one
    // at 900 or 1500 comes back to it, negative places become 0, and the coordinate that was in
    // range is left alone.
    struct Case {
        int32_t Left, Top, ClampedLeft, ClampedTop;
    } cases[] = {{-40, 120, 0, 120}, {900, -8, 800, 0}, {800, 800, 800, 800}, {12, 1500, 12, 800}};
    std::vector<TRizudUdivPanel*> boxes;
    for (const Case& c : cases) {
        boxes.push_back(&r.Add({1, 0, 1, 0}, 0, 0));
        boxes.back()->Left = c.Left;
        boxes.back()->Top = c.Top;
        // Gives the rack the same place as the box, so the stored place is out of range as well
        // until the clamping corrects both.
        r.f.Rack->SetCardBoxPosition(boxes.back()->Record(), c.Top, c.Left);
    }
    r.f.Rack->ClampPanelPositions();
    const TSynthConfig stored = r.f.Rack->BuildRackConfig();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(boxes[i]->Left, cases[i].ClampedLeft);
        EXPECT_EQ(boxes[i]->Top, cases[i].ClampedTop);
        const int32_t id = boxes[i]->CardId();
        // Looked up by id, because the stored rack need not hold just these boxes or keep their
        // order.
        const auto saved = std::find_if(stored.begin(), stored.end(), [id](const auto& p) { return p.Id == id; });
        ASSERT_NE(saved, stored.end());
        EXPECT_EQ(saved->Left, cases[i].ClampedLeft);
        EXPECT_EQ(saved->Top, cases[i].ClampedTop);
    }
}

// Texts and shapes take long to draw: the rack area reads its cards under the process lock and
// draws after it, so a block never waits on a repaint.
TEST(CardPanel, TheAreaDrawsItsBoxesAndWiresWithTheLockFree)
{
    PanelRack r;
    TRizudUdivPanel& a = r.Add({1, 1, 1, 0}, 0, 0, "Source");
    TRizudUdivPanel& b = r.Add({1, 1, 1, 0}, 200, 0, "Target");
    r.f.Wire(*a.Card(), *b.Card());
    LockWatchingCanvas canvas;
    r.panels.PaintArea(canvas);
    EXPECT_TRUE(canvas.HasText("Source") && canvas.HasText("Target"));
    EXPECT_FALSE(canvas.lines.empty()) << "the wire was not drawn";
    // Shows that the boxes were drawn through the counting methods. With no calls at all, the
    // count of 0 held ones below would prove nothing.
    EXPECT_GT(canvas.calls, 10);
    EXPECT_EQ(canvas.heldCalls, 0) << "of " << canvas.calls << " drawing calls";
}

// A card hung holding the lock is named once and holds up the repaint no more: every box is drawn
// as last read.
TEST(CardPanel, ARackThatDoesNotAnswerIsNamedOnceAndEveryBoxStillDrawn)
{
    PanelRack r;
    for (int32_t i = 0; i < 6; ++i)
        r.Add({1, 1, 1, 0}, 100 * i, 0, "Box" + std::to_string(i));
    FixedCanvas before;
    // Painted once with the lock free, so that there is a last reading of each box for the repaint
    // below to fall back on.
    r.panels.PaintArea(before);
    const int32_t savedWait = rack::GuiLockWaitMs;
    // Shortens the wait for the lock so that the test is quick. This and the hook below are
    // globals, and both are put back before the checks.
    rack::GuiLockWaitMs = 50;
    int32_t told = 0;
    const auto savedTell = rack::OnRackNotResponding;
    rack::OnRackNotResponding = [&](const std::string&) { ++told; };
    FixedCanvas during;
    {
        // Holds the lock until the end of this block, so the whole repaint runs without ever
        // getting it.
        const rack_test::HungRackLock hung;
        r.panels.PaintArea(during);
    }
    // The next take finds the rack answering again.
    EXPECT_TRUE(rack::GuiRackLock(*r.f.Rack));
    // The hook refers to the local counter, so it must be gone before the test returns.
    rack::OnRackNotResponding = savedTell;
    rack::GuiLockWaitMs = savedWait;
    // Six boxes and their wires are drawn in that one repaint, yet the user is told a single time.
    EXPECT_EQ(told, 1);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_TRUE(during.HasText("Box" + std::to_string(i))) << i;
}
