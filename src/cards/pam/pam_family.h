#pragma once

// The cards of the multi-synthesis family by factory and library name; their classes stay in
// their own headers, so the rack's registry includes only this.

#include <array>
#include <string_view>

#include "plugins/card_row.h"

namespace pam {

// Universal, the eight-oscillator multi-synthesis card.
inline constexpr std::string_view kUniversalLibraryName = "SPUNIVERSALLIBXCV.DLL";
TDSPPLuginX** UniversalRizudUdivMain();

inline constexpr auto kPamCards = std::to_array<cards::CardRow>({
    {kUniversalLibraryName, UniversalRizudUdivMain, "Universal", cards::kKindInstrument},
});

} // namespace pam
