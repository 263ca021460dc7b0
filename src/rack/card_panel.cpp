/*
 * Lays out and paints one card's box in the rack and turns mouse input into changes. Layout
 * measures the texts on a canvas and fills the size and connectors_, which painting, hit tests and
 * wire anchors then read; Paint calls it, and it does nothing unless the layout is dirty. A left
 * press picks one of three drags: a bar, a wire or the box itself. Bar values and box positions
 * take effect while the mouse moves, but a wire is connected only on release.
 */
#include "rack/card_panel.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "foundation/global_section.h"
#include "rack/gui_rack_lock.h"
#include "platform/user_interface.h"
#include "rack/rack_window_commands.h"
#include "widgets/colour_set.h"
#include "widgets/drawing.h"

namespace rack {

namespace {

constexpr int32_t kBarVolume = 0, kBarPan = 1;
// Rows from the bottom edge: the volume bar's, the pan bar's, and the bottom row of neither.
constexpr int32_t kVolumeRowsFromBottom = 16, kPanRowsFromBottom = 8;

FontSpec TitleFont() { return CreatePointFont("Arial", 8, 0, 1); }
FontSpec PortFont() { return CreatePointFont("Small Fonts", 7, 0, 1); }

// Audio ports come before MIDI ports, and Call gets the index in the card's full port array: with
// ports 0 and 2 enabled it gets 0 and 2. Layout measures with one pass and places with another, so
// both see the same order.
template <class F> void ForEachEnabledPort(const TDSPPLuginX& Card, bool Input, F&& Call)
{
    for (bool midi : {false, true}) {
        const TInputOutPutArray& ports =
            Input ? (midi ? Card.MidiInputs : Card.AudioInputs) : (midi ? Card.MidiOutputs : Card.AudioOutputs);
        for (size_t p = 0; p < ports.size(); ++p)
            if (ports[p].PortEnabled) Call(midi, int32_t(p));
    }
}

} // namespace

// A port out of range, or one with no channel, gives an empty name, so callers can measure or draw
// the result without a check.
std::string PortLabel(const TDSPPLuginX& Card, bool Input, bool Midi, int32_t Port)
{
    const TInputOutPutArray& ports = Card.Ports(Input, Midi);
    if (Port < 0 || size_t(Port) >= ports.size()) return {};
    const TInputOutputs& p = ports[size_t(Port)];
    if (Input) return p.InputChannel ? p.InputChannel->Caption : std::string();
    return p.OutputChannel ? p.OutputChannel->Caption : std::string();
}

} // namespace rack

using namespace rack;

TRizudUdivPanel::TRizudUdivPanel(TSynth& Rack, TRizudUdivRecord& Record, PanelArea& Area)
    : rack_(Rack), record_(Record), area_(Area)
{
}

int32_t TRizudUdivPanel::CardId() const { return Card() ? Card()->PortNumber : -1; }

void TRizudUdivPanel::MarkLayoutDirty()
{
    layoutDirty_ = true;
    if (area_.Invalidate) area_.Invalidate();
}

bool TRizudUdivPanel::Inactive() const { return Card() && !Card()->Active; }

void TRizudUdivPanel::ChooseColours()
{
    const TDSPPLuginX* card = Card();
    // In the box the MIDI set wins over the kind.
    const TCardKindColors& set = CardPanelColors.ForCard(card ? card->GetKind() : 0, card && card->MidiProcessorCard);
    box_ = set.Face;
    text_ = set.Text;
    shade_ = set.FaceShade;
    frames_ = set.FrameWidth;
    // A contrast other than 0 derives both edges from the face: 20 scales it by 1.2 for the light
    // edge and 0.8 for the dark one.
    if (set.EdgeContrast != 0) {
        const float amount = float(set.EdgeContrast) / 100.0f;
        light_ = ScaleColor(box_, 1.0f + amount);
        dark_ = ScaleColor(box_, 1.0f - amount);
    } else {
        light_ = set.LightEdge;
        dark_ = set.DarkEdge;
    }
}

