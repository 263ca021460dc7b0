#pragma once

// The built-in effect cards. The rack and the wave editor's effect processing both use them, so
// the family stands below the song and the rack and reaches neither.

#include <string_view>

namespace efx {

// The family's folder and test label, as the build names it.
std::string_view FamilyName();

} // namespace efx
