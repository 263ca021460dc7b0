// Wiring cards in pairs, drawing and hitting wires, the wire level bar, scope and stream on a
// wire, and the rack-wide mute and solo commands.
#include "rack/rack_connections.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <utility>

#include "foundation/system_utils.h"
#include "platform/canvas.h"
#include "platform/user_interface.h"
#include "rack/gui_rack_lock.h"
#include "rack/rack_hooks.h"
#include "rack/rack_view.h"
#include "widgets/colour_set.h"
#include "widgets/scoped_flag.h"

namespace {

constexpr const char* kInvalidBank =
    "Invalid bank when trying to connect rizududivs. If this repeats contact developer with error message please.";
// The error text in SoloRandomInstrument spells this number out, so the two change together.
constexpr int32_t kSoloTries = 2048;

// lrint follows the current rounding mode, by default halves to even: 2.5 gives 2 and 3.5 gives 4.
int32_t Nearest(double V) { return int32_t(std::lrint(V)); }

// A negative port is refused before the cast to size_t, which would otherwise turn it into a huge
// index.
bool PortOpen(const TDSPPLuginX& Card, bool Input, bool Midi, int16_t Port)
{
    const auto& ports = Card.Ports(Input, Midi);
    return Port >= 0 && size_t(Port) < ports.size() && ports[size_t(Port)].PortEnabled;
}

// Both ends of a wire, or nothing when either card or connection has gone.
struct WireEnds {
    TDSPPLuginX* Source;
    TDSPPLuginX* Destination;
    // One of the two records may be null when a wire is listed on one card only; FindEnds never
    // returns both null.
    TConnectionRecord* SourceSide;
    TConnectionRecord* DestinationSide;
};

// A wire keeps ids, not pointers, so the cards are looked up afresh on each call. The result
// points into the cards' own connection lists: hold GlobalSection for the call and for as long as
// the pointers are used, as UpdateWireLevel and WireLevelChanged do.
std::optional<WireEnds> FindEnds(const TRizudUdivList& Cards, const TSynth::WireRecord& Wire)
{
    TDSPPLuginX* source = Cards.CardById(Wire.SourceId);
    TDSPPLuginX* destination = Cards.CardById(Wire.DestinationId);
    if (!Wire.Valid || !source || !destination) return std::nullopt;
    TConnectionRecord* out =
        source->FindOutputConnection(Wire.SourcePort, Wire.DestinationPort, Wire.Midi(), int16_t(Wire.DestinationId));
    TConnectionRecord* in =
        destination->FindInputConnection(Wire.DestinationPort, Wire.SourcePort, Wire.Midi(), int16_t(Wire.SourceId));
    if (!out && !in) return std::nullopt;
    return WireEnds{source, destination, out, in};
}

} // namespace

// ---- shapes ----

std::array<TPoint, 5> LineBandPolygon(TPoint A, TPoint B)
{
    const double dx = B.X - A.X, dy = B.Y - A.Y;
    const double length = std::hypot(dx, dy);
    // A zero-length wire still gets a small square to hit.
    const double nx = length > 0 ? -dy / length : 0.0, ny = length > 0 ? dx / length : 1.0;
    // The offset is rounded once, then added on one side and subtracted on the other, which keeps
    // both long sides parallel to the wire. From (0,0) to (10,0) with half width h the corners are
    // (0,h), (10,h), (10,-h), (0,-h), and the first is repeated to close the outline.
    const int32_t ox = Nearest(nx * rack::kWireBandHalfWidth), oy = Nearest(ny * rack::kWireBandHalfWidth);
    const TPoint p0{A.X + ox, A.Y + oy}, p1{B.X + ox, B.Y + oy}, p2{B.X - ox, B.Y - oy}, p3{A.X - ox, A.Y - oy};
    return {p0, p1, p2, p3, p0};
}

