#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "spmodules/math_modules.h"
#include "spmodules/ramp_osc_module.h"
#include "support/live_value.h"
#include "support/test_design.h"

namespace {

using namespace spm_test;

constexpr int32_t kBlock = 64;

TEST(RampOsc, TheModuleGoesBandLimitedWithPushedRamps)
{
    for (bool liveRamp : {false, true}) {
        TestDesign d(44100, kBlock);
        auto& osc = d.Add<TSPRampOsc>();
        osc.ConnectInput(0, 0, &d.Add<LiveValue>(441.0f));
        auto& a = d.Add<TSPConstant>();
        a.ValueText = "0";
        a.PropertiesChanged();
        osc.ConnectInput(5, 0, &a);
        osc.ConnectInput(6, 0, liveRamp ? static_cast<TSPBAse*>(&d.Add<LiveValue>(1.0f)) : &d.Add<TSPConstant>());
        auto& t = d.Add<TSPConstant>();
        osc.ConnectInput(7, 0, &t);
        auto& out = d.Add<TOutPutChannelSum>();
        out.ConnectInput(0, 0, &osc);
        d.Compile();
        t.NonCriticalUpdate(); // a new share arrives: the tables follow
        d.Render();
        TDSPRampOsc& e = *osc.RampEngine(0);
        EXPECT_EQ(e.BandLimited, !liveRamp);
        EXPECT_EQ(e.BuiltLength, liveRamp ? 0 : 2048);
        EXPECT_EQ(e.Mode, liveRamp ? TDSPRampOsc::Player::Plain : TDSPRampOsc::Player::Blended);
        EXPECT_NE(out.StereoBlock()[2 * 30], 0.0f);
    }
}

TEST(RampOsc, SettingsInTheDesignFile)
{
    TSPRampOsc a;
    a.RampCount = 3;
    a.Blend = false;
    a.TableLength = 512;
    a.SetOversampleText("4");
    TMemoryStream s;
    a.WriteDataToStream(s);
    s.Seek(0, soBeginning);
    TSPRampOsc b;
    b.ReadDataFromStream(s, "2.00");
    EXPECT_EQ(b.RampCount, 3);
    EXPECT_FALSE(b.Blend);
    EXPECT_TRUE(b.Bandlimited);
    EXPECT_EQ(b.TableLength, 512);
    EXPECT_EQ(b.Oversample, 4.0f);
    TMemoryStream again;
    b.WriteDataToStream(again);
    EXPECT_EQ(again.Size(), s.Size());

    struct Case {
        int32_t Stored;
        int32_t Kept;
    };
    for (const Case c :
         {Case{3000, 2048}, Case{16384, 4096}, Case{8192, 4096}, Case{1024, 1024}, Case{70000, 2048}, Case{-8, 2048}}) {
        TMemoryStream m;
        WriteInt32(m, 0);
        WriteByte(m, 1);
        WriteByte(m, 1);
        WriteInt32(m, c.Stored);
        WriteFloat(m, 0.01f);
        m.Seek(0, soBeginning);
        TSPRampOsc o;
        o.ReadDataFromStream(m, "1.65");
        EXPECT_EQ(o.TableLength, c.Kept) << c.Stored;
        EXPECT_EQ(o.RampCount, 1);
        EXPECT_EQ(o.Oversample, 0.1f);
        EXPECT_EQ(o.OversampleText, "0.1");
    }
    TMemoryStream none;
    TSPRampOsc old;
    old.ReadDataFromStream(none, "1.50");
    EXPECT_EQ(old.TableLength, 2048);
}

} // namespace
