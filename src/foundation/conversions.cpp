/*
 * Holds the longer conversions between pitch, time, level and gain, with the power functions they
 * rest on. Most compute in double and narrow to float at the end, and where that narrowing happens
 * is part of the result. The functions share no state and handle zero or out-of-range input by
 * returning fixed values in the cases they test for.
 */
#include "foundation/conversions.h"

namespace {
// Below this gain LinToDb gives its floor of -60 dB.
constexpr double kLinToDbFloorGain = 0.000999999814666808;
constexpr float kMinLevel = 0.000999f;
constexpr float kMinLevelGain = 0.0000999f;
} // namespace

int32_t FloorIntF(double x)
{
    // The first rounding goes towards zero, the second line steps down if that landed above x:
    // -2.5 gives -2, then -3. An exact 3.0 gives 2, as 2.5 rounds to the even 2.
    const int32_t t = x >= 0 ? RoundD(x - 0.5) : RoundD(x + 0.5);
    return x - double(t) < 0 ? t - 1 : t;
}

int32_t RoundToMultiple(int32_t value, int32_t step)
{
    if (step == 0) return 0;
    // Halfway quotients go to the even one: 5 in steps of 2 is 2.5, so 4, while 7 is 3.5, so 8.
    return step * RoundF(float(double(value) / double(step)));
}

double IntPowerF(float base, int32_t exponent)
{
    // Negated as unsigned because the lowest int32 has no positive counterpart.
    uint32_t n = exponent < 0 ? 0u - uint32_t(exponent) : uint32_t(exponent);
    double result = 1.0;
    double square = base;
    while (n != 0) {
        // Squares the base once per exponent bit: exponent 5 (binary 101) multiplies base^1 by
        // base^4.
        if (n & 1u) result *= square;
        square *= square;
        n >>= 1;
    }
    return exponent < 0 ? 1.0 / result : result;
}

float PowerF(float base, float exponent)
{
    if (exponent == 0) return 1.0f;
    if (base == 0 && exponent > 0) return 0.0f;
    // Whole exponents avoid the logarithm, which has no value for a negative base. The bound keeps
    // the cast to int32 defined.
    if (std::fabs(double(exponent)) <= 2147483647.0 && std::trunc(exponent) == exponent)
        return float(IntPowerF(base, int32_t(exponent)));
    return float(std::exp(double(exponent) * std::log(double(base))));
}

float PowerFastF(float base, float exponent)
{
    if (exponent == 0) return 1.0f;
    if (base == 0 && exponent > 0) return 0.0f;
    return float(std::exp(double(exponent) * std::log(double(base))));
}

float SinhF(float x)
{
    const double h = 0.5 * std::exp(double(x));
    if (h == 0) return 0.0f;
    return float(h - 0.25 / h);
}

float HzToNote(float hz)
{
    // 440 Hz times the constant is about 64, six octaves or 72 semitones; minus 3 gives note 69.
    return float(std::log2(double(hz) * double(kInv6875F)) / std::log2(double(kSemitoneRatioF)) - 3.0);
}

float FastHzToNote(float hz) { return LogNF(kSemitoneRatioF, hz * kInv6875F) - 3.0f; }

float AbsCentsToHz(float cents) { return float(kAbsCentsRefHz * PowerF(2.0f, float(double(cents) / 1200.0))); }

float HzToAbsCents(float hz) { return float(1200.0 * std::log2(double(float(double(hz) / kAbsCentsRefHz)))); }

float PitchRatio(int32_t sampleRate, float note, float periodSamples)
{
    // The distance in semitones from the period's own pitch to the note, turned into a ratio: 100
    // samples at 48000 is 480 Hz, so note 69 (440 Hz) gives about 0.917.
    const float d = note - FastHzToNote(float(double(sampleRate) / double(periodSamples)));
    return float(std::exp(double(d) * double(kInv12F) * double(kLn2F)));
}

float SecToTimecents(float seconds)
{
    if (seconds <= 0) return kMinTimecents;
    return float(1200.0 * std::log2(double(seconds)));
}

float MsToTimecents(float ms)
{
    if (ms <= 0) return kMinTimecents;
    return SecToTimecents(float(double(ms) / 1000.0));
}

float TimecentsToSec(float timecents) { return PowerF(2.0f, timecents * kInv1200F); }

float LinToDb(float x)
{
    if (double(x) < kLinToDbFloorGain) return -60.0f;
    return float(20.0 * std::log10(double(x)));
}

float LevelToLin(float level)
{
    const float a = std::fabs(level);
    if (a < kMinLevel) return 0.0f;
    // Level 0.5 becomes -30 dB, a gain of about 0.0316; the sign is put back afterwards.
    const float gain = DbToLin(a * 60.0f - 60.0f);
    return level < 0 ? -gain : gain;
}

int32_t LinToLevel(float gain)
{
    const float a = std::fabs(gain);
    if (a < kMinLevelGain) return 0;
    const double sign = gain < 0 ? -1.0 : 1.0;
    // The result is in thousandths, unlike the level LevelToLin takes: a gain of 0.0316 is about
    // -30 dB and gives 500, and -1 gives -1000.
    return RoundF(float(sign * ((double(LinToDb(a)) + 60.0) / 60.0) * 1000.0));
}