// The head is 12 long and 12 wide, centred on the wire's middle and pointing at End. From (0,0) to
// (100,0) the base centre c is (44,0), the tip (56,0) and the base corners (44,6) and (44,-6).
// When both ends coincide the direction is zero and all points fall together.
std::array<TPoint, 4> rack::MakeArrowHead(TPoint Start, TPoint End)
{
    const double dx = End.X - Start.X, dy = End.Y - Start.Y;
    const double length = std::hypot(dx, dy);
    const double ux = length > 0 ? dx / length : 0.0, uy = length > 0 ? dy / length : 0.0;
    const double mx = (Start.X + End.X) / 2.0, my = (Start.Y + End.Y) / 2.0;
    const TPoint c{Nearest(mx - Nearest(6 * ux)), Nearest(my - Nearest(6 * uy))};
    const TPoint tip{c.X + Nearest(12 * ux), c.Y + Nearest(12 * uy)};
    const TPoint left{c.X - Nearest(6 * uy), c.Y + Nearest(6 * ux)};
    const TPoint right{c.X + Nearest(6 * uy), c.Y - Nearest(6 * ux)};
    return {tip, left, right, tip};
}

// Even-odd rule: each edge crossed to the right of the point flips the answer. The outlines may
// repeat their first point at the end; that zero-length edge matches only the corner itself and
// never flips.
bool rack::PolygonContains(std::span<const TPoint> Polygon, int32_t X, int32_t Y)
{
    if (Polygon.size() < 3) return false;
    bool inside = false;
    for (size_t i = 0, j = Polygon.size() - 1; i < Polygon.size(); j = i++) {
        const TPoint a = Polygon[i], b = Polygon[j];
        // On an edge counts as inside, as the wire's outline is drawn there.
        const int64_t cross = int64_t(b.X - a.X) * (Y - a.Y) - int64_t(b.Y - a.Y) * (X - a.X);
        // A zero cross product only says the point lies on the endless line through a and b; the
        // range checks limit it to the edge itself.
        if (cross == 0 && X >= std::min(a.X, b.X) && X <= std::max(a.X, b.X) && Y >= std::min(a.Y, b.Y) &&
            Y <= std::max(a.Y, b.Y))
            return true;
        // The two comparisons differ only when the edge spans Y, so b.Y - a.Y is never zero in the
        // division, and a corner exactly at Y is not counted twice. In a square from (0,0) to
        // (10,10), the point (5,5) flips on the right edge alone and is inside.
        if ((a.Y > Y) != (b.Y > Y) && X < a.X + double(b.X - a.X) * (Y - a.Y) / double(b.Y - a.Y)) inside = !inside;
    }
    return inside;
}

bool TSynth::WireRecord::Contains(int32_t X, int32_t Y) const
{
    return rack::PolygonContains(Band, X, Y) || rack::PolygonContains(Arrow, X, Y);
}

// The bar runs upside down: level 0 sits at kWireBarMax and louder levels at smaller positions,
// with levels too high for the bar held at 0. This and BarPositionToLevel undo each other only
// while kWireBarMax is twice kWireBarUnity.
int32_t rack::LevelToBarPosition(float Level)
{
    return std::clamp(Nearest(kWireBarMax - double(Level) * kWireBarUnity), 0, kWireBarMax);
}

// Position 0 gives level 2, kWireBarUnity gives 1 and twice kWireBarUnity gives 0.
float rack::BarPositionToLevel(int32_t Position) { return 2.0f - float(Position) / float(kWireBarUnity); }

// ---- wire state ----

TSynth::WireState* TSynth::NewWireState() { return new WireState; }
// Pauses may nest: only the first disables the client, and only the end of the last enables it
// again.
TSynth::EngineClientPause::EngineClientPause(TSynth& Rack) : rack_(Rack)
{
    if (rack_.ClientPauses++ == 0) rack_.DisableClient();
}
TSynth::EngineClientPause::~EngineClientPause()
{
    if (--rack_.ClientPauses == 0) rack_.EnableClient();
}
void TSynth::FreeWireState(WireState* State) { delete State; }

