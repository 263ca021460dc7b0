#pragma once

// The toolkit's pole-zero DC blocker at a few hertz on both channels of an interleaved stereo
// block: the clipped and plucked voices of some mono cards leave a DC offset.

#include <algorithm>
#include <cstdint>
#include <numbers>

#include "dsp/stk_filters.h"

namespace mono {

class TStereoDCBlock {
public:
    // Low enough to leave the shape of a clipped kick and the swing of a string mix alone.
    static constexpr float kCutoffHz = 5.0f;

    // A silent block lets the tail go, as exact zeros.
    void Process(float* Block, int32_t Frames, float SampleRate)
    {
        if (std::all_of(Block, Block + 2 * Frames, [](float v) { return v == 0.0f; })) {
            Left.Clear();
            Right.Clear();
            return;
        }
        const float pole = 1.0f - 2.0f * std::numbers::pi_v<float> * kCutoffHz / SampleRate;
        Left.SetBlockZero(pole);
        Right.SetBlockZero(pole);
        TDSPSTK_PoleZero* channel[2] = {&Left, &Right};
        for (int32_t i = 0; i < 2 * Frames; ++i) {
            TDSPSTK_PoleZero& f = *channel[i & 1];
            f.InputValue = Block[i];
            f.Process();
            Block[i] = f.OutputValue;
        }
    }

private:
    TDSPSTK_PoleZero Left, Right;
};

} // namespace mono
