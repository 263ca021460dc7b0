#pragma once

// Where the Universal card puts the roles of its inherited layers. Programs store values by
// index, so these runs are part of the card's stored format.

#include <array>
#include <cstdint>

#include "cards/zrp/zrp_role_map.h"

namespace pam {

// Engine role groups, each placed once per card.
extern const std::array<zrp::GroupRuns, 13> kEngineRuns;
// Roles 101..108 (placed on every editor preparation).
inline constexpr zrp::RoleRun kEngineExtraRun{zrp::kRoleXnnMode, 8, 8046};
inline constexpr std::array<zrp::RoleRun, 4> kFXRuns{
    {{0, 292, 6854}, {292, 11, 7168}, {303, 12, 8029}, {315, 2, 8044}}};
inline constexpr std::array<zrp::RoleRun, 2> kArpRuns{{{0, 138, 6716}, {138, 20, 7148}}};
inline constexpr int32_t kSeq64Count = 4;
inline constexpr int32_t kFirstSeq64Player = 8087;
inline constexpr int32_t kFirstSeq64 = 8574;

} // namespace pam
