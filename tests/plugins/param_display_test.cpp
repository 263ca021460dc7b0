/*
 * Checks how a parameter value becomes the text shown to the user, with a kind number choosing the
 * rule. FormatParamValue gets the caller's string, the value and its range, and may replace the
 * text, clear it or leave it alone. The tests tell these outcomes apart by putting a known word
 * into the string beforehand. A helper that fills a list with names for empty programs is covered
 * as well.
 */
#include <gtest/gtest.h>

#include "plugins/param_display.h"

TEST(ParamDisplay, EveryRuleShowsItsText)
{
    struct Case {
        int16_t kind;
        float value, min, max;
        const char* text;
    };
    // Some rules just format, others compute first. Kind 21 divides by ten, 125 giving 12.50 ms.
    // Kind 27 doubles, 75 giving 150%. Kind 28 turns a note number into its frequency, 69 being
    // 440 Hz. Kind 72 reads timecents, 6000 giving 2 to the power 6000 / 1200 = 32. Kind 90
    // squares the position in the range: 50 of 100 is 0.5, and 0.25 of the range is 25.
    const Case cases[] = {
        {5, 1, 0, 1, "Yes"},
        {5, 0, 0, 1, "No"},
        {8, 2.5f, 0, 10, "2.5"},
        {8, 3.004f, 0, 10, "3"},
        {8, -1.5f, -5, 5, "-2"},
        {10, 2.5f, 0, 10, "2"},
        {11, 1, 0, 1, "On"},
        {12, 0, 0, 10, ""}, // filled from the wave list below
        {15, 3, 1, 9, "BPF Skirt Gain"},
        {19, 3, 0, 16, "-3/16"},
        {20, 5, 0, 16, "5/16"},
        {21, 125, 0, 1000, "12.50 ms"},
        {23, 0, 0, 1, "Inertia Off"},
        {23, 0.5f, 0, 1, "0.50"},
        {24, 7, -24, 24, "7 semiTones"},
        {25, 1.5f, 0, 10, "1.5"},
        {27, 75, 0, 100, "150.00%"},
        {28, 69, 0, 127, "440.00 Hz"},
        {30, 127, 0, 127, "1.00 R"},
        {30, 64, 0, 127, "0.01 L"},
        {30, 0, 0, 127, "-1.00 L"},
        {31, 32767, 0, 32767, "1.00 R"},
        {32, 32, 0, 64, "50.00%"},
        {34, 25, 0, 100, "25.00%"},
        {37, 1.234f, 0, 10, "1.23"},
        {44, 1, -7, 7, "G"},
        {44, -2, -7, 7, "B-Flat"},
        {45, 50, 0, 100, "50.00 Hz"},
        {46, 150, 0, 1000, "1.50"},
        {48, 1500, 0, 20000, "1.50 Hz"},
        {49, 2500, 0, 20000, "2.50 khz"},
        {50, 7, 0, 10, "???"},
        {51, 3, 0, 6, "Point3"},
        {52, -1, -1, 10, "None"},
        {76, 0, 0, 84, "---"},
        {76, 200, 0, 300, ""},
        {77, 1, 0, 45, "Up"},
        {53, -50, -100, 100, "-50.00%"},
        {54, 0, 0, 1, "Do Not Use"},
        {55, 5, 0, 1, ""},
        {56, 3, 0, 10, "8.00"},
        {57, 9, 0, 10, "RND"},
        {59, 25, 0, 100, "0.250"},
        {60, 25, 0, 100, "-0.500"},
        {61, 25, 0, 100, "0.500"},
        {63, -64, -64, 64, "Off"},
        {63, 12, -64, 64, "12"},
        {64, 2, 0, 3, "Lvl+Oct"},
        {72, 0, -12000, 8000, "1.000"},
        {72, 6000, -12000, 8000, "32.0"},
        {75, 1000, 0, 1000, "1.000"},
        {78, -8, -8, 7, "Default"},
        {83, 1500, 0, 2000, "1.500"},
        {86, 11, 4, 11, "2048"},
        {88, 5, 0, 10, "0.500"},
        {90, 50, 0, 100, "25"},
        {93, 0, 0, 0, "0"},
        {95, 50, 0, 100, "93.75"},
        {96, 75, 0, 100, "62.5"},
        {97, 0, 0, 100, "0"},
        {99, 25, 0, 100, "6.25"},
        {100, 4, 0, 1000, "x1.0"},
        {100, 1000, 0, 1000, "Tie"},
        {100, 504, 0, 1000, "1"},
        {109, -1, -1, 10, "Off"},
        {110, 99, -100, 100, "Over"},
        {111, 15, 0, 14, ""},
        {112, 7, 0, 100, "1.Decay"},
        {112, 30, 0, 100, "4"},
        {116, 9, 0, 17, "Tick.16"},
        {122, -500, -1000, 1000, "-0.250"},
        {124, 7, 0, 7, "Alt 8"},
        {125, 16, 0, 16, "PContXYZ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " value " << c.value);
        // A starting word separates a rule that clears the text from one that never touches it;
        // with an empty start both would look the same.
        std::string text = "before";
        FormatParamValue(c.kind, text, c.value, c.min, c.max);
        // For kind 12 only the fact of a change is checked, since the name comes from a list kept
        // elsewhere.
        if (c.kind == 12)
            EXPECT_NE(text, "before");
        else
            EXPECT_EQ(text, c.text);
    }
}

TEST(ParamDisplay, KindsWithoutARuleAndSomeListsKeepTheCallersText)
{
    struct Case {
        int16_t kind;
        float value;
    };
    // The first five kinds have no rule at all. The last three have one, but the value lies
    // outside their list: kind 11 knows 1 as "On" and keeps the caller's text for 5. Other lists
    // clear the text instead, as kind 55 does above, so a caller must not count on either
    // behaviour.
    for (const Case c :
         {Case{6, 1}, Case{4, 1}, Case{108, 1}, Case{126, 1}, Case{-3, 1}, Case{11, 5}, Case{15, 0}, Case{22, 9}}) {
        SCOPED_TRACE(c.kind);
        std::string text = "kept";
        FormatParamValue(c.kind, text, c.value, 0, 10);
        EXPECT_EQ(text, "kept");
    }
}

TEST(ParamDisplay, LongTextsAreCutAndEmptyProgramListsFilled)
{
    std::string text;
    // In full this would take 24 characters, 21 digits before the point and 3 after, so the text
    // is cut to 20.
    FormatParamValue(37, text, 1.0e20f, 0, 1.0e21f);
    EXPECT_EQ(text.size(), 20u);
    std::vector<std::string> list;
    FillEmptyProgramList(&list);
    ASSERT_EQ(list.size(), 128u);
    EXPECT_EQ(list[127], "127-empty");
    // A null list is accepted and ignored.
    FillEmptyProgramList(nullptr);
}

TEST(ParamDisplay, EachCurveAndWholeNumberKindHasItsOwnRule)
{
    struct Case {
        int16_t kind;
        float value, min, max;
        const char* text;
    };
    // r = 0.5 on 0..10: r^3, r^4 and 1 - (1 - r)^3 of the range; around the centre q = +-0.5.
    const Case cases[] = {
        {91, 5, 0, 10, "1.25"},     {92, 5, 0, 10, "0.625"},   {94, 5, 0, 10, "8.75"},
        {98, 7.5f, 0, 10, "8.75"},  {98, 2.5f, 0, 10, "1.25"}, {97, 7.5f, 0, 10, "5.625"},
        {26, 7.4f, -100, 100, "7"}, {29, 2, 1, 24, "2"},       {40, -3, -60, 60, "-3"},
        {113, 2, 0, 3, "M2"},       {114, 3, 0, 3, "M3"},      {119, 5, 0, 1, ""},
    };
    // Kinds 97 and 98 work outwards from the centre, 5 here. For 7.5 the distance is half of the
    // upper half: kind 97 cubes it, 5 + 5 * 0.125 = 5.625, and kind 98 uses 1 - 0.5 * 0.5 = 0.75,
    // giving 5 + 3.75 = 8.75. Below the centre kind 98 mirrors this to 1.25.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " value " << c.value);
        std::string text = "before";
        FormatParamValue(c.kind, text, c.value, c.min, c.max);
        EXPECT_EQ(text, c.text);
    }
}
