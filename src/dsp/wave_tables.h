#pragma once

#include <cstdint>

#include "foundation/conversions.h"

// Process-wide store of generated wave tables (types 0..119) and transfer curves (1..32).
// Tables are built on first request, once, and stay read-only until FreeWaveTables.

inline constexpr int32_t kWaveTypeCount = 120;
inline constexpr int32_t kDefaultWaveType = 6; // Sine
// Zero floats behind every wave table; readers wrap to point 0 themselves.
inline constexpr int32_t kWaveTableSlack = 100;

inline constexpr int32_t kCurveTypeCount = 33; // 0 (no curve) .. 32
inline constexpr int32_t kCurvePoints = 16384;
inline constexpr int32_t kCurveGuard = 400;
inline constexpr int32_t kCurveTableFloats = 17216;
inline constexpr int32_t kCurveLastIndex = kCurveGuard + kCurvePoints + kCurveGuard - 2; // 17182

// Points of a wave type's table; out-of-range types count as the default type. Kept for its
// callers: the oscillators read the tables through their generators (its tests reach it).
int32_t WaveTableSize(int32_t Type);
const float* GetWaveTable(int32_t Type, int32_t& Size);
void InitWaveTables();
void FreeWaveTables();

using TCurveRoutine = void (*)(float& Value);
// nullptr for curve type 0 and for types 33 and above.
const float* GetCurveTable(int32_t CurveType);
const float* GetCurveFunction(int32_t CurveType, TCurveRoutine& Routine);
float DbCurveValue(float X);
float DbCurveInverse(float X);
// Index of a curve lookup of Value; inputs beyond the guard bands (and NaN) stay inside
// the table, below 0 reading the lower guard and above 1 the last value.
int32_t CurveIndex(float Value);

// Inline: the envelope stages look up every sample of every voice.
inline int32_t CurveIndexOf(float Value)
{
    const float scaled = Value * static_cast<float>(kCurvePoints);
    if (!(scaled > -kCurveGuard)) return 0; // also NaN
    if (!(scaled < kCurveLastIndex - kCurveGuard)) return kCurveLastIndex;
    return RoundF(scaled) + kCurveGuard;
}

// Values[i] *= Curve at Values[i]: a gain taken from the curve at the value itself.
// Four indices a step, each by the same comparisons and rounding as CurveIndexOf.
inline void ApplyCurveTable(float* Values, const float* Curve, int32_t N)
{
    int32_t i = 0;
#ifdef TLV_HAVE_SSE2
    const __m128 points = _mm_set1_ps(static_cast<float>(kCurvePoints));
    const __m128 low = _mm_set1_ps(static_cast<float>(-kCurveGuard));
    const __m128 high = _mm_set1_ps(static_cast<float>(kCurveLastIndex - kCurveGuard));
    const __m128i guard = _mm_set1_epi32(kCurveGuard);
    const __m128i last = _mm_set1_epi32(kCurveLastIndex);
    for (; i + 4 <= N; i += 4) {
        const __m128 v = _mm_loadu_ps(Values + i);
        const __m128 scaled = _mm_mul_ps(v, points);
        // Both masks are false for NaN, which reads index 0 as above.
        const __m128i inside = _mm_castps_si128(_mm_cmpgt_ps(scaled, low));
        const __m128i below = _mm_castps_si128(_mm_cmplt_ps(scaled, high));
        const __m128i rounded = _mm_add_epi32(_mm_cvtps_epi32(scaled), guard);
        const __m128i index =
            _mm_and_si128(inside, _mm_or_si128(_mm_and_si128(below, rounded), _mm_andnot_si128(below, last)));
        alignas(16) int32_t k[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(k), index);
        const __m128 gain = _mm_setr_ps(Curve[k[0]], Curve[k[1]], Curve[k[2]], Curve[k[3]]);
        _mm_storeu_ps(Values + i, _mm_mul_ps(v, gain));
    }
#endif
    for (; i < N; ++i)
        Values[i] = Values[i] * Curve[CurveIndexOf(Values[i])];
}
// Curve function k evaluated directly (k = 1..32).
double CurveFunction(int32_t CurveType, double X);
// Unit start: builds curve 1, so the dB-curve lookups never build on an audio thread.
void InitCurveTables();
// Builds every curve table: a card whose curve a block may change calls it on the window
// thread, so that no block builds one.
void PrepareCurveTables();
// Frees every curve table (unit end); curve 1 is rebuilt on its next use.
void FreeCurveTables();

void NormalizePeak(float* Values, int32_t N);
void SmoothCircular(float* Values, int32_t N, int32_t Passes);
