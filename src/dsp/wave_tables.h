#pragma once

#include <cstdint>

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
// Values[i] *= Curve at Values[i]: a gain taken from the curve at the value itself.
void ApplyCurveTable(float* Values, const float* Curve, int32_t N);
float DbCurveValue(float X);
float DbCurveInverse(float X);
// Index of a curve lookup of Value; inputs beyond the guard bands (and NaN) stay inside
// the table, below 0 reading the lower guard and above 1 the last value.
int32_t CurveIndex(float Value);
// Curve function k evaluated directly (k = 1..32).
double CurveFunction(int32_t CurveType, double X);
// Unit start: builds curve 1, so the dB-curve lookups never build on an audio thread.
void InitCurveTables();
// Frees every curve table (unit end); curve 1 is rebuilt on its next use.
void FreeCurveTables();

void NormalizePeak(float* Values, int32_t N);
void SmoothCircular(float* Values, int32_t N, int32_t Passes);
