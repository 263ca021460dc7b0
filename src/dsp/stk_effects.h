#pragma once

// Mono effect engines of the physical-model toolkit: a two-line chorus, a two-line pitch
// shifter and a six-comb reverberator. Effect cards run one per channel.

#include <array>
#include <cstdint>

#include "dsp/stk_delays.h"
#include "dsp/stk_reverbs.h"
#include "dsp/wavetable_oscillators.h"

// Two linearly interpolated lines swept by two slow sines, each mixed with the dry input.
class TDSPSTK_Chorus : public TDSPSTK_Stk {
public:
    static constexpr float kBaseDelay = 45.0f;

    TDSPSTK_Chorus();

    void SetInfo(TDSPRateInfo& Record) override;
    void ResetState() override { Setup(); }
    void Process() override;

    void SetEffectMix(float Mix);
    // Kept for the card; the sweep's swing is fixed by the base length.
    void SetModDepth(float Depth) { ModDepth = Depth; }
    void SetModFrequency(float Hz);
    void Clear();

    float BaseDelay = kBaseDelay;
    std::array<TDSPSTK_DelayL, 2> Lines;
    std::array<TSineOsc2, 2> Mods;
    float BaseLength = kBaseDelay;
    float ModDepth = 0.05f;
    std::array<float, 2> ChannelOutputs{};
    float EffectMix = 0.5f;

private:
    void Setup();
};

// Two lines read 500 samples apart and swept at the shift rate, cross-faded so the jump of
// each read head falls where its weight is 0.
class TDSPSTK_PitShift : public TDSPSTK_Stk {
public:
    TDSPSTK_PitShift();

    void SetInfo(TDSPRateInfo& Record) override;
    void Process() override;

    void SetEffectMix(float Mix);
    void SetShift(float Ratio);

    std::array<TDSPSTK_DelayL, 2> Lines;
    std::array<float, 2> Delays{12.0f, 512.0f};
    std::array<float, 2> Envelopes{1.0f, 0.0f};
    float EffectMix = 0.5f;
    float SweepRate = 1.0f;
};

// Six parallel combs into three all-passes, a one-pole low-pass and three more all-passes
// that give the left and right outputs.
class TDSPSTK_NRev : public TDSPSTK_Reverb {
public:
    static constexpr std::array<int32_t, 6> kCombLengths{1433, 1601, 1867, 2053, 2251, 2399};
    static constexpr std::array<int32_t, 8> kAllPassLengths{347, 113, 37, 59, 53, 43, 37, 29};

    TDSPSTK_NRev();

    void SetInfo(TDSPRateInfo& Record) override;
    // Rebuilds and clears every line for the current rate (owner's thread); a time that is not
    // above 0 would make the combs grow without bound, so it is ignored.
    void SetT60(float Seconds);
    void Clear();
    void Process() override;
    // Frames samples from In to Out (each Stride floats apart), every sample as Process gives
    // it; the state after is as after Frames Process calls.
    void RunBlock(const float* In, float* Out, int32_t Frames, int32_t Stride = 1);

    // A base length scaled to a rate and moved to the next odd prime.
    static int32_t ScaledLength(int32_t Length, int32_t SampleRate);

    float T60 = 0.05f;
    std::array<TDSPSTK_DElay, 8> AllPasses;
    std::array<TDSPSTK_DElay, 6> Combs;
    float AllpassCoefficient = 0.7f;
    std::array<float, 6> CombCoefficients{};
    float LowpassState = 0.0f;
};
