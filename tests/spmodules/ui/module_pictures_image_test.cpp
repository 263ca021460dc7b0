#include <set>
#include <string>

#include <gtest/gtest.h>
#include <QtGui/QImage>

#include "platform/canvas.h"
#include "platform/resources.h"
#include "spmodules/module_pictures.h"

namespace {

// Every picture the boxes and lamps name decodes as an image of its size.
TEST(ModulePictureImages, EveryPictureDecodes)
{
    std::set<std::string> names;
    for (int32_t t = 0; t <= 174; ++t)
        names.insert(spm::ModulePictureName(t));
    for (int32_t lamp : {80, 81, 82})
        names.insert(spm::LampPictureName(lamp));
    for (const std::string& n : names) {
        SCOPED_TRACE(n);
        const auto bytes = plat::FindEmbeddedResource(spm::ModulePictureResource(n));
        const QImage image = QImage::fromData(bytes.data(), int(bytes.size()), "PNG");
        ASSERT_FALSE(image.isNull());
        const int size = n.rfind("LED", 0) == 0 ? 12 : 32;
        EXPECT_EQ(image.size(), QSize(size, size));
    }
}

// The frame's pixels: shadow along the bottom and right, light along the left and top.
TEST(ModulePictureImages, RaisedFramePixels)
{
    TBitmap image(40, 30);
    DrawRaisedFrame(image.Canvas(), KRect{0, 0, 40, 30});
    const TColor shadow = ColorToRGB(clBtnText);
    const TColor light = ColorToRGB(clHighlightText);
    for (int32_t x = 1; x < 39; ++x) {
        EXPECT_EQ(image.Pixel(x, 29), shadow) << x;
        EXPECT_EQ(image.Pixel(x, 0), light) << x;
    }
    for (int32_t y = 1; y < 29; ++y) {
        EXPECT_EQ(image.Pixel(39, y), shadow) << y;
        EXPECT_EQ(image.Pixel(0, y), light) << y;
    }
    EXPECT_EQ(image.Pixel(20, 15), clWhite) << "the inside stays";
}

} // namespace
