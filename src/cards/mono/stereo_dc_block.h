#pragma once

// A DC blocker at a few hertz (zero at 1, one pole) on both channels of an interleaved stereo
// block: the clipped and plucked voices of some mono cards leave a DC offset. Its output state
// keeps double precision, so its feedback is one product and one difference a sample.

#include <array>
#include <bit>
#include <cstdint>
#include <numbers>
#include <type_traits>

#include <emmintrin.h>

namespace mono {

class TStereoDCBlock {
public:
    // Low enough to leave the shape of a clipped kick and the swing of a string mix alone.
    static constexpr float kCutoffHz = 5.0f;

    // A silent block lets the tail go, as exact zeros.
    void Process(float* Block, int32_t Frames, float SampleRate)
    {
        bool silent = false, mono = false;
        Inspect(Block, Frames, silent, mono);
        if (silent) {
            Clear();
            return;
        }
        const float pole = Pole(SampleRate);
        // The family's voices write the same sample to both channels: one channel's filter
        // then gives both, bit for bit, as long as the two states agree.
        if (Agrees() && mono) {
            Run<true>(Block, Frames, pole, 0);
            X[1] = X[0];
            Y[1] = Y[0];
            return;
        }
        Run<false>(Block, Frames, pole, 0);
        Run<false>(Block, Frames, pole, 1);
    }
    void Clear()
    {
        X = {};
        Y = {};
    }

    // One channel's step, for a render that blocks DC as it writes a mono signal to both
    // channels; Process gives the same while the channels' states agree.
    struct MonoStep {
        double A1;
        float X1;
        double Y1;
        float operator()(float Input)
        {
            Y1 = (double(Input) - double(X1)) - A1 * Y1;
            X1 = Input;
            return float(Y1);
        }
    };
    bool Agrees() const { return Same(X[0], X[1]) && Same(Y[0], Y[1]); }
    MonoStep StartMono(float SampleRate) const { return Start(Pole(SampleRate), 0); }
    // Loud false: every input was zero; Process would have left the block as it was and
    // let the tail go.
    void FinishMono(const MonoStep& Step, bool Loud)
    {
        if (!Loud) return Clear();
        X = {Step.X1, Step.X1};
        Y = {Step.Y1, Step.Y1};
    }

private:
    template <class T> static bool Same(T A, T B)
    {
        using Bits = std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t>;
        return std::bit_cast<Bits>(A) == std::bit_cast<Bits>(B);
    }
    // Whether every sample is zero (of either sign) and whether every frame holds one value
    // twice, in one pass without a branch per sample.
    static void Inspect(const float* Block, int32_t Frames, bool& Silent, bool& Mono)
    {
        __m128i loud = _mm_setzero_si128(), apart = _mm_setzero_si128();
        const __m128i magnitude = _mm_set1_epi32(0x7fffffff);
        int32_t i = 0;
        for (; i + 2 <= Frames; i += 2) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Block + 2 * i));
            loud = _mm_or_si128(loud, _mm_and_si128(v, magnitude));
            apart = _mm_or_si128(apart, _mm_xor_si128(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1))));
        }
        uint32_t rest = 0, restApart = 0;
        for (; i < Frames; ++i) {
            const uint32_t l = std::bit_cast<uint32_t>(Block[2 * i]), r = std::bit_cast<uint32_t>(Block[2 * i + 1]);
            rest |= (l | r) & 0x7fffffffu;
            restApart |= l ^ r;
        }
        const __m128i none = _mm_setzero_si128();
        Silent = rest == 0 && _mm_movemask_epi8(_mm_cmpeq_epi32(loud, none)) == 0xffff;
        Mono = restApart == 0 && _mm_movemask_epi8(_mm_cmpeq_epi32(apart, none)) == 0xffff;
    }
    static float Pole(float SampleRate) { return 1.0f - 2.0f * std::numbers::pi_v<float> * kCutoffHz / SampleRate; }
    // The step (zero at 1, pole at Pole) from a channel's state.
    MonoStep Start(float Pole, int32_t Channel) const
    {
        return {double(-Pole), X[size_t(Channel)], Y[size_t(Channel)]};
    }
    // The step with its state in registers over the block; Both writes the result to the
    // other channel too.
    template <bool Both> void Run(float* Block, int32_t Frames, float Pole, int32_t Channel)
    {
        MonoStep step = Start(Pole, Channel);
        for (int32_t i = 0; i < Frames; ++i) {
            float* v = Block + 2 * i + Channel;
            const float y = step(*v);
            v[0] = y;
            if constexpr (Both) v[1] = y;
        }
        X[size_t(Channel)] = step.X1;
        Y[size_t(Channel)] = step.Y1;
    }

    // Last input and output of each channel.
    std::array<float, 2> X{};
    std::array<double, 2> Y{};
};

} // namespace mono
