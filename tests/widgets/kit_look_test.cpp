/*
 * Checks the shared look of the controls: the list of shade percentages, the border colours
 * derived from base colours, and which group of settings a button theme uses. Shades are stored as
 * list positions, converted to a percentage and then to a factor. Most look tests build their own
 * TKitLook; the reset test alone changes the shared one behind KitLook() and puts it back before
 * it ends.
 */
#include <gtest/gtest.h>

#include "widgets/drawing.h"
#include "widgets/kit_look.h"

namespace {

TEST(ShadeList, PercentAndIndexBothWays)
{
    struct Case {
        int32_t index, percent;
    };
    // Round trips.
    const Case cases[] = {{0, 0}, {1, 5}, {15, 75}, {16, -5}, {30, -75}, {8, 40}, {23, -40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(ShadeIndexToPercent(c.index), c.percent);
        EXPECT_EQ(ShadePercentToIndex(c.percent), c.index);
    }
    // Percentages between two steps move towards zero: 7 becomes 5 at position 1, and 79 becomes
    // 75 at position 15. From 80 on, either way, the result is position 0 and not the last step.
    const Case toIndex[] = {{1, 7}, {16, -7}, {0, 4}, {0, -4}, {0, 80}, {0, -80}, {15, 79}, {30, -79}};
    for (const Case& c : toIndex) {
        SCOPED_TRACE(c.percent);
        EXPECT_EQ(ShadePercentToIndex(c.percent), c.index);
    }
    for (int32_t outside : {-1, 31, 100})
        EXPECT_EQ(ShadeIndexToPercent(outside), 0);
    EXPECT_FLOAT_EQ(ShadePercentToFactor(-16), -0.16f);
}

TEST(ShadeList, ItemsReadAsTheirPercent)
{
    EXPECT_STREQ(ShadeListItems[0], "Use Colors");
    // Starts at 1 because the first item is words, on which std::stof would throw.
    for (int32_t i = 1; i < kShadeListCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(std::stof(ShadeListItems[i]), ShadeIndexToPercent(i) / 100.0f);
    }
}

TEST(KitLook, DerivedBordersFollowTheirBaseColours)
{
    const TKitLook look;
    EXPECT_EQ(look.PanelColor, RGB(192, 192, 192));
    EXPECT_EQ(look.PanelBorderLight, ScaleColor(look.PanelColor, 1.1f));
    EXPECT_EQ(look.BarBorderDark, ScaleColor(look.BarColor, 0.85f));
    EXPECT_EQ(look.ToolButton.BorderLight, ScaleColor(look.ToolButton.Color, 1.4f));
    // Kept as they are named: the thumb's "light" border is the darker one.
    EXPECT_LT(GetRValue(look.ThumbBorderLight), GetRValue(look.ThumbBorderDark));
    // The track's pair is the other way round from the thumb's, so neither can be copied over the
    // other.
    EXPECT_GT(GetRValue(look.TrackBorderDark), GetRValue(look.TrackBorderLight));
    EXPECT_EQ(look.Button.HoverFont.Style, fsBold | fsUnderline);
    EXPECT_EQ(look.Button3.Font.Size, 8);
    EXPECT_EQ(look.ToolBarShade, -16);
    EXPECT_EQ(look.Button.HoverColor, RGB(255, 255, 240));
    EXPECT_EQ(look.Button.BorderDark, ScaleColor(RGB(220, 220, 220), 0.9f));
    EXPECT_EQ(look.Button2.BorderLight, ScaleColor(RGB(220, 220, 220), 1.3f));
}

TEST(KitLook, ResettingRestoresStartUpValues)
{
    KitLook().PanelColor = clRed;
    KitLook().PanelFont.Size = 20;
    // Assigning a fresh object restores all fields together, nested fonts included.
    KitLook() = TKitLook();
    EXPECT_EQ(KitLook().PanelColor, RGB(192, 192, 192));
    EXPECT_EQ(KitLook().PanelFont.Size, 9);
}

TEST(KitLook, EachButtonThemeTakesItsGroup)
{
    const TKitLook look;
    const std::pair<TQBTheme, const TButtonLook*> cases[] = {
        {qbtDefault, &look.Button},  {qbtButton1, &look.Button},        {qbtButton2, &look.Button2},
        {qbtButton3, &look.Button3}, {qbtToolButton, &look.ToolButton},
    };
    for (const auto& [theme, group] : cases)
        EXPECT_EQ(&look.ButtonLook(theme), group) << int(theme);
}

TEST(KitLook, BorderShadeScalesTheBaseColourElseTakesTheFixedPair)
{
    TColor light = 0, dark = 0;
    // A shade of 10 gives the factors 1.1 and 0.9, so 220 becomes 242 and 198, and the red and
    // blue are ignored. With a shade of 0 below, they are used instead.
    KitBorderColors(RGB(220, 220, 220), 10, clRed, clBlue, light, dark);
    EXPECT_EQ(light, ScaleColor(RGB(220, 220, 220), 1.1f));
    EXPECT_EQ(dark, ScaleColor(RGB(220, 220, 220), 0.9f));
    KitBorderColors(RGB(220, 220, 220), 0, clRed, clBlue, light, dark);
    EXPECT_EQ(light, clRed);
    EXPECT_EQ(dark, clBlue);
}

} // namespace
