/*
 * Checks conversions between text and numbers, time formatting, string splitting and character
 * tests. Many helpers write to a caller's string, which the tests reuse so that leftovers from an
 * earlier call would show. Malformed numbers give zero instead of an exception.
 */
#include "foundation/text_conversions.h"

#include <gtest/gtest.h>

namespace {

// The whole text has to be a number: "12x" gives 0, not 12, and values out of range also give 0.
// Floats accept surrounding spaces and a point, but no comma. Zero alone therefore cannot tell bad
// input from a real zero.
TEST(TextConversions, SafeConversionsGiveZeroOnJunk)
{
    struct IntCase {
        const char* text;
        int32_t value;
    };
    const IntCase ints[] = {{"12x", 0}, {"-5", -5}, {"", 0}, {"+7", 7}, {"99999999999", 0}, {"-", 0}};
    for (const IntCase& c : ints)
        EXPECT_EQ(SafeStrToInt(c.text), c.value) << c.text;

    struct FloatCase {
        const char* text;
        float value;
    };
    const FloatCase floats[] = {{"  2.5 ", 2.5f}, {"", 0}, {"abc", 0}, {"-0.25", -0.25f}, {"1e999", 0}, {"2,5", 0}};
    for (const FloatCase& c : floats)
        EXPECT_EQ(SafeStrToFloat(c.text), c.value) << c.text;
}

TEST(TextConversions, NumberTexts)
{
    struct Case {
        int32_t n, width;
        const char* text;
    };
    // The width is a minimum, so 1234 is not cut. Negative numbers get no padding here.
    const Case zero[] = {{7, 3, "007"}, {-7, 3, "-7"}, {1234, 3, "1234"}, {0, 0, "0"}};
    std::string t;
    for (const Case& c : zero) {
        IntToStrZero(c.n, c.width, t);
        EXPECT_EQ(t, c.text);
    }
    // At least seven digits are shown, with the minus sign placed before the padding.
    const std::pair<int32_t, const char*> thousands[] = {
        {0, "0,000,000"}, {1234, "0,001,234"}, {123456789, "123,456,789"}, {-1234, "-0,001,234"}};
    for (const auto& [n, text] : thousands) {
        FormatThousands(n, t);
        EXPECT_EQ(t, text);
    }
}

// Hundredths are truncated: 999 ms shows .99, and 3450 ms shows 03.45.
TEST(TextConversions, TimeText)
{
    const std::pair<int32_t, const char*> cases[] = {
        {0, "0000:00:00.00"}, {999, "0000:00:00.99"}, {3600000 + 2 * 60000 + 3450, "0001:02:03.45"}};
    std::string t;
    for (const auto& [ms, text] : cases) {
        MsToTimeText(ms, t);
        EXPECT_EQ(t, text);
    }
    MsToTimeTextF(t, 1004.5f); // rounds half to even: 1004 ms
    EXPECT_EQ(t, "0000:00:01.00");
}

// Takes the part before the first separator and reads its leading digits, so "12abc" gives 12.
// With "-" as separator, "-3 - Piano" has nothing before it and gives 0.
TEST(TextConversions, LeadingInt)
{
    struct Case {
        const char* text;
        const char* sep;
        int32_t value;
    };
    const Case cases[] = {{"12abc", "|", 12},     {"7|x", "|", 7}, {"abc", "|", 0},         {"", "|", 0},
                          {"-3 - Piano", "-", 0}, {"-3", "|", -3}, {"5 - Strings", "-", 5}, {"5- Strings", "-", 5}};
    for (const Case& c : cases)
        EXPECT_EQ(LeadingInt(c.text, c.sep), c.value) << c.text;
}

TEST(TextConversions, SplittersAndCopies)
{
    std::string r;
    for (const char* text : {"a=b", "a= b"}) {
        TextAfter(text, '=', r);
        EXPECT_EQ(r, "b") << text;
    }
    // At most one space after the separator is dropped, so the second one stays.
    TextAfter("a=  b", '=', r);
    EXPECT_EQ(r, " b");
    // Without a separator the result is cleared, not left at its previous value.
    TextAfter("ab", '=', r);
    EXPECT_EQ(r, "");

    RemoveChar("a-b-c", '-', r);
    EXPECT_EQ(r, "abc");

    std::string dst = "xxxxx";
    // Overwrites in place and keeps the length of the target, so its tail survives.
    CopyChars("abc", 2, dst);
    EXPECT_EQ(dst, "abxxx");
    std::string shortDst = "xy";
    CopyChars("abcdef", 6, shortDst); // never written past its end
    EXPECT_EQ(shortDst, "ab");

    // The field ends at its first zero byte, and whatever follows is ignored.
    const char field[8] = {'N', 'a', 'm', 'e', 0, 'z', 'z', 'z'};
    CharArrayToString(field, r);
    EXPECT_EQ(r, "Name");
    const std::string longField(300, 'q');
    CharArrayToShortStr(longField, r);
    EXPECT_EQ(r.size(), 255u);
}

// These look at which characters occur, not at whether a number is complete, so the empty text
// passes as an integer.
TEST(TextConversions, CharacterTests)
{
    EXPECT_TRUE(IsIntegerText(""));
    EXPECT_TRUE(IsIntegerText("-12"));
    EXPECT_FALSE(IsIntegerText("1.2"));
    EXPECT_TRUE(IsPercentText("50%"));
    EXPECT_FALSE(IsPercentText("-5%"));
    EXPECT_TRUE(IsNumberText("-1.5"));
    EXPECT_FALSE(IsNumberText("1e5"));
    for (char c : std::string("#-09AGag"))
        EXPECT_TRUE(IsNoteNameChar(c)) << c;
    for (char c : std::string("HhZ. "))
        EXPECT_FALSE(IsNoteNameChar(c)) << c;
    EXPECT_TRUE(IsNumberChar('.'));
    EXPECT_FALSE(IsIntegerChar('.'));
    EXPECT_FALSE(IsDigitChar('a'));
}

} // namespace
