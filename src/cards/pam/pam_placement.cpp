/*
 * Assigns the roles of the inherited layers to the card's parameter numbers. A constant table
 * lists, per group, runs made of a first role, a length and the parameter where the run starts.
 * PrepareEditor places one extra run directly, sets the sequencer count and passes the table on
 * with the rack and sequencer runs.
 */
#include "cards/pam/pam_placement.h"

#include "cards/pam/pam_synth.h"

namespace pam {

using namespace zrp;

// A run must end before the next parameter in use: the 7 Gain roles take 10 to 16, and Env1 starts
// at 17. The last two groups derive their start from AbcdPads, so parameters there keep the same
// distances as the roles, and the voice envelopes end right where the modulation envelopes begin.
const std::array<GroupRuns, 13> kEngineRuns{{
    {Group::Master,
     {{{kRoleGain, 7, EngineRun::Gain},
       {kRolePitchMethod, 1, EngineRun::PitchMethod},
       {kRoleKeyVol, 3, EngineRun::KeyVol}}}},
    {Group::Env1, {{{kRoleEnv1, 8, EngineRun::Env1}, {kRoleEnv1Speed, 1, EngineRun::Env1Speed}}}},
    {Group::Env2,
     {{{kRoleEnv2Delay, 1, EngineRun::Env2Delay},
       {kRoleEnv2, 8, EngineRun::Env2},
       {kRoleEnv2Speed, 1, EngineRun::Env2Speed}}}},
    {Group::Filter1, {{{kRoleFilter1, 10, EngineRun::Filter1}, {kRoleFilter1 + 10, 10, EngineRun::Filter1Right}}}},
    {Group::Filter2, {{{kRoleFilter2, 10, EngineRun::Filter2}, {kRoleFilter2 + 10, 10, EngineRun::Filter2Right}}}},
    {Group::Lfo1, {{{kRoleLfo1, 4, EngineRun::Lfo1}, {kRoleLfo1Timing, 5, EngineRun::Lfo1Timing}}}},
    {Group::Lfo2, {{{kRoleLfo1 + 4, 4, EngineRun::Lfo2}, {kRoleLfo1Timing + 5, 5, EngineRun::Lfo2Timing}}}},
    {Group::Lfo3, {{{kRoleLfo1 + 8, 4, EngineRun::Lfo3}, {kRoleLfo1Timing + 10, 5, EngineRun::Lfo3Timing}}}},
    {Group::Shaper, {{{kRoleShaper, 4, EngineRun::Shaper}, {kRoleShaper + 4, 4, EngineRun::ShaperRight}}}},
    {Group::Matrix1, {{{kRoleMatrix1On, 1 + 3 * kMatrix1RowCount, EngineRun::Matrix1On}}}},
    {Group::Matrix2, {{{kRoleMatrix2On, 1 + 3 * kMatrix2RowCount, EngineRun::Matrix2On}}}},
    // Pads, then the ABCD pads, voice envelopes, modulation envelopes and value maps in one run.
    {Group::ExtendedMod,
     {{{kRoleXyPads, kPadCount* kXyPadRoles, EngineRun::XyPads},
       {kRoleAbcdPads, kPadCount* kAbcdPadRoles, EngineRun::AbcdPads},
       {kRoleModEnvs, kRoleValueMaps + 2 * kValueMapCount - kRoleModEnvs,
        ParamAt(EngineRun::AbcdPads) + (kRoleModEnvs - kRoleAbcdPads)}}}},
    {Group::VoiceEnvs,
     {{{kRoleVoiceEnvs, kRoleModEnvs - kRoleVoiceEnvs,
        ParamAt(EngineRun::AbcdPads) + (kRoleVoiceEnvs - kRoleAbcdPads)}}}},
}};

void TPAMSynth::PrepareEditor()
{
    // This run is in no group of kEngineRuns, so it is placed here; its 8 roles take 8046 to 8053.
    Roles.PlaceRun(kEngineExtraRun.Role, kEngineExtraRun.Count, kEngineExtraRun.Param);
    SequencerCount = kSeq64Count;
    // The card's extra envelopes are the engine's, not its oscillator envelopes: no run for those.
    PlaceCardRoles(kEngineRuns, RoleRun{}, 0, kFXRuns, kArpRuns, EngineRun::Seq64Players, EngineRun::Seq64);
}

} // namespace pam
