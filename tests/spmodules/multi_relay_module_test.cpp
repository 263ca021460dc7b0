#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/streams.h"
#include "spmodules/multi_relay_module.h"
#include "support/input_rig.h"

namespace {

using namespace spm_test;

// 0 for the first Step samples, then 1.
class StepEngine : public TDSPControl {
public:
    void ProcessInputBuffer() override
    {
        const int32_t n = RenderBlockLength();
        for (int32_t i = 0; i < n; ++i)
            OutputBlock[i] = Position++ < Step ? 0.0f : 1.0f;
    }
    // Runs on from block to block, so with Step at 10 the samples 0 to 9 of the whole run are 0
    // and sample 10 is the first 1, whatever the block length.
    int32_t Position = 0;
    int32_t Step = 10;
};

class StepSource : public Sine {
public:
    // Each voice gets an engine of its own and therefore its own position in the step.
    void CreateEngine(int16_t Voice) override { Engines[size_t(Voice)] = std::make_unique<StepEngine>(); }
};

TEST(MultiRelayModule, SectionCountGrowsAndShrinksThePorts)
{
    TestDesign d;
    auto& relay = d.Add<TSPMultiRelay>();
    auto& source = d.Add<TSPConstant>();
    auto& sink = d.Add<TOutPutChannelSum>();
    relay.SectionCount = 3;
    relay.PropertiesChanged();
    EXPECT_EQ(PortLabels(relay.Inputs), "I,T,On1,Off1,On2,Off2,On3,Off3");
    EXPECT_EQ(PortLabels(relay.Outputs), "Out1,Out2,Out3");
    // Three sections make 2 + 2 * 3 = 8 inputs, so input 7 is Off3, the last one, and output 2 is
    // Out3.
    EXPECT_EQ(relay.Input(7).Name, "Relay Input");
    EXPECT_EQ(relay.Input(7).Minimum, -32768.0f);
    EXPECT_EQ(relay.Input(7).Step, 0.1f);
    EXPECT_EQ(relay.Output(2).Name, "Relay Out");
    // Both connections use ports of the third section, which the shrink to one section removes.
    // The modules at the far ends must drop their side as well, or they would still refer to ports
    // that are gone.
    ASSERT_TRUE(relay.ConnectInput(7, 0, &source));
    ASSERT_TRUE(sink.ConnectInput(0, 2, &relay));
    relay.SectionCount = 1;
    relay.PropertiesChanged();
    EXPECT_EQ(PortLabels(relay.Inputs), "I,T,On1,Off1");
    EXPECT_EQ(PortLabels(relay.Outputs), "Out1");
    EXPECT_TRUE(source.Output(0).Connections.empty());
    EXPECT_TRUE(sink.Input(0).Connections.empty());

    struct Limit {
        int16_t Set;
        int16_t Kept;
    };
    // The limited count is written back to the field: 0 and -4 become 1, and 30000 becomes
    // kMaxSections.
    for (const Limit& l : {Limit{0, 1}, Limit{-4, 1}, Limit{30000, TSPMultiRelay::kMaxSections}}) {
        relay.SectionCount = l.Set;
        relay.PropertiesChanged();
        EXPECT_EQ(relay.SectionCount, l.Kept);
        EXPECT_EQ(relay.OutputCount(), l.Kept);
    }
}

TEST(MultiRelayModule, LevelAboveThresholdPassesOn)
{
    struct Case {
        const char* What;
        std::vector<In> Inputs;
        float Left;
        float Right;
    };
    // Inputs: I, T, On1, Off1, On2, Off2.
    const Case cases[] = {
        {"L equal to T passes Off",
         {{0, 0.5f, true}, {1, 0.5f}, {2, 1.0f}, {3, 2.0f}, {4, 3.0f}, {5, 4.0f}},
         2.0f,
         4.0f},
        {"above, live", {{0, 0.6f, true}, {1, 0.5f}, {2, 1.0f}, {3, 2.0f}, {4, 3.0f, true}, {5, 4.0f}}, 1.0f, 3.0f},
        {"above, pushed", {{0, 0.6f}, {1, 0.5f}, {2, 1.0f}, {3, 2.0f}, {4, 3.0f}, {5, 4.0f}}, 1.0f, 3.0f},
        {"below, pushed", {{0, 0.4f}, {1, 0.5f}, {2, 1.0f}, {3, 2.0f}, {4, 3.0f}, {5, 4.0f}}, 2.0f, 4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Inputs 4 and 5 exist only with two sections, hence the setup function that raises the
        // count.
        InputRig<TSPMultiRelay> r(c.Inputs, 0, 1, [](TSPMultiRelay& m) {
            m.SectionCount = 2;
            m.PropertiesChanged();
        });
        for (float s : r.Run(100))
            ASSERT_EQ(s, c.Left);
        EXPECT_EQ(r.RunRight(64).back(), c.Right);
    }
    // A pushed level reaches the outputs at once.
    InputRig<TSPMultiRelay> r({{0, 0.0f}, {1, 0.5f}, {2, 1.0f}, {3, 2.0f}});
    EXPECT_EQ(r.Last(), 2.0f);
    r.Push(0, 1.0f);
    EXPECT_EQ(r.Last(), 1.0f);
}

TEST(MultiRelayModule, SyncPassesOnForOneSampleAtTheCrossing)
{
    struct Case {
        const char* What;
        bool SyncRelay;
        uint8_t Sync;
    };
    const Case cases[] = {
        {"relay with Sync", false, 1},
        {"sync relay with Sync", true, 1},
        {"sync relay without Sync", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TestDesign d;
        TSPMultiRelay& relay = c.SyncRelay ? d.Add<TSPSyncRelay>() : d.Add<TSPMultiRelay>();
        relay.Sync = c.Sync;
        auto& level = d.Add<StepSource>();
        auto& out = d.Add<TOutPutChannelSum>();
        relay.ConnectInput(0, 0, &level);
        relay.ConnectInput(1, 0, &PushedValue(d, 0.5f));
        relay.ConnectInput(2, 0, &PushedValue(d, 1.0f));
        relay.ConnectInput(3, 0, &PushedValue(d, -1.0f));
        out.ConnectInput(0, 0, &relay);
        d.Compile();
        const auto v = RenderLeft(d, out, 200);
        for (size_t i = 0; i < v.size(); ++i) {
            // The level crosses 0.5 at sample 10. With Sync the On value 1 appears at that sample
            // alone and -1 returns at 11; without it On stays. The third case shows that the Sync
            // field decides this, not the type of the relay.
            const bool on = c.Sync ? i == 10 : i >= 10;
            ASSERT_EQ(v[i], on ? 1.0f : -1.0f) << i;
        }
    }
}

TEST(MultiRelayModule, DesignDataRoundTripsAndOldFilesRead)
{
    TSPSyncRelay relay;
    relay.SectionCount = 5;
    relay.Sync = 1;
    TMemoryStream s;
    relay.WriteDataToStream(s);
    const auto bytes = StreamBytes(s);
    // The count is stored in two bytes, low byte first, followed by one byte for Sync.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{5, 0, 1}));
    TSPMultiRelay back;
    back.ReadDataFromStream(s, "1.63");
    EXPECT_EQ(back.SectionCount, 5);
    EXPECT_EQ(back.Sync, 1);
    // Five sections need 2 + 2 * 5 = 12 inputs.
    EXPECT_EQ(back.InputCount(), 12) << "the ports exist for the connections read next";
    EXPECT_EQ(back.OutputCount(), 5);
    TMemoryStream again;
    back.WriteDataToStream(again);
    EXPECT_EQ(StreamBytes(again), bytes);

    TSPMultiRelay old;
    TMemoryStream none;
    // Version 1.62 has no record to read, so the defaults stay until the old property list
    // supplies the count first and Sync second.
    old.ReadDataFromStream(none, "1.62");
    EXPECT_EQ(old.SectionCount, 1);
    EXPECT_EQ(old.Sync, 0);
    old.AssignOldProperties({{4.0f, ""}, {1.0f, ""}});
    EXPECT_EQ(old.SectionCount, 4);
    EXPECT_EQ(old.Sync, 1);
    EXPECT_EQ(old.OutputCount(), 4);

    // A damaged count is limited before any port is made.
    TMemoryStream damaged;
    // Read as a signed 16-bit number with the low byte first, fe ff is -2, which is raised to 1.
    // The later fe 7f is 32766, which is cut to kMaxSections; it overwrites two bytes and leaves
    // the third in place.
    damaged.Write("\xfe\xff\x00", 3);
    damaged.Seek(0, soBeginning);
    TSPMultiRelay hurt;
    hurt.ReadDataFromStream(damaged, "1.72");
    EXPECT_EQ(hurt.SectionCount, 1);
    damaged.Seek(0, soBeginning);
    damaged.Write("\xfe\x7f", 2);
    damaged.Seek(0, soBeginning);
    hurt.ReadDataFromStream(damaged, "1.72");
    EXPECT_EQ(hurt.SectionCount, TSPMultiRelay::kMaxSections);
}

} // namespace
