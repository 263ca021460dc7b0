// Wiring cards in pairs, the wire shapes and hit list, the level bar, and mute and solo.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "../themes/support/recording_canvas.h"
#include "foundation/global_section.h"
#include "rack/rack_connections.h"
#include "support/connection_panels.h"
#include "support/rack_fixture.h"
#include "support/scripted_rack_view.h"

using namespace rack_test;

namespace {

// Keeps the polygons a wire drawing makes besides its lines.
class PolygonCanvas : public tlv_test::RecordingCanvas {
public:
    std::vector<std::vector<TPoint>> Polygons;
    // A span does not own its points, so they are copied here to stay readable after the drawing
    // call returns.
    void Polygon(std::span<const TPoint> Points) override { Polygons.emplace_back(Points.begin(), Points.end()); }
};

// ConnectCards and the wire records identify a card by its PortNumber, so the tests compare wire
// ends against this value.
int32_t IdOf(const TRizudUdivRecord* Record) { return Record->Card()->PortNumber; }

// Counts the wires on port 0 alone and indexes without a check, so the card must still have that
// port. The refusal test clears AudioInputs in one case and therefore counts outputs instead.
size_t Inputs(TDSPPLuginX& Card, bool Midi = false)
{
    return (Midi ? Card.MidiInputs : Card.AudioInputs)[0].Connections.size();
}
size_t Outputs(TDSPPLuginX& Card, bool Midi = false)
{
    return (Midi ? Card.MidiOutputs : Card.AudioOutputs)[0].Connections.size();
}

// Two effects side by side, A at (0, 0) and B at (200, 0), with panels.
struct TwoCards {
    RackFixture f;
    ConnectionPanels panels;
    // Members initialise in declaration order: the rack must exist before Add runs, and both
    // records before A and B bind to their cards. Reordering these lines would read members that
    // are not set yet.
    TRizudUdivRecord* a = f.Add(MakeEffect);
    TRizudUdivRecord* b = f.Add(MakeEffect);
    TDSPPLuginX& A = *a->Card();
    TDSPPLuginX& B = *b->Card();

    TwoCards()
    {
        panels.Place(*a, 0, 0);
        panels.Place(*b, 200, 0);
    }
    // Joins output 0 of A to input 0 of B, for audio or MIDI. Messages says whether a duplicate
    // may be reported to the user.
    bool Connect(bool Messages = true, bool Midi = false)
    {
        return f.Rack->ConnectCards(IdOf(a), 0, Messages, Midi, 0, IdOf(b));
    }
    // The middle of the wire from A's output 0 to B's input 0.
    static constexpr TPoint kMiddle{130, 10};
    // Wires A to B, draws the rack and returns the wire under the middle.
    TSynth::WireRecord DrawnWire(PolygonCanvas& Canvas)
    {
        EXPECT_TRUE(Connect());
        // Drawing comes before the lookup because the point is tested against wires that have been
        // laid out on the canvas.
        f.Rack->DrawWires(Canvas);
        return f.Rack->WireAtPoint(kMiddle.X, kMiddle.Y);
    }
};

} // namespace

TEST(RackConnections, ConnectingTwiceSaysAlreadyConnectedOnceAndKeepsOneWire)
{
    TwoCards t;
    tlv_test::ScriptedUserInterface ui;
    // One message is scripted for three attempts: the first succeeds, the second reports the
    // duplicate, and the third passes Messages as false and must be refused silently. That is why
    // exactly one prompt is expected below.
    ui.ExpectMessage("Already connected!", mrOk, mtInformation);
    EXPECT_TRUE(t.Connect());
    EXPECT_FALSE(t.Connect());
    EXPECT_FALSE(t.Connect(false));
    EXPECT_EQ(Outputs(t.A), 1u);
    EXPECT_EQ(Inputs(t.B), 1u);
    ASSERT_EQ(ui.Prompts().size(), 1u);
    EXPECT_EQ(ui.Prompts()[0].text, "Already connected!");
}

