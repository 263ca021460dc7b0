#pragma once

// Where the editor shows each FX role: the page, position, control kind, style, flags and
// label. Cards store it in their parameter descriptors, so it is part of what a card type
// declares and must stay put.

#include <cstdint>
#include <string>
#include <vector>

namespace synth {

enum class FXPanel : uint8_t {
    Reverb,
    Chorus,
    Distortion,
    XFilter,
    Delay,
    Phaser,
    EQ,
    FXOut,
    FXMod,
    Limiter,
    OutFilter,
};

// Control kinds the FX pages use.
inline constexpr int32_t kKnobControl = 1;
inline constexpr int32_t kSwitchControl = 22;
inline constexpr int32_t kSmallControl = 23;
inline constexpr int32_t kChoiceControl = 25;

struct ControlPlacement {
    int16_t Role;
    FXPanel Panel;
    int32_t Kind, Style, Flags;
    int32_t Top, Left;
    std::string Label;
};

// One entry per placed role. The volume-track type moves left when its amount is not placed.
std::vector<ControlPlacement> FXControlPlacements(bool VolumeTrackPlaced);

} // namespace synth
