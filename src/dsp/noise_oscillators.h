#pragma once

#include <cmath>
#include <cstdint>
#include <memory>

#include "dsp/card_random.h"
#include "dsp/computed_oscillators.h"
#include "dsp/oscillator_base.h"
#include "dsp/oscillator_steps.h"

namespace dsp {

// Noise sources draw from a seeded source of their own: renders repeat, and rendering
// writes no shared memory per sample.
class TNoiseBase : public TDSPBaseOscillator {
public:
    void SetSeed(uint64_t Seed) { Random.SetSeed(Seed); }

protected:
    float Draw() { return Random.NextFloat(); } // 0 <= r < 1

    CardRandom Random;
};

template <class Derived> using TNoiseSource = TOscillatorSteps<Derived, TNoiseBase>;

} // namespace dsp

// White noise, -1..1; ignores pitch, and its block routines ignore the amplitude input.
class TNoiseOsc1 final : public dsp::TNoiseSource<TNoiseOsc1> {
public:
    float Value() { return 2.0f * Draw() - 1.0f; }
    void ProcessBlock() override;
    void ProcessInputBuffer() override;
    void ProcessInputSample() override;
};

// The mean of eight draws, -1..1, clustered about 0.
class TGaussianNoiseOsc1 final : public dsp::TNoiseSource<TGaussianNoiseOsc1> {
public:
    float Value()
    {
        float sum = 0.0f;
        for (int k = 0; k < kDraws; ++k)
            sum += Draw();
        return sum / float(kDraws) * 2.0f - 1.0f;
    }
    static constexpr int kDraws = 8;
};

// Sample and hold: a new value at each cycle start and at each pulse-width crossing.
class TNoiseOsc2 final : public dsp::TNoiseSource<TNoiseOsc2> {
public:
    float Value()
    {
        const uint8_t edge = FracF(Phase) > PulseWidth ? 1 : 255;
        if (edge != HalfCycleState) {
            HeldValue = 2.0f * Draw() - 1.0f;
            HalfCycleState = edge;
        }
        return HeldValue;
    }
};

// A sine whose phase takes a random step of at most 0.1 cycle each sample.
class TNoiseOsc4 final : public dsp::TNoiseSource<TNoiseOsc4> {
public:
    float Value()
    {
        const float r1 = Draw();
        const float r2 = Draw();
        Phase += (2.0f * r1 - 1.0f) * ((r2 - 0.5f) * 0.2f);
        return std::sin(kTwoPiF * Phase);
    }
};

// One-sided noise: 0..1 with mean 2/3.
class TNoiseOsc5 final : public dsp::TNoiseSource<TNoiseOsc5> {
public:
    float Value()
    {
        const float r = Draw();
        return r * (2.0f - r);
    }
};

// Plays a table of noise values filled once, from its own seeded generator or the
// process-wide one, averaging a number of draws per value; a rising sync input restarts it.
class TNoiseOscillator final : public TDSPBaseOscillator {
public:
    TNoiseOscillator();
    ~TNoiseOscillator() override;

    void SetAverageCount(int32_t N) { AverageCount = N <= 0 ? 1 : N; }
    void SetSeed(uint32_t Value) { Seed = Value; }
    void SetUseSystemRandom(bool Flag) { UseSystemRandom = Flag; }
    void Fill();

    void ProcessInPlace(float* Buffer) override;
    void ProcessInputBuffer() override;
    void ProcessInputSample() override;
    static void SyncInputsBlock(TDSPControl& Self);
    static void SyncInputsSample(TDSPControl& Self);

    static constexpr int32_t kTableLength = 16000;
    static constexpr int32_t kTableSpare = 64;

    bool UseSystemRandom = false;
    int32_t AverageCount = 1;
    uint32_t Seed = 0;
    int32_t TableLength = kTableLength;
    std::unique_ptr<float[]> Table;

private:
    float Next()
    {
        const float v = Table[TablePosition];
        if (++TablePosition >= TableLength) TablePosition = 0;
        return v;
    }
    void Sync(float X)
    {
        if (X > 0.0f && TriggerMemory <= 0.0f) TablePosition = 0;
        TriggerMemory = X;
    }
};
