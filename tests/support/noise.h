#pragma once

// Reproducible test and benchmark signals.

#include <cstddef>
#include <random>
#include <vector>

namespace tlv_test {

// Uniform noise in -Amplitude..Amplitude, the same for the same seed.
inline std::vector<float> UniformNoise(size_t N, float Amplitude, unsigned Seed)
{
    std::mt19937 gen(Seed);
    std::uniform_real_distribution<float> d(-Amplitude, Amplitude);
    std::vector<float> v(N);
    for (auto& x : v)
        x = d(gen);
    return v;
}

} // namespace tlv_test
