#pragma once

#include <cmath>
#include <cstdint>
#include <memory>

#include "dsp/computed_oscillators.h"
#include "dsp/oscillator_base.h"
#include "dsp/oscillator_steps.h"

namespace dsp {

// Uniform draws 0 <= r < 1 for per-sample noise. Each thread keeps its own generator,
// seeded from the process-wide one on its first draw, so rendering writes no shared
// memory per sample.
inline thread_local uint64_t tNoiseState = 0;

void SeedNoiseDraws();

inline float NoiseDraw()
{
    if (tNoiseState == 0) SeedNoiseDraws();
    uint64_t z = (tNoiseState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return float(z >> 40) * 0x1p-24f; // 24 bits: exact in a float, never 1
}

template <class Derived> using TNoiseSource = TOscillatorSteps<Derived, TDSPBaseOscillator>;

} // namespace dsp

// White noise, -1..1; ignores pitch, and its block routines ignore the amplitude input.
class TNoiseOsc1 final : public dsp::TNoiseSource<TNoiseOsc1> {
public:
    float Value() const { return 2.0f * dsp::NoiseDraw() - 1.0f; }
    void ProcessBlock() override;
    void ProcessInputBuffer() override;
    void ProcessInputSample() override;
};

// The mean of eight draws, -1..1, clustered about 0.
class TGaussianNoiseOsc1 final : public dsp::TNoiseSource<TGaussianNoiseOsc1> {
public:
    float Value() const
    {
        float sum = 0.0f;
        for (int k = 0; k < kDraws; ++k)
            sum += dsp::NoiseDraw();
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
            HeldValue = 2.0f * dsp::NoiseDraw() - 1.0f;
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
        const float r1 = dsp::NoiseDraw();
        const float r2 = dsp::NoiseDraw();
        Phase += (2.0f * r1 - 1.0f) * ((r2 - 0.5f) * 0.2f);
        return std::sin(kTwoPiF * Phase);
    }
};

// One-sided noise: 0..1 with mean 2/3.
class TNoiseOsc5 final : public dsp::TNoiseSource<TNoiseOsc5> {
public:
    float Value() const
    {
        const float r = dsp::NoiseDraw();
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
