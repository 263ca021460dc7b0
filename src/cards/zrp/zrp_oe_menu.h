#pragma once

// The oscillator-envelope presets menu: items as data, each with a tag, and what a tag does to
// the envelopes' parameters (by offset inside an envelope's 15 roles).

#include <cstdint>
#include <functional>
#include <vector>

struct TMenuItemModel;

namespace zrp {

struct OEChange {
    int32_t Offset;
    float Value; // natural units
};

// A tag's effect: offsets reset to their defaults, then changes; one list for every envelope
// (Each false) or one list per envelope (Each true, Envelopes lists, each drawn on its own).
struct OEAction {
    std::vector<int32_t> Reset;
    std::vector<std::vector<OEChange>> Changes;
    bool Each = false;
};

// Random gives a new number in 0..1 per call.
OEAction OEMenuAction(int32_t Tag, int32_t Envelopes, const std::function<float()>& Random);

// Adds the menu's items; a click calls Click with the item's tag.
void FillOEMenu(TMenuItemModel& Menu, const std::function<void(int32_t Tag)>& Click);

} // namespace zrp
