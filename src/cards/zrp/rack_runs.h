#pragma once

// The FX rack's and the gate sequencers' roles fall into the same runs on every card of the
// engine; a card says only where each run starts.

#include <array>
#include <cstdint>

#include "cards/zrp/zrp_role_map.h"
#include "synthengine/arp_roles.h"
#include "synthengine/fx_roles.h"

namespace zrp {

// The first parameter of the effects' run (the rack's roles before the limiter), of the
// limiter and output run, and of the two roles a card may leave unplaced.
struct RackRunsAt {
    int32_t Effects, Output, Optional;
};

constexpr std::array<RoleRun, 3> RackFXRuns(const RackRunsAt& At)
{
    return {{{synth::kRoleFxPower, synth::kRoleLimiterThreshold - synth::kRoleFxPower, At.Effects},
             {synth::kRoleLimiterThreshold, synth::kFirstOptionalRole - synth::kRoleLimiterThreshold, At.Output},
             {synth::kFirstOptionalRole, synth::kRoleCount - synth::kFirstOptionalRole, At.Optional}}};
}

// The first parameter of both sequencers' own roles and of their shared ones.
struct SequencerRunsAt {
    int32_t Own, Shared;
};

constexpr std::array<RoleRun, 2> SequencerRuns(const SequencerRunsAt& At)
{
    return {{{synth::kSeq1FirstRole, synth::kArpSharedFirstRole - synth::kSeq1FirstRole, At.Own},
             {synth::kArpSharedFirstRole, synth::kArpRoleCount - synth::kArpSharedFirstRole, At.Shared}}};
}

static_assert(RackFXRuns({})[1].Role == 292 && RackFXRuns({})[1].Count == 23 && RackFXRuns({})[2].Count == 2);
static_assert(SequencerRuns({})[0].Count == 138 && SequencerRuns({})[1].Count == 20);

} // namespace zrp
