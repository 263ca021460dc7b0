#pragma once

// The role placement of the test card: the groups a small one-oscillator card would offer,
// with no second filter, LFO2/LFO3, second matrix or extended modulation.

#include "cards/zrp/zrp_test_card.h"

namespace zrp_test {

using zrp::kTestFirstParam;

// Places the test card's roles from kTestFirstParam on; returns the card's parameter count.
inline int32_t PlaceTestCard(zrp::RoleMap& M, int32_t OscEnvs = 1)
{
    const int32_t p = zrp::PlaceTestCardRoles(M, OscEnvs);
    M.Build(p);
    return p;
}

} // namespace zrp_test
