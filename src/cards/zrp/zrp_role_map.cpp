/*
 * Keeps the table from role to parameter index and derives from it the reverse lookup and a cache
 * of filter parameters. Placing fills the first table; Build() then takes a snapshot, so a role
 * placed afterwards shows in ParamOf() at once but in RoleOf() and the filter cache only after
 * another Build().
 */
#include "cards/zrp/zrp_role_map.h"

#include <algorithm>

namespace zrp {

RoleMap::RoleMap()
{
    RoleParam_.fill(-1);
    AddDest(-1, "---");
    AddDest2(-1, "---");
}

void RoleMap::Place(int32_t Role, int32_t Param)
{
    if (Role < 0 || Role >= kRoleCount) return;
    // An index outside 1..32767 is stored as -1, which also removes an earlier placement; the
    // check comes before the cast so that 32768 cannot wrap to a negative number.
    RoleParam_[size_t(Role)] = int16_t(Param >= 1 && Param <= INT16_MAX ? Param : -1);
}

int32_t RoleMap::PlaceRun(int32_t FirstRole, int32_t Count, int32_t FirstParam)
{
    for (int32_t i = 0; i < Count; ++i)
        Place(FirstRole + i, FirstParam + i);
    return FirstParam + Count;
}

void RoleMap::PlaceGroups(std::span<const GroupRuns> Groups)
{
    for (const GroupRuns& g : Groups) {
        if (HasGroup(g.G)) continue;
        for (const RoleRun& r : g.Runs)
            if (r.Count > 0) PlaceRun(r.Role, r.Count, r.Param);
        SetGroup(g.G, true);
    }
}

void RoleMap::SetOscEnvCount(int32_t Count) { OscEnvCount_ = std::clamp(Count, 0, kMaxOscEnvs); }

void RoleMap::SetVoiceEnvShown(int32_t Count) { VoiceEnvShown_ = std::clamp(Count, 0, kVoiceEnvCount); }

void RoleMap::Build(int32_t ParamCount)
{
    Built_ = true;
    // Starting again from -1 lets Build() run twice without keeping stale roles.
    ParamRole_.assign(size_t(std::max(ParamCount, 0)), int16_t(-1));
    for (int32_t r = 0; r < kRoleCount; ++r) {
        const int32_t p = RoleParam_[size_t(r)];
        if (p >= 1 && p < ParamCount) ParamRole_[size_t(p)] = int16_t(r);
    }
    for (int32_t i = 0; i < 17; ++i) {
        FilterCache_[0][size_t(i)] = int16_t(ParamOf(kRoleFilter1 + kFltCutoffL + i));
        FilterCache_[1][size_t(i)] = int16_t(ParamOf(kRoleFilter2 + kFltCutoffL + i));
    }
}

int32_t RoleMap::RoleOf(int32_t Param) const
{
    if (Param < 0 || Param >= int32_t(ParamRole_.size())) return -1;
    return ParamRole_[size_t(Param)];
}

void RoleMap::ForRoles(int32_t First, int32_t Last, const std::function<void(int32_t Param)>& Changed) const
{
    for (int32_t r = std::max(First, 0); r <= std::min(Last, kRoleCount - 1); ++r)
        Changed(ParamOf(r));
}

int32_t RoleMap::DestParam(int32_t Matrix, int32_t Dest) const
{
    const std::vector<ModDest>& list = Dests(Matrix);
    if (Dest <= 0 || Dest >= int32_t(list.size())) return -1;
    return list[size_t(Dest)].Param;
}

void RoleMap::AddTo(std::vector<ModDest>& List, int16_t Param, const std::string& Name)
{
    // Cuts by bytes, so a multi-byte character may be split at the limit.
    List.push_back({Param, Name.substr(0, 24)});
}

} // namespace zrp
