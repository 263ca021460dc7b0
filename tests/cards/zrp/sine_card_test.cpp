#include <gtest/gtest.h>

#include <cmath>

#include "support/zrp_sine_rig.h"

namespace {

using namespace zrp;
using zrp_test::SineRig;

TEST(ZrpSineCard, PlaysANote)
{
    SineRig rig;
    rig.On(69);
    const std::vector<float> out = rig.Render(200);
    double energy = 0;
    for (float v : out) {
        ASSERT_TRUE(std::isfinite(v));
        energy += double(v) * v;
    }
    EXPECT_GT(energy, 1.0);
    EXPECT_EQ(rig.Card.SoundingCount, 1);
}

} // namespace
