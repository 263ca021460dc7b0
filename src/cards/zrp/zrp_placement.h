#pragma once

// Where the editor shows the controls of the roles a card offers: the master panel with its
// two cursors, the envelope panels, the oscillator-envelope panel, the envelope amounts on
// the FX layer's output panel, the three LFO panels, the filter page with its shaper, the two
// modulation matrices, the pads, the modulation and voice envelopes and the value maps. Cards store these in their
// parameter descriptors, so they are part of what a card type declares.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cards/zrp/zrp_role_map.h"
#include "plugins/control_rows.h"
#include "plugins/param_info.h"

namespace zrp {

enum class Panel : uint8_t {
    Master,
    Env1,
    Env2,
    OscEnv,
    FXOut,
    Lfo1,
    Lfo2,
    Lfo3,
    Filters,
    Matrix1,
    Matrix2,
    Matrix2Plus,
    Pad1, // the three XY pads, then the three ABCD pads
    ModEnv1 = Pad1 + 6,
    VoiceEnv1 = ModEnv1 + 30,
    Map1 = VoiceEnv1 + 15,
    Count = Map1 + 20,
};

// A control's look flags (caption left of the box and centred on it unless a row says otherwise)
// and its label flag, which is the control's style: 0 the small value box or knob, 1 the wider
// one. Read as a style, the default look wraps to the big value box.
inline constexpr cards::CaptionLook kDefaultLook = cards::CaptionLook::Left;
inline constexpr int32_t kDefaultStyle = int32_t(kDefaultLook);
inline constexpr int32_t kLabelLeft = 1;

struct Placement {
    int16_t Role = -1; // an engine role, or an FX role when Fx is set
    bool Fx = false;
    Panel On = Panel::Master;
    cards::ControlKind Kind = cards::ControlKind::None;
    cards::CaptionLook Look = kDefaultLook;
    int32_t LabelFlag = 0;
    int32_t Top = 0, Left = 0;
    std::string Label;
};

// Top and left of the FX layer's "ModCC Amt" control, the anchor of the envelope amounts.
struct Anchor {
    int32_t Top = 0, Left = 0;
};

// One entry per control of an offered role (roles 100-108 whether or not the master group is
// there); the envelope amounts and "PchM" only with an anchor.
std::vector<Placement> ControlPlacements(const RoleMap& Map, std::optional<Anchor> ModCcAmt);

// The card's panel index of each panel; -1 where the card has none (its roles get no control).
using PanelIndexes = std::array<int32_t, size_t(Panel::Count)>;

// Writes the control fields of every engine role's descriptor from the placements.
void PlaceControls(const RoleMap& Map, const std::vector<Placement>& Placements, const PanelIndexes& Panels,
                   std::vector<TParamInfo>& Items);

} // namespace zrp
