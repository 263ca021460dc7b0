#pragma once

#include <cmath>
#include <cstdint>

namespace tlv_test {

// A card meter's next level after an interleaved stereo block: halfway from Before to the mean
// of |sample| over the block's frames of Channel, summed in double. A card's own float sums may
// add in any order, so its level lands within float rounding of this.
inline double MeterStep(float Before, const float* Block, int32_t Frames, int Channel)
{
    double sum = 0;
    for (int32_t i = 0; i < Frames; ++i)
        sum += std::fabs(double(Block[2 * i + Channel]));
    return (double(Before) + sum / Frames) * 0.5;
}

// A few dozen float roundings of the level: far below a sample left out or a gain missed.
inline double MeterTolerance(double Level) { return 1e-5 * std::fabs(Level) + 1e-12; }

} // namespace tlv_test
