/*
 * Checks the shared wave and curve tables along with the helpers that shape them. GetWaveTable
 * builds a table on first request and then hands out the same pointer, until FreeWaveTables drops
 * the store and earlier pointers must no longer be used. The wave tests run in a fixture that sets
 * up the signal blocks first. Curves are read one value at a time through the routine from
 * GetCurveFunction, or as a block through ApplyCurveTable, which is held to the index that
 * CurveIndex gives.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/wave_tables.h"
#include "support/dsp_test_support.h"

namespace {

class WaveTables : public testing::Test {
protected:
    void SetUp() override { dsp_test::EnsureSignalBlocks(); }
};

float Peak(const float* t, int32_t n)
{
    float m = 0.0f;
    for (int32_t i = 0; i < n; ++i)
        m = std::max(m, std::fabs(t[i]));
    return m;
}

TEST_F(WaveTables, OutOfRangeTypesGiveTheSine)
{
    int32_t sineSize = 0;
    const float* sine = GetWaveTable(6, sineSize);
    // Valid types run from 0 to 119, so -1 and 120 are the first ones outside at either end.
    for (int32_t type : {-1, 120, 100000}) {
        int32_t size = 0;
        EXPECT_EQ(GetWaveTable(type, size), sine) << type;
        EXPECT_EQ(size, 256);
    }
}

TEST_F(WaveTables, EveryTypeHasItsSizePeakAndSlack)
{
    for (int32_t type = 0; type < kWaveTypeCount; ++type) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        int32_t size = 0;
        const float* t = GetWaveTable(type, size);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(t) % 16, 0u);
        EXPECT_EQ(GetWaveTable(type, size), t); // built once
        for (int32_t i = 0; i < size; ++i)
            ASSERT_TRUE(std::isfinite(t[i])) << i;
        // The slack behind the last point belongs to the table and must be zero, so a reader that
        // runs slightly past the end finds silence.
        for (int32_t i = size; i < size + kWaveTableSlack; ++i)
            ASSERT_EQ(t[i], 0.0f) << i;
        // Type 87 only has to stay below 1.3, and type 1 may peak below 1; the other types must
        // reach 1 within 1e-6.
        const float peak = Peak(t, size);
        if (type == 87)
            EXPECT_LT(peak, 1.3f);
        else if (type == 1)
            EXPECT_LE(peak, 1.0f);
        else
            EXPECT_NEAR(peak, 1.0f, 1e-6f);
    }
}

TEST_F(WaveTables, SizesOfTheTypeFamilies)
{
    // The list includes both sides of a size change, such as 27 and 28 or 92 and 93. WaveTableSize
    // must give the same length without handing out a table.
    const std::pair<int32_t, int32_t> sizes[] = {{0, 256},     {27, 256},    {28, 16000},  {31, 16000},
                                                 {44, 16000},  {92, 256},    {93, 32768},  {96, 49152},
                                                 {104, 65536}, {105, 66048}, {109, 32768}, {119, 65536}};
    for (const auto& [type, expected] : sizes) {
        int32_t size = 0;
        GetWaveTable(type, size);
        EXPECT_EQ(size, expected) << type;
        EXPECT_EQ(WaveTableSize(type), expected) << type;
    }
}

TEST_F(WaveTables, DefinedPointsOfTheBasicShapes)
{
    // The sawtooth of type 0 rises by 1/128 a point, reaches 1.0 at 128 and continues at 129/128 -
    // 2 = -0.9921875. Types 110 and 117 do the same over 65536 points, and the sine of type 6 has
    // its quarter cycle at 64.
    struct Point {
        int32_t Type, Index;
        float Value;
    } points[] = {
        {0, 0, 0.0f},     {0, 128, 1.0f},     {0, 129, 2.0f / 256 - 1},
        {110, 0, 0.0f},   {110, 32768, 1.0f}, {117, 32769, 2.0f / 65536 - 1},
        {6, 0, 0.0f},     {6, 64, 1.0f},      {6, 192, -1.0f},
        {3, 0, 0.0f},     {3, 64, 1.0f},      {3, 192, -1.0f},
        {5, 0, 1.0f},     {5, 128, -1.0f},    {30, 0, 1.0f},
        {30, 128, -1.0f}, {118, 16384, 1.0f}, {2, 0, 0.0f},
        {45, 64, -1.0f},  {45, 192, 1.0f},    {35, 64, 1.0f},
        {7, 64, 1.0f},    {14, 0, 0.0f},
    };
    for (const Point& p : points) {
        SCOPED_TRACE(testing::Message() << "type " << p.Type << " point " << p.Index);
        int32_t size = 0;
        EXPECT_NEAR(GetWaveTable(p.Type, size)[p.Index], p.Value, 2e-6f);
    }
}

TEST_F(WaveTables, SharedAndSilentRegions)
{
    int32_t size = 0;
    const float* saw = GetWaveTable(110, size);
    for (int32_t type = 111; type <= 117; ++type) {
        const float* other = GetWaveTable(type, size);
        EXPECT_NE(other, saw);
        EXPECT_TRUE(std::equal(saw, saw + size, other)) << type;
    }
    const float* a = GetWaveTable(75, size);
    EXPECT_TRUE(std::equal(a, a + size, GetWaveTable(76, size)));

    const float* half = GetWaveTable(35, size);
    EXPECT_TRUE(std::all_of(half + 128, half + 256, [](float v) { return v == 0.0f; }));
    const float* humps = GetWaveTable(37, size);
    EXPECT_TRUE(std::all_of(humps + 128, humps + 256, [](float v) { return v == 0.0f; }));
    EXPECT_TRUE(std::equal(humps, humps + 64, humps + 64));
    EXPECT_TRUE(std::all_of(humps, humps + 128, [](float v) { return v >= 0.0f; }));
}

TEST_F(WaveTables, DetunedTablesRepeatTheirBaseEvery256Points)
{
    // With the detuned partials removed by a 256-point comb the base saw remains: its
    // correlation with itself one base period later beats a half period.
    int32_t size = 0;
    const float* t = GetWaveTable(93, size);
    // Sixteen base periods are summed. The highest index read is 4095 + 256, well inside the 32768
    // points.
    auto correlation = [&](int32_t lag) {
        double s = 0.0;
        for (int32_t i = 0; i < 4096; ++i)
            s += double(t[i]) * t[i + lag];
        return s;
    };
    EXPECT_GT(correlation(256), correlation(128));
    EXPECT_GT(correlation(256), 0.0);
}

TEST_F(WaveTables, FreedStoreBuildsAgain)
{
    int32_t size = 0;
    // The points are copied because the pointer dies with the store. Both calls return the same
    // table, so begin and end belong together.
    std::vector<float> before(GetWaveTable(16, size), GetWaveTable(16, size) + 256);
    FreeWaveTables();
    const float* rebuilt = GetWaveTable(16, size);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), rebuilt));
}

TEST_F(WaveTables, ConcurrentFirstRequestsShareOneTable)
{
    // Emptying the store first makes all eight threads ask for a table that isn't built yet. Each
    // thread writes only its own slot, and the vector isn't resized, so the results need no lock.
    FreeWaveTables();
    std::vector<const float*> got(8);
    std::vector<std::thread> threads;
    for (size_t k = 0; k < got.size(); ++k)
        threads.emplace_back([&got, k] {
            int32_t size = 0;
            got[k] = GetWaveTable(105, size);
        });
    for (auto& th : threads)
        th.join();
    EXPECT_TRUE(std::all_of(got.begin(), got.end(), [&](const float* p) { return p == got[0]; }));
}

TEST(CurveTables, LookupsClampAtTheEnds)
{
    const float* t = GetCurveTable(2);
    ASSERT_NE(t, nullptr);
    TCurveRoutine routine = nullptr;
    EXPECT_EQ(GetCurveFunction(2, routine), t);
    // An input of 1.0 reads point 16784, while the larger inputs here read 16783. The two hold the
    // same value, as the checks after the loop confirm, so there is no jump at the top. NaN and
    // negative inputs give 0.
    struct Case {
        float In, Out;
    } cases[] = {
        {-0.01f, 0.0f},    {-1.0f, 0.0f},     {NAN, 0.0f},          {0.0f, 0.0f},  {1.0f, t[16784]},
        {1.01f, t[16783]}, {50.0f, t[16783]}, {INFINITY, t[16783]}, {0.5f, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "in " << c.In);
        float v = c.In;
        routine(v);
        EXPECT_FLOAT_EQ(v, c.Out);
    }
    EXPECT_FLOAT_EQ(t[16784], t[16783]);
    EXPECT_NEAR(t[16783], 1.0f, 1e-6f);
}

TEST(CurveTables, EndPointsOfTheCurveFamilies)
{
    struct Case {
        int32_t Type;
        float X, Y;
    } cases[] = {{1, 0.0f, 0.001f},     {1, 0.5f, 0.0316228f},  {2, 0.5f, 0.75f},   {6, 0.0f, 0.0f}, {7, 0.5f, 0.25f},
                 {11, 0.5f, 0.015625f}, {13, 0.5f, 0.7071068f}, {18, 0.25f, 0.45f}, {25, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "curve " << c.Type << " at " << c.X);
        float v = c.X;
        TCurveRoutine routine = nullptr;
        GetCurveFunction(c.Type, routine);
        routine(v);
        EXPECT_NEAR(v, c.Y, 1e-5f);
    }
}

TEST(CurveTables, NoCurveAndDbCurve)
{
    EXPECT_EQ(GetCurveTable(0), nullptr);
    EXPECT_EQ(GetCurveTable(33), nullptr);
    TCurveRoutine routine = nullptr;
    // With no table the routine is still set and leaves the value alone, so callers can run it
    // without a null test.
    EXPECT_EQ(GetCurveFunction(0, routine), nullptr);
    float v = 0.37f;
    routine(v);
    EXPECT_EQ(v, 0.37f);
    GetCurveFunction(40, routine);
    routine(v);
    EXPECT_EQ(v, 0.37f);

    // 1.0 reads the last point, at 16383/16384.
    EXPECT_FLOAT_EQ(DbCurveValue(1.0f), std::pow(10.0f, -3.0f / 16384));
    // The curve is 10^(3x - 3) in steps of 1/16384. The four inputs lie exactly on a step and come
    // back unchanged; 0.9 falls between two steps, at 14745.6, and may be off by one.
    for (float x : {0.0f, 0.25f, 0.5f, 0.75f})
        EXPECT_FLOAT_EQ(DbCurveInverse(DbCurveValue(x)), x) << x;
    EXPECT_NEAR(DbCurveInverse(DbCurveValue(0.9f)), 0.9f, 1.0f / 16384);
    EXPECT_EQ(DbCurveInverse(3.0f), 3.0f);
}

TEST(CurveTables, ApplyCurveUsesTheValueAsItsOwnGain)
{
    std::vector<float> values = {0.0f, 0.5f, 1.0f};
    ApplyCurveTable(values.data(), GetCurveTable(7), 3); // x^2 as gain: x^3
    EXPECT_FLOAT_EQ(values[1], 0.125f);
    EXPECT_NEAR(values[2], 1.0f, 1e-3f);
    EXPECT_EQ(values[0], 0.0f);
}

// The block form against one lookup per sample through the exported index, bit for bit: the
// ends, the guard-band edges, rounding halves, what lies beyond, and envelope ramps whose
// lengths leave a tail after the groups of four.
TEST(CurveTables, BlockLookupMatchesOneLookupPerSample)
{
    const float p = float(kCurvePoints);
    std::vector<float> in = {0.0f, -0.0f, 1.0f, NAN, INFINITY, -INFINITY, -1.0f, 2.0f, 1e30f, -1e30f};
    // Each edge index is turned into an input value and tried with the nearest float below and
    // above, so a limit that is off by one point shows.
    for (float edge : {-float(kCurveGuard), float(kCurveLastIndex - kCurveGuard), 0.0f, p})
        for (float at : {edge / p, std::nextafter(edge / p, -1.0f), std::nextafter(edge / p, 2.0f)})
            in.push_back(at);
    for (int32_t k : {0, 1, 2, 3, 100, 8191, 16382, 16383})
        in.push_back((float(k) + 0.5f) / p);
    for (int32_t n : {1, 7, 44, 48})
        for (int32_t i = 0; i < n; ++i) {
            in.push_back(float(i) / float(n - (n > 1 ? 1 : 0)));       // attack up to 1
            in.push_back(0.8f * std::exp(-0.05f * float(i)));           // decay and release
            in.push_back(1.0f + 1e-3f * float(i) - 2e-3f * float(n)); // overshoot around 1
        }
    for (int32_t type = 1; type < kCurveTypeCount; ++type) {
        SCOPED_TRACE(testing::Message() << "curve " << type);
        const float* t = GetCurveTable(type);
        ASSERT_NE(t, nullptr);
        // Every start offset, so each value meets both the four-wide path and the tail.
        for (size_t start = 0; start < 4; ++start) {
            std::vector<float> block(in.begin() + std::ptrdiff_t(start), in.end());
            ApplyCurveTable(block.data(), t, int32_t(block.size()));
            for (size_t i = 0; i < block.size(); ++i) {
                const float v = in[start + i];
                const float want = v * t[CurveIndex(v)];
                // Comparing bit patterns lets NaN match NaN and tells -0.0 from 0.0, which ==
                // doesn't do.
                ASSERT_EQ(std::bit_cast<uint32_t>(block[i]), std::bit_cast<uint32_t>(want))
                    << "value " << v << " at " << i;
            }
        }
    }
}

TEST(WaveShaping, SmoothCircularJoinsEndToStart)
{
    float v[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    // Each pair exchanges a tenth: (a, b) becomes (0.9a + 0.1b, 0.9b + 0.1a). The first three
    // pairs give 0.9 and 0.1, then 0.09 and 0.01, then 0.009 and 0.001. The closing pair joins
    // that 0.001 to the 0.9 at the start, giving 0.0909 and 0.8101.
    SmoothCircular(v, 4, 1);
    // Worked by hand: each pair sees its already smoothed left member.
    EXPECT_FLOAT_EQ(v[0], 0.8101f);
    EXPECT_FLOAT_EQ(v[1], 0.09f);
    EXPECT_FLOAT_EQ(v[2], 0.009f);
    EXPECT_FLOAT_EQ(v[3], 0.0909f);
}

TEST(WaveShaping, NormalizePeakScalesToUnitPeak)
{
    float v[3] = {0.5f, -2.0f, 1.0f};
    NormalizePeak(v, 3);
    EXPECT_FLOAT_EQ(v[0], 0.25f);
    EXPECT_FLOAT_EQ(v[1], -1.0f);
    // An all-zero block has a peak of 0; dividing by it would turn the values into NaN.
    float zeros[2] = {0.0f, 0.0f};
    NormalizePeak(zeros, 2);
    EXPECT_EQ(zeros[0], 0.0f);
}

} // namespace
