#pragma once

// The one rounding rule of the program and its unit conversions. Rounding follows the
// processor's default mode (nearest, halves to even); the fast integer parts are one such
// rounding of x shifted by a half, so exact odd integers land one step off by design.

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(__x86_64__)
#include <emmintrin.h>
#define TLV_HAVE_SSE2 1
#endif

// Float constants, used at single precision.
inline constexpr float kLn2Over12F = 0.0577622652f;
inline constexpr float kInv6875F = 0.14545454f;
inline constexpr float kSemitoneRatioF = 1.0594631f;
inline constexpr float kInv1200F = 0.00083333335f;
inline constexpr float kInv12F = 0.083333336f;
inline constexpr float kLn2F = 0.6931472f;
inline constexpr float kLn10F = 2.3025851f;
// Frequency of absolute cent 0 (extended constant).
inline constexpr double kAbsCentsRefHz = 8.176;
// Timecents that stand for a time of zero or less.
inline constexpr float kMinTimecents = -13160.0f;

// ---- rounding and integer parts ----

inline int32_t RoundD(double x)
{
#ifdef TLV_HAVE_SSE2
    return _mm_cvtsd_si32(_mm_set_sd(x));
#else
    return static_cast<int32_t>(std::nearbyint(x));
#endif
}

inline int32_t RoundF(float x)
{
#ifdef TLV_HAVE_SSE2
    return _mm_cvtss_si32(_mm_set_ss(x));
#else
    return static_cast<int32_t>(std::nearbyintf(x));
#endif
}
inline int32_t FastRound(float x) { return RoundF(x); }

namespace fnd::detail {
// x shifted by +-0.5 in double is exact for every float, so the halves-to-even rule alone
// decides results that land on a half.
inline int64_t RoundShifted64(double shifted)
{
#ifdef TLV_HAVE_SSE2
    return _mm_cvtsd_si64(_mm_set_sd(shifted));
#else
    return static_cast<int64_t>(std::nearbyint(shifted));
#endif
}
// Floats of this size and above are even integers: their shifted rounding is x itself.
inline constexpr float kAllIntegral = 0x1p52f;
} // namespace fnd::detail

inline int32_t FloorF(float x) { return RoundD(double(x) - 0.5); }
inline int32_t FastFloor(float x) { return FloorF(x); }
// Kept for its callers: part of the rounding family.
inline int32_t FastFloor2(float x) { return FloorF(x); }

inline int32_t TruncF(float x) { return x >= 0 ? RoundD(double(x) - 0.5) : RoundD(double(x) + 0.5); }
inline int32_t FastTrunc(float x) { return TruncF(x); }

// Signed fraction; 1.0 / -1.0 at exact odd integers. Held as a float, so no integer overflow.
inline float FracF(float x)
{
    if (!(std::fabs(x) < fnd::detail::kAllIntegral)) return x - x;
    const double shifted = x >= 0 ? double(x) - 0.5 : double(x) + 0.5;
    return float(double(x) - double(fnd::detail::RoundShifted64(shifted)));
}
// Kept for its callers: part of the rounding family.
inline float FastFrac(float x) { return FracF(x); }

// Fraction in 0..1, exactly 1.0 at odd integers.
inline float FastFracPos(float x)
{
    if (!(std::fabs(x) < fnd::detail::kAllIntegral)) return x - x;
    return float(double(x) - double(fnd::detail::RoundShifted64(double(x) - 0.5)));
}

inline int32_t RoundAwayF(float x) { return x >= 0 ? RoundD(double(x) + 0.5) : RoundD(double(x) - 0.5); }
// Kept for its callers: part of the rounding family.
inline int32_t FastCeil(float x) { return RoundAwayF(x); }

// Kept for its callers: part of the rounding family.
int32_t FloorIntF(double x);

inline int32_t TruncD(double x)
{
    int32_t r = RoundD(x);
    if (x >= 0 ? double(r) > x : double(r) < x) r += x >= 0 ? -1 : 1;
    return r;
}
// Kept for its callers: part of the rounding family.
inline int32_t TruncDX(double x) { return TruncD(x); }

int32_t RoundToMultiple(int32_t value, int32_t step);

// ---- powers, logarithms and angles ----

