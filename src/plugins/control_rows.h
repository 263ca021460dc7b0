#pragma once

// A card's panel controls as a table: the parameter each shows, its control kind, size, label
// and place, bound when the card declares its parameters.

#include <cstdint>
#include <span>

class TDSPBasePlugin;

namespace cards {

// "Size" is the caption's look (34: left of the box and centred on it; 36: centred on it), the
// flag the control's style (0 the small value box or knob, 1 the wider one). Read as a style,
// 34 would wrap to the big value box.
struct ControlRow {
    int32_t Index;
    int32_t Kind;
    int32_t Size;
    const char* Label;
    int32_t Top, Left;
    int32_t Flag = 0;
};

// Binds the rows' parameters to controls on the panel; no panel (no editor) binds nothing.
void PlaceControls(TDSPBasePlugin& Card, int32_t Panel, std::span<const ControlRow> Rows);

} // namespace cards
