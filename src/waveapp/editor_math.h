#pragma once

#include <cstdint>
#include <string>

namespace wave {

// The latency item a reported latency (ms) ticks; -1 for none (a negative report).
int32_t OutputLatencyItem(int32_t reportedMs);
int32_t InputLatencyItem(int32_t reportedMs);

// One bar of the output level meter, as pixel ends from the left edge: green from 0 to
// GreenEnd, red from GreenEnd to RedEnd (no red when they are equal).
struct MeterBar {
    int32_t GreenEnd = 0;
    int32_t RedEnd = 0;
    friend bool operator==(const MeterBar&, const MeterBar&) = default;
};
// width: the meter's width; level: the doubled engine level.
MeterBar MeterBarFor(int32_t width, float level);

// The status line's selection: "Selection 1.250 s - 2.000 s (0.750 s)" for frames at rate;
// empty for an empty selection or no rate.
std::string SelectionText(int64_t start, int64_t end, uint32_t rate);

} // namespace wave
