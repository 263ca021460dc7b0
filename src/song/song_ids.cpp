/*
 * Draws ids from one generator shared by the whole process, seeded from the steady clock on first
 * use unless SeedIds replaces that state.
 */
#include "song/song_ids.h"

#include <chrono>
#include <random>

namespace {

std::mt19937_64& Generator()
{
    static std::mt19937_64 generator(uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    return generator;
}

} // namespace

int32_t song::RandomId(int32_t range)
{
    // A range of 1 or less gives 0 without advancing the generator.
    if (range <= 1) return 0;
    return std::uniform_int_distribution<int32_t>(0, range - 1)(Generator());
}

void song::SeedIds(uint64_t seed) { Generator().seed(seed); }
