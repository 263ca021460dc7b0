/*
 * Checks three pure functions behind the editor's display: latencies to menu items, levels to
 * meter bars and selections to text, with tables that probe the edges of their ranges.
 */
#include "waveapp/editor_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(LatencyItems, ReportsTickTheItemOfTheirBand)
{
    // The values sit on both sides of the band edges: 14 ms still ticks 10, while 15 ms ticks 20.
    // Input has fewer items and stays at 150 from 102 ms upwards, while output goes on to 4000.
    const struct {
        int32_t ms, output, input;
    } cases[] = {
        {-1, -1, -1},      {0, 10, 10},       {14, 10, 10},      {15, 20, 20},        {37, 30, 30},
        {38, 50, 50},      {74, 50, 75},      {75, 100, 100},    {101, 100, 100},     {102, 100, 150},
        {149, 100, 150},   {150, 200, 150},   {599, 400, 150},   {600, 800, 150},     {1699, 1200, 150},
        {1700, 2000, 150}, {3599, 3000, 150}, {3600, 4000, 150}, {100000, 4000, 150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(wave::OutputLatencyItem(c.ms), c.output);
        EXPECT_EQ(wave::InputLatencyItem(c.ms), c.input);
    }
}

TEST(LevelMeter, GreenUpToThreeQuartersThenRed)
{
    // Full level is three quarters of the width, 132 * 0.75 = 99. A level of 1.2 reaches 118.8,
    // rounded to 119, so green ends at 99 and red runs on to 119.
    const struct {
        int32_t width;
        float level;
        wave::MeterBar bar;
    } cases[] = {
        {132, 0.0f, {0, 0}},    {132, 0.5f, {50, 50}}, // 49.5 rounds away from zero
        {132, 1.0f, {99, 99}},  {132, 1.2f, {99, 119}},
        {132, 5.0f, {99, 132}}, // never past the box
        {132, -1.0f, {0, 0}},   {132, std::numeric_limits<float>::quiet_NaN(), {0, 0}},
        {0, 1.0f, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(wave::MeterBarFor(c.width, c.level), c.bar);
    }
}


TEST(SelectionText, SecondsOfTheEdgesAndTheLengthOrNothing)
{
    // 11025 / 44100 is 0.25 s and 22050 / 44100 is 0.5 s.
    EXPECT_EQ(wave::SelectionText(11025, 22050, 44100), "Selection 0.250 s - 0.500 s (0.250 s)");
    EXPECT_EQ(wave::SelectionText(0, 96000 * 3, 96000), "Selection 0.000 s - 3.000 s (3.000 s)");
    EXPECT_EQ(wave::SelectionText(500, 500, 44100), "");
    EXPECT_EQ(wave::SelectionText(0, 100, 0), "") << "no rate, no seconds";
}

} // namespace
