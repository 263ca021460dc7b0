#pragma once

// Declares the parameters of the roles a card offers. Which roles count follows from the group
// flags: a placed role of a group the card does not offer gets no parameter.

#include <cstdint>
#include <vector>

#include "cards/zrp/zrp_role_map.h"
#include "plugins/param_info.h"

namespace zrp {

// The group a role belongs to, or Group::Count for roles that stand by themselves (100..108,
// the oscillator envelopes) and the free ones.
Group GroupOfRole(int32_t Role);

// Whether the card's groups let a placed role be declared.
bool RoleOffered(const RoleMap& Map, int32_t Role);

// Fills the descriptor of every offered role; descriptors of other parameters stay as they are.
void DeclareRoles(const RoleMap& Map, std::vector<TParamInfo>& Items);

} // namespace zrp