double IntPowerF(float base, int32_t exponent);
float PowerF(float base, float exponent);
float PowerFastF(float base, float exponent);

inline float Log10F(float x) { return float(std::log10(double(x))); }
inline float Log2F(float x) { return float(std::log2(double(x))); }
inline float LogNF(float base, float x) { return float(std::log2(double(x)) / std::log2(double(base))); }
inline double Log10X(double x) { return std::log10(x); }
inline double Log2X(double x) { return std::log2(x); }
inline double LogNX(double base, double x) { return std::log2(x) / std::log2(base); }

inline float TanF(float x) { return float(std::tan(double(x))); }
inline double TanX(double x) { return std::tan(x); }
inline double TanSafeX(double x) { return x == 0 ? 0.0 : std::sin(x) / std::cos(x); }
// Kept for its callers: part of the trigonometry family.
inline float CotanF(float x) { return float(1.0 / std::tan(double(x))); }
inline double CotanX(double x) { return 1.0 / std::tan(x); }
inline float ArcTan2F(float y, float x) { return float(std::atan2(double(y), double(x))); }
inline double ArcTan2X(double y, double x) { return std::atan2(y, x); }
inline float ArcSinF(float x) { return ArcTan2F(x, float(std::sqrt(1.0 - double(x) * x))); }
inline float ArcCosF(float x) { return ArcTan2F(float(std::sqrt(1.0 - double(x) * x)), x); }
inline void SinCosF(double angle, double& sine, double& cosine)
{
    sine = std::sin(angle);
    cosine = std::cos(angle);
}
float SinhF(float x);

// ---- pitch and frequency ----

inline float NoteToHz(float note) { return float(6.875 * std::exp((double(note) + 3.0) * double(kLn2Over12F))); }
inline float FastNoteToHz(float note) { return NoteToHz(note); }
inline float ScaledNoteToHz(float note, float scale) { return float(double(scale) * NoteToHz(note)); }
float HzToNote(float hz);
float FastHzToNote(float hz);
float AbsCentsToHz(float cents);
float HzToAbsCents(float hz);
float PitchRatio(int32_t sampleRate, float note, float periodSamples);

// ---- timecents ----

float SecToTimecents(float seconds);
float MsToTimecents(float ms);
inline int32_t MsToTimecentsInt(float ms) { return RoundF(MsToTimecents(ms)); }
float TimecentsToSec(float timecents);
inline float TimecentsToMs(float timecents) { return float(1000.0 * TimecentsToSec(timecents)); }
inline int32_t TimecentsToMsInt(float timecents) { return RoundF(TimecentsToMs(timecents)); }

// ---- decibels and levels (level 0..1 spans -60..0 dB) ----

float LinToDb(float x);
inline float DbToLin(float db) { return float(std::exp(double(db) * double(0.05f) * double(kLn10F))); }
inline float CentibelToLin(float cb) { return DbToLin(cb * 0.1f); }
float LevelToLin(float level);
int32_t LinToLevel(float gain);

// ---- small utilities ----

inline int8_t SignF(float x) { return x > 0 ? 1 : -1; }
inline int16_t SignSmallF(float x) { return x > 0 ? 1 : -1; }

// Min wins when Min > Max.
inline void ClampF(float& value, float min, float max)
{
    if (value < min)
        value = min;
    else if (value > max)
        value = max;
}
// Kept for its callers: the 16-bit member of the clamp family.
inline void ClampSmallInt(int16_t& value, int16_t min, int16_t max)
{
    if (value < min)
        value = min;
    else if (value > max)
        value = max;
}

inline float MapRangeF(float value, float inLo, float inHi, float outLo, float outHi)
{
    if (inHi == inLo) return outLo;
    return float(double(outLo) + (double(value) - inLo) / (double(inHi) - inLo) * (double(outHi) - outLo));
}

inline float ReciprocalF(float x) { return x == 0 ? 0.0f : float(1.0 / double(x)); }

// Zero of either sign and denormals become +0; only the exponent bits are looked at.
inline void FlushDenormal(float& value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    if ((bits & 0x7F800000u) == 0) value = 0.0f;
}

// Default of callback variables, so they can be called without a test.
inline void DoNothing() {}
