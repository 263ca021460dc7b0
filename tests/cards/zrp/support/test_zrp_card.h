#pragma once

// The role placement of the test card: the groups a small one-oscillator card would offer,
// with no second filter, LFO2/LFO3, second matrix or extended modulation.

#include "cards/zrp/zrp_role_map.h"

namespace zrp_test {

inline constexpr int32_t kTestFirstParam = 10;

// Places the test card's roles from kTestFirstParam on; returns the card's parameter count.
inline int32_t PlaceTestCard(zrp::RoleMap& M, int32_t OscEnvs = 1)
{
    using namespace zrp;
    int32_t p = kTestFirstParam;
    p = M.PlaceRun(kRoleGain, 7, p);
    M.Place(kRolePitchMethod, p++);
    p = M.PlaceRun(kRoleKeyVol, 3, p);
    p = M.PlaceRun(kRoleOscXFade, 3, p); // cross-fade, wave reset mode, envelope continue
    p = M.PlaceRun(kRoleEnv1, 8, p);
    M.Place(kRoleEnv1Speed, p++);
    p = M.PlaceRun(kRoleEnv2, 9, p);
    M.Place(kRoleEnv2Speed, p++);
    p = M.PlaceRun(kRoleFilter1, kFilterRoles, p);
    p = M.PlaceRun(kRoleLfo1, 4, p);
    p = M.PlaceRun(kRoleLfo1Timing, 5, p);
    p = M.PlaceRun(kRoleShaper, 8, p);
    p = M.PlaceRun(kRoleMatrix1On, 1 + 3 * kMatrix1RowCount, p);
    M.SetOscEnvCount(OscEnvs);
    p = M.PlaceRun(kRoleOscEnvGlobal, 4 + kOscEnvRoles * OscEnvs, p);
    for (Group g :
         {Group::Master, Group::Env1, Group::Env2, Group::Filter1, Group::Lfo1, Group::Shaper, Group::Matrix1})
        M.SetGroup(g, true);
    M.Build(p);
    return p;
}

} // namespace zrp_test
