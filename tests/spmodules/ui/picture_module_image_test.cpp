/*
 * Paints the picture module into a bitmap and probes single pixels at the edges where tiling,
 * sizing and clipping show. Real PNG bytes are made in memory and decoded through a user interface
 * backed by Qt, while the placeholder test uses the plain scripted one and sets no picture.
 */
#include <vector>

#include <gtest/gtest.h>
#include <QtCore/QBuffer>
#include <QtGui/QImage>

#include "platform/canvas.h"
#include "scripted_user_interface.h"
#include "spmodules/decoration_modules.h"
#include "themes/theme.h"

namespace {

// Pictures decoded by Qt, as the program's user-interface service decodes them.
class QtDecodingUserInterface : public tlv_test::ScriptedUserInterface {
public:
    bool DecodePicture(const std::vector<uint8_t>& Bytes, const std::string&, TBitmap& Bitmap) override
    {
        QImage image;
        if (!image.loadFromData(Bytes.data(), int(Bytes.size()))) return false;
        // One pixel format for every source image, so the copy below writes opaque 0xFFRRGGBB
        // values. Pure red goes in as 0xFFFF0000, and the tests expect it back from Pixel as the
        // TColor 0x0000FF.
        image = image.convertToFormat(QImage::Format_RGB32);
        Bitmap.SetSize(image.width(), image.height());
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                Bitmap.ScanLine(y)[x] = image.pixel(x, y);
        return true;
    }
};

std::vector<uint8_t> RedPng(int W, int H)
{
    QImage image(W, H, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // Pointers to char cannot form a list of bytes, so the braces choose the vector's range
    // constructor and copy the whole array.
    return {bytes.begin(), bytes.end()};
}

TEST(PictureModuleImage, TilesArePaintedAndClippedToTheControl)
{
    QtDecodingUserInterface ui;
    TSPPicture p;
    p.Picture.Bytes = RedPng(50, 50);
    p.PictureFileName = "red.png";
    p.DrawStyle = TSPPicture::kTile;
    p.ControlWidth = p.ControlHeight = 120;
    p.PanelLeft = p.PanelTop = 4;
    TBitmap image(160, 160);
    TSPTheme theme;
    p.Paint(image.Canvas(), theme);
    constexpr TColor kRed = 0x0000FF;
    // The control covers 4 to 123 and its 50 pixel copies start at 4, 54 and 104. The probes are
    // the first and last visible pixel of each copy on the diagonal; the third would run to 153
    // but is cut after 123.
    for (int32_t at : {4, 53, 54, 103, 104, 123})
        EXPECT_EQ(image.Pixel(at, at), kRed) << at;
    EXPECT_EQ(image.Pixel(124, 60), clWhite) << "the outer copies end at the control's edge";
    EXPECT_EQ(image.Pixel(60, 124), clWhite);
    EXPECT_EQ(image.Pixel(2, 2), clWhite);
}

// No control size is set beforehand: painting itself sets it to 200 x 100, so 199 is the last red
// column and 200 the first white one.
TEST(PictureModuleImage, NormalStyleTakesThePictureSize)
{
    QtDecodingUserInterface ui;
    TSPPicture p;
    p.Picture.Bytes = RedPng(200, 100);
    p.PictureFileName = "red.png";
    TBitmap image(240, 160);
    TSPTheme theme;
    p.Paint(image.Canvas(), theme);
    EXPECT_EQ(p.ControlWidth, 200);
    EXPECT_EQ(p.ControlHeight, 100);
    EXPECT_EQ(image.Pixel(199, 99), TColor(0x0000FF));
    EXPECT_EQ(image.Pixel(200, 50), clWhite);
}

TEST(PictureModuleImage, PlaceholderHasItsBlackTitleBarWithWhiteText)
{
    tlv_test::ScriptedUserInterface ui;
    TSPPicture p;
    TBitmap image(128, 128);
    TSPTheme theme;
    p.Paint(image.Canvas(), theme);
    int white = 0;
    for (int32_t y = 0; y < 15; ++y)
        for (int32_t x = 0; x < 128; ++x) {
            const TColor c = image.Pixel(x, y);
            white += c == clWhite;
            // Text smoothing may leave greys between black and white, so a pixel also passes when
            // its two low bytes are equal.
            ASSERT_TRUE(c == clBlack || c == clWhite || (c & 0xFF) == ((c >> 8) & 0xFF)) << x << "," << y;
        }
    EXPECT_GT(white, 20) << "the title text";
    EXPECT_EQ(image.Pixel(100, 12), clBlack);
    int silver = 0;
    // The hatch crosses this row only in places, so silver pixels are counted instead of probing
    // one position.
    for (int32_t x = 0; x < 128; ++x)
        silver += image.Pixel(x, 70) == clSilver;
    EXPECT_GT(silver, 4) << "the hatch below the bar";
}

} // namespace
