#pragma once

// A one-pole high-pass at a few hertz per channel of an interleaved stereo block: physical
// models and some oscillator mixes leave a DC offset that eats headroom and thumps when a
// note or the card is cut.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <numbers>

namespace zrp {

class TStereoDCBlocker {
public:
    static constexpr float kCutoffHz = 20.0f;
    static float Pole(float SampleRate) { return 1.0f - 2.0f * std::numbers::pi_v<float> * kCutoffHz / SampleRate; }

    // Gain scales the filtered block, for a card whose own level needs a trim.
    void Process(float* Block, int32_t Frames, float SampleRate, float Gain = 1.0f)
    {
        const float pole = Pole(SampleRate);
        bool silent = true;
        // The state in locals across the block: stores into the block would make the loop
        // write the members back at every sample.
        float xl = X[0], yl = Y[0], xr = X[1], yr = Y[1];
        for (int32_t i = 0; i < Frames; ++i) {
            float* v = Block + 2 * i;
            const float l = v[0], r = v[1];
            silent = silent && l == 0.0f && r == 0.0f;
            yl = l - xl + pole * yl;
            xl = l;
            yr = r - xr + pole * yr;
            xr = r;
            v[0] = yl * Gain;
            v[1] = yr * Gain;
        }
        X = {xl, xr};
        Y = {yl, yr};
        // A silent block lets the tail go: the input fell to zero, and so does the output, as
        // exact zeros that let the card and the rack see the silence.
        if (silent) {
            Clear();
            std::fill_n(Block, 2 * Frames, 0.0f);
        }
    }
    void Clear() { X = Y = {}; }
    // The last input and output of channel C, for a model that follows the filter.
    // Test seam: the filter's state, for the continuity tests.
    float LastInput(size_t C) const { return X[C]; }
    float LastOutput(size_t C) const { return Y[C]; }

private:
    std::array<float, 2> X{}, Y{};
};

} // namespace zrp
