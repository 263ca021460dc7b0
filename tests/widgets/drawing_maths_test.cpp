/*
 * Checks the arithmetic under the drawing code: rounded division, colour scaling, bitmap
 * recolouring and font heights. The colour tests work on single values and the bitmap tests on
 * tiny images whose pixels can be worked out by hand. Rounding is the point to watch: MulDiv sends
 * halves away from zero, while colour and bitmap scaling send them to the even number. System
 * colours are turned into real RGB values before any arithmetic.
 */
#include <gtest/gtest.h>

#include "widgets/drawing.h"
#include "widgets/mul_div.h"

namespace {

TEST(MulDiv, RoundsHalfAwayFromZeroAndFailsOnZeroDivisor)
{
    struct Case {
        int32_t a, b, c, expected;
    };
    // 8 * 96 / 72 = 10.67 gives 11, and 5 * -1 / 2 = -2.5 gives -3. The last two rows need a
    // product wider than 32 bits: -4000000000 does not fit but its half does, while 0x40000000 * 4
    // has no 32-bit result and gives -1. That -1 can also be a true result, as in -1 * 1 / 2.
    const Case cases[] = {
        {8, 96, 72, 11},        {9, 96, 72, 12},
        {1, 1, 2, 1},           {-1, 1, 2, -1},
        {3, 1, 2, 2},           {-3, 1, 2, -2},
        {5, -1, 2, -3},         {1, 1, 3, 0},
        {2, 1, 3, 1},           {7, 0, 5, 0},
        {100, 100, 0, -1},      {0, 0, 0, -1},
        {0x40000000, 4, 1, -1}, {-2000000000, 2, 2, -2000000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << "*" << c.b << "/" << c.c);
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected);
    }
}

TEST(ColourArithmetic, ScaleAndOffsetClampEachChannel)
{
    struct Case {
        TColor in;
        float factor;
        TColor expected;
    };
    // In the halves row, 2.5 goes to 2, 7.5 to 8 and 12.5 to 12. A negative factor ends at 0
    // instead of wrapping round in the byte.
    const Case scales[] = {
        {RGB(200, 100, 10), 1.5f, RGB(255, 150, 15)},   {RGB(200, 100, 10), 0.0f, RGB(0, 0, 0)},
        {RGB(220, 220, 220), 1.1f, RGB(242, 242, 242)}, {RGB(220, 220, 220), 0.9f, RGB(198, 198, 198)},
        {RGB(5, 15, 25), 0.5f, RGB(2, 8, 12)},  // halves to even
        {clBtnFace, 0.5f, RGB(120, 120, 120)},  // system colour resolved first
        {0x8000000F, 1.0f, RGB(240, 240, 240)}, // either form of the system-colour mark
        {RGB(10, 20, 30), -1.0f, RGB(0, 0, 0)},
    };
    for (const Case& c : scales) {
        SCOPED_TRACE(testing::Message() << std::hex << c.in << " x " << c.factor);
        EXPECT_EQ(ScaleColor(c.in, c.factor), c.expected);
    }
    EXPECT_EQ(OffsetColor(RGB(250, 5, 128), 10), RGB(255, 15, 138));
    EXPECT_EQ(OffsetColor(RGB(250, 5, 128), -10), RGB(240, 0, 118));
    EXPECT_EQ(OffsetColor(clWindow, -55), RGB(200, 200, 200));
    // A TColor keeps red in its low byte and ARGB keeps blue there, so the order is reversed and
    // full alpha is added.
    EXPECT_EQ(ColorToARGB(RGB(0x12, 0x34, 0x56)), 0xFF123456u);
    EXPECT_EQ(ColorToARGB(clHighlight), 0xFF0078D7u);
}

