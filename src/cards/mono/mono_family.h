#pragma once

// The built-in mono-synth cards. Cards are known by their factories and library names; their
// classes stay inside their own sources.

#include <array>
#include <string_view>

class TDSPPLuginX;

namespace mono {

TDSPPLuginX** RX451RizudUdivMain();

struct MonoCardRow {
    std::string_view LibraryName;
    TDSPPLuginX** (*Factory)();
    // The card's name in the rack's menu.
    std::string_view MenuName;
};

inline constexpr auto kMonoCards = std::to_array<MonoCardRow>({
    {"SPRX451_VER1XYZ.DLL", RX451RizudUdivMain, "RX451"},
});

} // namespace mono
