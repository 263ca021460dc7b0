#pragma once

// The cards of the multi-synthesis family by factory and library name; their classes stay in
// their own headers, so the rack's registry includes only this.

#include <string_view>

class TDSPPLuginX;

namespace pam {

// Universal, the eight-oscillator multi-synthesis card.
inline constexpr std::string_view kUniversalLibraryName = "SPUNIVERSALLIBXCV.DLL";
TDSPPLuginX** UniversalRizudUdivMain();

} // namespace pam