TEST(WorkBitmaps, ScaleChannelsRoundsAndClampsPerChannel)
{
    struct Case {
        uint8_t v;
        float amount;
        uint8_t expected;
    };
    // The amount is added to 1 to make the factor: 100 * 2.02 = 202, and 255 * 0.6 = 153. 50.5
    // goes to 50 and 51.5 to 52, again to the even number.
    const Case cases[] = {{100, 1.02f, 202}, {200, 1.02f, 255}, {100, -0.5f, 50}, {101, -0.5f, 50},
                          {103, -0.5f, 52},  {255, -0.4f, 153}, {0, 5.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.v) << " amount " << c.amount);
        TBitmap b(1, 1);
        b.SetPixel(0, 0, RGB(c.v, c.v, c.v));
        ScaleBitmapChannels(b, c.amount, c.amount, c.amount);
        EXPECT_EQ(b.Pixel(0, 0), RGB(c.expected, c.expected, c.expected));
    }
    // Each amount reaches its own channel only.
    TBitmap b(1, 1);
    b.SetPixel(0, 0, RGB(100, 100, 100));
    // The amounts come in the order blue, green, red: the first raises blue to 150 and the last
    // lowers red to 50.
    ScaleBitmapChannels(b, 0.5f, 0.0f, -0.5f);
    EXPECT_EQ(b.Pixel(0, 0), RGB(50, 100, 150));
    // Works on the pixel left by the call above and multiplies by 0.6: 50, 100, 150 become 30, 60,
    // 90.
    DarkenBitmap(b);
    EXPECT_EQ(b.Pixel(0, 0), RGB(30, 60, 90));
}

TEST(WorkBitmaps, RecolorKeepsTheBottomLeftColourOnly)
{
    TBitmap b(3, 2);
    b.SetPixel(0, 1, clRed);
    b.SetPixel(1, 0, clRed);
    b.SetPixel(2, 0, clBlue);
    // Pixel (0, 1) is the bottom left and holds the colour to keep, so the red pixel elsewhere
    // stays too. The new colour is a system colour and is stored resolved.
    RecolorBitmap(b, clBtnShadow);
    EXPECT_EQ(b.Pixel(0, 1), clRed);
    EXPECT_EQ(b.Pixel(1, 0), clRed);
    EXPECT_EQ(b.Pixel(2, 0), RGB(160, 160, 160));
    EXPECT_EQ(b.Pixel(0, 0), RGB(160, 160, 160)); // was white
}

TEST(WorkBitmaps, WorkBitmapStartsWhiteAtItsSize)
{
    auto b = CreateWorkBitmap();
    EXPECT_EQ(b->Width(), 100);
    EXPECT_EQ(b->Height(), 100);
    EXPECT_EQ(b->Pixel(50, 99), clWhite);
    EXPECT_EQ(b->Canvas().Brush.Color, clWhite);
}

TEST(PointFonts, HeightWeightAndStyleBitsAt96Dpi)
{
    TLogFont lf;
    FillPointLogFont("Arial", 8, 0, 1, lf);
    // -(8 * 96 / 72) = -10.67, rounded to -11. In a logical font, a negative height means the
    // character height without the internal leading.
    EXPECT_EQ(lf.Height, -11);
    EXPECT_EQ(lf.Weight, 400);
    EXPECT_EQ(lf.CharSet, 1);
    // Reuses the filled structure, so earlier fields have to be overwritten. The face name is cut
    // to 31 characters, which leaves room for a terminator in a 32-character field.
    FillPointLogFont(std::string(40, 'x'), 9, fsBold | fsUnderline | fsStrikeOut, 0, lf);
    EXPECT_EQ(lf.Height, -12);
    EXPECT_EQ(lf.Weight, 700);
    EXPECT_FALSE(lf.Italic);
    EXPECT_TRUE(lf.Underline);
    EXPECT_TRUE(lf.StrikeOut);
    EXPECT_EQ(lf.FaceName.size(), 31u);

    const FontSpec f = CreatePointFont("Arial", 8, fsItalic, 1);
    EXPECT_EQ(f.Name, "Arial");
    EXPECT_EQ(f.Size, 8);
    EXPECT_EQ(f.Style, fsItalic);
}

TEST(ResourcePictures, UnknownResourceGivesNothing)
{
    EXPECT_EQ(LoadResourcePicture("NO_SUCH_PICTURE", "png"), nullptr);
    EXPECT_EQ(LoadResourcePicture("NO_SUCH_PICTURE", "bmp"), nullptr);
}

} // namespace
