#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "spmodules/math_modules.h"
#include "spmodules/mixer_module.h"
#include "spmodules/signal_mode_modules.h"
#include "support/live_value.h"
#include "support/module_rig.h"
#include "support/test_design.h"
#include "support/test_modules.h"

namespace {

using namespace spm_test;

constexpr int32_t kBlock = 64;

// A live source whose sample k of block b is b * 1000 + k.
class CountEngine : public TDSPControl {
public:
    void ProcessBlock() override { ProcessInputBuffer(); }
    void ProcessInputBuffer() override
    {
        for (int32_t i = 0; i < RenderBlockLength(); ++i)
            OutputBlock[i] = float(Blocks * 1000 + i);
        ++Blocks;
    }
    int32_t Blocks = 0;
};

class Count : public Sine {
public:
    void CreateEngine(int16_t Voice) override { Engines[size_t(Voice)] = std::make_unique<CountEngine>(); }
};

TEST(SignalModeModules, CrossfadeBlendsAndExtrapolates)
{
    struct Case {
        float Amount, X, Y, Out;
    };
    const Case cases[] = {{0.0f, 1.0f, 3.0f, 1.0f},
                          {1.0f, 1.0f, 3.0f, 3.0f},
                          {0.5f, 1.0f, 3.0f, 2.0f},
                          {2.0f, 1.0f, 3.0f, 5.0f},
                          {-1.0f, 1.0f, 3.0f, -1.0f}};
    for (const Case& c : cases) {
        for (bool live : {false, true}) {
            SCOPED_TRACE(std::to_string(c.Amount) + (live ? " live" : " pushed"));
            TestDesign d(44100, kBlock);
            auto& fade = d.Add<TSPCrossfade>();
            const float values[] = {c.Amount, c.X, c.Y};
            for (int16_t i = 0; i < 3; ++i)
                fade.ConnectInput(i, 0, &ValueSource(d, values[i], live));
            auto& out = d.Add<TOutPutChannelSum>();
            out.ConnectInput(0, 0, &fade);
            d.Compile();
            d.Render();
            EXPECT_EQ(fade.FadeEngine(0)->OutputValue, c.Out);
            if (live) {
                EXPECT_EQ(out.StereoBlock()[2 * 10], c.Out);
            }
        }
    }
}

TEST(SignalModeModules, MixerSumsSignalsByTheirLevels)
{
    struct Case {
        const char* What;
        std::vector<std::pair<int16_t, float>> Inputs;
        float Out;
    };
    const Case cases[] = {
        {"0.5 x 2 + 1 x -1", {{0, 0.5f}, {1, 2.0f}, {2, 1.0f}, {3, -1.0f}}, 0.0f},
        {"only In1: the rest read 1", {{0, 0.25f}}, 1.25f},
        {"levels only", {{1, 3.0f}, {3, 0.5f}}, 3.5f},
    };
    for (const Case& c : cases) {
        for (bool live : {false, true}) {
            SCOPED_TRACE(std::string(c.What) + (live ? " live" : " pushed"));
            TestDesign d(44100, kBlock);
            auto& mixer = d.Add<TSPMixer>();
            for (const auto& [input, value] : c.Inputs)
                mixer.ConnectInput(input, 0, &ValueSource(d, value, live));
            auto& out = d.Add<TOutPutChannelSum>();
            out.ConnectInput(0, 0, &mixer);
            d.Compile();
            d.Render();
            EXPECT_EQ(mixer.MixerEngine(0)->OutputValue, c.Out);
            if (live) {
                EXPECT_EQ(out.StereoBlock()[2 * 5], c.Out);
            }
        }
    }
    // Pulled by a reader, block and sample: the pulled level meets the held ones.
    TestDesign d(44100, kBlock);
    auto& mixer = d.Add<TSPMixer>();
    auto& level = d.Add<LiveValue>(4.0f);
    mixer.ConnectInput(1, 0, &level);
    mixer.ConnectInput(0, 0, &PushedValue(d, 0.5f));
    auto& out = d.Add<TOutPutChannelSum>();
    out.ConnectInput(0, 0, &mixer);
    d.Compile();
    mixer.MarkCriticalInputs(0);
    d.Broadcast(31, 0, 0, 1);
    TSPSampleRequest r{0, 0.0f, 0};
    mixer.GetOutputSample(r);
    EXPECT_EQ(r.Value, 0.5f * 4.0f + 1.0f);
}

TEST(SignalModeModules, MixerChannelsInTheDesignFile)
{
    TSPMixer a;
    a.Channels = 7;
    TMemoryStream first;
    a.WriteDataToStream(first);
    TSPMixer b;
    first.Seek(0, soBeginning);
    b.ReadDataFromStream(first, "2.00");
    EXPECT_EQ(b.Channels, 7);
    for (int16_t stored : {int16_t(0), int16_t(-4), int16_t(30000)}) {
        TMemoryStream s;
        WriteInt16(s, stored);
        s.Seek(0, soBeginning);
        TSPMixer m;
        m.ReadDataFromStream(s, "1.63");
        EXPECT_EQ(m.Channels, stored > 2 ? TSPMixer::kMaxChannels : 2) << stored;
    }
    TSPMixer old;
    TMemoryStream none;
    old.ReadDataFromStream(none, "1.50");
    EXPECT_EQ(old.Channels, 2);
}

// Set delay, buffer signal and sample signal pass their input through: sample k out is
// sample k in, in the process list and in the pulls their readers make.
TEST(SignalModeModules, PassThroughModulesKeepEverySample)
{
    auto add = [](TestDesign& D, int Kind) -> TSignalProcessor& {
        if (Kind == 0) return D.Add<TSPSetDelayOne>();
        if (Kind == 1) return D.Add<TSPBufferSignal>();
        return D.Add<TSPSampleSignal>();
    };
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        TestDesign d(44100, kBlock);
        auto& src = d.Add<Count>();
        auto& m = add(d, kind);
        m.ConnectInput(0, 0, &src);
        auto& out = d.Add<TOutPutChannelSum>();
        out.ConnectInput(0, 0, &m);
        d.Compile();
        for (int b = 0; b < 3; ++b) {
            d.Render();
            for (int i = 0; i < kBlock; ++i)
                ASSERT_EQ(out.StereoBlock()[2 * i], float(b * 1000 + i)) << b << "/" << i;
        }
    }
}