void TRizudUdivPanel::Layout(TCanvas& Canvas)
{
    TDSPPLuginX* card = Card();
    // Without a card the flag stays set, so the box is laid out once it has one.
    if (!layoutDirty_ || !card) return;
    layoutDirty_ = false;
    Canvas.Font = TitleFont();
    // A fixed sample is measured instead of the caption, so the title height does not depend on
    // the letters a caption happens to have.
    titleHeight_ = Canvas.TextHeight(kTitleSample);
    const int32_t captionWidth = Canvas.TextWidth(record_.Caption);
    connectors_.clear();
    ChooseColours();

    Canvas.Font = PortFont();
    // Indexed by the bool input: [1] holds the inputs, [0] the outputs.
    int32_t widest[2] = {0, 0}, counts[2] = {0, 0};
    for (bool input : {true, false})
        ForEachEnabledPort(*card, input, [&](bool midi, int32_t port) {
            widest[input] = std::max(widest[input], Canvas.TextWidth(PortLabel(*card, input, midi, port)));
            ++counts[input];
        });
    constexpr int32_t kMinSide = 14, kMiddle = 38, kMinWidth = 45, kCaptionMargin = 16;
    // With a caption 40 wide and port names of 20 (inputs) and 12 (outputs), the caption needs 56
    // and the sides 29 + 17 + 38 = 84, so the box becomes 84 wide.
    int32_t width = std::max(captionWidth + kCaptionMargin,
                             std::max(widest[1] + 9, kMinSide) + std::max(widest[0] + 5, kMinSide) + kMiddle);
    Width = RoundUpTo4(std::max(width, kMinWidth));
    // The side with more ports decides: a title 13 high with two inputs and one output gives 5 +
    // 24 = 29 rows, then 13 + 29 + 17 = 59, rounded up to 60. The last 17 leave room for the two
    // bars.
    const int32_t rows = std::max(5 + kConnectorStep * counts[1], 5 + kConnectorStep * counts[0]);
    Height = RoundUpTo4(std::max(titleHeight_ + rows + 17, titleHeight_ + 25));

    for (bool input : {true, false}) {
        int32_t y = titleHeight_ + 7;
        ForEachEnabledPort(*card, input, [&](bool midi, int32_t port) {
            const int32_t left = input ? 0 : Width - kConnectorSize;
            connectors_.push_back({KRect{left, y, left + kConnectorSize, y + kConnectorSize},
                                   uint8_t(input ? kInputSide : kOutputSide), port,
                                   uint8_t(midi ? kMidiConnector : kAudioConnector)});
            y += kConnectorStep;
        });
    }
}

void TRizudUdivPanel::Paint(TCanvas& Canvas)
{
    TDSPPLuginX* card = Card();
    if (!card) return;
    // What a block may change is copied under the lock; the drawing, the texts above all, runs
    // after it, so a repaint of the rack never holds up a block.
    // A card that holds the lock too long leaves the box as it was last read; once named, it
    // holds up no other box.
    if (const GuiRackLock lock(rack_); lock) {
        values_.Inactive = Inactive();
        values_.Active = rack_.ActiveCard == card;
        values_.Sounding = card->ProducedSignal;
        for (int32_t bar : {kBarVolume, kBarPan})
            values_.Bars[bar] = card->ValidParameter(bar) ? card->GetParameterNormalized(bar) : 0.0f;
    }
    const PanelValues& values = values_;
    Layout(Canvas);
    const KRect all{0, 0, Width, Height};
    if (shade_ == 0) {
        Canvas.Brush.Color = box_;
        Canvas.Brush.Style = bsSolid;
        Canvas.FillRect(all);
    } else {
        // Negative darkens towards the bottom, positive towards the top.
        FillGradientDC(Canvas, all, box_, float(std::abs(shade_)) / 100.0f, shade_ < 0 ? 1 : 0);
    }
    if (frames_ > 0) DrawFrame3DDC(Canvas, all, light_, dark_, frames_);

    Canvas.Brush.Style = bsClear;
    Canvas.Font = TitleFont();
    Canvas.Font.Color = text_;
    Canvas.TextOut(2, 1, record_.Caption);

    Canvas.Font = PortFont();
    Canvas.Font.Color = text_;
    for (const PanelConnector& c : connectors_) {
        Canvas.Brush.Style = bsSolid;
        Canvas.Brush.Color = text_;
        Canvas.FillRect(c.Rect);
        Canvas.Pen = TPen{box_, 1, psSolid, pmCopy};
        // Three pixels below the top, the same height ConnectorAnchor returns, so a wire meets
        // this line.
        const int32_t middle = c.Rect.Top + kConnectorSize / 2;
        Canvas.MoveTo(c.Rect.Left, middle);
        Canvas.LineTo(c.Rect.Right, middle);
        Canvas.Brush.Style = bsClear;
        const std::string name = PortLabel(*card, c.Side == kInputSide, c.Kind == kMidiConnector, c.Port);
        const int32_t y = middle - Canvas.TextHeight(name) / 2;
        Canvas.TextOut(c.Side == kInputSide ? 8 : Width - Canvas.TextWidth(name) - 10, y, name);
    }
    if (values.Inactive) {
        Canvas.Pen = TPen{clRed, 2, psSolid, pmCopy};
        for (const PanelConnector& c : connectors_) {
            const int32_t top = c.Rect.Top - 1, bottom = c.Rect.Top + 8, left = c.Rect.Left;
            Canvas.MoveTo(left, top);
            Canvas.LineTo(left + 9, bottom);
            Canvas.MoveTo(left + 9, top);
            Canvas.LineTo(left, bottom);
        }
    }
    // Inverted before the bars and the lamp are painted, so these keep their own colours on the
    // active card.
    if (values.Active) InvertRectArea(Canvas, all);
    PaintBar(Canvas, kBarVolume, values.Bars[kBarVolume]);
    PaintBar(Canvas, kBarPan, values.Bars[kBarPan]);
    PaintLamp(Canvas, values);
}

