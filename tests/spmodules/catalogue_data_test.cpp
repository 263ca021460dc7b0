/*
 * Checks that module settings survive a write, a read and a second write unchanged, and that a
 * ramp oscillator given a new ramp count keeps its wiring. The first test runs a table of cases
 * through one loop, where each case builds its module twice: once to be changed and once to
 * receive the bytes. The second calls PropertiesChanged after every new count, and only then looks
 * at the ports.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/streams.h"
#include "spmodules/delay_modules.h"
#include "spmodules/env_gen_module.h"
#include "spmodules/mixer_module.h"
#include "spmodules/ramp_osc_module.h"
#include "spmodules/signal_mode_modules.h"
#include "support/module_rig.h"

namespace {

using namespace spm_test;

// Every module of the catalogue that keeps data: set away from its defaults, written, read
// into a fresh module and written again gives the same bytes.
TEST(CatalogueData, WriteReadWriteIsByteExact)
{
    struct Case {
        const char* What;
        std::function<std::unique_ptr<TSPBAse>()> Make;
        // Casts down without a check, so it must only be given a module from the Make of the same
        // row.
        std::function<void(TSPBAse&)> Set;
    };
    auto delay = [](TSPBAse& M) {
        auto& d = static_cast<TSPDelay&>(M);
        d.MaxDelay = 777;
        d.TimeUnit = 1;
        d.Interpolate = 1;
        d.Loop = 1;
    };
    const Case cases[] = {
        {"delay", [] { return std::make_unique<TSPIntegerDelay>(); }, delay},
        {"waveguide FM 2", [] { return std::make_unique<TSPWaveGuideDelayFM2>(); }, delay},
        {"Schroeder", [] { return std::make_unique<TSPSchroederReverb>(); },
         [](TSPBAse& M) {
             static_cast<TSPSchroederReverb&>(M).MaxDelay = 99;
             static_cast<TSPSchroederReverb&>(M).TimeUnit = 1;
         }},
        {"mixer", [] { return std::make_unique<TSPMixer>(); },
         [](TSPBAse& M) { static_cast<TSPMixer&>(M).Channels = 9; }},
        {"set delay", [] { return std::make_unique<TSPSetDelayOne>(); },
         [](TSPBAse& M) { static_cast<TSPSetDelayOne&>(M).SetInitialValueText("0.333"); }},
        {"envelope", [] { return std::make_unique<TSPEnvGen>(); },
         [](TSPBAse& M) {
             static_cast<TSPEnvGen&>(M).OnSections = 4;
             static_cast<TSPEnvGen&>(M).ReleaseSections = 2;
         }},
        {"ramp", [] { return std::make_unique<TSPRampOsc>(); },
         [](TSPBAse& M) {
             auto& r = static_cast<TSPRampOsc&>(M);
             r.RampCount = 6;
             r.Bandlimited = false;
             r.Blend = false;
             r.TableLength = 256;
             r.SetOversampleText("1.5");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        auto a = c.Make();
        c.Set(*a);
        TMemoryStream first;
        a->WriteDataToStream(first);
        const auto bytes = StreamBytes(first);
        auto fresh = c.Make();
        TMemoryStream defaults;
        fresh->WriteDataToStream(defaults);
        // Without this, a writer that dropped the settings would still pass the byte comparison at
        // the end.
        EXPECT_NE(StreamBytes(defaults), bytes) << "the settings reach the file";
        fresh->ReadDataFromStream(first, "2.00");
        // A reader that stopped early would leave bytes behind for whatever follows in the stream.
        EXPECT_EQ(first.Position(), first.Size());
        TMemoryStream second;
        fresh->WriteDataToStream(second);
        EXPECT_EQ(StreamBytes(second), bytes);
    }
}

// A ramp oscillator growing from 2 to 4 ramps keeps every connection at its position.
TEST(CatalogueData, RampCountKeepsConnectionsByPosition)
{
    TSPRampOsc osc;
    osc.RampCount = 2;
    osc.PropertiesChanged();
    // The counts fit five inputs plus three for each ramp: 5 + 3 * 2 = 11 here, and 17 for four
    // ramps.
    ASSERT_EQ(osc.InputCount(), 11);
    TSPConstant source;
    // Input 10 is the last one of two ramps, so the ports of new ramps have to come after it.
    ASSERT_TRUE(osc.ConnectInput(10, 0, &source));
    osc.RampCount = 4;
    osc.PropertiesChanged();
    ASSERT_EQ(osc.InputCount(), 17);
    EXPECT_EQ(osc.Input(10).Connections.size(), 1u);
    EXPECT_EQ(osc.Input(10).Label, "T1");
    EXPECT_EQ(osc.Input(16).Label, "T3");
    EXPECT_EQ(osc.Input(16).Minimum, 2.0f);
    // A count of zero is raised to one, which leaves 5 + 3 = 8 inputs.
    osc.RampCount = 0;
    osc.PropertiesChanged();
    EXPECT_EQ(osc.RampCount, 1);
    EXPECT_EQ(osc.InputCount(), 8);
}

} // namespace
