/*
 * Checks the conversions between web text, colour values and colour names, first with tables of
 * ordinary and malformed input, then with a round trip over each basic colour.
 */
#include <gtest/gtest.h>

#include "widgets/web_colours.h"

namespace {

TEST(WebColours, Conversions)
{
    struct ToColour {
        const char* text;
        TColor want;
    };
    // The # is optional, case does not matter, outer spaces are dropped and digits after the sixth
    // are ignored. Short text, a bad digit or an inner space gives clDefault.
    const ToColour toColour[] = {
        {"#FF8000", RGB(255, 128, 0)},
        {"FF8000", RGB(255, 128, 0)},
        {"#ff8000", RGB(255, 128, 0)},
        {" #00ff7f ", RGB(0, 255, 127)},
        {"#FF8000AA", RGB(255, 128, 0)},
        {"80", clDefault},
        {"", clDefault},
        {"#GG0000", clDefault},
        {"#12 456", clDefault},
    };
    for (const ToColour& c : toColour)
        EXPECT_EQ(WebColorToColor(c.text), c.want) << c.text;

    struct ToName {
        const char* text;
        const char* want;
    };
    // Unlike the conversion to a value, the name lookup heeds case: #c0c0c0 is Custom while
    // #C0C0C0 is Silver.
    const ToName toName[] = {
        {"#c0c0c0", "Custom"}, {"", "Default"},      {"#C0C0C0", "Silver"}, {"808080", "Gray"},
        {"#FFFFFF", "White"},  {"#FF0000AA", "Red"}, {"#123456", "Custom"},
    };
    for (const ToName& c : toName)
        EXPECT_EQ(WebColorToName(c.text), c.want) << c.text;

    EXPECT_EQ(NameToWebColor("Navy"), "#000080");
    // Names heed case too, and an unknown one gives the bare #.
    EXPECT_EQ(NameToWebColor("navy"), "#");
    EXPECT_EQ(NameToColor("Fuchsia"), RGB(255, 0, 255));
    EXPECT_EQ(NameToColor("Custom"), clBlack);
    // 86, 52 and 18 are hex 56, 34 and 12, so red is written first.
    EXPECT_EQ(ColorToWebColor(RGB(86, 52, 18)), "#563412");
    EXPECT_EQ(ColorToWebColor(clDefault), "");
    EXPECT_EQ(ColorToWebColor(clBtnFace), ColorToWebColor(ColorToRGB(clBtnFace)));
}

TEST(WebColours, EveryBasicColourRoundTrips)
{
    for (const kit::BasicColour& c : kit::BasicColours()) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(WebColorToColor(NameToWebColor(c.Name)), c.Value);
        EXPECT_EQ(ColorToWebColor(c.Value), std::string("#") + c.Web);
        // Aliases give the first name of their web text, which has the same value.
        EXPECT_EQ(NameToColor(WebColorToName(c.Web)), c.Value);
    }
    EXPECT_EQ(std::string(kit::FillDirectionNames()[26]), "None");
}

} // namespace