// Needs a card: Paint, which calls it, has already returned when there is none.
void TRizudUdivPanel::PaintBar(TCanvas& Canvas, int32_t Bar, float Value)
{
    const TDSPPLuginX* card = Card();
    // In the bars only for a MIDI processor card that is not an effect.
    constexpr int32_t kEffectKind = 2;
    const TCardKindColors& set =
        CardPanelColors.ForCard(card->GetKind(), card->MidiProcessorCard && card->GetKind() != kEffectKind);
    const int32_t top = Height - (Bar == kBarVolume ? kVolumeRowsFromBottom + 1 : kPanRowsFromBottom + 1);
    const KRect r{1, top, Width - 1, top + 8};
    Canvas.Brush.Style = bsSolid;
    Canvas.Brush.Color = set.SliderTrack;
    Canvas.FillRect(r);
    Canvas.Pen = TPen{set.SliderFrame, 1, psSolid, pmCopy};
    Canvas.MoveTo(r.Left, r.Bottom - 1);
    Canvas.LineTo(r.Left, r.Top);
    Canvas.LineTo(r.Right, r.Top);
    // The knob's left edge: for a Width of 64 and a Value of 0.5 it is 1 + 1 + 58 * 0.5 = 31.
    const int32_t x = r.Left + 1 + int32_t(std::lround(float(Width - 6) * Value));
    Canvas.Brush.Color = set.SliderKnob;
    Canvas.FillRect(KRect{x, r.Top + 2, x + 4, r.Bottom - 2});
}

void TRizudUdivPanel::PaintLamp(TCanvas& Canvas, const PanelValues& Values)
{
    const KRect r{Width - 11, 3, Width - 3, 11};
    Canvas.Pen = TPen{clBlack, 1, psSolid, pmCopy};
    Canvas.Brush.Style = bsSolid;
    Canvas.Brush.Color = Values.Inactive ? clRed : Values.Sounding ? clLime : clBlack;
    Canvas.Rectangle(r);
}

// The borders of a connector do not count: one at Left 0 and 7 wide is hit for X from 1 to 6. The
// pointer goes into connectors_ and is valid only until a Layout rebuilds that list.
const PanelConnector* TRizudUdivPanel::ConnectorAt(int32_t X, int32_t Y) const
{
    for (const PanelConnector& c : connectors_)
        if (X > c.Rect.Left && X < c.Rect.Right && Y > c.Rect.Top && Y < c.Rect.Bottom) return &c;
    return nullptr;
}

TPoint TRizudUdivPanel::ConnectorAnchor(uint8_t Side, int32_t Port, uint8_t Kind) const
{
    // An input's wire ends at the box's left edge and an output's at its right edge, as an output
    // connector starts at Width - 7 and 7 is added here.
    for (const PanelConnector& c : connectors_)
        if (c.Side == Side && c.Port == Port && c.Kind == Kind)
            return {Left + c.Rect.Left + (Side == kInputSide ? 0 : 7), Top + c.Rect.Top + 3};
    // Before the first layout the box's edge stands in.
    return {Side == kInputSide ? Left : Left + Width, Top + Height / 2};
}

void TRizudUdivPanel::OpenEditor(int32_t Page)
{
    TDSPPLuginX* card = Card();
    if (!card) return;
    (void)Page; // the cards' editors open on their last page
    if (card->HasEditor())
        card->ShowEditor();
    else if (area_.ShowParametersWindow)
        area_.ShowParametersWindow(*card);
}

// Maps X over the whole box width, so 16 in a box 64 wide gives 0.25. The clamp covers a drag that
// leaves the box, where X can be negative or beyond Width.
void TRizudUdivPanel::SetBarValue(int32_t Bar, int32_t X)
{
    TDSPPLuginX* card = Card();
    if (!card || !card->ValidParameter(Bar) || Width <= 0) return;
    card->SetParameterNormalized(Bar, std::clamp(float(X) / float(Width), 0.0f, 1.0f));
    Hint = std::string(Bar == kBarVolume ? "Volume - " : "Pan - ") + std::to_string(card->GetParameterInt(Bar));
    if (area_.ShowHint) area_.ShowHint(Hint, 2, 2);
    if (area_.Invalidate) area_.Invalidate();
    card->Perform(kRecordOpcode, nullptr, float(Bar), 0, 0);
    MarkRackEdited(rack_);
}

