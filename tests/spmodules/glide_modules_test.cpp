/*
 * Runs the smoother and slide modules in small compiled designs and compares their output, sample
 * by sample, with a calculated linear ramp. Rig connects pushed or live values, Push changes a
 * pushed one between renders, and ExpectGlide holds the shared rule for the ramp's shape and its
 * end. Tests that change a value midway depend on the engine keeping its position between calls to
 * Run.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/rate_info.h"
#include "spmodules/glide_modules.h"
#include "spmodules/math_modules.h"
#include "support/live_value.h"
#include "support/module_rig.h"
#include "support/test_design.h"

namespace {

using namespace spm_test;

constexpr int32_t kBlock = 64;
// Whole samples per millisecond: 44.1 is cut to 44, so a 10 ms glide takes 440 samples and not
// 441.
constexpr int32_t kPerMs = 44;

struct In {
    int16_t Index;
    float Value;
    bool Live = false;
};

// A glide module with pushed or live constants on the listed inputs.
template <class T> struct Rig {
    explicit Rig(const std::vector<In>& Inputs)
    {
        for (const In& i : Inputs) {
            TSPBAse& source = ValueSource(d, i.Value, i.Live);
            m.ConnectInput(i.Index, 0, &source);
            // Only pushed sources are kept, in listed order, and the cast relies on those being
            // TSPConstant. Push takes a place in this list, not an input number.
            if (!i.Live) constants.push_back(static_cast<TSPConstant*>(&source));
        }
        out.ConnectInput(0, 0, &m);
        d.Compile();
    }
    void Push(size_t Constant, float Value)
    {
        constants[Constant]->ValueText = std::to_string(Value);
        constants[Constant]->PropertiesChanged();
        constants[Constant]->NonCriticalUpdate();
    }
    std::vector<float> Run(int32_t Samples) { return RenderLeft(d, out, Samples); }
    TestDesign d{44100, kBlock};
    T& m = d.Add<T>();
    TOutPutChannelSum& out = d.Add<TOutPutChannelSum>();
    std::vector<TSPConstant*> constants;
};

// A linear glide from A to B in N steps: A + (B - A) k / N for k < N, then held one step short.
void ExpectGlide(const std::vector<float>& V, float A, float B, int32_t N)
{
    for (int32_t k = 0; k < int32_t(V.size()); ++k) {
        // With A = 0, B = 1 and N = 44, sample 43 reaches 43/44 and later samples stay there, so B
        // itself is never reached. With N = 1 the output stays at A, which covers the time 0 case.
        const float expected = A + (B - A) * float(std::min(k, N - 1)) / float(N);
        ASSERT_NEAR(V[size_t(k)], expected, 1e-4f * std::max(1.0f, std::fabs(B))) << k;
    }
}

TEST(GlideModules, SmootherGlidesOneStepShort)
{
    struct Case {
        const char* What;
        std::vector<In> Inputs;
        int32_t Steps;
    };
    const Case cases[] = {
        {"1 ms pushed", {{0, 1.0f}, {1, 1.0f}}, kPerMs},
        {"1 ms, live input", {{0, 1.0f, true}, {1, 1.0f}}, kPerMs},
        {"1 ms, both live", {{0, 1.0f, true}, {1, 1.0f, true}}, kPerMs},
        {"10 ms pushed", {{0, 1.0f}, {1, 10.0f}}, 10 * kPerMs},
        {"time 0 stays at the glide start", {{0, 1.0f}, {1, 0.0f}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Rig<TSPSmoother> r(c.Inputs);
        // The 200 extra samples check that the level holds once the glide has ended.
        const auto v = r.Run(c.Steps + 200);
        ExpectGlide(v, 0.0f, 1.0f, c.Steps);
        if (c.Steps == kPerMs) {
            EXPECT_NEAR(v[44], 43.0f / 44.0f, 1e-6f);
        }
    }
}

TEST(GlideModules, SmootherRestartsOnlyOnANewTarget)
{
    Rig<TSPSmoother> r({{0, 1.0f}, {1, 10.0f}});
    r.Run(kBlock);
    r.Push(0, 1.0f);
    EXPECT_EQ(r.m.SmootherEngine(0)->Position, kBlock) << "the same target keeps the glide";
    r.Run(100);
    r.Push(0, -1.0f);
    // The start level is taken from the engine, and the new glide must then use its full 440
    // samples from there, however far the old one had come.
    const float from = r.m.SmootherEngine(0)->OutputValue;
    ExpectGlide(r.Run(10 * kPerMs + 100), from, -1.0f, 10 * kPerMs);
    // A new engine has no time: its output stays 0.
    TDSPSmoother fresh;
    fresh.SetTarget(5.0f);
    fresh.Process();
    EXPECT_EQ(fresh.OutputValue, 0.0f);
}

TEST(GlideModules, SlideRampsWhileTheGateIsOpen)
{
    // 65 ms is 65 * 44 = 2860 samples, the time expected when the time input is unconnected.
    const int32_t n = 65 * kPerMs;
    {
        // Only the gate connected: 48 to 36 in 65 ms.
        Rig<TSPSlide> r({{0, 1.0f}});
        ExpectGlide(r.Run(n + 100), 48.0f, 36.0f, n);
        // Closing and reopening the gate must start the ramp from 48 again, not from the level it
        // held.
        r.Push(0, 0.0f);
        r.Push(0, 1.0f);
        ExpectGlide(r.Run(n + 100), 48.0f, 36.0f, n);
    }
    {
        // A live gate that stays 1 does not restart the ramp every sample.
        Rig<TSPSlide> r({{0, 1.0f, true}, {1, 2.0f, true}, {2, 10.0f}, {3, 20.0f, true}});
        // The ramp lasts 88 samples and 176 are checked, so a restart in the second half would
        // show as a fall from about 19.89 back towards 10.
        ExpectGlide(r.Run(4 * kPerMs), 10.0f, 20.0f, 2 * kPerMs);
    }
    {
        Rig<TSPSlide> r({{0, 1.0f}, {1, 0.0f}});
        for (float s : r.Run(200))
            ASSERT_EQ(s, 0.0f) << "time 0: nothing moves";
    }
    {
        // Gate 0.5 then 0.8 restarts; 0.5 then 0 freezes.
        Rig<TSPSlide> r({{0, 0.5f}, {1, 10.0f}, {2, 0.0f}, {3, 1.0f}});
        r.Run(100);
        // The gate goes from 0.5 to 0.8 without closing, and the ramp still begins again from 0.
        r.Push(0, 0.8f);
        ExpectGlide(r.Run(kBlock), 0.0f, 1.0f, 10 * kPerMs);
        r.Push(0, 0.0f);
        const auto frozen = r.Run(300);
        for (float s : frozen)
            ASSERT_EQ(s, frozen[0]);
        // The restarted ramp ran for one block, so its last step was 63 of 440, and the output
        // must freeze at 63/440, about 0.143.
        EXPECT_NEAR(frozen[0], float(kBlock - 1) / float(10 * kPerMs), 1e-6f);
    }
}

} // namespace
