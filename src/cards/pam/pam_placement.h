#pragma once

// Where the Universal card puts the roles of its inherited layers. Programs store values by
// index, so these runs are part of the card's stored format.

#include <array>
#include <cstdint>

#include "cards/zrp/rack_runs.h"
#include "cards/zrp/zrp_role_map.h"

namespace pam {

// Engine role groups, each placed once per card.
extern const std::array<zrp::GroupRuns, 13> kEngineRuns;
// Roles 101..108 (placed on every editor preparation).
inline constexpr zrp::RoleRun kEngineExtraRun{zrp::kRoleXnnMode, 8, 8046};
// The rack's runs, the inputs' amounts apart from the limiter and output roles.
inline constexpr std::array<zrp::RoleRun, 4> kFXRuns{{
    {.Role = synth::kRoleFxPower, .Count = synth::kRoleLimiterThreshold - synth::kRoleFxPower, .Param = 6854},
    {.Role = synth::kRoleLimiterThreshold,
     .Count = synth::kRoleFirstInAmt - synth::kRoleLimiterThreshold,
     .Param = 7168},
    {.Role = synth::kRoleFirstInAmt, .Count = synth::kFirstOptionalRole - synth::kRoleFirstInAmt, .Param = 8029},
    {.Role = synth::kFirstOptionalRole, .Count = synth::kRoleCount - synth::kFirstOptionalRole, .Param = 8044},
}};
inline constexpr auto kArpRuns = zrp::SequencerRuns({.Own = 6716, .Shared = 7148});
inline constexpr int32_t kSeq64Count = 4;
inline constexpr int32_t kFirstSeq64Player = 8087;
inline constexpr int32_t kFirstSeq64 = 8574;

} // namespace pam
