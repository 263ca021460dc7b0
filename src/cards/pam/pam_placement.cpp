#include "cards/pam/pam_placement.h"

#include "cards/pam/pam_synth.h"

namespace pam {

using namespace zrp;

const std::array<GroupRuns, 13> kEngineRuns{{
    {Group::Master, {{{kRoleGain, 7, 10}, {kRolePitchMethod, 1, 150}, {kRoleKeyVol, 3, 8041}}}},
    {Group::Env1, {{{kRoleEnv1, 8, 17}, {kRoleEnv1Speed, 1, 7146}}}},
    {Group::Env2, {{{kRoleEnv2Delay, 1, 25}, {kRoleEnv2, 8, 26}, {kRoleEnv2Speed, 1, 7147}}}},
    {Group::Filter1, {{{kRoleFilter1, 10, 34}, {kRoleFilter1 + 10, 10, 6492}}}},
    {Group::Filter2, {{{kRoleFilter2, 10, 44}, {kRoleFilter2 + 10, 10, 6502}}}},
    {Group::Lfo1, {{{kRoleLfo1, 4, 134}, {kRoleLfo1Timing, 5, 6477}}}},
    {Group::Lfo2, {{{kRoleLfo1 + 4, 4, 138}, {kRoleLfo1Timing + 5, 5, 6482}}}},
    {Group::Lfo3, {{{kRoleLfo1 + 8, 4, 142}, {kRoleLfo1Timing + 10, 5, 6487}}}},
    {Group::Shaper, {{{kRoleShaper, 4, 146}, {kRoleShaper + 4, 4, 6512}}}},
    {Group::Matrix1, {{{kRoleMatrix1On, 1 + 3 * kMatrix1RowCount, 6516}}}},
    {Group::Matrix2, {{{kRoleMatrix2On, 1 + 3 * kMatrix2RowCount, 6583}}}},
    // Pads, then the ABCD pads, voice envelopes, modulation envelopes and value maps in one run.
    {Group::ExtendedMod,
     {{{kRoleXyPads, kPadCount* kXyPadRoles, 7179},
       {kRoleAbcdPads, kPadCount* kAbcdPadRoles, 7200},
       {kRoleModEnvs, kRoleValueMaps + 2 * kValueMapCount - kRoleModEnvs, 7200 + kRoleModEnvs - kRoleAbcdPads}}}},
    {Group::VoiceEnvs, {{{kRoleVoiceEnvs, kRoleModEnvs - kRoleVoiceEnvs, 7200 + kRoleVoiceEnvs - kRoleAbcdPads}}}},
}};

void TPAMSynth::PrepareEditor()
{
    Roles.PlaceRun(kEngineExtraRun.Role, kEngineExtraRun.Count, kEngineExtraRun.Param);
    SequencerCount = kSeq64Count;
    // The card's extra envelopes are the engine's, not its oscillator envelopes: no run for those.
    PlaceCardRoles(kEngineRuns, RoleRun{}, 0, kFXRuns, kArpRuns, kFirstSeq64Player, kFirstSeq64);
}

} // namespace pam
