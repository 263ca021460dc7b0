#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "spmodules/envelope_modules.h"
#include "spmodules/math_modules.h"
#include "support/live_value.h"
#include "support/test_design.h"

namespace {

using namespace spm_test;

constexpr int32_t kBlock = 44; // one millisecond at 44.1 kHz

// An envelope whose connected inputs are pushed constants; unconnected ones read the defaults.
template <class T> struct EnvRig {
    explicit EnvRig(std::vector<const char*> Values, bool Log = false)
    {
        env.Logarithmic = Log ? 1 : 0;
        for (size_t i = 0; i < Values.size(); ++i) {
            if (!Values[i]) continue;
            auto& c = d.Add<TSPConstant>();
            Set(c, Values[i]);
            env.ConnectInput(int16_t(i), 0, &c);
            inputs.push_back(&c);
        }
        out.ConnectInput(0, 0, &env);
        d.Compile();
    }
    static void Set(TSPConstant& C, const char* Text)
    {
        C.ValueText = Text;
        C.PropertiesChanged();
    }
    void Gate(const char* Text)
    {
        Set(*inputs[0], Text);
        inputs[0]->NonCriticalUpdate();
    }
    std::vector<float> Run(int Ms)
    {
        std::vector<float> v;
        for (int b = 0; b < Ms; ++b) {
            d.Render();
            for (int i = 0; i < kBlock; ++i)
                v.push_back(out.StereoBlock()[2 * i]);
        }
        return v;
    }
    TestDesign d{44100, kBlock};
    T& env = d.Add<T>();
    TOutPutChannelSum& out = d.Add<TOutPutChannelSum>();
    std::vector<TSPConstant*> inputs;
};

// The attack stage is 46 samples (0, 1/46 .. 45/46, then the decay from 1); every opening of
// the gate also fades in over 6 ms (264 samples) from the level it had, here 0.
TEST(EnvelopeModules, AdsrAttackOfOneMillisecondTakes46Samples)
{
    EnvRig<TSPADSREnvelope> r({"1", "1", "10", "0.5", "10"});
    const auto v = r.Run(20);
    const auto fade = [](int i) { return i < 264 ? float(i) / 264.0f : 1.0f; };
    for (int i = 0; i < 46; ++i)
        EXPECT_NEAR(v[size_t(i)], float(i) / 46.0f * fade(i), 1e-6f) << i;
    EXPECT_NEAR(v[46], fade(46), 1e-5f) << "the first decay sample is 1 before the fade";
    EXPECT_NEAR(v[600], 0.5f, 1e-6f) << "sustain after attack and decay";
}

TEST(EnvelopeModules, StageEndsAndHolds)
{
    // AD: attack 1 ms, decay 1000 ms, release fixed at 8 ms whatever is pushed.
    {
        EnvRig<TSPADEnvelope> r({"1", "1", "1000"});
        r.Run(10);
        const float held = r.Run(1).back();
        r.Gate("0");
        const auto v = r.Run(9);
        EXPECT_GT(held, 0.9f);
        EXPECT_GT(v[size_t(7 * kBlock - 2)], 0.0f) << "AD: still releasing at 7 ms";
        EXPECT_EQ(v[size_t(8 * kBlock + 2)], 0.0f) << "AD: silent after 8 ms";
    }
    // A: holds its level when the gate closes.
    {
        EnvRig<TSPAEnvelope> r({"1", "1"});
        r.Run(10);
        r.Gate("0");
        const auto v = r.Run(20);
        EXPECT_EQ(v.back(), 1.0f) << "A holds";
    }
    // DBDR: decay 10 ms down to the break level 0.5, then 20 ms to 0.
    {
        EnvRig<TSPDBDREnvelope> r({"1", "10", "0.5", "20", "10"});
        const auto v = r.Run(35);
        EXPECT_NEAR(v[size_t(7 * kBlock)], 0.5f, 1e-6f) << "first decay stops at the break";
        EXPECT_NEAR(v[size_t(20 * kBlock)], 0.25f, 0.01f) << "half way down the second decay";
        EXPECT_EQ(v.back(), 0.0f);
    }
    // DBDR with decay 0 from silence stays silent.
    {
        EnvRig<TSPDBDREnvelope> r({"1", "0", "0.5", "2", "10"});
        for (float s : r.Run(5))
            ASSERT_EQ(s, 0.0f);
    }
}

TEST(EnvelopeModules, UnconnectedTimesAct512Ms)
{
    // Only a live gate is connected: attack, decay, release read 512 ms and sustain 1.
    EnvRig<TSPADSREnvelope> r({});
    auto& gate = r.d.Add<LiveValue>(1.0f);
    r.env.ConnectInput(0, 0, &gate);
    r.d.Compile();
    const auto v = r.Run(600);
    const int32_t attack = 512 * kBlock + 2;
    EXPECT_NEAR(v[size_t(attack / 2)], 0.5f, 0.002f);
    EXPECT_EQ(v[size_t(attack + 10)], 1.0f) << "sustain 1 after the decay";
}

TEST(EnvelopeModules, LogarithmicOutputOfHalfLevel)
{
    EnvRig<TSPDSREnvelope> r({"1", "1", "0.5", "10"}, true);
    const auto v = r.Run(10);
    EXPECT_NEAR(v.back(), -std::log10(0.55f), 1e-4f);
    EXPECT_NEAR(v.back(), 0.2596f, 1e-4f);
}

TEST(EnvelopeModules, RetriggerOnlyWhenTheGateCrossesZero)
{
    // Gate 1 then 0.7: no new attack and the peak stays 1.
    {
        EnvRig<TSPADSREnvelope> r({"1", "1", "1", "1", "10"});
        r.Run(5);
        r.Gate("0.7");
        EXPECT_EQ(r.Run(2).back(), 1.0f);
    }
    // Gate 1, 0, 0.7: a new attack to 0.7, faded in from the level at that moment over 6 ms.
    {
        EnvRig<TSPADSREnvelope> r({"1", "1", "1", "1", "100"});
        r.Run(10);
        r.Gate("0");
        const float releasing = r.Run(2).back();
        r.Gate("0.7");
        const auto v = r.Run(10);
        EXPECT_GT(releasing, 0.9f);
        EXPECT_NEAR(v[0], releasing * 0.7f, 0.05f) << "the fade starts at the level it had";
        EXPECT_NEAR(v.back(), 0.7f, 1e-6f);
    }
}

} // namespace