// ---- connecting ----

// A hand-over run by a block (a recompile at the card's audio call) leaves the routing to that
// block, as any wire changed there does.
void TSynth::BeginWireBatch()
{
    if (plat::IsGuiThread()) ++WireBatchDepth;
}

void TSynth::EndWireBatch()
{
    // Calls from other threads were not counted by BeginWireBatch, so they must not count down
    // here either; an end without a begin is ignored.
    if (!plat::IsGuiThread() || WireBatchDepth == 0) return;
    // Only the outermost end marks the routing, once for however many wires changed. The exchange
    // clears the flag so the next batch starts without it.
    if (--WireBatchDepth == 0 && std::exchange(WireBatchChanged, false)) MarkRoutingChanged();
}

// Returns true only when a new wire was made; an existing one gives false, with a message if
// ShowMessages is set.
bool TSynth::ConnectCards(int32_t SourceId, int16_t SourcePort, bool ShowMessages, bool Midi, int16_t DestinationPort,
                          int32_t DestinationId)
{
    // Messages wait until the rack lock is released: the audio callback takes it too.
    std::string message;
    bool failed = false;
    bool made = false;
    {
        // A card that hangs in its render is named; the wire is not made.
        const rack::GuiRackLock lock(*this, false);
        if (!lock) {
            ShowErrorMessage(rack::CommandRefusedText(*this));
            return false;
        }
        TDSPPLuginX* source = Cards.CardById(SourceId);
        TDSPPLuginX* destination = Cards.CardById(DestinationId);
        if (!source || !destination) {
            // An unknown card id is reported even when ShowMessages is off.
            message = kInvalidBank;
        } else if (!PortOpen(*destination, true, Midi, DestinationPort) ||
                   !PortOpen(*source, false, Midi, SourcePort)) {
            // A missing or disabled port is refused without a message, whatever ShowMessages says.
            return false;
        } else if (source->FindOutputConnection(SourcePort, DestinationPort, Midi, int16_t(DestinationId))) {
            if (ShowMessages) message = Midi ? "Already connected !" : "Already connected!";
        } else if (destination->FindInputConnection(DestinationPort, SourcePort, Midi, int16_t(SourceId))) {
            // A wire listed on the destination alone also counts as connected, so it is not
            // entered there twice.
            if (ShowMessages) message = "Already connected !";
        } else {
            // The card's lock is taken inside the rack lock; taking them in the reverse order
            // elsewhere could deadlock.
            cards::PluginLock cardLock(*source);
            source->AddOutputConnection(SourcePort, DestinationPort, destination->GetHandle(), 1.0f, Midi);
            // Looking the connection up again shows whether the source took it. The destination
            // gets its half only then, so a refused output leaves no one-sided wire.
            made = source->FindOutputConnection(SourcePort, DestinationPort, Midi, int16_t(DestinationId)) != nullptr;
            if (made)
                destination->AddInputConnection(DestinationPort, SourcePort, source->GetHandle(), 1.0f, Midi);
            else
                failed = true;
        }
    }
    if (made && ParameterWindow.Visible && ParameterWindow.Refresh) ParameterWindow.Refresh();
    if (failed) ShowErrorMessage("Error creating output !");
    if (!message.empty()) ShowInfoMessage(message);
    return made;
}

// ---- wires ----

