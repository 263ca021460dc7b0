#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace dsp {

// A voice (or a card) started some frames into a block sounds that much later for the rest of
// its life: its stereo blocks pass through a delay of that length, so that its samples keep
// their distances to one another and its parameter steps stay on the block grid.
class StartDelay {
public:
    // A millisecond at the highest rate the rack runs.
    static constexpr int32_t kMaxFrames = 192;

    int32_t Frames() const { return frames_; }
    // At a trigger: the note starts Offset frames into blocks of BlockFrames (0: at the start);
    // what an earlier note of the voice still had on its way plays before it, cut to fit.
    void Start(int32_t Offset, int32_t BlockFrames)
    {
        const int32_t to = Offset > 0 && Offset < BlockFrames && BlockFrames <= kMaxFrames ? Offset : 0;
        if (to == frames_) return;
        std::fill(carry_.begin() + 2 * std::min(frames_, to), carry_.begin() + 2 * to, 0.0f);
        frames_ = to;
    }
    void Clear() { frames_ = 0; }
    // The loudest sample still on its way.
    float Peak() const
    {
        float m = 0.0f;
        for (int32_t i = 0; i < 2 * frames_; ++i)
            m = std::max(m, std::fabs(carry_[size_t(i)]));
        return m;
    }
    // After the voice's last block: adds what was still on its way to the start of an
    // interleaved stereo block, and the delay is empty.
    void Drain(float* Block)
    {
        for (int32_t i = 0; i < 2 * frames_; ++i)
            Block[i] += carry_[size_t(i)];
        frames_ = 0;
    }
    // Delays the voice's interleaved stereo block of N frames in place.
    void Apply(float* Block, int32_t N)
    {
        const int32_t k = frames_;
        if (k <= 0 || k >= N) return;
        std::array<float, 2 * kMaxFrames> next;
        std::copy_n(Block + 2 * (N - k), 2 * k, next.begin());
        std::copy_backward(Block, Block + 2 * (N - k), Block + 2 * N);
        std::copy_n(carry_.begin(), 2 * k, Block);
        std::copy_n(next.begin(), 2 * k, carry_.begin());
    }

private:
    int32_t frames_ = 0;
    std::array<float, 2 * kMaxFrames> carry_{};
};

} // namespace dsp
