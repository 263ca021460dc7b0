#pragma once

// The Universal card's voice-modulation destinations.

#include <vector>

#include "cards/zrp/zrp_role_map.h"

namespace pam {

// The modulation destinations the card adds to the engine's two lists, in order.
std::vector<zrp::ModDest> UniversalDests1();
std::vector<zrp::ModDest> UniversalDests2();

} // namespace pam
