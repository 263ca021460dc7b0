#include <algorithm>
#include <cmath>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "render_scope.h"
#include "spmodules/shaper_modules.h"
#include "support/input_rig.h"

namespace {

using namespace spm_test;

// The engine values an unconnected input stands for, read back from the first voice.
TEST(ShaperModules, UnconnectedInputsTakeTheirWorkingValues)
{
    {
        InputRig<TSPMultiShaper1> r({{0, 0.3f, true}});
        r.Run(64);
        const auto& e = *r.m.Typed(0);
        EXPECT_FLOAT_EQ(e.Amount, 0.5f);
        EXPECT_EQ(e.Type, 0);
    }
    {
        InputRig<TSPDistortion1> r({{0, 0.3f, true}});
        r.Run(64);
        const auto& e = *r.m.Typed(0);
        EXPECT_EQ(e.HighThreshold, 1.0f);
        EXPECT_EQ(e.LowThreshold, -1.0f);
        EXPECT_EQ(e.HighLevel, 1.0f);
        EXPECT_EQ(e.LowLevel, -1.0f);
        EXPECT_EQ(e.Mix, 0.5f);
    }
    {
        InputRig<TSPReedTable> r({{0, 0.3f, true}});
        EXPECT_EQ(r.m.Typed(0)->Offset, 0.5f);
        EXPECT_EQ(r.m.Typed(0)->Slope, 0.5f);
    }
    {
        InputRig<TSPJetTable> r({{0, 0.3f, true}});
        EXPECT_EQ(r.m.Typed(0)->Limit, 1.0f);
        // The operation for an input that loses its source sets the same values.
        r.m.Typed(0)->SetLimit(0.2f);
        r.m.ResetInputValue(1);
        EXPECT_EQ(r.m.Typed(0)->Limit, 1.0f);
    }
}

TEST(ShaperModules, TablesAndDistortionOverASweep)
{
    struct Case {
        const char* What;
        float In;
        bool Live;
        float Expected;
    };
    auto reed = [](float x) { return std::clamp(0.5f * x + 0.5f, -1.0f, 1.0f); };
    auto jet = [](float x) { return std::clamp(x * (x * x - 1.0f), -1.0f, 1.0f); };
    auto distortion = [](float x) {
        const float r = x < -1.0f ? -1.0f : x > 1.0f ? 1.0f : x;
        return 0.5f * x + 0.5f * r;
    };
    for (float x : {-4.0f, -1.5f, -0.5f, 0.0f, 0.25f, 0.9f, 1.0f, 1.2f, 3.0f}) {
        for (bool live : {false, true}) {
            SCOPED_TRACE(std::to_string(x) + (live ? " live" : " pushed"));
            EXPECT_FLOAT_EQ(InputRig<TSPReedTable>({{0, x, live}}).Last(), reed(x));
            EXPECT_FLOAT_EQ(InputRig<TSPJetTable>({{0, x, live}}).Last(), jet(x));
            EXPECT_FLOAT_EQ(InputRig<TSPDistortion1>({{0, x, live}}).Last(), distortion(x));
        }
    }
}

TEST(ShaperModules, PushedValuesReachTheEngines)
{
    InputRig<TSPJetTable> jet({{0, 3.0f, true}, {1, 0.5f}});
    EXPECT_EQ(jet.Last(), 0.5f);
    jet.Push(1, 0.0f);
    for (float s : jet.Run(128))
        ASSERT_EQ(s, 0.0f) << "saturation 0 silences the jet";

    InputRig<TSPReedTable> reed({{0, 1.0f}, {1, 0.2f}, {2, -0.5f}});
    EXPECT_FLOAT_EQ(reed.Last(), -0.3f);
    reed.Push(0, -1.0f);
    EXPECT_FLOAT_EQ(reed.Last(), 0.7f);

    // Thresholds and clamps from pushed and live sources.
    InputRig<TSPDistortion1> d({{0, 0.8f, true}, {1, 0.5f}, {2, -0.5f, true}, {3, 0.6f}, {4, -0.6f}, {5, 1.0f}});
    EXPECT_FLOAT_EQ(d.Last(), 0.6f);
    d.Push(5, 0.0f);
    EXPECT_FLOAT_EQ(d.Last(), 0.8f) << "mix 0 passes the clean signal";

    InputRig<TSPMultiShaper1> shaper({{0, 0.4f, true}, {1, 0.8f}, {2, 3.0f}});
    EXPECT_FLOAT_EQ(shaper.m.Typed(0)->Amount, 0.8f);
    EXPECT_EQ(shaper.m.Typed(0)->Type, 3);
    const TDSPShaper* inner = shaper.m.Typed(0)->Inner.get();
    shaper.Push(1, 0.3f);
    EXPECT_EQ(shaper.m.Typed(0)->Inner.get(), inner) << "the same type keeps its shaper";
    EXPECT_FLOAT_EQ(inner->Amount, 0.3f);
    for (float s : shaper.Run(256))
        ASSERT_TRUE(std::isfinite(s));
    // A new type while playing swaps a shaper made beforehand in.
    {
        tlv_test::RenderScope scope;
        for (float type : {7.0f, 50.0f, 0.0f, 12.0f}) {
            shaper.m.Typed(0)->SelectType(type);
            EXPECT_EQ(shaper.m.Typed(0)->Type, int16_t(type));
            shaper.d.Render();
        }
        EXPECT_EQ(scope.Allocations(), 0u);
    }
    EXPECT_EQ(typeid(*shaper.m.Typed(0)->Inner), typeid(*dsp::MakeShaper(12)));
    EXPECT_FLOAT_EQ(shaper.m.Typed(0)->Inner->Amount, 0.3f);
}

} // namespace
