// Styles that show the same picture share its pixels; what one style changes stays its own.
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "decoding_user_interface.h"
#include "themes/theme_style.h"

namespace {

constexpr const char* kKnob = "DEDODUVOZARIR_KNOBDEFAULTSMALL";
constexpr const char* kLed = "DEDODUVOZARIR_LEDDEFAULT";

bool SamePixels(const TBitmap& a, const TBitmap& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int32_t y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.ScanLine(y), b.ScanLine(y), size_t(a.Width()) * 4) != 0) return false;
    return true;
}

TEST(SharedPictures, StylesWithOnePictureShareItAndKeepTheirOwnTransparency)
{
    tlv_test::DecodingUserInterface ui;
    TSPThemeControlStyle a, b, c;
    a.LoadResourcePicture(kKnob, "gif");
    b.LoadResourcePicture(kKnob, "gif");
    ASSERT_NE(a.Bitmap(), nullptr);
    EXPECT_EQ(a.Graphic(), b.Graphic()) << "decoded once";
    EXPECT_EQ(a.Bitmap(), b.Bitmap());
    EXPECT_EQ(a.Bitmap()->Width(), 864);

    const auto opaque = a.Bitmap();
    b.SetPictureTransparent(true);
    b.UpdateBitmap();
    ASSERT_NE(b.Bitmap(), nullptr);
    EXPECT_TRUE(b.Bitmap()->Transparent);
    EXPECT_EQ(a.Bitmap(), opaque) << "the other style's bitmap stays";
    EXPECT_FALSE(a.Bitmap()->Transparent);
    EXPECT_TRUE(SamePixels(*a.Bitmap(), *b.Bitmap()));

    // A copy shares the picture; a style given another picture leaves the first alone.
    c.Assign(b);
    EXPECT_EQ(c.Graphic(), b.Graphic());
    EXPECT_EQ(c.Bitmap(), b.Bitmap());
    c.LoadResourcePicture(kLed, "gif");
    ASSERT_NE(c.Bitmap(), nullptr);
    EXPECT_EQ(c.Bitmap()->Width(), 300);
    EXPECT_EQ(b.Bitmap()->Width(), 864);
    EXPECT_TRUE(SamePixels(*a.Bitmap(), *b.Bitmap()));

    // A picture that no style holds any more decodes again, with the same pixels.
    const TBitmap before = *a.Bitmap();
    a.ResetPicture();
    b.ResetPicture();
    EXPECT_EQ(a.Bitmap(), nullptr);
    a.LoadResourcePicture(kKnob, "gif");
    ASSERT_NE(a.Bitmap(), nullptr);
    EXPECT_TRUE(SamePixels(*a.Bitmap(), before));
}

// The picture decodes on first use; until then the style still shows what it showed after
// its last change, as when the picture was decoded at once.
TEST(SharedPictures, AStyleShowsItsPictureAsOfItsLastChange)
{
    tlv_test::DecodingUserInterface ui;
    TSPThemeControlStyle led;
    led.LoadResourcePicture(kLed, "gif");
    const TBitmap ledPixels = *led.Bitmap();

    TSPThemeControlStyle s;
    s.LoadResourcePicture(kLed, "gif");
    s.BeginUpdate();
    s.LoadResourcePicture(kKnob, "gif");
    s.SetPictureTransparent(true);
    ASSERT_NE(s.Bitmap(), nullptr);
    EXPECT_TRUE(SamePixels(*s.Bitmap(), ledPixels)) << "inside an update the old picture stays";
    EXPECT_FALSE(s.Bitmap()->Transparent);
    s.EndUpdate();
    ASSERT_NE(s.Bitmap(), nullptr);
    EXPECT_EQ(s.Bitmap()->Width(), 864);
    EXPECT_TRUE(s.Bitmap()->Transparent);

    // Cleared before it was ever shown: the bitmap of the last change is still there.
    TSPThemeControlStyle cleared;
    cleared.LoadResourcePicture(kLed, "gif");
    cleared.ClearPicture();
    EXPECT_EQ(cleared.Graphic(), nullptr);
    ASSERT_NE(cleared.Bitmap(), nullptr);
    EXPECT_TRUE(SamePixels(*cleared.Bitmap(), ledPixels));
    cleared.Changed();
    EXPECT_EQ(cleared.Bitmap(), nullptr);

    // The transparency counts from the change on, not from the first look.
    TSPThemeControlStyle later;
    later.LoadResourcePicture(kLed, "gif");
    later.SetPictureTransparent(true);
    ASSERT_NE(later.Bitmap(), nullptr);
    EXPECT_FALSE(later.Bitmap()->Transparent);
}

TEST(SharedPictures, ThreadsAskingAtOnceGetOneBitmap)
{
    tlv_test::DecodingUserInterface ui;
    TSPThemeControlStyle style;
    style.LoadResourcePicture(kKnob, "gif");
    constexpr int kThreads = 4;
    std::vector<std::shared_ptr<const TBitmap>> seen(kThreads);
    {
        std::vector<std::jthread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&, i] { seen[size_t(i)] = style.Bitmap(); });
    }
    ASSERT_NE(seen[0], nullptr);
    for (const auto& bitmap : seen)
        EXPECT_EQ(bitmap, seen[0]);
    EXPECT_EQ(style.Bitmap(), seen[0]);
}

} // namespace
