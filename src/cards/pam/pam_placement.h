#pragma once

// Where the Universal card puts the roles of its inherited layers. Programs store values by
// index, so these runs are part of the card's stored format.

#include <array>
#include <cstdint>

#include "cards/zrp/rack_runs.h"
#include "cards/zrp/zrp_role_map.h"

namespace pam {

// Where the card's runs of roles start.
enum class EngineRun : int32_t {
    Gain = 10,
    Env1 = 17,
    Env2Delay = 25,
    Env2 = 26,
    Filter1 = 34,
    Filter2 = 44,
    Lfo1 = 134,
    Lfo2 = 138,
    Lfo3 = 142,
    Shaper = 146,
    PitchMethod = 150,
    Lfo1Timing = 6477,
    Lfo2Timing = 6482,
    Lfo3Timing = 6487,
    Filter1Right = 6492,
    Filter2Right = 6502,
    ShaperRight = 6512,
    Matrix1On = 6516,
    Matrix2On = 6583,
    SeqOwn = 6716,
    FxPower = 6854,
    Env1Speed = 7146,
    Env2Speed = 7147,
    SeqShared = 7148,
    LimiterThreshold = 7168,
    XyPads = 7179,
    AbcdPads = 7200,
    FirstInAmt = 8029,
    KeyVol = 8041,
    Optional = 8044,
    XnnMode = 8046,
    Seq64Players = 8087,
    Seq64 = 8574,
};

// Engine role groups, each placed once per card.
extern const std::array<zrp::GroupRuns, 13> kEngineRuns;
// Roles 101..108 (placed on every editor preparation).
inline constexpr zrp::RoleRun kEngineExtraRun{zrp::kRoleXnnMode, 8, EngineRun::XnnMode};
// The rack's runs, the inputs' amounts apart from the limiter and output roles.
inline constexpr std::array<zrp::RoleRun, 4> kFXRuns{{
    {.Role = synth::kRoleFxPower,
     .Count = synth::kRoleLimiterThreshold - synth::kRoleFxPower,
     .Param = EngineRun::FxPower},
    {.Role = synth::kRoleLimiterThreshold,
     .Count = synth::kRoleFirstInAmt - synth::kRoleLimiterThreshold,
     .Param = EngineRun::LimiterThreshold},
    {.Role = synth::kRoleFirstInAmt,
     .Count = synth::kFirstOptionalRole - synth::kRoleFirstInAmt,
     .Param = EngineRun::FirstInAmt},
    {.Role = synth::kFirstOptionalRole,
     .Count = synth::kRoleCount - synth::kFirstOptionalRole,
     .Param = EngineRun::Optional},
}};
inline constexpr auto kArpRuns = zrp::SequencerRuns({.Own = EngineRun::SeqOwn, .Shared = EngineRun::SeqShared});
inline constexpr int32_t kSeq64Count = 4;
inline constexpr int32_t kFirstSeq64Player = int32_t(EngineRun::Seq64Players);
inline constexpr int32_t kFirstSeq64 = int32_t(EngineRun::Seq64);

} // namespace pam
