/*
 * Checks the caption lookups and the per-wave defaults, above all at the edges of their tables. An
 * index or list outside the tables gives an empty caption, which is also what a gap inside a table
 * gives, so the tests name the gaps they accept. AllTables puts the lookups behind one signature,
 * and a sweep then checks caption length, gaps and the first index past the end. The last test
 * covers the correction, loop flag and restart class of sample waves.
 */
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/param_name_tables.h"
#include "dsp/wave_tables.h"

namespace {

using TTable = std::function<std::string_view(int32_t)>;

// Name is more than a label for failure messages: the sweep compares it with fixed texts to find
// the accepted gaps, so a renamed entry must be renamed there too. Count is the first index past
// the table.
struct TNamedTable {
    const char* Name;
    TTable Routine;
    int32_t Count;
};

std::vector<TNamedTable> AllTables()
{
    std::vector<TNamedTable> t;
    // The upper bound is inclusive because list 0 comes before the sample wave families. The
    // lambda copies the list number, as it is called long after the loop has ended.
    for (int32_t list = 0; list <= kSampleWaveFamilyCount; ++list)
        t.push_back(
            {"WaveListItemName", [list](int32_t i) { return WaveListItemName(list, i); }, dsp::WaveListCount(list)});
    // The counts written as numbers pin the table sizes: a longer table gives a caption at Count
    // and a shorter one gives an unexpected gap, and the sweep fails on both.
    t.push_back({"FilterTypeShortName", FilterTypeShortName, 51});
    t.push_back({"ShaperTypeName", ShaperTypeName, 35});
    t.push_back({"CurveTypeName", CurveTypeName, kCurveTypeCount});
    t.push_back({"DistortionTypeName", DistortionTypeName, 16});
    t.push_back({"SizeClassName", SizeClassName, 7});
    t.push_back({"DirectionModeName", DirectionModeName, 11});
    t.push_back({"LevelOctaveModeName", LevelOctaveModeName, 4});
    t.push_back({"NoneDefaultLinearName", NoneDefaultLinearName, 3});
    t.push_back({"TargetModeName", TargetModeName, 2});
    return t;
}

TEST(ParamNameTables, CaptionsAtTheBoundariesOfEveryTable)
{
    struct Case {
        std::string_view Got;
        std::string_view Expected;
    };
    // Most pairs take the last valid index and the one after it: list 1 has 125 captions, so 124
    // gives a name and 125 gives nothing. Captions are not unique, as shaper types 14 and 26 share
    // one, so a caption cannot be turned back into an index.
    const Case cases[] = {
        {WaveListItemName(0, 0), "Saw"},
        {WaveListItemName(0, 6), "Sine"},
        {WaveListItemName(0, 119), "SinMulti2"},
        {WaveListItemName(0, 120), ""},
        {WaveListItemName(1, 0), "Bass_Synth4_C 3"},
        {WaveListItemName(1, 124), "TubularBells_C 5"},
        {WaveListItemName(1, 125), ""},
        {WaveListItemName(2, 111), "Whistle-A4"},
        {WaveListItemName(2, 112), ""},
        {WaveListItemName(3, 0), "AcousticSnare1_D 3"},
        {WaveListItemName(3, 94), "Xylophone-C7"},
        {WaveListItemName(3, 95), ""},
        {WaveListItemName(4, 43), "GuitarFretNoise_C 4"},
        {WaveListItemName(4, 44), ""},
        {WaveListItemName(5, 0), ""},
        {WaveListItemName(-1, 0), ""},
        {WaveListItemName(1, -1), ""},
        {FilterTypeShortName(0), "BW LP"},
        {FilterTypeShortName(43), "1/f"},
        {FilterTypeShortName(50), "LPLow4"},
        {FilterTypeShortName(51), ""},
        {FilterTypeShortName(-1), ""},
        {ShaperTypeName(14), "PeakInv"},
        {ShaperTypeName(26), "PeakInv"},
        {ShaperTypeName(28), "Sqrt2"},
        {ShaperTypeName(29), ""},
        {ShaperTypeName(30), "Fuzz"},
        {ShaperTypeName(34), "Fuzz5"},
        {ShaperTypeName(35), ""},
        {CurveTypeName(0), "Linear"},
        {CurveTypeName(32), "+Ripple"},
        {CurveTypeName(33), ""},
        {DistortionTypeName(0), ""},
        {DistortionTypeName(1), "OldValves"},
        {DistortionTypeName(15), "SynDist3"},
        {DistortionTypeName(16), ""},
        {SizeClassName(6), "Small"},
        {SizeClassName(7), ""},
        {DirectionModeName(10), "RND"},
        {DirectionModeName(11), ""},
        {LevelOctaveModeName(3), "None"},
        {LevelOctaveModeName(4), ""},
        {NoneDefaultLinearName(2), "Linear"},
        {NoneDefaultLinearName(3), ""},
        {TargetModeName(0), "To-Vel"},
        {TargetModeName(1), "To-1"},
        {TargetModeName(2), ""},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].Got, cases[i].Expected);
    }
}