void TSynth::DrawWires(TCanvas& Canvas)
{
    WireState& w = *Wiring;
    // A repaint that arrives while one is running would rebuild the list being walked, so it is
    // dropped. Without the anchor hook no wire can be placed.
    if (w.Drawing || !rack::Hooks().ConnectorAnchor) return;
    kit::ScopedFlag drawing(w.Drawing);
    // Under the lock only the wires' ends are copied, into the room the last repaint kept; where
    // they run is worked out after it, so a repaint holds up a block no longer than that copy.
    // A card that holds the lock too long leaves the wires as last found.
    if (const rack::GuiRackLock lock(*this); lock) {
        w.Wires.clear();
        for (bool midi : {false, true}) {
            for (int32_t i = 0; i < Cards.Count(); ++i) {
                const TDSPPLuginX* source = Cards.CardAt(i);
                if (!source) continue;
                // Wires are gathered from the output side only, so each appears once; a connection
                // listed only at its destination is not drawn.
                const auto& outputs = source->Ports(false, midi);
                for (size_t p = 0; p < outputs.size(); ++p) {
                    if (!outputs[p].PortEnabled) continue;
                    for (const auto& c : outputs[p].Connections) {
                        const TDSPPLuginX* destination = c->Card ? *c->Card : nullptr;
                        if (!destination) continue;
                        WireRecord wire;
                        wire.SourceId = source->PortNumber;
                        wire.SourcePort = int16_t(p);
                        wire.DestinationId = destination->PortNumber;
                        wire.DestinationPort = c->Port;
                        wire.Kind = midi ? rack::kMidiWire : rack::kAudioWire;
                        w.Wires.push_back(wire);
                    }
                }
            }
        }
    }
    // The card list and the panels change on this thread alone: read without the lock.
    size_t placed = 0;
    // Wires without both panels are dropped by moving later ones down. Each is copied first
    // because its slot may be overwritten, and placed never passes the wire being read. If the
    // second of four is dropped, the others end in slots 0, 1 and 2, and Index matches the slot.
    // Wires kept from an earlier repaint are placed again too, so they follow moved panels.
    for (WireRecord wire : w.Wires) {
        const TRizudUdivRecord* record = Cards.RecordById(wire.SourceId);
        const TRizudUdivRecord* target = Cards.RecordById(wire.DestinationId);
        if (!record || !record->Panel || !target || !target->Panel) continue;
        const bool midi = wire.Kind == rack::kMidiWire;
        const TPoint from = rack::Hooks().ConnectorAnchor(record->Panel, false, wire.SourcePort, midi);
        const TPoint to = rack::Hooks().ConnectorAnchor(target->Panel, true, wire.DestinationPort, midi);
        wire.Band = LineBandPolygon(from, to);
        wire.Arrow = rack::MakeArrowHead(from, to);
        wire.Index = int32_t(placed);
        wire.Valid = 1;
        wire.From = from;
        wire.To = to;
        w.Wires[placed++] = wire;
    }
    w.Wires.resize(placed);
    const TPen pen = Canvas.Pen;
    const TBrush brush = Canvas.Brush;
    const TCardPanelColors& colours = CardPanelColors;
    for (const WireRecord& wire : w.Wires) {
        const bool midi = wire.Kind == rack::kMidiWire;
        Canvas.Pen = TPen{midi ? colours.WireOutline2 : colours.WireOutline, 1};
        Canvas.Brush = TBrush{midi ? colours.WireFill2 : colours.WireFill, bsSolid};
        Canvas.Polygon(wire.Band);
        // The arrow is painted after the band to lie on top of it, and the centre line follows
        // with the outline pen still set.
        Canvas.Brush = TBrush{midi ? colours.RackFill2 : colours.RackFill, bsSolid};
        Canvas.Polygon(wire.Arrow);
        Canvas.MoveTo(wire.From.X, wire.From.Y);
        Canvas.LineTo(wire.To.X, wire.To.Y);
    }
    Canvas.Pen = pen;
    Canvas.Brush = brush;
}

// Connections stay as they are; no wire can be hit until DrawWires fills the list again.
// DeleteWireAt calls this with GlobalSection already held, so that lock must allow re-entry by its
// thread.
void TSynth::ClearWireRegions()
{
    std::lock_guard lock(GlobalSection);
    Wiring->Wires.clear();
}

