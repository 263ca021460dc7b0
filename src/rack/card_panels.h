#pragma once

// The card boxes of one rack: made and freed with their cards through the rack's hooks, hit
// and painted together with the wires. The rack window forwards its mouse and paint here.

#include <memory>
#include <vector>

#include "rack/card_panel.h"
#include "rack/rack_hooks.h"

namespace rack {

// The rack area's background over Area: flat in Colour when Gradient (percent, -100..100) is 0,
// else row by row, each row's colour scaled by a factor that falls from 1 at the top (positive)
// or rises from 1 - |Gradient| / 100 (negative) by |Gradient| / 100 over the height.
void PaintRackBackground(TCanvas& Canvas, const KRect& Area, TColor Colour, int32_t Gradient);

class CardPanels {
public:
    // Installs the panel hooks of the rack; they are emptied again on destruction.
    explicit CardPanels(TSynth& Rack);
    ~CardPanels();
    CardPanels(const CardPanels&) = delete;
    CardPanels& operator=(const CardPanels&) = delete;

    PanelArea Area;
    TSynth& Rack() const { return rack_; }
    // Back to front, in painting order.
    const std::vector<std::unique_ptr<TRizudUdivPanel>>& Panels() const { return panels_; }
    TRizudUdivPanel* PanelOf(int32_t CardId) const;
    // The front-most box under the point of the rack area.
    TRizudUdivPanel* PanelAt(int32_t X, int32_t Y) const;
    // Lays every dirty box out with the canvas's measures.
    void LayoutAll(TCanvas& Canvas);
    // Wires, then boxes back to front, then a wire being dragged; the canvas is the rack area's.
    void PaintArea(TCanvas& Canvas);
    void BringToFront(TRizudUdivPanel& Panel);

private:
    TSynth& rack_;
    std::vector<std::unique_ptr<TRizudUdivPanel>> panels_;
};

} // namespace rack
