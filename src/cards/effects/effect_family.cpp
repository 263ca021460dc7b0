/*
 * Returns the effect family's fixed name as a literal-backed view.
 */
#include "cards/effects/effect_family.h"

std::string_view efx::FamilyName() { return "effects"; }