// Tests the shapes of the last repaint in drawing order, so where wires overlap the one painted
// first wins, audio before MIDI. The result is a copy that outlives a rebuild of the list; callers
// must check Valid, which is unset on a miss.
TSynth::WireRecord TSynth::WireAtPoint(int32_t X, int32_t Y)
{
    std::lock_guard lock(GlobalSection);
    for (const WireRecord& w : Wiring->Wires)
        if (w.Contains(X, Y)) return w;
    return WireRecord{};
}

bool TSynth::DeleteWireAt(int32_t X, int32_t Y)
{
    // Blocks play on: the wire goes in one step under the rack lock.
    const WireRecord wire = WireAtPoint(X, Y);
    if (!wire.Valid) return false;
    {
        // The lock was released after the hit test, so both cards are looked up again by id, and
        // one that has gone is skipped.
        std::lock_guard lock(GlobalSection);
        if (TDSPPLuginX* destination = Cards.CardById(wire.DestinationId))
            destination->RemoveInputConnection(wire.DestinationPort, wire.SourcePort, wire.Midi(),
                                               int16_t(wire.SourceId));
        if (TDSPPLuginX* source = Cards.CardById(wire.SourceId))
            source->RemoveOutputConnection(wire.SourcePort, wire.DestinationPort, wire.Midi(),
                                           int16_t(wire.DestinationId));
        ClearWireRegions();
    }
    if (ParameterWindow.Visible && ParameterWindow.Refresh) ParameterWindow.Refresh();
    return true;
}

// ---- the level bar ----

void TSynth::CreateWireLevelBar()
{
    // Everything returns to its defaults, hidden included; ShowWireLevel refuses to work until
    // Exists is set here.
    Wiring->Bar = rack::WireLevelBar{};
    Wiring->Bar.Exists = true;
}

// The wire and the Visible flag are set before UpdateWireLevel, which reads the one and returns at
// once without the other.
bool TSynth::ShowWireLevel(const WireRecord& Wire, int32_t X, int32_t Y)
{
    WireState& w = *Wiring;
    if (!w.Bar.Exists || !Wire.Valid) return false;
    w.EditedWire = Wire;
    w.EditingWire = true;
    w.Bar.Tag = Wire.Index;
    const TPoint scroll = View ? View->ScrollOffset() : TPoint{};
    // X and Y include the scroll offset and the bar's place does not. The bar starts a third of
    // its height above the point, but not above the view's top edge.
    w.Bar.Top = std::max(0, Y - rack::kWireBarHeight / 3 - scroll.Y);
    w.Bar.Left = X - scroll.X;
    w.Bar.Visible = true;
    UpdateWireLevel();
    return true;
}

void TSynth::UpdateWireLevel()
{
    WireState& w = *Wiring;
    if (!w.Bar.Visible) return;
    // Stays 0, the bar's far end, when the wire or its destination side has gone.
    float level = 0;
    {
        std::lock_guard lock(GlobalSection);
        if (const auto ends = FindEnds(Cards, w.EditedWire); ends && ends->DestinationSide)
            level = ends->DestinationSide->Gain;
    }
    // While this is off, WireLevelChanged ignores the move, including a call the view makes in
    // answer to WireBarChanged.
    w.UpdatesEnabled = false;
    w.Bar.Position = rack::LevelToBarPosition(level);
    if (View) View->WireBarChanged(w.Bar);
    w.UpdatesEnabled = true;
}

void TSynth::HideWireLevel()
{
    WireState& w = *Wiring;
    w.Bar.Visible = false;
    w.EditingWire = false;
    w.EditedWire = WireRecord{};
    if (View) View->WireBarChanged(w.Bar);
}

