#include <gtest/gtest.h>

#include "cards/effects/effect_family.h"

namespace {

// The family is a library of its own, linked by its own test program.
TEST(EffectFamily, ItsLibraryLinks) { EXPECT_EQ(efx::FamilyName(), "effects"); }

} // namespace
