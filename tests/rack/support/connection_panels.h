#pragma once

// Stand-in card panels for the wire tests: each card gets a box, inputs on its left edge and
// outputs on its right, one row of 12 pixels per port.

#include <deque>

#include "rack/rack_hooks.h"

namespace rack_test {

class ConnectionPanels {
public:
    static constexpr int32_t kWidth = 60, kHeight = 40, kFirstRow = 10, kRow = 12;

    // The rack fixture, which outlives this, puts the hooks back.
    ConnectionPanels()
    {
        rack::Hooks().PanelBounds = [](void* Panel) { return *static_cast<KRect*>(Panel); };
        rack::Hooks().ConnectorAnchor = [](void* Panel, bool Input, int32_t Port, bool) {
            const KRect& b = *static_cast<KRect*>(Panel);
            return TPoint{Input ? b.Left : b.Right, b.Top + kFirstRow + kRow * Port};
        };
    }
    // Gives the card's record a panel at (Left, Top).
    void Place(TRizudUdivRecord& Record, int32_t Left, int32_t Top)
    {
        Record.Panel = &boxes_.emplace_back(Bounds(Left, Top, kWidth, kHeight));
    }

private:
    std::deque<KRect> boxes_;
};

} // namespace rack_test
