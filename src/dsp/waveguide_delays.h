#pragma once

#include "dsp/card_random.h"
#include "dsp/delay_lines.h"
#include "dsp/owned_block.h"

// Waveguide loop: the write moves one sample per tick through a loop of D samples, averaging
// neighbours (the string's loss), while the read moves at ReadStep, which tunes the loop.
class TDSPWaveguideDelay : public dsp::DelayRoutines<TDSPWaveguideDelay, TDSPFractionalLoopDelay> {
public:
    TDSPWaveguideDelay() { SetDelay(DelaySetting); }

    void SetDelay(float Units) override;
    void BuffersChanged() override;
    void ReleaseBuffers() override;

    template <bool Lazy = true> float Step(float X) { return WaveguideStep<false, false, Lazy>(X); }
    // The own-block render takes probability and FM offset from their own blocks.
    void OwnBlockControls(int32_t Index)
    {
        if (const float* p = ProbabilityBlock.Data()) SetProbability(p[Index]);
        if (const float* f = FMOffsetBlock.Data()) SetFMOffset(f[Index]);
    }

    dsp::OwnedBlock ProbabilityBlock;
    dsp::OwnedBlock FMOffsetBlock;
    // The gated writes draw from the loop's own source, so renders repeat.
    void SetSeed(uint64_t Seed) { Random.SetSeed(Seed); }
    dsp::CardRandom Random;

protected:
    template <bool Gated, bool Modulated, bool Lazy> float WaveguideStep(float X)
    {
        const int32_t d = LoopLength;
        int32_t w = WritePosition;
        if (!Gated || Random.Next() < Probability) {
            const float previous = Entry<Lazy>(w == 0 ? d - 1 : w - 1);
            float& s = EntryToWrite<Lazy>(w);
            s = ((s + previous) * 0.5f) * Feedback + X;
        }
        if (++w >= d) w = 0;
        WritePosition = w;
        const float length = float(d);
        float read = ReadPosition;
        if constexpr (Modulated) read = dsp::WrapInto(read + FMOffset, length);
        const float y = LoopAt<Lazy>(read, d);
        ReadPosition = dsp::WrapInto(ReadPosition + ReadStep, length);
        return y;
    }
};

// Writes its loop only with the chance Probability, so a loop can be left to ring unchanged.
class TDSPWaveGuideDelay2 : public dsp::DelayRoutines<TDSPWaveGuideDelay2, TDSPWaveguideDelay> {
public:
    template <bool Lazy = true> float Step(float X) { return WaveguideStep<true, false, Lazy>(X); }
};

// Reads at the read position moved by FMOffset samples; always writes.
class TDSPWaveGuideDelayFM1 : public dsp::DelayRoutines<TDSPWaveGuideDelayFM1, TDSPWaveGuideDelay2> {
public:
    template <bool Lazy = true> float Step(float X) { return WaveguideStep<false, true, Lazy>(X); }
};

class TDSPWaveGuideDelayFM2 : public dsp::DelayRoutines<TDSPWaveGuideDelayFM2, TDSPWaveGuideDelay2> {
public:
    template <bool Lazy = true> float Step(float X) { return WaveguideStep<true, true, Lazy>(X); }
};
