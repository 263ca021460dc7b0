#pragma once

#include <cstring>

namespace dsp {

// Four floats in one SSE register through GCC's vector extensions, loaded from and stored to
// plain arrays so that the classes holding them keep their ordinary layout and alignment.
using Float4 = float __attribute__((vector_size(16)));

inline Float4 Load4(const float* P)
{
    Float4 v;
    std::memcpy(&v, P, sizeof v);
    return v;
}

inline void Store4(float* P, Float4 V) { std::memcpy(P, &V, sizeof V); }

// {0, v0, v1, v2}: each lane takes its left neighbour's value.
inline Float4 ShiftUp1(Float4 V) { return __builtin_shufflevector(Float4{}, V, 0, 4, 5, 6); }

// {0, 0, v0, v1}.
inline Float4 ShiftUp2(Float4 V) { return __builtin_shufflevector(Float4{}, V, 0, 1, 4, 5); }

// Lane i holds the sum over j <= i of V_j * Pole^(i - j): four chained one-pole steps run as
// one prefix scan. Pole2 is Pole squared.
inline Float4 PoleScan(Float4 V, float Pole, float Pole2)
{
    V += ShiftUp1(V) * Pole;
    return V + ShiftUp2(V) * Pole2;
}

} // namespace dsp
