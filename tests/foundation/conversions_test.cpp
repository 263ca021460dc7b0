/*
 * Pins the numeric conversions to tables of inputs with exact or near results. The integer tables
 * carry the unusual cases: a shift by a half is followed by ties to even, so odd whole numbers can
 * land one away from the usual floor, truncation or ceiling. Alias functions are compared with
 * their counterparts instead of with numbers, so they depend on the tables for the counterparts'
 * own values. Pitch, time and level conversions are checked at known points and by round trips,
 * with tolerances where float arithmetic rounds. No test uses state left by another.
 */
#include "foundation/conversions.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

#include "platform/fpu_state.h"

namespace {

struct IntCase {
    const char* name;
    // A plain function pointer lets one table drive several converters, provided each takes a
    // float and returns int32_t.
    int32_t (*fn)(float);
    float x;
    int32_t expected;
};

TEST(Conversions, IntegerPartsFollowTheShiftedHalvesToEvenRule)
{
    // The results fit a half shift followed by rounding ties to even. FloorF(3.0) becomes 2.5 and
    // ties to 2, while FloorF(2.0) becomes 1.5 and also ties to 2. TruncF shifts toward zero (-3.0
    // becomes -2.5, then -2) and RoundAwayF away from it (3.0 becomes 3.5, then 4). Replacing
    // these with the standard floor, cast or ceil breaks the odd whole-number rows.
    const IntCase cases[] = {
        {"RoundF", RoundF, 2.5f, 2},
        {"RoundF", RoundF, 3.5f, 4},
        {"RoundF", RoundF, -2.5f, -2},
        {"RoundF", RoundF, -3.5f, -4},
        {"RoundF", RoundF, 2.4999998f, 2},
        {"FloorF", FloorF, 2.0f, 2},
        {"FloorF", FloorF, 3.0f, 2},
        {"FloorF", FloorF, 2.7f, 2},
        {"FloorF", FloorF, -0.5f, -1},
        {"FloorF", FloorF, -1.0f, -2},
        {"FloorF", FloorF, 16777215.0f, 16777214},
        {"TruncF", TruncF, 1.0f, 0},
        {"TruncF", TruncF, 1.5f, 1},
        {"TruncF", TruncF, -1.5f, -1},
        {"TruncF", TruncF, -3.0f, -2},
        {"TruncF", TruncF, 0.0f, 0},
        {"TruncF", TruncF, 2.7f, 2},
        {"RoundAwayF", RoundAwayF, 0.0f, 0},
        {"RoundAwayF", RoundAwayF, 0.2f, 1},
        {"RoundAwayF", RoundAwayF, 3.0f, 4},
        {"RoundAwayF", RoundAwayF, -0.2f, -1},
        {"RoundAwayF", RoundAwayF, 2.0f, 2},
        {"RoundAwayF", RoundAwayF, -3.0f, -4},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "(" + std::to_string(c.x) + ")");
        EXPECT_EQ(c.fn(c.x), c.expected);
    }
}

TEST(Conversions, TwinsAgreeWithTheirNames)
{
    // Odd whole numbers such as 1.0 and 3.0 matter most here: the half shift turns them into ties,
    // so a twin built on std::floor or a cast would disagree.
    for (float x : {-3.0f, -2.5f, -0.2f, 0.0f, 0.5f, 1.0f, 2.25f, 3.0f, 7.75f}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(FastRound(x), RoundF(x));
        EXPECT_EQ(FastFloor(x), FloorF(x));
        EXPECT_EQ(FastFloor2(x), FloorF(x));
        EXPECT_EQ(FastTrunc(x), TruncF(x));
        EXPECT_EQ(FastCeil(x), RoundAwayF(x));
        EXPECT_EQ(FastFrac(x), FracF(x));
        EXPECT_EQ(TruncDX(x), TruncD(x));
        EXPECT_EQ(FastNoteToHz(x), NoteToHz(x));
    }
}

