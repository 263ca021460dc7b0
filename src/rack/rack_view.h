#pragma once

#include "platform/geometry.h"
#include "rack/rack_connections.h"
#include "rack/synth.h"

namespace rack {

// What a rack asks of the window that shows it. Each rack holds its own (TSynth::View), so two
// open projects never answer for each other's rack; a rack without a window asks nothing.
class RackView {
public:
    // The active card changed, or the kinds a card may be active of.
    virtual void ActiveCardChanged() = 0;
    // The card boxes and wires are painted again.
    virtual void RepaintRack() = 0;
    // The window's scroll offsets, subtracted when the level bar is placed.
    virtual TPoint ScrollOffset() const = 0;
    // The bar's place, visibility or position changed: the window moves, shows and focuses it.
    virtual void WireBarChanged(const WireLevelBar& Bar) = 0;
    // The modal "Select Plugin" dialog in exchange mode; it creates the card itself. True on OK.
    virtual bool SelectPlugin(TSynth& Rack, const DialogPlace& Place, const TSynth::PluginMenus& Menus) = 0;

protected:
    ~RackView() = default;
};

} // namespace rack