void TSynth::WireLevelChanged()
{
    WireState& w = *Wiring;
    // The rack moving the bar itself must not round the wire's level to a bar step.
    if (!w.Bar.Exists || !w.Bar.Visible || !w.EditingWire || !w.UpdatesEnabled) return;
    const float level = rack::BarPositionToLevel(w.Bar.Position);
    TDSPPLuginX* destination = nullptr;
    {
        std::lock_guard lock(GlobalSection);
        const auto ends = FindEnds(Cards, w.EditedWire);
        if (!ends) return;
        // Both cards keep their own copy of the level, so both are written; a one-sided wire has
        // only one to write.
        if (ends->DestinationSide) ends->DestinationSide->Gain = level;
        if (ends->SourceSide) ends->SourceSide->Gain = level;
        destination = ends->Destination;
    }
    HostCallback(destination, cards::kHostConnectionGain, 0, 0, 0, nullptr);
}

// ---- scope and stream ----

bool TSynth::ScopeWireAt(int32_t X, int32_t Y)
{
    const WireRecord wire = WireAtPoint(X, Y);
    if (!wire.Valid) return false;
    TDSPPLuginX* source = Cards.CardById(wire.SourceId);
    if (!source || !rack::Hooks().ScopeOutput || !rack::Hooks().ScopeOutput(*source, wire.SourcePort)) return false;
    // Counted only once the hook has accepted the output, so a refusal leaves the count alone.
    ++ScopeListeners;
    return true;
}

bool TSynth::ScopeCardOutput(int32_t Id)
{
    TDSPPLuginX* card = Cards.CardById(Id);
    if (!card || !rack::Hooks().ScopeOutput || !rack::Hooks().ScopeOutput(*card, 0)) return false;
    ++ScopeListeners;
    return true;
}

bool TSynth::CanStartStreaming()
{
    // With no streaming hook set, nothing counts as running and the answer is yes.
    if (rack::Hooks().Streaming && rack::Hooks().Streaming()) {
        ShowInfoMessage("Cannot start streaming during streaming !");
        return false;
    }
    return true;
}

bool TSynth::StreamWireAt(int32_t X, int32_t Y)
{
    // Asked before the hit test, so the message appears even when no wire lies at the point.
    if (!CanStartStreaming()) return false;
    const WireRecord wire = WireAtPoint(X, Y);
    if (!wire.Valid) return false;
    TDSPPLuginX* source = Cards.CardById(wire.SourceId);
    return source && rack::Hooks().StreamOutput && rack::Hooks().StreamOutput(*source, wire.SourcePort);
}

bool TSynth::StreamCardOutput(int32_t Id)
{
    if (!CanStartStreaming()) return false;
    TDSPPLuginX* card = Cards.CardById(Id);
    // A card chosen without a wire streams its first output, as ScopeCardOutput does for the
    // scope.
    return card && rack::Hooks().StreamOutput && rack::Hooks().StreamOutput(*card, 0);
}

// ---- panels ----

int32_t TSynth::CardAtPoint(int32_t X, int32_t Y) const
{
    if (!rack::Hooks().PanelBounds) return -1;
    for (int32_t i = 0; i < Cards.Count(); ++i) {
        const TRizudUdivRecord* r = Cards.RecordAt(i);
        if (!r->Panel || !r->Card()) continue;
        const KRect b = rack::Hooks().PanelBounds(r->Panel);
        // The border itself does not count as inside. The answer is the card's id, not its place
        // in the list, and the first match wins where panels overlap.
        if (X > b.Left && X < b.Right && Y > b.Top && Y < b.Bottom) return r->Card()->PortNumber;
    }
    return -1;
}

void* TSynth::GetPanelById(int32_t Id) const
{
    const TRizudUdivRecord* r = Cards.RecordById(Id);
    return r ? r->Panel : nullptr;
}

// ---- mute and solo ----

