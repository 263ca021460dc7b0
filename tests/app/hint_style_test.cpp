// The styled hint's geometry without a window: layout width, window size, placement by the
// cursor and the body and shadow rectangles.
#include <gtest/gtest.h>

#include "app/hint_style.h"

namespace {

TEST(HintStyle, ShortRectanglesAreWidenedForTheLayout)
{
    // 300 is a floor: widths of 0 and 299 are both raised to it, while 420 is already above it and
    // comes back unchanged.
    EXPECT_EQ(app::HintLayoutWidth(0), 300);
    EXPECT_EQ(app::HintLayoutWidth(299), 300);
    EXPECT_EQ(app::HintLayoutWidth(420), 420);
}

TEST(HintStyle, TheWindowGrowsByTheShadowExceptInTheWindowKind)
{
    app::HintStyle s;
    EXPECT_EQ(app::HintWindowSize(s, 50, 14), (TPoint{58, 18}));
    s.Shadow = shBottomRight;
    EXPECT_EQ(app::HintWindowSize(s, 50, 14), (TPoint{58, 18})) << "KrWindow has no shadow";
    s.Kind = KrFlat;
    s.ShadowWidth = 8;
    // Without a shadow a 50 by 14 text gives 58 by 18, so the margins add 8 and 4. The shadow then
    // adds its width to both sides: 58 + 8 = 66 and 18 + 8 = 26.
    EXPECT_EQ(app::HintWindowSize(s, 50, 14), (TPoint{66, 26}));
    s.Kind = KrEllipse;
    const TPoint e = app::HintWindowSize(s, 50, 14);
    EXPECT_GT(e.X, 66);
    EXPECT_GT(e.Y, 26);
}

TEST(HintStyle, PlacementStaysOnTheScreen)
{
    const KRect screen{0, 0, 800, 600};
    struct Case {
        TPoint Cursor, Size, At;
    };
    // The hint opens at the cursor's X and 18 below its Y, then is pushed back inside: 800 - 100 =
    // 700 at the right edge, 600 - 20 = 580 at the bottom. A hint larger than the screen would get
    // a negative corner that way, so it is held at 0, 0.
    for (const Case& c : {Case{{10, 10}, {100, 20}, {10, 28}},
                          Case{{795, 10}, {100, 20}, {700, 28}},
                          Case{{10, 590}, {100, 20}, {10, 580}},
                          Case{{799, 599}, {100, 20}, {700, 580}},
                          Case{{799, 599}, {900, 700}, {0, 0}}})
        EXPECT_EQ(app::PlaceHint(c.Cursor, c.Size, screen), c.At) << c.Cursor.X << "," << c.Cursor.Y;
}

TEST(HintStyle, BodyAndShadowMoveApartBySide)
{
    app::HintStyle s;
    s.ShadowWidth = 4;
    const KRect client{0, 0, 40, 20};
    struct Case {
        KrShadow Side;
        KRect Body, Shadow;
    };
    for (const Case& c : {Case{shNone, {0, 0, 40, 20}, {0, 0, 40, 20}},
                          Case{shTopLeft, {4, 4, 40, 20}, {0, 0, 36, 16}},
                          Case{shTopRight, {0, 4, 36, 20}, {4, 0, 40, 16}},
                          Case{shBottomLeft, {4, 0, 40, 16}, {0, 4, 36, 20}},
                          Case{shBottomRight, {0, 0, 36, 16}, {4, 4, 40, 20}}}) {
        s.Shadow = c.Side;
        EXPECT_EQ(app::HintBodyRect(s, client), c.Body) << int(c.Side);
        EXPECT_EQ(app::HintShadowRect(s, client), c.Shadow) << int(c.Side);
    }
}

} // namespace
