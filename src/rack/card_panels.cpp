/*
 * Keeps the boxes of one rack in a single list ordered back to front: painting walks it forwards,
 * hit tests backwards, and raising a box moves it to the end. The constructor fills the rack's
 * hooks, through which boxes are made, measured and freed, and the destructor empties them.
 * Outside this class the boxes are known by untyped pointers, while panels_ owns them.
 */
#include "rack/card_panels.h"

#include <algorithm>
#include <cmath>

#include "rack/offset_canvas.h"

namespace rack {

namespace {

TRizudUdivPanel& PanelFrom(void* Panel) { return *static_cast<TRizudUdivPanel*>(Panel); }

} // namespace

CardPanels::CardPanels(TSynth& Rack) : rack_(Rack)
{
    Area.BringToFront = [this](TRizudUdivPanel& Panel) { BringToFront(Panel); };
    RackHooks& hooks = Hooks();
    hooks.CreatePanel = [this](TRizudUdivRecord& Record, int32_t Top, int32_t Left) -> void* {
        auto panel = std::make_unique<TRizudUdivPanel>(rack_, Record, Area);
        panel->Top = Top;
        panel->Left = Left;
        // Reordering the list moves the owning pointers, not the boxes, so the address returned
        // stays valid until FreePanel or the destructor.
        return panels_.emplace_back(std::move(panel)).get();
    };
    hooks.FreePanel = [this](void* Panel) {
        std::erase_if(panels_, [Panel](const auto& p) { return p.get() == Panel; });
        if (Area.Invalidate) Area.Invalidate();
    };
    hooks.RefreshPanel = [](void* Panel, bool Relayout) {
        if (Relayout) PanelFrom(Panel).MarkLayoutDirty();
    };
    hooks.PanelBounds = [](void* Panel) { return PanelFrom(Panel).BoundsRect(); };
    hooks.ConnectorAnchor = [](void* Panel, bool Input, int32_t Port, bool Midi) {
        return PanelFrom(Panel).ConnectorAnchor(Input ? kInputSide : kOutputSide, Port,
                                                Midi ? kMidiConnector : kAudioConnector);
    };
}

CardPanels::~CardPanels()
{
    // The records still point at boxes that are about to be destroyed with panels_, so those
    // pointers are cleared first.
    for (auto& p : panels_)
        p->Record().Panel = nullptr;
    RackHooks& hooks = Hooks();
    hooks.CreatePanel = nullptr;
    hooks.FreePanel = nullptr;
    hooks.RefreshPanel = nullptr;
    hooks.PanelBounds = nullptr;
    hooks.ConnectorAnchor = nullptr;
}

TRizudUdivPanel* CardPanels::PanelOf(int32_t CardId) const
{
    for (const auto& p : panels_)
        if (p->CardId() == CardId) return p.get();
    return nullptr;
}

TRizudUdivPanel* CardPanels::PanelAt(int32_t X, int32_t Y) const
{
    for (auto it = panels_.rbegin(); it != panels_.rend(); ++it)
        if ((*it)->BoundsRect().Contains(X, Y)) return it->get();
    return nullptr;
}

void CardPanels::LayoutAll(TCanvas& Canvas)
{
    for (const auto& p : panels_)
        p->Layout(Canvas);
}

void PaintRackBackground(TCanvas& Canvas, const KRect& Area, TColor Colour, int32_t Gradient)
{
    Canvas.Brush.Style = bsSolid;
    Canvas.Brush.Color = Colour;
    const int32_t height = Area.Bottom - Area.Top;
    if (Gradient == 0 || height <= 0) {
        Canvas.FillRect(Area);
        return;
    }
    const double amount = double(std::abs(Gradient)) / 100.0;
    // At Gradient 50 and height 100 the factor starts at 1 and falls by 0.005 a row, to 0.505 in
    // the last; at -50 it rises from 0.5 to 0.995.
    const double step = (Gradient > 0 ? -amount : amount) / double(height);
    double f = Gradient > 0 ? 1.0 : 1.0 - amount;
    const auto scaled = [&](int32_t Shift) {
        return std::clamp(int32_t(std::lround(double(Colour >> Shift & 0xFF) * f)), 0, 255);
    };
    for (int32_t y = Area.Top; y < Area.Bottom; ++y, f += step) {
        Canvas.Pen = TPen{TColor(RGB(scaled(0), scaled(8), scaled(16))), 1, psSolid, pmCopy};
        Canvas.MoveTo(Area.Left, y);
        Canvas.LineTo(Area.Right, y);
    }
}

void CardPanels::PaintArea(TCanvas& Canvas)
{
    // Comes first, so that box sizes and connector places are current when the wires are drawn.
    LayoutAll(Canvas);
    rack_.DrawWires(Canvas);
    for (const auto& p : panels_) {
        OffsetCanvas local(Canvas, {p->Left, p->Top});
        p->Paint(local);
    }
    // A second pass, so that the dragged wire lies over every box.
    for (const auto& p : panels_)
        if (p->Connecting()) {
            Canvas.Pen = TPen{clBlack, 2, psSolid, pmCopy};
            Canvas.MoveTo(p->DragFrom().X, p->DragFrom().Y);
            Canvas.LineTo(p->DragTo().X, p->DragTo().Y);
        }
}

void CardPanels::BringToFront(TRizudUdivPanel& Panel)
{
    auto it = std::find_if(panels_.begin(), panels_.end(), [&](const auto& p) { return p.get() == &Panel; });
    // The other boxes keep their order: raising B in A, B, C gives A, C, B.
    if (it != panels_.end()) std::rotate(it, it + 1, panels_.end());
}

} // namespace rack
