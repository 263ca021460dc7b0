#pragma once

// The engine's services to the card framework: display texts of its choice parameters and
// source lists, the roles a group reset covers, the parameters a pad controller moves, the
// default NRPN roles and the conversions of programs stored by older card versions.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cards/zrp/zrp_role_map.h"

namespace zrp {

inline constexpr int32_t kPadMovedOpcode = 8046;
inline constexpr int32_t kMatrix1SourceKind = 68, kMatrix1DestKind = 69, kMatrix2SourceKind = 84, kMatrix2DestKind = 85;

// The 162 numbered sources (0 "---" .. 161) and matrix 1's own 32.
const std::array<std::string, kEngineSourceCount + 1>& SourceNames();
const std::array<std::string_view, kMatrix1Sources>& Matrix1SourceNames();

// The engine's text for a parameter of the given kind at Value, when the engine shows it: the
// source and destination lists, the ABCD pad modes, the filter and shaper channel modes and
// the oscillator-envelope delay mode. A value outside its list gives an empty text. False
// for every other parameter (the layer below shows those).
bool EngineDisplay(const RoleMap& Map, int32_t Param, int32_t Kind, float Value, std::string& Text);

// The present roles a group reset covers, in reset order (groups 1, 2, 3, 5 and 6).
std::vector<int32_t> GroupResetRoles(const RoleMap& Map, int32_t Group);
// Group 6 then sets each present oscillator envelope's amplitude routing to full: these roles.
std::vector<int32_t> FullAmpRoles(const RoleMap& Map, int32_t Group);

// The two roles pad controller Pad (0..2 XY, 3..5 ABCD) moves; (-1, -1) for any other pad or
// when either role is absent.
std::pair<int32_t, int32_t> PadRoles(const RoleMap& Map, int32_t Pad);

// The roles that get a default NRPN controller, in order, as far as present.
std::vector<int32_t> NrpnRoles(const RoleMap& Map);

// The role pairs the upgrade of programs from before version 12 checks: when the first role's
// value reads 0 or 1, the second is set to 1.
const std::array<std::pair<int32_t, int32_t>, 4>& OldFilterPairs();

} // namespace zrp
