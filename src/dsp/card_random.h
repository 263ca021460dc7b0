#pragma once

#include <cmath>
#include <cstdint>

namespace dsp {

// Seed every fresh engine starts from, so two renders of one song draw the same numbers.
constexpr uint64_t kCardRandomSeed = 0x2545F4914F6CDD1Dull;

// A card's own random source (xorshift64*): no shared state, no lock, no allocation, so render
// code can draw from it and offline renders repeat. The owning card may set another seed.
class CardRandom {
public:
    CardRandom() = default;
    explicit CardRandom(uint64_t Seed) { SetSeed(Seed); }

    // 0 would keep the generator at 0 for ever; it stands for the default seed.
    void SetSeed(uint64_t Seed) { State = Seed != 0 ? Seed : kCardRandomSeed; }

    // 0 <= r < 1 in 53 bits, as the process-wide generator gives.
    double Next() { return double(NextBits() >> 11) * 0x1p-53; }
    // 0 <= r < 1 in 24 bits: exact in a float, never 1.
    float NextFloat() { return float(NextBits24()) * 0x1p-24f; }
    // The 24-bit draw NextFloat scales, for code that compares it as an integer (see DrawsBelow).
    uint32_t NextBits24() { return uint32_t(NextBits() >> 40); }

private:
    uint64_t NextBits()
    {
        State ^= State >> 12;
        State ^= State << 25;
        State ^= State >> 27;
        return State * 0x2545F4914F6CDD1Dull;
    }

    uint64_t State = kCardRandomSeed;
};

// How many 24-bit draws D make float(D) * 0x1p-24f < Chance, so that D < DrawsBelow(Chance)
// decides as NextFloat() < Chance: none for a chance <= 0 or NaN, all 2^24 for one near or
// above 1. Every D * 2^-24 is exact, so the draws below are those under Chance * 2^24.
inline uint32_t DrawsBelow(float Chance)
{
    if (!(Chance > 0.0f)) return 0;
    if (Chance >= 1.0f) return uint32_t(1) << 24;
    return uint32_t(std::ceil(double(Chance) * 0x1p24));
}

} // namespace dsp