namespace {

// UpdateActive comes after the parameter is set so that it works with the new value.
void SetSwitch(TDSPPLuginX& Card, int32_t Parameter, bool On)
{
    Card.SetParameterNormalized(Parameter, On ? 1.0f : 0.0f);
    Card.UpdateActive();
}

} // namespace

// Starts at index 1, so the first card keeps its mute state; the others are switched whatever
// their kind, unlike in MuteAllInstruments.
void TSynth::SetAllMuted(bool Flag)
{
    std::lock_guard lock(GlobalSection);
    for (int32_t i = 1; i < Cards.Count(); ++i)
        if (TDSPPLuginX* c = Cards.CardAt(i)) {
            SetSwitch(*c, cards::kMuteParameter, Flag);
            if (rack::Hooks().RefreshPanel && Cards.RecordAt(i)->Panel)
                rack::Hooks().RefreshPanel(Cards.RecordAt(i)->Panel, false);
        }
}

void TSynth::MuteAllInstruments()
{
    std::lock_guard lock(GlobalSection);
    for (int32_t i = 1; i < Cards.Count(); ++i)
        if (TDSPPLuginX* c = Cards.CardAt(i); c && c->GetKind() == cards::kKindInstrument) {
            SetSwitch(*c, cards::kMuteParameter, true);
            if (rack::Hooks().RefreshPanel && Cards.RecordAt(i)->Panel)
                rack::Hooks().RefreshPanel(Cards.RecordAt(i)->Panel, false);
        }
}

// At most one instrument ends up soloed. With 3 soloed, a call for 5 clears 3, solos 5 and turns
// solo mode on; a second call for 5 clears it and turns the mode off. An id that is no instrument
// clears every solo.
void TSynth::ToggleSolo(int32_t Id)
{
    std::lock_guard lock(GlobalSection);
    bool soloOn = false;
    {
        // The cards' own solo changes below must not call back here.
        kit::ScopedFlag soloing(Soloing);
        for (int32_t i = 0; i < Cards.Count(); ++i) {
            TDSPPLuginX* c = Cards.CardAt(i);
            if (!c) continue;
            if (c->GetKind() != cards::kKindInstrument || c->PortNumber != Id) {
                SetSwitch(*c, cards::kSoloParameter, false);
            } else {
                // The old value must be read before SetSwitch overwrites it.
                soloOn = c->GetParameterInt(cards::kSoloParameter) == 0;
                SetSwitch(*c, cards::kSoloParameter, soloOn);
            }
        }
    }
    // Runs with GlobalSection still held and takes it again. It also refreshes the instruments'
    // panels, which the loop above leaves undone.
    SetSoloMode(soloOn);
}

void TSynth::SetSoloMode(bool Flag)
{
    std::lock_guard lock(GlobalSection);
    for (int32_t i = 0; i < Cards.Count(); ++i)
        if (TDSPPLuginX* c = Cards.CardAt(i); c && c->GetKind() == cards::kKindInstrument) {
            // Set on every instrument, the soloed one included.
            c->OtherSolo = Flag ? 1 : 0;
            c->UpdateActive();
            if (rack::Hooks().RefreshPanel && Cards.RecordAt(i)->Panel)
                rack::Hooks().RefreshPanel(Cards.RecordAt(i)->Panel, false);
        }
}

void TSynth::SoloRandomInstrument()
{
    for (int32_t t = 0; t < kSoloTries; ++t) {
        const int32_t i = RandomInRange(1, Cards.Count() - 1);
        // With fewer than two cards there is no index to draw, so every try is skipped and the
        // message below appears.
        if (i < 1 || i >= Cards.Count()) continue;
        if (TDSPPLuginX* c = Cards.CardAt(i); c && c->GetKind() == cards::kKindInstrument) {
            // This toggles, so drawing the instrument that is already soloed turns its solo off.
            ToggleSolo(c->PortNumber);
            return;
        }
    }
    ShowErrorMessage("Did not find one card to solo out of 2048 tries ! Try again or add some cards ...");
}
