#pragma once

// Noise source of the physical models: 33 types, the routine of the current type bound once
// when the type is set so the per-sample call makes no choice.

#include <cstdint>

#include "dsp/card_random.h"
#include "dsp/stk_bases.h"

class TDSPSTK_Noise : public TDSPSTK_Stk {
public:
    static constexpr int8_t kMaxType = 32;

    TDSPSTK_Noise();

    // Always type 0, whatever type is bound.
    void Process() override;
    // One sample of the bound type into the output sample.
    void Generate() { (this->*Generator)(); }

    void SetAmount(int32_t Value);
    // The type is taken as a signed byte: negative becomes 0, above 32 becomes 32.
    void SetNoiseType(int32_t Type);
    // Moves the table read position to the start of the current type's window.
    void ResetTablePosition();
    // The random values of the R and N types come from this node's own generator.
    void SetRandomSeed(uint64_t Seed) { Random.SetSeed(Seed); }

    int32_t Amount = 1000;
    uint32_t Seed = 1;
    float InputWeight = 0.25f;
    float FeedbackWeight = 0.75f;
    int32_t TablePosition = 0;
    int32_t WindowStart = 0;
    int32_t WindowEnd = 16383;
    int8_t NoiseType = 0;
    float Gain = 20.0f;

private:
    using TGenerator = void (TDSPSTK_Noise::*)();

    void Counted();       // 0, 16..32
    void Uniform();       // 1
    void UniformSmooth(); // 2
    void Lcg1();          // 3
    void Lcg1Smooth();    // 4
    void Lcg2();          // 5
    void Lcg3Smooth();    // 6
    void Skewed();        // 7
    void SkewedSmooth();  // 8
    void Plain();         // 9
    void Table();         // 10..15

    float Smooth(float V) const { return InputWeight * V + FeedbackWeight * OutputValue; }
    // R: uniform in [0, 1).
    float NextR() { return Random.NextFloat(); }
    // U(s) of the congruential types, about -1..1.
    static float SeedValue(uint32_t S) { return float(double(S) / 4294967295.0 * 0.9999999 * 2.0 - 1.0); }
    float SkewedValue();

    TGenerator Generator = &TDSPSTK_Noise::Counted;
    dsp::CardRandom Random;
};
