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
        for (int32_t i = 0; i < Frames; ++i)
            for (size_t c = 0; c < 2; ++c) {
                float& v = Block[2 * i + int32_t(c)];
                silent = silent && v == 0.0f;
                const float y = v - X[c] + pole * Y[c];
                X[c] = v;
                Y[c] = y;
                v = y * Gain;
            }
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
