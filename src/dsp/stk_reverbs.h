#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "dsp/stk_delays.h"

// Mono-in reverberator base: an effect mix and the prime test that keeps line lengths prime
// at other rates.
class TDSPSTK_Reverb : public TDSPSTK_Stk {
public:
    void SetEffectMix(float Mix) { EffectMix = Mix; }
    static bool IsPrime(uint16_t Number);

    float LastOutputLeft = 0.0f;
    float LastOutputRight = 0.0f;
    float EffectMix = 0.5f;

protected:
    // Pieces of the block paths, which run each stage over a chunk of N samples at a time.
    // Process sample by sample, for lines shorter than one sample's step.
    void RunBySample(const float* In, float* Out, int32_t Frames, int32_t Stride);
    // One all-pass section over a chunk, From to To (they may be the same); Prev and Store are
    // scratch of N + 1 and N samples.
    static void AllPassChunk(TDSPSTK_DElay& Line, float G, const float* From, float* To, float* Prev, float* Store,
                             int32_t N);
    // The chunk's end: mixes the wet Left and Right with the dry X as Process does (in place),
    // writes their mean to Out (Stride apart) and keeps the last sample's outputs and input.
    void MixChunk(const float* X, float* Left, float* Right, float* Mean, int32_t N, float* Out, int32_t Stride);
};

// Two all-pass sections in series into two parallel combs, mixed with the dry input.
class TDSPSTK_PRCRev : public TDSPSTK_Reverb {
public:
    static constexpr std::array<int32_t, 4> kLengths44k{353, 1097, 1777, 2137};

    TDSPSTK_PRCRev();

    void SetInfo(TDSPRateInfo& Record) override;
    // Rebuilds the lines for the current rate (owner's thread); a time that is not above 0
    // would make the combs grow without bound, so it is ignored.
    void SetT60(float Seconds);
    void Process() override;
    // Frames samples from In to Out (each Stride floats apart, so one channel of an interleaved
    // block), every sample as Process gives it; the state after is as after Frames Process calls.
    void RunBlock(const float* In, float* Out, int32_t Frames, int32_t Stride = 1);

    // The four line lengths, all-passes first, for a sample rate.
    static std::array<int32_t, 4> LineLengths(int32_t SampleRate);

    float T60 = 0.0f;
    std::unique_ptr<TDSPSTK_DElay> AllPass1;
    std::unique_ptr<TDSPSTK_DElay> AllPass2;
    std::unique_ptr<TDSPSTK_DElay> Comb1;
    std::unique_ptr<TDSPSTK_DElay> Comb2;
    float AllpassCoefficient = 0.7f;
    float CombCoefficient1 = 0.0f;
    float CombCoefficient2 = 0.0f;
};
