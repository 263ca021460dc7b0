#pragma once

// The FX rack's and the gate sequencers' roles, and most role groups, fall into the same runs on
// every card of the engine; a card says only where each run starts.

#include <array>
#include <cstddef>
#include <cstdint>

#include "cards/zrp/zrp_role_map.h"
#include "cards/zrp/zrp_roles.h"
#include "synthengine/arp_roles.h"
#include "synthengine/fx_roles.h"

namespace zrp {

// The first parameter of the effects' run (the rack's roles before the limiter), of the
// limiter and output run, and of the two roles a card may leave unplaced.
struct RackRunsAt {
    ParamAt Effects, Output, Optional;
};

constexpr std::array<RoleRun, 3> RackFXRuns(const RackRunsAt& At)
{
    return {{{synth::kRoleFxPower, synth::kRoleLimiterThreshold - synth::kRoleFxPower, At.Effects},
             {synth::kRoleLimiterThreshold, synth::kFirstOptionalRole - synth::kRoleLimiterThreshold, At.Output},
             {synth::kFirstOptionalRole, synth::kRoleCount - synth::kFirstOptionalRole, At.Optional}}};
}

// The first parameter of both sequencers' own roles and of their shared ones.
struct SequencerRunsAt {
    ParamAt Own, Shared;
};

constexpr std::array<RoleRun, 2> SequencerRuns(const SequencerRunsAt& At)
{
    return {{{synth::kSeq1FirstRole, synth::kArpSharedFirstRole - synth::kSeq1FirstRole, At.Own},
             {synth::kArpSharedFirstRole, synth::kArpRoleCount - synth::kArpSharedFirstRole, At.Shared}}};
}

// The master runs of the cards that cross-fade their oscillators, at the starts the card's Run
// enum names.
template <class Run> constexpr GroupRuns CrossFadeMasterRuns()
{
    return {Group::Master,
            {{{kRoleGain, 7, Run::Gain},
              {kRolePitchMethod, 1, Run::PitchMethod},
              {kRoleKeyVol, 3, Run::KeyVol},
              {kRoleOscXFade, 1, Run::OscXFade},
              {kRoleXnnMode, 1, Run::XnnMode},
              {kRoleEnvContAmt, 7, Run::EnvContAmt}}}};
}

// The card's Master runs, then the envelope, filter, LFO, shaper and matrix groups every card of
// the engine places alike, at the starts its Run enum names; the array's rest stays empty.
template <class Run, size_t N> constexpr std::array<GroupRuns, N> EngineGroupRuns(const GroupRuns& Master)
{
    static_assert(N >= 10);
    return {{Master,
             {Group::Env1,
              {{{kRoleEnv1, 4, Run::Env1},
                {kRoleEnv1 + kEnvAmp, 1, Run::Env1Amp},
                {kRoleEnv1 + kEnvCurve, 1, Run::Env1Curve},
                {kRoleEnv1 + kEnvScaleBy, 1, Run::Env1ScaleBy},
                {kRoleEnv1 + kEnvScaleTo, 1, Run::Env1ScaleTo},
                {kRoleEnv1Speed, 1, Run::Env1Speed}}}},
             {Group::Env2,
              {{{kRoleEnv2, 4, Run::Env2},
                {kRoleEnv2 + kEnvAmp, 1, Run::Env2Amp},
                {kRoleEnv2 + kEnvCurve, 1, Run::Env2Curve},
                {kRoleEnv2 + kEnvScaleBy, 1, Run::Env2ScaleBy},
                {kRoleEnv2Delay, 1, Run::Env2Delay},
                {kRoleEnv2 + kEnvScaleTo, 1, Run::Env2ScaleTo},
                {kRoleEnv2Speed, 1, Run::Env2Speed}}}},
             {Group::Filter1, {{{kRoleFilter1, 10, Run::Filter1}, {kRoleFilter1 + 10, 10, Run::Filter1Right}}}},
             {Group::Filter2, {{{kRoleFilter2, 10, Run::Filter2}, {kRoleFilter2 + 10, 10, Run::Filter2Right}}}},
             {Group::Lfo1, {{{kRoleLfo1, 4, Run::Lfo1}, {kRoleLfo1Timing, 5, Run::Lfo1Timing}}}},
             {Group::Lfo2, {{{kRoleLfo1 + 4, 4, Run::Lfo2}, {kRoleLfo1Timing + 5, 5, Run::Lfo2Timing}}}},
             {Group::Lfo3, {{{kRoleLfo1 + 8, 4, Run::Lfo3}, {kRoleLfo1Timing + 10, 5, Run::Lfo3Timing}}}},
             {Group::Shaper, {{{kRoleShaper, 4, Run::Shaper}, {kRoleShaper + 4, 4, Run::ShaperRight}}}},
             {Group::Matrix1,
              {{{kRoleMatrix1On, 1, Run::Matrix1On}, {kRoleMatrix1Rows, 3 * kMatrix1RowCount, Run::Matrix1Rows}}}}}};
}

static_assert(RackFXRuns({})[1].Role == 292 && RackFXRuns({})[1].Count == 23 && RackFXRuns({})[2].Count == 2);
static_assert(SequencerRuns({})[0].Count == 138 && SequencerRuns({})[1].Count == 20);
static_assert(!std::is_constructible_v<ParamAt, int32_t>, "a run starts at a named parameter");

} // namespace zrp
