#include <gtest/gtest.h>

#include "support/test_design.h"
#include "support/test_modules.h"

namespace {

using namespace spm_test;

class Counting : public Constant {
public:
    void ConfigureEngine(int16_t Voice) override
    {
        Constant::ConfigureEngine(Voice);
        ++Configured;
    }
    void EnginesCreated() override { ++Created; }
    int Configured = 0;
    int Created = 0;
};

TEST(SignalProcessor, VoiceCountCreatesAndFreesTheEngines)
{
    TestDesign d;
    auto& m = d.Add<Counting>();
    m.SetVoiceCount(4);
    EXPECT_EQ(m.Configured, 4);
    EXPECT_EQ(m.Created, 1);
    for (int v = 0; v < spm::kMaxVoices; ++v) {
        SCOPED_TRACE(v);
        ASSERT_EQ(m.Engines[size_t(v)] != nullptr, v < 4);
        if (v < 4) {
            EXPECT_EQ(m.Engines[size_t(v)]->Info, &d.RateInfo());
        }
    }
    m.SetVoiceCount(0);
    for (const auto& e : m.Engines)
        EXPECT_EQ(e, nullptr);
    const float* p = nullptr;
    TDSPRoutine r;
    EXPECT_FALSE(m.GetOutputPointer(p, 0, 0));
    EXPECT_FALSE(m.GetProcessMethod(r, 0));
    TSPSampleRequest q{0, 9.0f, 0};
    m.GetOutputSample(q);
    EXPECT_EQ(q.Value, 9.0f) << "no engine, no value";
}

TEST(SignalProcessor, AModuleWithoutEnginesOwnsTwoOutputBlocks)
{
    TestDesign d;
    auto& m = d.Add<NoEngines>(int16_t(3));
    m.SetVoiceCount(1);
    const float* p0 = nullptr;
    const float* p1 = nullptr;
    const float* p2 = nullptr;
    ASSERT_TRUE(m.GetOutputPointer(p0, 0, 0));
    ASSERT_TRUE(m.GetOutputPointer(p1, 1, 0));
    EXPECT_FALSE(m.GetOutputPointer(p2, 2, 0));
    EXPECT_NE(p0, p1);
    for (int i = 0; i < d.RateInfo().BlockLength; ++i)
        ASSERT_EQ(p0[i] + p1[i], 0.0f);
}

TEST(SignalProcessor, VoiceIndexFollowsMultiVoiceAndTheCount)
{
    struct Case {
        bool MultiVoice;
        int16_t Voices;
        int16_t Voice;
        int16_t Expected;
    };
    const Case cases[] = {{false, 8, 7, 0}, {true, 4, 7, 0}, {true, 8, 7, 7}, {true, 8, -1, 0}};
    for (const auto& c : cases) {
        Constant m;
        m.MultiVoice = c.MultiVoice;
        m.VoiceCount = c.Voices;
        EXPECT_EQ(m.VoiceIndex(c.Voice), c.Expected) << c.MultiVoice << " " << c.Voices << " " << c.Voice;
    }
}

TEST(SignalProcessor, ReadersOfOneSampleShareOneComputation)
{
    struct Case {
        int16_t Readers;
        int Computed;
    };
    for (const Case c : {Case{2, 1}, Case{0, 2}}) {
        TestDesign d;
        auto& m = d.Add<Constant>(3.0f);
        m.SetVoiceCount(1);
        m.Engine(0)->ControlCounterLimit = c.Readers;
        TSPSampleRequest r{0, 0.0f, 0};
        m.GetOutputSample(r);
        m.GetOutputSample(r);
        EXPECT_EQ(m.Engine(0)->Computed, c.Computed) << "readers " << c.Readers;
        EXPECT_EQ(r.Value, 3.0f);
    }
}

TEST(SignalProcessor, APushedConstantRipplesThroughNonLiveModulesInOneCall)
{
    TestDesign d;
    auto& a = d.Add<Constant>(3.0f);
    auto& b = d.Add<Constant>(2.0f);
    auto& mul = d.Add<Gain>();
    auto& sum = d.Add<Sum>();
    auto& out = d.Add<TOutPutChannelSum>();
    mul.ConnectInput(0, 0, &a);
    mul.ConnectInput(1, 0, &b);
    sum.ConnectInput(0, 0, &mul);
    out.ConnectInput(0, 0, &sum);
    d.Compile();
    EXPECT_FALSE(mul.Live);
    EXPECT_FALSE(sum.Live);
    d.Render();
    EXPECT_EQ(out.StereoBlock()[0], 6.0f);

    a.Engine(0)->Value = 5.0f;
    a.NonCriticalUpdate();
    EXPECT_EQ(sum.Engines[0]->OutputBlock[0], 10.0f) << "the product went on to the sum in the same call";
    d.Render();
    EXPECT_EQ(out.StereoBlock()[2 * 7], 10.0f);
}

TEST(SignalProcessor, ARemovedListenerIsNoLongerPushedTo)
{
    TestDesign d;
    auto& a = d.Add<Constant>(3.0f);
    auto& mul = d.Add<Gain>();
    auto& out = d.Add<TOutPutChannelSum>();
    mul.ConnectInput(0, 0, &a);
    out.ConnectInput(0, 0, &mul);
    d.Compile();
    ASSERT_EQ(a.Listeners().size(), 1u);
    d.Remove(mul);
    EXPECT_TRUE(a.Listeners().empty());
    a.NonCriticalUpdate();
    EXPECT_TRUE(out.Input(0).Connections.empty());
}

TEST(SignalProcessor, EngineFlagsTellControlInputsAndSingleReaders)
{
    TestDesign d;
    auto& osc = d.Add<Sine>();
    auto& c = d.Add<Constant>(2.0f);
    auto& g = d.Add<Gain>();
    auto& out = d.Add<TOutPutChannelSum>();
    g.ConnectInput(0, 0, &osc);
    g.ConnectInput(1, 0, &c);
    out.ConnectInput(0, 0, &g);
    d.Compile();
    const TDSPControl& e = *g.Engines[0];
    EXPECT_FALSE(e.Input0IsControl);
    EXPECT_TRUE(e.Input1IsControl);
    EXPECT_TRUE(e.OutputHasSingleReader);
    EXPECT_EQ(e.Inputs[1], c.Engines[0]->OutputBlock);
    EXPECT_EQ(e.Inputs[0], osc.Engines[0]->OutputBlock);
}

} // namespace
