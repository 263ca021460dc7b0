#pragma once

#include <cstdint>
#include <cstring>

namespace dsp {

// Four floats in one SSE register through GCC's vector extensions, loaded from and stored to
// plain arrays so that the classes holding them keep their ordinary layout and alignment.
using Float4 = float __attribute__((vector_size(16)));
using Int4 = int32_t __attribute__((vector_size(16)));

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

// Out[j] = Value for j < N, four at a time: at -O2 a plain fill stays one store per sample.
inline void Fill4(float* Out, int32_t N, float Value)
{
    const Float4 v{Value, Value, Value, Value};
    int32_t j = 0;
    for (; j + 4 <= N; j += 4)
        Store4(Out + j, v);
    for (; j < N; ++j)
        Out[j] = Value;
}

// Out[j] = Level(float(P + j)) * Velocity for j < Run, four at a time; Level is a closed
// form of the position that takes a float or a Float4 and rounds the same in every lane.
// Returns the last level (Run > 0).
template <class LevelAt> float FillLevels(float* Out, int32_t P, int32_t Run, float Velocity, LevelAt Level)
{
    int32_t j = 0;
    for (; j + 4 <= Run; j += 4)
        Store4(Out + j, Level(__builtin_convertvector(Int4{0, 1, 2, 3} + (P + j), Float4)) * Velocity);
    for (; j < Run; ++j)
        Out[j] = Level(float(P + j)) * Velocity;
    return Level(float(P + Run - 1));
}

// Runs Step(lanes, j) over j < N, four lanes a step and then one: Step reads and writes its
// lanes through Get and Put, so one body serves both widths with the same arithmetic per sample.
struct OneLane {
    static float Get(const float* P) { return *P; }
    static void Put(float* P, float V) { *P = V; }
};
struct FourLanes {
    static Float4 Get(const float* P) { return Load4(P); }
    static void Put(float* P, Float4 V) { Store4(P, V); }
};
template <class Step> void Lanes(int32_t N, Step S)
{
    int32_t j = 0;
    for (; j + 4 <= N; j += 4)
        S(FourLanes{}, j);
    for (; j < N; ++j)
        S(OneLane{}, j);
}

} // namespace dsp