TEST(SignalModeModules, BufferSignalHandsOutItsBlockSampleBySample)
{
    TestDesign d(44100, kBlock);
    auto& src = d.Add<Count>();
    auto& buf = d.Add<TSPBufferSignal>();
    buf.ConnectInput(0, 0, &src);
    auto& out = d.Add<TOutPutChannelSum>();
    out.ConnectInput(0, 0, &buf);
    d.Compile();
    // The pull getters, as a compile that pulls builds them.
    buf.MarkCriticalInputs(0);
    d.Broadcast(31, 0, 0, 1);
    ASSERT_EQ(buf.BlockGetters().size(), 1u);
    // Reader counts of 0: every read wraps the counter and moves on.
    buf.EngineOf(0)->ControlCounterLimit = 0;
    for (int b = 0; b < 2; ++b)
        for (int k = 0; k < kBlock; ++k) {
            TSPSampleRequest r{0, -1.0f, 0};
            buf.GetOutputSample(r);
            ASSERT_EQ(r.Value, float(b * 1000 + k)) << b << "/" << k;
        }
    // Two readers: the position moves after every second read.
    buf.EngineOf(0)->ControlCounterLimit = 2;
    std::vector<float> v;
    for (int k = 0; k < 6; ++k) {
        TSPSampleRequest r{0, -1.0f, 0};
        buf.GetOutputSample(r);
        v.push_back(r.Value);
    }
    EXPECT_EQ(v, (std::vector<float>{2000, 2000, 2001, 2001, 2002, 2002}));
}

TEST(SignalModeModules, SampleSignalWithoutASourceHandsOutItsBlock)
{
    TestDesign d(44100, kBlock);
    auto& smp = d.Add<TSPSampleSignal>();
    auto& out = d.Add<TOutPutChannelSum>();
    out.ConnectInput(0, 0, &smp);
    d.Compile();
    std::vector<float> block(size_t(d.RateInfo().AllocBlockBytes) / sizeof(float), -1.0f);
    TSPBlockRequest r{block.data(), 0, 0};
    smp.GetOutputBlock(r);
    for (int i = 0; i < kBlock; ++i)
        ASSERT_EQ(block[size_t(i)], 0.0f) << i;
}

TEST(SignalModeModules, SetDelayPushesItsInput)
{
    TestDesign d(44100, kBlock);
    auto& c = PushedValue(d, 0.25f);
    auto& m = d.Add<TSPSetDelayOne>();
    m.ConnectInput(0, 0, &c);
    auto& out = d.Add<TOutPutChannelSum>();
    out.ConnectInput(0, 0, &m);
    d.Compile();
    EXPECT_EQ(m.EngineOf(0)->OutputValue, 0.25f);
    TSPPushRecord p{0, -0.5f, 0};
    m.NonCriticalInputChanged(p);
    EXPECT_EQ(m.EngineOf(0)->OutputValue, -0.5f);
}

TEST(SignalModeModules, SetDelayDataByVersion)
{
    TSPSetDelayOne a;
    a.SetInitialValueText("-0.125");
    TMemoryStream first;
    a.WriteDataToStream(first);
    const auto bytes = StreamBytes(first);
    TSPSetDelayOne b;
    b.ReadDataFromStream(first, "2.00");
    b.PropertiesChanged();
    EXPECT_EQ(b.InitialValue, -0.125f);
    TMemoryStream second;
    b.WriteDataToStream(second);
    EXPECT_EQ(StreamBytes(second), bytes);

    TSPSetDelayOne old;
    TMemoryStream none;
    old.ReadDataFromStream(none, "1.62");
    EXPECT_EQ(old.InitialValue, 0.0f);
    EXPECT_EQ(old.InitialValueText, "0");

    TMemoryStream f;
    WriteFloat(f, 0.1f);
    f.Seek(0, soBeginning);
    TSPSetDelayOne mid;
    mid.ReadDataFromStream(f, "1.65");
    EXPECT_EQ(mid.InitialValue, 0.1f);
    EXPECT_EQ(mid.InitialValueText, "0.100000001490116");

    TSPSetDelayOne longText;
    longText.SetInitialValueText(std::string(50, '7'));
    EXPECT_EQ(longText.InitialValueText.size(), 36u);
    TSPSetDelayOne prop;
    prop.AssignOldProperties({{3.0f, ""}});
    EXPECT_EQ(prop.InitialValue, 3.0f);
    EXPECT_EQ(prop.InitialValueText, "3");
}

} // namespace
