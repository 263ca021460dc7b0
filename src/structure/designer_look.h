#pragma once

// The designer's colours, port size and font as the settings hold them, read afresh at every
// paint so that a change shows at the next repaint.

#include <cstdint>

#include "foundation/application.h"
#include "platform/canvas.h"

namespace sct {

enum DesignerColour : uint8_t {
    kColourBkgnd,
    kColourFgnd,
    kColourWire,
    kColourFbkWire,
    kColourCriticalWire,
    kColourLiveWire,
    kColourSelected,
    kColourUnselected,
    kColourSelectedText,
    kColourUnselectedText,
    kColourIO,
};

struct DesignerLook {
    TSCDColors Colours{};
    int32_t PortSize = 8;
    TFont Font;
    TColor operator[](DesignerColour C) const { return Colours[C]; }
};

// From the application's settings; the defaults without an application object.
DesignerLook CurrentDesignerLook();

} // namespace sct
