#pragma once

// The toolkit's pole-zero DC blocker at a few hertz on both channels of an interleaved stereo
// block: the clipped and plucked voices of some mono cards leave a DC offset.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <numbers>

namespace mono {

class TStereoDCBlock {
public:
    // Low enough to leave the shape of a clipped kick and the swing of a string mix alone.
    static constexpr float kCutoffHz = 5.0f;

    // A silent block lets the tail go, as exact zeros.
    void Process(float* Block, int32_t Frames, float SampleRate)
    {
        if (std::all_of(Block, Block + 2 * Frames, [](float v) { return v == 0.0f; })) {
            Clear();
            return;
        }
        const float pole = 1.0f - 2.0f * std::numbers::pi_v<float> * kCutoffHz / SampleRate;
        // The family's voices write the same sample to both channels: one channel's filter
        // then gives both, bit for bit, as long as the two states agree.
        if (Same(X[0], X[1]) && Same(Y[0], Y[1]) && IsMono(Block, Frames)) {
            Run<true>(Block, Frames, pole, 0);
            X[1] = X[0];
            Y[1] = Y[0];
            return;
        }
        Run<false>(Block, Frames, pole, 0);
        Run<false>(Block, Frames, pole, 1);
    }
    void Clear() { X = Y = {}; }

private:
    static bool Same(float A, float B) { return std::bit_cast<uint32_t>(A) == std::bit_cast<uint32_t>(B); }
    static bool IsMono(const float* Block, int32_t Frames)
    {
        bool same = true;
        for (int32_t i = 0; i < Frames; ++i)
            same &= Same(Block[2 * i], Block[2 * i + 1]);
        return same;
    }
    // The toolkit filter's step (zero at 1, pole at Pole, unit gain) with its state in
    // registers over the block; Both writes the result to the other channel too.
    template <bool Both> void Run(float* Block, int32_t Frames, float Pole, int32_t Channel)
    {
        const double b0 = double(1.0f), b1 = double(-1.0f), a1 = double(-Pole);
        float x1 = X[size_t(Channel)], y1 = Y[size_t(Channel)];
        for (int32_t i = 0; i < Frames; ++i) {
            float* v = Block + 2 * i + Channel;
            const float x = 1.0f * *v;
            const float y = float(b0 * x + b1 * x1 - a1 * y1);
            x1 = x;
            y1 = y;
            v[0] = y;
            if constexpr (Both) v[1] = y;
        }
        X[size_t(Channel)] = x1;
        Y[size_t(Channel)] = y1;
    }

    // Last input and output of each channel.
    std::array<float, 2> X{}, Y{};
};

} // namespace mono
