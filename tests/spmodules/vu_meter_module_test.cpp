/*
 * Feeds sample blocks to the level meter and checks the level, hold and bar fraction it derives
 * from them. The source is either a live module in a compiled and rendered design, or a local
 * vector that InputPointer is aimed at directly. UpdateLevel then does one step of metering, and
 * Paint draws the fraction that step left behind. The last test covers the stored form of the
 * settings, both the stream and the older property list.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "../themes/support/recording_canvas.h"
#include "foundation/streams.h"
#include "spmodules/vu_meter_module.h"
#include "support/input_rig.h"
#include "support/panel_level.h"
#include "themes/theme.h"

namespace {

using namespace spm_test;

TEST(VUMeterModule, AttachesOnlyToAConnectedSource)
{
    TestDesign d;
    auto& meter = d.Add<TSPVUMeter>();
    EXPECT_FALSE(meter.AttachSource()) << "unconnected";
    auto& source = d.Add<LiveValue>(0.5f);
    auto& out = d.Add<TOutPutChannelSum>();
    out.ConnectInput(0, 0, &source);
    meter.ConnectInput(0, 0, &source);
    meter.Disabled = true;
    EXPECT_FALSE(meter.AttachSource()) << "disabled";
    meter.Disabled = false;
    d.Compile();
    d.Render();
    ASSERT_TRUE(meter.AttachSource());
    const float* block = nullptr;
    source.GetOutputPointer(block, 0, 0);
    EXPECT_EQ(meter.InputPointer, block);
    EXPECT_TRUE(meter.Input(0).Connected);

    // A block of 0.5, averaged: the level approaches it from below.
    meter.Averaging = 1;
    // Each update moves the level half way to the input: (0 + 0.5) / 2 = 0.25, then (0.25 + 0.5) /
    // 2 = 0.375, then 0.4375. These fractions are exact in binary, so equality is a fair test.
    // Hold equals the level here because a rising level overtakes the decayed hold.
    for (float expected : {0.25f, 0.375f, 0.4375f}) {
        meter.UpdateLevel();
        EXPECT_EQ(meter.LevelValue, expected);
        EXPECT_EQ(meter.HoldLevel, expected);
    }
    meter.PropertiesChanged();
    EXPECT_EQ(meter.AveragedLevel, 0.0f);
}

TEST(VUMeterModule, HoldFallsByTheDecayUntilSilence)
{
    TSPVUMeter meter;
    // The negative samples show that the sign is dropped. The meter reads through the raw pointer,
    // so refilling the vector in place below is enough to change its input.
    std::vector<float> block(256, -1.0f);
    meter.InputPointer = block.data();
    meter.UpdateLevel();
    EXPECT_EQ(meter.HoldLevel, 1.0f) << "the first sample's magnitude";
    std::fill(block.begin(), block.end(), 0.0f);
    float hold = 1.0f;
    int updates = 0;
    while (meter.HoldLevel > 0.0f && updates < 1000) {
        meter.UpdateLevel();
        ++updates;
        // Repeats the same float steps as the meter, so the two can be compared exactly. Without
        // the cut to zero under 1e-6 the decay would run on far longer: 0.9 to the power 131 is
        // still about 1.01e-6, and the 132nd step falls below the limit.
        hold *= 0.9f;
        if (hold < 1e-6f) hold = 0.0f;
        ASSERT_EQ(meter.HoldLevel, hold) << updates;
    }
    EXPECT_EQ(meter.HoldLevel, 0.0f);
    EXPECT_EQ(updates, 132);
    EXPECT_EQ(meter.DisplayFraction, 0.0f);
}

TEST(VUMeterModule, MaximumScalesTheBar)
{
    TSPTheme theme;
    auto& style = static_cast<TSPThemeVUMeter&>(*theme.VerticalMeters.AddNew());
    constexpr TColor kBar = 0x0000FF00;
    style.Foreground.Color = kBar;
    style.Foreground.Shade = 0;
    style.Foreground.Transparent = false;
    struct Case {
        const char* Max;
        float Level;
        float Fraction;
    };
    // The fraction is level over maximum, clamped at 1: 1 / 2 gives 0.5, while 3 / 2 gives a full
    // bar. A maximum of 0 must give an empty bar instead of a division by zero.
    for (const Case& c :
         {Case{"2", 1.0f, 0.5f}, Case{"2", 3.0f, 1.0f}, Case{"1", 0.25f, 0.25f}, Case{"0", 1.0f, 0.0f}}) {
        SCOPED_TRACE(std::string(c.Max) + " " + std::to_string(c.Level));
        PanelLevel level;
        auto& meter = level.Add<TSPVUMeter>();
        meter.SetMaxText(c.Max);
        std::vector<float> block(64, c.Level);
        meter.InputPointer = block.data();
        meter.UpdateLevel();
        EXPECT_EQ(meter.DisplayFraction, c.Fraction);
        EXPECT_EQ(level.Paints.size(), 1u) << "each update repaints";
        tlv_test::RecordingCanvas canvas;
        meter.Paint(canvas, theme);
        // The bar rises from the meter's bottom.
        int32_t bar = 0;
        for (const auto& f : canvas.fills)
            if (f.colour == kBar) {
                EXPECT_EQ(f.rect.Bottom, meter.ControlHeight);
                bar = f.rect.Height();
            }
        EXPECT_EQ(bar, int32_t(std::lround(c.Fraction * float(meter.ControlHeight)))) << "bar height";
    }
}

TEST(VUMeterModule, DesignDataAndOldProperties)
{
    TSPVUMeter meter;
    meter.Averaging = 1;
    meter.ControlHeight = 77;
    TMemoryStream s;
    meter.WriteDataToStream(s);
    const auto bytes = StreamBytes(s);
    EXPECT_EQ(bytes.back(), 1) << "averaging last";
    TSPVUMeter back;
    back.ReadDataFromStream(s, "1.63");
    // Ending exactly at the stream's size shows that the reader consumes as many bytes as the
    // writer produced, so data stored after a meter would still line up.
    EXPECT_EQ(s.Position(), s.Size());
    EXPECT_EQ(back.Averaging, 1);
    EXPECT_EQ(back.ControlHeight, 77);
    TMemoryStream again;
    back.WriteDataToStream(again);
    EXPECT_EQ(StreamBytes(again), bytes);

    TSPVUMeter old;
    old.AssignOldProperties({{1, ""}, {0, ""}, {1, ""}, {0, ""}, {0, ""}, {1, ""}, {4, ""}});
    EXPECT_FALSE(old.Horizontal);
    EXPECT_FALSE(old.Slider);
    EXPECT_FALSE(old.ShowCaption);
    EXPECT_EQ(old.Averaging, 1);
    EXPECT_EQ(old.Maximum, 4.0f);
    EXPECT_EQ(old.MaxText(), "4");
    // A list shorter than the full seven entries is accepted. Zeros here turn both flags on, the
    // reverse of a plain boolean.
    old.AssignOldProperties({{0, ""}, {0, ""}, {0, ""}});
    EXPECT_TRUE(old.Horizontal);
    EXPECT_TRUE(old.Slider);
}

} // namespace