TEST(ParamNameTables, EveryCaptionFitsTheDisplayAndOnlyTheKnownGapsAreEmpty)
{
    EXPECT_EQ(dsp::WaveListCount(0), kWaveTypeCount);
    for (const TNamedTable& t : AllTables()) {
        SCOPED_TRACE(t.Name);
        for (int32_t i = 0; i < t.Count; ++i) {
            const std::string_view c = t.Routine(i);
            EXPECT_LE(static_cast<int32_t>(c.size()), kCaptionMaxLength) << i;
            const bool gap = (std::string_view(t.Name) == "ShaperTypeName" && i == 29) ||
                             (std::string_view(t.Name) == "DistortionTypeName" && i == 0);
            // Compared in both directions, so a gap that gets a caption fails just as a new gap
            // does.
            EXPECT_EQ(c.empty(), gap) << i;
        }
        EXPECT_TRUE(t.Routine(t.Count).empty());
    }
}

TEST(ParamNameTables, SampleWaveDefaultsAndRestartClasses)
{
    struct Case {
        int32_t List, Index;
        float Correction;
        bool Loop;
        int32_t Restart;
    };
    // Loop flag and restart class are independent: in list 1, wave 6 does not loop yet has class
    // 1, while wave 10 loops and has class 0. Past the end the correction and class are 0, but the
    // loop flag depends on the list: true for lists 1 and 2, false for 3 and 4.
    const Case cases[] = {
        {1, 120, -19.0f, true, 1}, {1, 8, 0.18f, true, 1},   {1, 6, 0.0f, false, 1},    {1, 10, 0.0f, true, 0},
        {1, 124, 0.0f, true, 1},   {1, 125, 0.0f, true, 0},  {2, 44, 0.0f, false, 2},   {2, 71, -12.63f, true, 1},
        {2, 111, -0.45f, true, 1}, {2, 200, 0.0f, true, 0},  {3, 40, -9.0f, true, 2},   {3, 0, -22.0f, false, 2},
        {3, 1, -22.0f, true, 1},   {3, 36, 19.9f, false, 2}, {3, 94, -12.0f, false, 2}, {3, 200, 0.0f, false, 0},
        {4, 24, 10.31f, true, 1},  {4, 43, 0.0f, false, 2},  {4, 44, 0.0f, false, 0},   {0, 5, 0.0f, true, 0},
        {5, 0, 0.0f, true, 0},     {-1, 3, 0.0f, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.List << "," << c.Index);
        // Both start at values that differ from the expected ones, so an output the routine fails
        // to write is noticed.
        float correction = 99.0f;
        bool loop = !c.Loop;
        SampleWaveDefaults(c.List, c.Index, correction, loop);
        EXPECT_EQ(correction, c.Correction); // single-precision constants, compared exactly
        EXPECT_EQ(loop, c.Loop);
        EXPECT_EQ(SampleWaveRestartClass(c.List, c.Index), c.Restart);
    }
}

} // namespace