TEST(RackConnections, AHalfWireOnTheInputSideIsReportedWithTheOtherText)
{
    TwoCards t;
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Already connected !", mrOk, mtInformation);
    // Adds the connection to B alone, so B lists A as a source while A has no matching output. The
    // refusal must not complete the pair, hence the zero outputs below. The expected text differs
    // from the ordinary duplicate by the space before its exclamation mark.
    t.B.AddInputConnection(0, 0, t.A.GetHandle(), 1.0f, false);
    EXPECT_FALSE(t.Connect());
    EXPECT_EQ(Outputs(t.A), 0u);
}

TEST(RackConnections, RefusedPortsChangeNothingAndSayNothing)
{
    struct Case {
        const char* name;
        std::function<void(TwoCards&)> setup;
        bool midi;
    };
    const Case cases[] = {
        {"disabled input", [](TwoCards& t) { t.B.AudioInputs[0].PortEnabled = false; }, false},
        {"disabled output", [](TwoCards& t) { t.A.AudioOutputs[0].PortEnabled = false; }, false},
        {"MIDI output disabled by default", [](TwoCards&) {}, true},
        {"no input port", [](TwoCards& t) { t.B.AudioInputs.clear(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new rack, since the setup disables or removes ports and would otherwise
        // spill into the next case.
        TwoCards t;
        tlv_test::ScriptedUserInterface ui;
        c.setup(t);
        // Messages is true here, so the empty prompt list shows that a refused port is silent by
        // rule and not because reporting was switched off.
        EXPECT_FALSE(t.Connect(true, c.midi));
        EXPECT_EQ(Outputs(t.A, c.midi), 0u);
        EXPECT_TRUE(ui.Prompts().empty());
    }
}

TEST(RackConnections, MidiWiresPairUpAndDuplicatesSayTheMidiText)
{
    TwoCards t;
    // MIDI outputs start disabled, as the refusal cases show, so without this line the first MIDI
    // connection would be refused.
    t.A.MidiOutputs[0].PortEnabled = true;
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Already connected !", mrOk, mtInformation);
    EXPECT_TRUE(t.Connect(true, true));
    EXPECT_FALSE(t.Connect(true, true));
    EXPECT_EQ(Outputs(t.A, true), 1u);
    EXPECT_EQ(Inputs(t.B, true), 1u);
    // Audio and MIDI connections live in separate lists, so a MIDI wire on port 0 leaves the audio
    // count at zero.
    EXPECT_EQ(Outputs(t.A), 0u);
}

TEST(RackConnections, AMissingCardIsReported)
{
    TwoCards t;
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Invalid bank when trying to connect rizududivs.", mrOk, mtInformation);
    // No card has id 99. Messages is false in this call, yet the message is still expected, so
    // that flag does not silence a missing card.
    EXPECT_FALSE(t.f.Rack->ConnectCards(IdOf(t.a), 0, false, false, 0, 99));
    EXPECT_EQ(Outputs(t.A), 0u);
}

TEST(RackWires, TheArrowOfAVerticalWirePointsDown)
{
    // The wire's middle is (100, 150). The tip lies 6 past it at y 156, and the two wings lie 6
    // before it at y 144, 6 to either side. The fourth point repeats the first to close the
    // outline.
    const auto arrow = rack::MakeArrowHead({100, 100}, {100, 200});
    EXPECT_EQ(arrow[0], (TPoint{100, 156}));
    EXPECT_EQ(arrow[1], (TPoint{94, 144}));
    EXPECT_EQ(arrow[2], (TPoint{106, 144}));
    EXPECT_EQ(arrow[3], arrow[0]);
    // A wire of no length has its arrow collapsed on the point, and no division by zero.
    for (const TPoint& p : rack::MakeArrowHead({5, 5}, {5, 5}))
        EXPECT_EQ(p, (TPoint{5, 5}));
}

TEST(RackWires, DrawnWiresAreHitAlongTheirLineAndDeletedOnBothSides)
{
    TwoCards t;
    PolygonCanvas canvas;
    const TSynth::WireRecord hit = t.DrawnWire(canvas);
    EXPECT_EQ(canvas.Polygons.size(), 2u); // band and arrow
    ASSERT_EQ(canvas.lines.size(), 1u);
    // The line runs from x 60 to x 200 at y 10, so its middle is x (60 + 200) / 2 = 130, which is
    // kMiddle.
    EXPECT_EQ(canvas.lines[0].from, (TPoint{60, 10}));
    EXPECT_EQ(canvas.lines[0].to, (TPoint{200, 10}));
    ASSERT_EQ(hit.Valid, 1);
    EXPECT_EQ(hit.SourceId, IdOf(t.a));
    EXPECT_EQ(hit.DestinationId, IdOf(t.b));
    EXPECT_EQ(hit.Kind, rack::kAudioWire);
    // A point exactly kWireBandHalfWidth from the line still hits, and one 2 further out misses.
    EXPECT_EQ(t.f.Rack->WireAtPoint(100, 10 + rack::kWireBandHalfWidth).Valid, 1);
    EXPECT_EQ(t.f.Rack->WireAtPoint(100, 10 + rack::kWireBandHalfWidth + 2).Valid, 0);
    EXPECT_EQ(t.f.Rack->WireAtPoint(130, 30).Valid, 0);

    // A miss must return false and leave the wire in place, or the deletion on the next line would
    // have nothing to find.
    EXPECT_FALSE(t.f.Rack->DeleteWireAt(130, 30));
    EXPECT_TRUE(t.f.Rack->DeleteWireAt(TwoCards::kMiddle.X, TwoCards::kMiddle.Y));
    EXPECT_EQ(Outputs(t.A), 0u);
    EXPECT_EQ(Inputs(t.B), 0u);
    // No redraw happens between the deletion and this lookup, so deleting has to drop the wire
    // from the hit list as well.
    EXPECT_EQ(t.f.Rack->WireAtPoint(TwoCards::kMiddle.X, TwoCards::kMiddle.Y).Valid, 0);
}

TEST(RackWires, WhereTheWiresRunIsAskedOfThePanelsWithTheRackLockFree)
{
    TwoCards t;
    t.A.MidiOutputs[0].PortEnabled = true;
    ASSERT_TRUE(t.Connect());
    ASSERT_TRUE(t.Connect(true, true));
    // Takes a copy of the hook before it is replaced. The wrapper forwards to this copy; calling
    // through Hooks() instead would make it call itself without end.
    const auto anchor = rack::Hooks().ConnectorAnchor;
    int asked = 0, underLock = 0;
    rack::Hooks().ConnectorAnchor = [&](void* Panel, bool Input, int32_t Port, bool Midi) {
        ++asked;
        // Another thread, as a block would, finds the lock free or held.
        bool free = false;
        std::thread([&free] {
            // The probe must not block: if the drawing thread held the lock, a plain Enter here
            // would wait on a thread that is itself waiting in join. A successful try is released
            // at once by the thread that took it.
            free = GlobalSection.TryEnter();
            if (free) GlobalSection.Leave();
        }).join();
        underLock += free ? 0 : 1;
        // The real anchor is still returned, so the wires keep their usual place and the hit test
        // at the end remains meaningful.
        return anchor(Panel, Input, Port, Midi);
    };
    PolygonCanvas canvas;
    t.f.Rack->DrawWires(canvas);
    EXPECT_EQ(asked, 4); // both ends of the audio and the MIDI wire
    EXPECT_EQ(underLock, 0);
    EXPECT_EQ(canvas.lines.size(), 2u);
    EXPECT_EQ(t.f.Rack->WireAtPoint(TwoCards::kMiddle.X, TwoCards::kMiddle.Y).Valid, 1);
}

TEST(RackWires, BarPositionsMapToLevels)
{
    struct Case {
        float level;
        int32_t position;
    };
    // 0.5 lands on 190.5, which rounds to the even neighbour.
    for (const Case c : {Case{2.0f, 0}, Case{1.0f, 127}, Case{0.0f, 254}, Case{0.5f, 190}}) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(rack::LevelToBarPosition(c.level), c.position);
    }
    EXPECT_FLOAT_EQ(rack::BarPositionToLevel(127), 1.0f);
}

TEST(RackWires, MovingTheLevelBarSetsBothSidesOfTheWire)
{
    TwoCards t;
    PolygonCanvas canvas;
    const TSynth::WireRecord wire = t.DrawnWire(canvas);
    TSynth& rack = *t.f.Rack;
    EXPECT_FALSE(rack.ShowWireLevel(wire, 130, 10)) << "no bar yet";
    rack.CreateWireLevelBar();
    ASSERT_TRUE(rack.ShowWireLevel(wire, 130, 100));
    // A new wire opens the bar at unity, so showing the bar does not by itself suggest a changed
    // level.
    EXPECT_EQ(rack.Wiring->Bar.Position, rack::kWireBarUnity);
    EXPECT_EQ(rack.Wiring->Bar.Top, 100 - rack::kWireBarHeight / 3);
    {
        // A scrolled window gets the bar at the point in its own view.
        ScriptedRackView view(rack);
        // The view's scroll is subtracted from the point: 130 - 40 gives 90 across, and 100 - 30
        // gives 70 down before the bar's own offset of a third of its height.
        view.Scroll = {40, 30};
        ASSERT_TRUE(rack.ShowWireLevel(wire, 130, 100));
        ASSERT_FALSE(view.Bars.empty());
        EXPECT_TRUE(view.Bars.back().Visible);
        EXPECT_EQ(view.Bars.back().Left, 90);
        EXPECT_EQ(view.Bars.back().Top, 70 - rack::kWireBarHeight / 3);
    }

    // Each card holds its own record with its own Gain, so both are checked; updating one side
    // alone would leave the wire with two different levels.
    TConnectionRecord& out = *t.A.AudioOutputs[0].Connections[0];
    TConnectionRecord& in = *t.B.AudioInputs[0].Connections[0];
    for (const auto& [position, level] : {std::pair{0, 2.0f}, std::pair{254, 0.0f}}) {
        SCOPED_TRACE(position);
        rack.Wiring->Bar.Position = position;
        // Writing Position changes no gain by itself. This call reads the position and passes the
        // level to both records.
        rack.WireLevelChanged();
        EXPECT_FLOAT_EQ(out.Gain, level);
        EXPECT_FLOAT_EQ(in.Gain, level);
    }

    // A wire deleted behind the bar's back is no longer written.
    rack.Wiring->Bar.Position = 127;
    ASSERT_TRUE(rack.DeleteWireAt(TwoCards::kMiddle.X, TwoCards::kMiddle.Y));
    rack.WireLevelChanged();
    rack.HideWireLevel();
    EXPECT_FALSE(rack.Wiring->Bar.Visible);
}

TEST(RackWires, CardsAreFoundStrictlyInsideTheirPanels)
{
    TwoCards t;
    EXPECT_EQ(t.f.Rack->CardAtPoint(210, 20), IdOf(t.b));
    // B's panel starts at x 200, so a point on that edge belongs to no card, while x 210 is
    // inside. No card is reported as -1.
    EXPECT_EQ(t.f.Rack->CardAtPoint(200, 20), -1);
    EXPECT_EQ(t.f.Rack->CardAtPoint(100, 20), -1);
    EXPECT_EQ(t.f.Rack->GetPanelById(IdOf(t.a)), t.a->Panel);
}

TEST(RackWires, ScopeAndStreamGoThroughTheWindowsHooks)
{
    TwoCards t;
    PolygonCanvas canvas;
    ASSERT_EQ(t.DrawnWire(canvas).Valid, 1);
    TSynth& rack = *t.f.Rack;
    EXPECT_FALSE(rack.ScopeWireAt(TwoCards::kMiddle.X, TwoCards::kMiddle.Y)) << "no scope window yet";
    TDSPPLuginX* scoped = nullptr;
    // The comma expression stores the card and then returns true, which tells the rack that a
    // scope accepted the output.
    rack::Hooks().ScopeOutput = [&](TDSPPLuginX& Card, int32_t) { return scoped = &Card, true; };
    EXPECT_TRUE(rack.ScopeWireAt(TwoCards::kMiddle.X, TwoCards::kMiddle.Y));
    EXPECT_EQ(scoped, &t.A);
    // The earlier attempt without a hook must not have been counted, so one listener is expected
    // after two calls.
    EXPECT_EQ(rack.ScopeListeners.load(), 1);

    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Cannot start streaming during streaming !", mrOk, mtInformation);
    rack::Hooks().Streaming = [] { return true; };
    // This hook would accept the stream, so the refusal below comes from the Streaming check.
    rack::Hooks().StreamOutput = [](TDSPPLuginX&, int32_t) { return true; };
    EXPECT_FALSE(rack.StreamCardOutput(IdOf(t.b)));
}

// ---- mute and solo ----

namespace {
struct Instruments {
    RackFixture f;
    TDSPPLuginX& one = *f.Add(MakeInstrument)->Card();
    TDSPPLuginX& two = *f.Add(MakeInstrument)->Card();
    TDSPPLuginX& fx = *f.Add(MakeEffect)->Card();
};
} // namespace

TEST(RackSolo, ToggleSoloSilencesTheOtherInstrumentsAndTogglesBack)
{
    Instruments s;
    s.f.Rack->ToggleSolo(s.one.PortNumber);
    EXPECT_TRUE(s.one.Active);
    EXPECT_FALSE(s.two.Active);
    EXPECT_TRUE(s.fx.Active) << "effects keep playing";
    s.f.Rack->ToggleSolo(s.one.PortNumber);
    EXPECT_TRUE(s.two.Active);
    EXPECT_EQ(s.one.GetParameterInt(cards::kSoloParameter), 0);
}

TEST(RackSolo, ACardsOwnSoloSwitchAsksTheRack)
{
    Instruments s;
    s.f.Rack->ToggleSolo(s.one.PortNumber);
    // The switch is changed on the card itself, not through ToggleSolo, and must still reach the
    // rack, which clears the solo of the first card.
    s.two.ControlValueChanged(cards::kSoloParameter, false, 1.0f);
    EXPECT_TRUE(s.two.Active);
    EXPECT_FALSE(s.one.Active) << "one solo at a time";
    EXPECT_EQ(s.one.GetParameterInt(cards::kSoloParameter), 0);
}

TEST(RackSolo, MuteAllLeavesTheFirstCard)
{
    Instruments s;
    s.f.Rack->SetAllMuted(true);
    EXPECT_TRUE(s.f.Rack->Cards.CardAt(0)->Active);
    EXPECT_FALSE(s.one.Active);
    EXPECT_FALSE(s.fx.Active);
    // Unmutes everything first, so that the states below are the work of MuteAllInstruments: it
    // silences instruments and leaves effects, whereas SetAllMuted reaches effects too.
    s.f.Rack->SetAllMuted(false);
    s.f.Rack->MuteAllInstruments();
    EXPECT_FALSE(s.two.Active);
    EXPECT_TRUE(s.fx.Active);
}

TEST(RackSolo, RandomSoloNeedsAnInstrument)
{
    RackFixture f;
    f.Add(MakeEffect);
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Did not find one card to solo out of 2048 tries ! Try again or add some cards ...", mrOk,
                     mtError);
    f.Rack->SoloRandomInstrument();

    // With a single instrument in the rack the random choice has one possible result, so the test
    // can name the soloed card.
    TDSPPLuginX& one = *f.Add(MakeInstrument)->Card();
    f.Rack->SoloRandomInstrument();
    EXPECT_EQ(one.GetParameterInt(cards::kSoloParameter), 1);
}
