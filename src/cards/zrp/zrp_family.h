#pragma once

// The cards of the subtractive family by factory and library name; their classes stay in
// their own headers, so the rack's registry includes only this.

#include <array>
#include <string_view>

#include "plugins/card_row.h"

namespace zrp {

// The family's test card: reachable by its library name only, never offered in a menu.
inline constexpr std::string_view kTestCardLibraryName = "ZRPTESTCARD1LIB.DLL";
TDSPPLuginX** TestCardRizudUdivMain();

// CobaltFM, the six-operator FM card.
inline constexpr std::string_view kCobaltFMLibraryName = "SPCOBALTFM6LIBXVXABC.DLL";
TDSPPLuginX** CobaltFMRizudUdivMain();

// Sablet, the phase-warp FM card, and Grendel, the routed phase-modulation card.
inline constexpr std::string_view kSabletLibraryName = "SPSABLETLIBXVXABC.DLL";
TDSPPLuginX** SabletRizudUdivMain();
inline constexpr std::string_view kGrendelLibraryName = "SPGRENDELLIBXVXABC.DLL";
TDSPPLuginX** GrendelRizudUdivMain();

// VURorar, the unit-circle phase-modulation card.
inline constexpr std::string_view kVURorarLibraryName = "UCFMSYNTH1LIB.DLL";
TDSPPLuginX** VURorarRizudUdivMain();

inline constexpr auto kZrpCards = std::to_array<cards::CardRow>({
    {kSabletLibraryName, SabletRizudUdivMain, "Sablet", cards::kKindInstrument},
    {kGrendelLibraryName, GrendelRizudUdivMain, "Grendel", cards::kKindInstrument},
    {kCobaltFMLibraryName, CobaltFMRizudUdivMain, "CobaltFM", cards::kKindInstrument},
    {kVURorarLibraryName, VURorarRizudUdivMain, "VURorar", cards::kKindInstrument},
    {kTestCardLibraryName, TestCardRizudUdivMain, "", cards::kKindInstrument},
});

} // namespace zrp
