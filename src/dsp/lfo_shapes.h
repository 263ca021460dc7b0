#pragma once

#include <cstdint>

#include "dsp/card_random.h"

// Value of LFO wave shape Shape (0..31; any other number is the sine) at phase X. The noise
// shapes (28, 29, 31) draw from Random: render code passes its card's own source.
float WaveShapeValue(int8_t Shape, float X, dsp::CardRandom& Random);
// As above, the noise shapes drawing from the process-wide fnd::Random: not for render code.
float WaveShapeValue(int8_t Shape, float X);

// Timed attack-decay-sustain-release envelope, one tick per call of Next.
class TEnvelope {
public:
    static constexpr int16_t kAttack = 1;
    static constexpr int16_t kDecay = 2;
    static constexpr int16_t kSustain = 3;
    static constexpr int16_t kRelease = 4;
    static constexpr int16_t kFade = 5; // down to 0 before a retriggered attack
    static constexpr int16_t kIdle = 99;
    // Lengths are stored plus one. Cards set them from milliseconds up to about 8 s at the
    // highest rates, so they are 32-bit; anything beyond holds here instead of wrapping.
    static constexpr int32_t kMaxTicks = 1 << 30;

    void SetAttackTicks(int32_t Ticks) { AttackTicks = Stored(Ticks); }
    void SetDecayTicks(int32_t Ticks) { DecayTicks = Stored(Ticks); }
    void SetSustainTicks(int32_t Ticks) { SustainTicks = Stored(Ticks); }
    void SetReleaseTicks(int32_t Ticks) { ReleaseTicks = Stored(Ticks); }
    void SetSustainLevel(float Value) { SustainLevel = Value; }
    void Trigger();
    void Release();
    float Next();

    int32_t AttackTicks = 1;
    int32_t DecayTicks = 1;
    int32_t SustainTicks = 1;
    int32_t ReleaseTicks = 1;
    int16_t State = kIdle;
    float Level = 0.0f;
    float SustainLevel = 0.0f;
    float Step = 0.0f;
    int32_t SustainCounter = 0;

private:
    static int32_t Stored(int32_t Ticks)
    {
        return (Ticks < 0 ? 0 : Ticks > kMaxTicks ? kMaxTicks : Ticks) + 1;
    }
};
