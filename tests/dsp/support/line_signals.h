#pragma once

#include <random>
#include <vector>

#include "dsp/dsp_control.h"

namespace dsp_test {

// An impulse, silence, then white noise: shows both the impulse response and the steady state.
inline std::vector<float> ImpulseThenNoise(size_t Length, unsigned Seed = 7)
{
    std::vector<float> x(Length, 0.0f);
    x[0] = 1.0f;
    std::mt19937 rng(Seed);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (size_t i = Length / 2; i < Length; ++i)
        x[i] = noise(rng);
    return x;
}

// A node's output for each input sample, one Process per sample.
inline std::vector<float> Render(TDSPControl& Node, const std::vector<float>& X)
{
    std::vector<float> y;
    y.reserve(X.size());
    for (float v : X) {
        float s = v;
        Node.ProcessValue(s);
        y.push_back(s);
    }
    return y;
}

} // namespace dsp_test