void TRizudUdivPanel::MouseDown(PanelButton Button, int32_t X, int32_t Y)
{
    if (!Card()) return;
    if (Button == kRightButton) {
        if (area_.ShowCardMenu) area_.ShowCardMenu(*this, X, Y);
        buttonDown_ = false;
        return;
    }
    grabX_ = X;
    grabY_ = Y;
    buttonDown_ = true;
    rack_.HideWireLevel();
    // The bars are tested before the connectors. A press on neither, or on an input connector,
    // sets no drag of its own, and MouseMove then moves the box.
    if (Y >= Height - kVolumeRowsFromBottom && Y < Height - kPanRowsFromBottom) {
        draggingBar_ = kBarVolume;
        SetBarValue(draggingBar_, X);
    } else if (Y >= Height - kPanRowsFromBottom && Y < Height - 1) {
        draggingBar_ = kBarPan;
        SetBarValue(draggingBar_, X);
    } else if (const PanelConnector* c = ConnectorAt(X, Y); c && c->Side == kOutputSide) {
        connecting_ = true;
        // A copy, because a Layout during the drag may rebuild connectors_.
        start_ = *c;
        dragFrom_ = dragTo_ = {Left + X, Top + Y};
    }
}

void TRizudUdivPanel::MouseMove(int32_t X, int32_t Y)
{
    TDSPPLuginX* card = Card();
    if (!card) return;
    if (!buttonDown_) {
        const PanelConnector* c = ConnectorAt(X, Y);
        Hint = c ? PortLabel(*card, c->Side == kInputSide, c->Kind == kMidiConnector, c->Port)
                 : "TYPE : " + card->EffectName + " -- NAME : " + record_.Caption;
        return;
    }
    if (connecting_) {
        dragTo_ = {Left + X, Top + Y};
        if (area_.Invalidate) area_.Invalidate();
        return;
    }
    if (draggingBar_ >= 0) {
        SetBarValue(draggingBar_, X);
        return;
    }
    if (area_.BringToFront) area_.BringToFront(*this);
    // X is relative to the box, so Left + X is the pointer in the area. With Left 40, grabX_ 10
    // and X 25 this gives 55, floored to 52.
    int32_t left = FloorTo4(Left + X - grabX_), top = FloorTo4(Top + Y - grabY_);
    if (area_.ScrollRange) {
        const KRect range = area_.ScrollRange();
        // The outer max lets the range's left and top edges win when the box is larger than the
        // range.
        left = std::max(range.Left, std::min(left, range.Right - Width));
        top = std::max(range.Top, std::min(top, range.Bottom - Height));
    }
    // Until the pointer has crossed into another step of 4 the box stays put, and the rack is not
    // marked as modified.
    if (left == Left && top == Top) return;
    Left = left;
    Top = top;
    rack_.SetCardBoxPosition(record_, Top, Left);
    rack_.SetRackModified(true);
    if (rack_.Cards.Count() > 1 && area_.Invalidate) area_.Invalidate();
}

// Drops a wire without connecting it. Bar values and box positions applied by earlier moves stay,
// since no starting values are kept.
void TRizudUdivPanel::CancelDrag()
{
    buttonDown_ = false;
    draggingBar_ = -1;
    connecting_ = false;
    if (area_.Invalidate) area_.Invalidate();
}

void TRizudUdivPanel::MouseUp(PanelButton Button, int32_t X, int32_t Y)
{
    if (!Card()) return;
    buttonDown_ = false;
    draggingBar_ = -1;
    if (connecting_) {
        connecting_ = false;
        const int32_t x = Left + X, y = Top + Y;
        // The drop point is taken in area coordinates to find the card, then in the target box's
        // own to find the connector. A drop on empty space or on the card the wire started from
        // connects nothing.
        const int32_t targetId = rack_.CardAtPoint(x, y);
        TRizudUdivRecord* target = targetId >= 0 ? rack_.GetCardRecordById(targetId) : nullptr;
        if (target && targetId != CardId() && target->Panel) {
            const auto& panel = *static_cast<const TRizudUdivPanel*>(target->Panel);
            if (const PanelConnector* c = panel.ConnectorAt(x - panel.Left, y - panel.Top)) {
                if (c->Side == kOutputSide)
                    ShowInfoMessage("Cannot connect an output to an output.");
                else if (rack_.ConnectCards(CardId(), int16_t(start_.Port), true, start_.Kind == kMidiConnector,
                                            int16_t(c->Port), targetId))
                    MarkRackEdited(rack_);
            }
        }
        if (area_.Invalidate) area_.Invalidate();
        return;
    }
    // Reached after a bar drag, a box move or a plain click, but not after a wire.
    if (Button == kLeftButton) rack_.SelectActiveCard(CardId());
}
