#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace efx_test {

// Interleaved stereo noise in -Level..Level, the same for the same seed.
inline std::vector<float> Noise(size_t Frames, uint32_t Seed, float Level = 0.5f)
{
    std::mt19937 gen(Seed);
    std::uniform_real_distribution<float> d(-Level, Level);
    std::vector<float> v(2 * Frames);
    for (float& x : v)
        x = d(gen);
    return v;
}

} // namespace efx_test
