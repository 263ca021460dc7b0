#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "spmodules/env_gen_module.h"
#include "spmodules/math_modules.h"
#include "support/live_value.h"
#include "support/test_design.h"

namespace {

using namespace spm_test;

constexpr int32_t kPerMs = 44;

// Speed unconnected: the envelope runs at speed 1 (a silent speed input would hold it still).
// Per block, the first sample is computed and the rest follow the slope.
TEST(EnvGen, TheModuleRendersPerBlockAndGrowsItsChains)
{
    TestDesign d(44100, kPerMs);
    auto& env = d.Add<TSPEnvGen>();
    env.ConnectInput(0, 0, &d.Add<LiveValue>(1.0f));
    const float values[] = {0.0f, 1.0f, 10.0f, 1.0f, 0.5f, 100.0f};
    for (int16_t i = 0; i < 6; ++i) {
        auto& c = d.Add<TSPConstant>();
        c.ValueText = std::to_string(values[i]);
        c.PropertiesChanged();
        env.ConnectInput(int16_t(3 + i), 0, &c);
    }
    auto& out = d.Add<TOutPutChannelSum>();
    out.ConnectInput(0, 0, &env);
    d.Compile();
    std::vector<float> ms;
    for (int b = 0; b < 80; ++b) {
        d.Render();
        ms.push_back(out.StereoBlock()[0]);
    }
    // An unconnected anti-click input reads 0: no ramp. Each block starts one millisecond on.
    EXPECT_NEAR(ms[5], 0.5f, 0.01f);
    EXPECT_NEAR(ms[60], 0.75f, 0.01f);
    EXPECT_TRUE(env.EnvEngine(0)->NaturalRelease);

    // Three on-sections: A2, B2, T2 come before the release inputs, connections stay put.
    auto& probe = d.Add<TSPConstant>();
    env.ConnectInput(env.ReleaseStartInput(), 0, &probe);
    const int16_t ar0 = env.ReleaseStartInput();
    env.OnSections = 3;
    env.PropertiesChanged();
    EXPECT_EQ(env.InputCount(), 3 + 3 * 4);
    EXPECT_EQ(env.Input(ar0).Label, "A2");
    EXPECT_EQ(env.Input(ar0).Connections.size(), 1u);
    EXPECT_EQ(env.Input(int16_t(ar0 + 3)).Label, "AR0");
    EXPECT_EQ(env.Input(int16_t(ar0 + 3)).Description, "Leave disconnected for natural release start");
    EXPECT_EQ(env.Input(ar0).Description, "");
    EXPECT_EQ(env.Input(int16_t(ar0 + 5)).Label, "TR0");
    EXPECT_EQ(env.Input(int16_t(ar0 + 5)).Minimum, 2.0f);
}

TEST(EnvGen, SectionCountsInTheDesignFile)
{
    TSPEnvGen a;
    a.OnSections = 5;
    a.ReleaseSections = 3;
    TMemoryStream s;
    a.WriteDataToStream(s);
    s.Seek(0, soBeginning);
    TSPEnvGen b;
    b.ReadDataFromStream(s, "2.00");
    EXPECT_EQ(b.OnSections, 5);
    EXPECT_EQ(b.ReleaseSections, 3);
    TMemoryStream bad;
    WriteInt32(bad, 0);
    WriteInt32(bad, 2000000000);
    bad.Seek(0, soBeginning);
    TSPEnvGen c;
    c.ReadDataFromStream(bad, "1.63");
    EXPECT_EQ(c.OnSections, 1);
    EXPECT_EQ(c.ReleaseSections, TSPEnvGen::kMaxSections);
    TMemoryStream none;
    TSPEnvGen old;
    old.ReadDataFromStream(none, "1.60");
    EXPECT_EQ(old.OnSections, 2);
    EXPECT_EQ(old.ReleaseSections, 1);
}

} // namespace
