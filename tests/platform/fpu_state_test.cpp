#include "platform/fpu_state.h"

#include <cfloat>

#include <gtest/gtest.h>

namespace {

TEST(FpuState, DenormalsOffGuardFlushesInsideAndRestoresAfter)
{
    const uint32_t before = plat::ReadMxcsr() & ~0x3Fu;
    volatile float denormal = FLT_MIN / 4.0f;
    volatile float tiny = FLT_MIN;
    ASSERT_NE(denormal * 1.0f, 0.0f); // the default mode keeps denormals
    {
        plat::DenormalsOffGuard guard;
        EXPECT_EQ(denormal * 1.0f, 0.0f); // denormal input read as zero
        EXPECT_EQ(tiny * 0.25f, 0.0f);    // denormal result flushed
        EXPECT_EQ(plat::ReadMxcsr() & plat::kMxcsrExceptionMasks, plat::kMxcsrExceptionMasks);
    }
    EXPECT_EQ(plat::ReadMxcsr() & ~0x3Fu, before);
    EXPECT_NE(denormal * 1.0f, 0.0f);
}

} // namespace
