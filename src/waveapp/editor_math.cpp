/*
 * Turns raw engine and document numbers into what the editor displays: a latency into a menu item,
 * a level into meter pixels, a frame range into text. No function keeps state, so call order
 * doesn't matter.
 */
#include "waveapp/editor_math.h"

#include <cmath>
#include <cstdio>
#include <iterator>

namespace wave {

namespace {

struct Threshold {
    int32_t from;
    int32_t item;
};

// Rows must descend and end at 0, because Pick takes the first row reached: 1100 ms passes 1700,
// stops at 1000 and gives 1200.
constexpr Threshold kOutput[] = {{3600, 4000}, {2600, 3000}, {1700, 2000}, {1000, 1200}, {600, 800}, {300, 400},
                                 {150, 200},   {75, 100},    {38, 50},     {25, 30},     {15, 20},   {0, 10}};
constexpr Threshold kInput[] = {{102, 150}, {75, 100}, {50, 75}, {38, 50}, {25, 30}, {15, 20}, {0, 10}};

template <size_t N> int32_t Pick(const Threshold (&table)[N], int32_t ms)
{
    for (const Threshold& t : table)
        if (ms >= t.from) return t.item;
    return -1;
}

} // namespace

int32_t OutputLatencyItem(int32_t reportedMs) { return Pick(kOutput, reportedMs); }

int32_t InputLatencyItem(int32_t reportedMs) { return Pick(kInput, reportedMs); }

MeterBar MeterBarFor(int32_t width, float level)
{
    const float scale = 0.75f * float(width);
    const int32_t red = width / 2 + width / 4;
    // At width 200, level 1.0 reaches 150, exactly where red starts; 1.2 gives {150, 180}. NaN and
    // infinity draw nothing.
    const float length = std::isfinite(level) ? std::round(scale * level) : 0.0f;
    const int32_t end = length <= 0 ? 0 : length >= float(width) ? width : int32_t(length);
    if (end > red) return {red, end};
    return {end, end};
}

std::string SelectionText(int64_t start, int64_t end, uint32_t rate)
{
    if (rate == 0 || end <= start) return {};
    const double r = double(rate);
    char text[96];
    std::snprintf(text, sizeof text, "Selection %.3f s - %.3f s (%.3f s)", double(start) / r, double(end) / r,
                  double(end - start) / r);
    return text;
}

} // namespace wave
