/*
 * Fills a card's parameter descriptors from its role map: DeclareRoles walks the role numbers
 * upward and, for each one RoleOffered accepts, writes the role's spec at its parameter index.
 * RoleOffered settles the roles that need no group flag and leaves the rest to GroupOfRole and the
 * map's flags. The results live in the caller's list.
 */
#include "cards/zrp/zrp_declare.h"

namespace zrp {

namespace {

bool In(int32_t Role, int32_t First, int32_t Last) { return Role >= First && Role <= Last; }

} // namespace

Group GroupOfRole(int32_t Role)
{
    if (In(Role, 0, 6) || Role == kRolePitchMethod || In(Role, kRoleKeyVol, kRoleVelSpd)) return Group::Master;
    if (In(Role, kRoleEnv1, kRoleEnv2 - 1) || Role == kRoleEnv1Speed) return Group::Env1;
    if (In(Role, kRoleEnv2, kRoleEnv2Delay) || Role == kRoleEnv2Speed) return Group::Env2;
    if (In(Role, kRoleFilter1, kRoleFilter2 - 1)) return Group::Filter1;
    if (In(Role, kRoleFilter2, kRoleLfo1 - 1)) return Group::Filter2;
    // The cast relies on the LFO groups being consecutive: kRoleLfo1 + 5 falls in the second run
    // of four, so l is 1 and the group after Lfo1 is returned.
    for (int32_t l = 0; l < 3; ++l)
        if (In(Role, kRoleLfo1 + 4 * l, kRoleLfo1 + 4 * l + 3) ||
            In(Role, kRoleLfo1Timing + 5 * l, kRoleLfo1Timing + 5 * l + 4))
            return Group(int32_t(Group::Lfo1) + l);
    if (In(Role, kRoleShaper, kRoleShaper + 7)) return Group::Shaper;
    if (In(Role, kRoleMatrix1On, kRoleMatrix1Rows + 3 * kMatrix1RowCount - 1)) return Group::Matrix1;
    if (In(Role, kRoleXyPads, kRoleXyPads + kPadCount * kXyPadRoles - 1) ||
        In(Role, kRoleAbcdPads, kRoleAbcdPads + kPadCount * kAbcdPadRoles - 1) ||
        In(Role, kRoleModEnvs, kRoleValueMaps + 2 * kValueMapCount - 1))
        return Group::ExtendedMod;
    if (In(Role, kRoleVoiceEnvs, kRoleModEnvs - 1)) return Group::VoiceEnvs;
    if (In(Role, kRoleMatrix2On, kRoleMatrix2Rows + 3 * kMatrix2RowCount - 1)) return Group::Matrix2;
    return Group::Count;
}

bool RoleOffered(const RoleMap& Map, int32_t Role)
{
    if (!Map.Has(Role)) return false;
    // Key-Vol, Key-Spd and Vel-Spd come as a set, led by Key-Vol.
    if (In(Role, kRoleKeyVol, kRoleVelSpd) && !Map.Has(kRoleKeyVol)) return false;
    // Must come before the group lookup, which yields Group::Count for these roles and would
    // refuse them.
    if (In(Role, kRoleOscXFade, kRoleLegatoMode)) return true;
    if (In(Role, kRoleOscEnvGlobal, kRoleOscEnvGlobal + 3)) return Map.OscEnvCount() > 0;
    // The division gives the envelope number: with two envelopes, offset 2 * kOscEnvRoles gives 2
    // and is refused.
    if (In(Role, kRoleOscEnvs, kRoleOscEnvs + kMaxOscEnvs * kOscEnvRoles - 1))
        return (Role - kRoleOscEnvs) / kOscEnvRoles < Map.OscEnvCount();
    if (In(Role, kRoleVoiceEnvs, kRoleModEnvs - 1) && Map.VoiceEnvShown() == 0) return false;
    const Group g = GroupOfRole(Role);
    return g != Group::Count && Map.HasGroup(g);
}

void DeclareRoles(const RoleMap& Map, std::vector<TParamInfo>& Items)
{
    for (int32_t r = 0; r < kRoleCount; ++r) {
        if (!RoleOffered(Map, r)) continue;
        const int32_t p = Map.ParamOf(r);
        // The list is not grown here, so a role whose index lies past its end is skipped.
        if (p >= int32_t(Items.size())) continue;
        const RoleSpec& s = RoleSpecOf(r);
        TParamInfo& d = Items[size_t(p)];
        ClearParamInfoControl(d);
        InitParamInfo(int16_t(s.Kind), d, s.Name, 0, s.Default, s.Min, s.Max, s.Hint);
        d.LegacyConversion = uint8_t(s.LegacyCode);
    }
}

} // namespace zrp
