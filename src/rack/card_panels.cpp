#include "rack/card_panels.h"

#include <algorithm>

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

void CardPanels::PaintArea(TCanvas& Canvas)
{
    LayoutAll(Canvas);
    rack_.DrawWires(Canvas);
    for (const auto& p : panels_) {
        OffsetCanvas local(Canvas, {p->Left, p->Top});
        p->Paint(local);
    }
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
    if (it != panels_.end()) std::rotate(it, it + 1, panels_.end());
}

} // namespace rack