TEST(Conversions, FractionsKeepTheOddIntegerQuirk)
{
    struct Case {
        float x, frac, fracPos;
    };
    // A fraction is what remains after the integer part is taken off, so 3.0 leaves 1.0 because
    // TruncF(3.0) is 2. The positive form counts up from the floor: -2.25 has floor -3 and leaves
    // 0.75. At 1e20 a float has no fractional bits and both forms give 0.
    const Case cases[] = {
        {2.25f, 0.25f, 0.25f}, {-2.25f, -0.25f, 0.75f}, {3.0f, 1.0f, 1.0f},  {-3.0f, -1.0f, 1.0f},
        {2.0f, 0.0f, 0.0f},    {-0.25f, -0.25f, 0.75f}, {1e20f, 0.0f, 0.0f}, {8388609.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(FracF(c.x), c.frac);
        EXPECT_EQ(FastFracPos(c.x), c.fracPos);
    }
}

TEST(Conversions, DoubleTruncationAndFloorInt)
{
    struct Case {
        double x;
        int32_t trunc, floorInt;
    };
    // The double versions do not copy the float rule. TruncD(3.0) stays 3, and FloorIntF lowers
    // 3.0 to 2 but leaves -3.0 at -3.
    const Case cases[] = {
        {-0.3, 0, -1},  {-0.5, 0, -1},  {-2.7, -2, -3}, {2.9999, 2, 2}, {2.7, 2, 2},
        {-3.0, -3, -3}, {-2.5, -2, -3}, {3.0, 3, 2},    {0.0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(TruncD(c.x), c.trunc);
        EXPECT_EQ(FloorIntF(c.x), c.floorInt);
    }
    EXPECT_EQ(RoundD(2.5), 2);
    EXPECT_EQ(RoundD(-3.5), -4);
}

TEST(Conversions, RoundToMultiple)
{
    // The quotient is rounded first and then multiplied back: 35 / 10 = 3.5 goes to 4 and gives
    // 40, and -14 / 4 = -3.5 goes to -4 and gives -16.
    EXPECT_EQ(RoundToMultiple(25, 10), 20); // 2.5 rounds to even
    EXPECT_EQ(RoundToMultiple(35, 10), 40);
    EXPECT_EQ(RoundToMultiple(-14, 4), -16);
    // A zero step yields 0 instead of dividing by zero.
    EXPECT_EQ(RoundToMultiple(7, 0), 0);
}

TEST(Conversions, RoundingDoesNotDependOnAChangedMxcsrOnlyOnItsMode)
{
    // Flush-to-zero as set in audio callbacks must not change any rounding result.
    plat::FpuStateGuard guard(plat::kMxcsrAllMasked | plat::kMxcsrFlushToZero | plat::kMxcsrDenormalsAreZero);
    // Both inputs are ties at the moment of rounding (3.0 is shifted to 2.5), so they would be the
    // first results to move if the rounding mode differed.
    EXPECT_EQ(RoundF(2.5f), 2);
    EXPECT_EQ(FloorF(3.0f), 2);
}

TEST(Conversions, PitchAndFrequency)
{
    EXPECT_NEAR(NoteToHz(69), 440.0f, 440.0f * FLT_EPSILON * 4);
    EXPECT_NEAR(NoteToHz(60), 261.6256f, 0.001f);
    EXPECT_NEAR(NoteToHz(0), 8.1758f, 0.0001f);
    // The semitone ratio is a float constant; its rounding alone leaves 69 - 6e-5.
    EXPECT_NEAR(HzToNote(440), 69.0f, 1e-4f);
    EXPECT_NEAR(FastHzToNote(440), 69.0f, 1e-4f);
    // The factor scales the frequency, not the note number: 440 * 0.5 = 220.
    EXPECT_NEAR(ScaledNoteToHz(69, 0.5f), 220.0f, 1e-3f);
    for (float note : {0.0f, 33.3f, 60.0f, 127.0f})
        EXPECT_NEAR(HzToNote(NoteToHz(note)), note, 1e-3f) << note;
    // Absolute cents are note numbers times 100, so 6900 is note 69.
    EXPECT_NEAR(AbsCentsToHz(6900), 440.0f, 0.1f);
    EXPECT_NEAR(HzToAbsCents(AbsCentsToHz(4321)), 4321.0f, 0.01f);
    // A 100-sample period at 44100 Hz is 441 Hz; retuning to note 69 lowers it a little.
    EXPECT_NEAR(PitchRatio(44100, 69, 100), 440.0f / 441.0f, 1e-5f);
}

TEST(Conversions, Timecents)
{
    // Zero and negative times have no logarithm, so they return a fixed floor, which corresponds
    // to about half a millisecond.
    EXPECT_EQ(MsToTimecents(0), -13160.0f);
    EXPECT_EQ(SecToTimecents(-1), -13160.0f);
    // Timecents are 1200 * log2(seconds): 2 s is one doubling, hence 1200, and 500 ms is one
    // halving, hence -1200.
    EXPECT_EQ(SecToTimecents(2), 1200.0f);
    EXPECT_NEAR(TimecentsToMs(0), 1000.0f, 1e-4f);
    EXPECT_NEAR(TimecentsToSec(-1200), 0.5f, 1e-6f);
    EXPECT_EQ(MsToTimecentsInt(500), -1200);
    EXPECT_EQ(TimecentsToMsInt(1200), 2000);
}

TEST(Conversions, DecibelsAndLevels)
{
    struct Case {
        float x, db;
    };
    // Gains at or below 0.001 stop at -60 dB, which is 20 * log10(0.001), so zero and negative
    // gains need no separate result.
    const Case linToDb[] = {{0.0f, -60}, {-1.0f, -60}, {0.001f, -60}, {0.0009f, -60}, {1.0f, 0}, {10.0f, 20}};
    for (const Case& c : linToDb)
        EXPECT_NEAR(LinToDb(c.x), c.db, 1e-5f) << c.x;
    EXPECT_NEAR(DbToLin(-6.0206f), 0.5f, 1e-5f);
    // Centibels are tenths of a decibel: -200 is -20 dB, a gain of 0.1.
    EXPECT_NEAR(CentibelToLin(-200), 0.1f, 1e-6f);

    EXPECT_EQ(LevelToLin(0.0005f), 0.0f);
    // The sign passes through, and the size of the level alone sets the gain.
    EXPECT_NEAR(LevelToLin(-1), -1.0f, 1e-6f);
    EXPECT_NEAR(LevelToLin(0.5f), 0.031623f, 1e-5f); // -30 dB

    struct LevelCase {
        float gain;
        int32_t level;
    };
    // Levels spread 60 dB over 1000 steps with unity gain at 1000. A gain of 2 is +6.02 dB, adding
    // about 100 steps, and 0.031623 is -30 dB, which is 500.
    const LevelCase levels[] = {{0.00005f, 0}, {0.0005f, 0}, {-1, -1000}, {1, 1000}, {2, 1100}, {0.031623f, 500}};
    for (const LevelCase& c : levels)
        EXPECT_EQ(LinToLevel(c.gain), c.level) << c.gain;
}

TEST(Conversions, Powers)
{
    EXPECT_EQ(PowerF(0, 2), 0.0f);
    EXPECT_EQ(PowerF(5, 0), 1.0f);
    EXPECT_EQ(PowerF(-2, 3), -8.0f);
    EXPECT_EQ(PowerF(2, -1), 0.5f);
    EXPECT_NEAR(PowerF(2, 0.5f), std::sqrt(2.0f), 1e-6f);
    EXPECT_EQ(PowerFastF(0, 3), 0.0f);
    EXPECT_NEAR(PowerFastF(2, 10), 1024.0f, 1e-3f);
    EXPECT_EQ(IntPowerF(3, 4), 81.0);
    // A negative exponent gives the reciprocal: 1 / (2 * 2) = 0.25.
    EXPECT_EQ(IntPowerF(2, -2), 0.25);
    EXPECT_EQ(IntPowerF(7, 0), 1.0);
}

TEST(Conversions, LogsAndAngles)
{
    // The base comes first and the value second.
    EXPECT_NEAR(LogNF(2, 8), 3.0f, 1e-6f);
    EXPECT_NEAR(Log10F(1000), 3.0f, 1e-6f);
    EXPECT_NEAR(LogNX(10, 1000), 3.0, 1e-12);
    EXPECT_EQ(TanSafeX(0), 0.0);
    EXPECT_NEAR(CotanF(0.5f), 1.0f / std::tan(0.5f), 1e-5f);
    EXPECT_NEAR(ArcSinF(1), float(M_PI / 2), 1e-6f);
    EXPECT_NEAR(ArcCosF(1), 0.0f, 1e-6f);
    // Both signs count, which puts the angle in the third quadrant at -3/4 pi instead of pi/4.
    EXPECT_NEAR(ArcTan2F(-1, -1), float(-3 * M_PI / 4), 1e-6f);
    double s = 0, c = 0;
    SinCosF(M_PI / 6, s, c);
    EXPECT_NEAR(s, 0.5, 1e-12);
    EXPECT_NEAR(c, std::sqrt(3.0) / 2, 1e-12);
    EXPECT_NEAR(SinhF(1), std::sinh(1.0f), 1e-6f);
    EXPECT_EQ(SinhF(-1000), 0.0f);
}

TEST(Conversions, SmallUtilities)
{
    // Zero counts as negative here; there is no zero result.
    EXPECT_EQ(SignF(0), -1);
    EXPECT_EQ(SignF(0.1f), 1);
    EXPECT_EQ(SignSmallF(-0.0f), -1);
    EXPECT_EQ(ReciprocalF(-0.0f), 0.0f);
    EXPECT_EQ(ReciprocalF(4), 0.25f);
    // An empty source range returns the start of the target range, which avoids dividing by 1 - 1.
    EXPECT_EQ(MapRangeF(5, 1, 1, 7, 9), 7.0f);
    EXPECT_EQ(MapRangeF(0.5f, 0, 1, 10, 20), 15.0f);

    float v = 0.5f;
    ClampF(v, 1, 0); // Min wins
    EXPECT_EQ(v, 1.0f);
    v = 3;
    ClampF(v, 0, 2);
    EXPECT_EQ(v, 2.0f);
    int16_t i = -5;
    ClampSmallInt(i, 0, 10);
    EXPECT_EQ(i, 0);

    float negZero = -0.0f;
    FlushDenormal(negZero);
    EXPECT_FALSE(std::signbit(negZero));
    // This is small but still a normal float, as FLT_MIN is near 1.2e-38, so it must survive.
    float tiny = 1e-30f;
    FlushDenormal(tiny);
    EXPECT_EQ(tiny, 1e-30f);
    float denormal = FLT_MIN / 4;
    FlushDenormal(denormal);
    EXPECT_EQ(denormal, 0.0f);
}

} // namespace
