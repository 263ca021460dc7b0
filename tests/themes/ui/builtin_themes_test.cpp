/*
 * Checks the five built-in themes and their embedded pictures with an interface that really
 * decodes images. The themes live in a global list between InitializeThemes and FinalizeThemes, so
 * each test that uses that list brackets its work with the two calls and keeps the decoder alive
 * around them. From there the tests walk themes, stream lists, entries and both styles of each
 * entry. They compare picture names, sizes, frame counts and pixels with a table or with the
 * embedded files. The last tests build single entries to check failed loads and the strip blended
 * from a meter's two pictures.
 */
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoding_user_interface.h"
#include "platform/resources.h"
#include "support/theme_test_pictures.h"
#include "themes/builtin_themes.h"

namespace {

class BuiltInThemes : public testing::Test {
protected:
    void SetUp() override { themes::InitializeThemes(); }
    void TearDown() override { themes::FinalizeThemes(); }
    // A member, so it exists before SetUp creates the themes and is still there when TearDown
    // removes them.
    tlv_test::DecodingUserInterface ui;
};

TEST_F(BuiltInThemes, FiveThemesWithTheirEntriesInOrder)
{
    ASSERT_NE(GlobalThemes, nullptr);
    ASSERT_EQ(GlobalThemes->Count(), 5);
    const char* names[] = {"Legacy Tolvane Theme", "Gray Tolvane Theme", "Gray Tolvane Theme 2", "Teal Tolvane Theme",
                           "Blue Tolvane Theme"};
    for (int32_t i = 0; i < 5; ++i) {
        const TSPTheme& theme = *GlobalThemes->Items(i);
        SCOPED_TRACE(theme.Name);
        EXPECT_EQ(theme.Name, names[i]);
        EXPECT_EQ(theme.Surfaces.Count(), 9);
        EXPECT_EQ(theme.ValueEdits.Count(), 6);
        EXPECT_EQ(theme.Scopes.Count(), 0);
        EXPECT_EQ(theme.Envelopes.Count(), 0);
        for (const TSPThemeControlList* list :
             {&theme.Buttons, &theme.Knobs, &theme.VerticalSliders, &theme.HorizontalSliders, &theme.Switches,
              &theme.Labels, &theme.Leds, &theme.VerticalMeters, &theme.HorizontalMeters})
            EXPECT_EQ(list->Count(), 3);
        EXPECT_EQ(theme.Knobs.Items(1)->Name, "Default Knob");
        EXPECT_EQ(theme.ValueEdits.Items(5)->Name, "Wide Big ValueEdit");
    }
    const TSPTheme& legacy = *GlobalThemes->Items(0);
    const TSPThemeControl* third = legacy.Surfaces.Items(2);
    const TSPThemeControl* ninth = legacy.Surfaces.Items(8);
    EXPECT_EQ(third->Name, "Darker Surface");
    EXPECT_EQ(ninth->Name, "Darker Surface");
    // Names need not be unique within a list: both entries are called "Darker Surface" but have
    // different colours, so a lookup by name alone can't tell them apart.
    EXPECT_NE(third->Background.Color, ninth->Background.Color);

    const TSPThemeControl* edit = GlobalThemes->Items(1)->ValueEdits.Items(0);
    EXPECT_EQ(edit->Background.Color, 0xD4D4D4u);
    // For scale, a channel of 0xD4, or 212, times 1.3 is 275.6, more than the 255 a channel holds.
    // Without the clamp the excess would spill into the next channel.
    EXPECT_EQ(edit->Foreground.Color, 0xFFFFFFu) << "scaled by 1.3 and clamped per channel";
    EXPECT_EQ(GlobalThemes->Items(1)->Surfaces.Items(2)->Background.Color, 0x454545u);
}

TEST_F(BuiltInThemes, EveryPictureLoadsWithItsSizeAndFrameCount)
{
    struct Picture {
        int32_t width, height, frames;
    };
    // The width is that of the whole strip, with its frames side by side. KNOBDEFAULT is 1440 wide
    // with 48 frames, so each frame is 30 by 30. A picture that is resized or gets more frames
    // needs its row here changed too.
    const std::map<std::string, Picture> sizes = {
        {"KNOBDEFAULTSMALL", {864, 18, 48}},
        {"KNOBDEFAULT", {1440, 30, 48}},
        {"KNOBDEFAULTBIG", {2304, 48, 48}},
        {"SLIDERDEFAULTVSMALL", {576, 64, 48}},
        {"SLIDERDEFAULTV", {1152, 128, 48}},
        {"SLIDERDEFAULTVBIG", {1728, 192, 48}},
        {"SLIDERDEFAULTHSMALL", {3072, 12, 48}},
        {"SLIDERDEFAULTH", {6144, 24, 48}},
        {"SLIDERDEFAULTHBIG", {9216, 36, 48}},
        {"LEDDEFAULTSMALL", {180, 18, 10}},
        {"LEDDEFAULT", {300, 30, 10}},
        {"LEDDEFAULTBIG", {480, 48, 10}},
        {"VUDEFAULTVSMALL", {300, 64, 25}},
        {"VUDEFAULTV", {600, 128, 25}},
        {"VUDEFAULTVBIG", {900, 192, 25}},
        {"VUDEFAULTHSMALL", {1600, 12, 25}},
        {"VUDEFAULTH", {3200, 24, 25}},
        {"VUDEFAULTHBIG", {4800, 36, 25}},
        {"SWITCHDEFAULTOFFSMALL", {18, 18, 1}},
        {"SWITCHDEFAULTONSMALL", {18, 18, 1}},
        {"SWITCHDEFAULTOFF", {30, 30, 1}},
        {"SWITCHDEFAULTON", {30, 30, 1}},
        {"SWITCHDEFAULTOFFBIG", {48, 48, 1}},
        {"SWITCHDEFAULTONBIG", {48, 48, 1}},
        {"LABELDEFAULTSMALL", {10, 64, 1}},
        {"LABELDEFAULT", {7, 68, 1}},
        {"LABELDEFAULTBIG", {9, 104, 1}},
        {"VALUEEDITDEFAULTOFFSMALL", {46, 12, 1}},
        {"VALUEEDITDEFAULTOFFWIDESMALL", {60, 14, 1}},
        {"VALUEEDITDEFAULTOFF", {42, 18, 1}},
        {"VALUEEDITDEFAULTOFFWIDE", {64, 18, 1}},
        {"VALUEEDITDEFAULTOFFBIG", {60, 24, 1}},
        {"VALUEEDITDEFAULTOFFWIDEBIG", {80, 24, 1}},
        {"VALUEEDITDEFAULTONSMALL", {46, 12, 1}},
        {"VALUEEDITDEFAULTONWIDESMALL", {60, 14, 1}},
        {"VALUEEDITDEFAULTON", {42, 18, 1}},
        {"VALUEEDITDEFAULTONWIDE", {64, 18, 1}},
        {"VALUEEDITDEFAULTONBIG", {60, 24, 1}},
        {"VALUEEDITDEFAULTONWIDEBIG", {80, 24, 1}},
        {"BUTTONDEFAULTOFFSMALL", {44, 14, 1}},
        {"BUTTONDEFAULTOFF", {56, 16, 1}},
        {"BUTTONDEFAULTOFFBIG", {80, 24, 1}},
        {"BUTTONDEFAULTONSMALL", {44, 14, 1}},
        {"BUTTONDEFAULTON", {56, 16, 1}},
        {"BUTTONDEFAULTONBIG", {80, 24, 1}},
        {"SURFACEDEFAULT", {160, 160, 1}},
        {"SURFACELIGHT", {160, 160, 1}},
        {"SURFACEDARK", {160, 160, 1}},
    };
    const std::string prefix = "DEDODUVOZARIR_", suffix = ".gif";
    // Collects the table rows met on the walk. The loop proves that each used picture is in the
    // table; this set lets the last check prove the reverse.
    std::set<std::string> seen;
    for (int32_t t = 0; t < GlobalThemes->Count(); ++t)
        for (const TSPThemeControlList* list : GlobalThemes->Items(t)->StreamLists())
            for (int32_t i = 0; i < list->Count(); ++i)
                for (const TSPThemeControlStyle* style : {&list->Items(i)->Background, &list->Items(i)->Foreground}) {
                    if (style->PictureName.empty()) continue;
                    const std::string& name = style->PictureName;
                    SCOPED_TRACE(name);
                    // Searching backwards from position 0 can match only at the very start, so the
                    // result is 0 when the name begins with the prefix.
                    ASSERT_EQ(name.rfind(prefix, 0), 0u);
                    // Keeps the substring lengths below from wrapping around in unsigned
                    // arithmetic, and ensures that something is left between prefix and suffix.
                    ASSERT_GT(name.size(), prefix.size() + suffix.size());
                    ASSERT_EQ(name.substr(name.size() - suffix.size()), suffix);
                    const std::string resource =
                        name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
                    const auto it = sizes.find(resource);
                    ASSERT_NE(it, sizes.end());
                    ASSERT_NE(style->Bitmap(), nullptr);
                    EXPECT_EQ(style->Bitmap()->Width(), it->second.width);
                    EXPECT_EQ(style->Bitmap()->Height(), it->second.height);
                    // The frame count belongs to the style and not to the picture file, so it is
                    // compared separately from the bitmap's size.
                    EXPECT_EQ(style->FrameCount, it->second.frames);
                    seen.insert(resource);
                }
    // Each name in the set was found in the table, so equal counts mean that no row is left over.
    EXPECT_EQ(seen.size(), sizes.size()) << "every picture is used by some entry";
}

// Decodes as the program does and keeps the size of every picture it decoded.
class WatchingUserInterface : public tlv_test::DecodingUserInterface {
public:
    bool DecodePicture(const std::vector<uint8_t>& bytes, const std::string& ext, TBitmap& bitmap) override
    {
        const bool ok = DecodingUserInterface::DecodePicture(bytes, ext, bitmap);
        // Only successful decodes are recorded. Widening the width first makes the multiplication
        // run in 64 bits.
        if (ok) decoded.push_back(int64_t(bitmap.Width()) * bitmap.Height());
        return ok;
    }
    // A decode that yields a single pixel does not count here, so the checks for nothing decoded
    // still hold if one takes place.
    bool DecodedMoreThanAPixel() const
    {
        for (int64_t pixels : decoded)
            if (pixels > 1) return true;
        return false;
    }
    std::vector<int64_t> decoded;
};

// The built-in themes hold their pictures' files; each is decoded when a style is first shown,
// into the pixels the file decodes to.
TEST(BuiltInPictures, DecodeWhenFirstShownIntoTheFilesPixels)
{
    // Has to exist before the themes are created, so that it sees any picture decoded during
    // start-up.
    WatchingUserInterface ui;
    themes::InitializeThemes();
    // An ASSERT that fails returns from the test at once, so the themes are removed by a
    // destructor. Declared after the interface, it runs before the interface is destroyed.
    struct Finalize {
        ~Finalize() { themes::FinalizeThemes(); }
    } finalize;
    EXPECT_FALSE(ui.DecodedMoreThanAPixel()) << "nothing is decoded until it is shown";
    TBitmap target(100, 40);
    const TSPThemeControl& paintedEdit = *GlobalThemes->Items(1)->ValueEdits.Items(0);
    // These two conditions give the next check its meaning: the style has a picture that it could
    // decode, yet is told to ignore it.
    ASSERT_TRUE(paintedEdit.Background.IgnorePicture);
    ASSERT_FALSE(paintedEdit.Background.PictureName.empty());
    paintedEdit.Background.Paint(target.Canvas(), {0, 0, 100, 40});
    EXPECT_FALSE(ui.DecodedMoreThanAPixel()) << "a picture the style ignores is not decoded to paint it";

    const TSPThemeControlStyle& knob = GlobalThemes->Items(0)->Knobs.Items(0)->Background;
    // Asking for the bitmap is what triggers the decoding, so the check for decoded pixels has to
    // come after it.
    ASSERT_NE(knob.Bitmap(), nullptr);
    EXPECT_TRUE(ui.DecodedMoreThanAPixel());

    const std::string suffix = ".gif";
    // Reference bitmaps by resource name, so that a file shared by several styles is decoded for
    // comparison only once.
    std::map<std::string, TBitmap> files;
    for (int32_t t = 0; t < GlobalThemes->Count(); ++t)
        for (const TSPThemeControlList* list : GlobalThemes->Items(t)->StreamLists())
            for (int32_t i = 0; i < list->Count(); ++i)
                for (const TSPThemeControlStyle* style : {&list->Items(i)->Background, &list->Items(i)->Foreground}) {
                    if (style->PictureName.empty()) continue;
                    SCOPED_TRACE(style->PictureName);
                    // Only the suffix is removed: unlike in the table test above, the prefix
                    // stays, because the embedded resource is looked up under its full name.
                    const std::string resource =
                        style->PictureName.substr(0, style->PictureName.size() - suffix.size());
                    // Inserts an empty bitmap when the name is new. The flag then tells whether
                    // the reference still has to be decoded; the pixels are compared for each
                    // style either way.
                    auto [file, added] = files.try_emplace(resource);
                    if (added) {
                        const auto bytes = plat::FindEmbeddedResource(resource);
                        ASSERT_TRUE(ui.DecodePicture({bytes.begin(), bytes.end()}, "gif", file->second));
                        EXPECT_EQ(style->Picture.Bytes, std::vector<uint8_t>(bytes.begin(), bytes.end()));
                    }
                    const auto bitmap = style->Bitmap();
                    ASSERT_NE(bitmap, nullptr);
                    EXPECT_EQ(bitmap->Transparent, style->PictureTransparent);
                    const TBitmap& expected = file->second;
                    ASSERT_EQ(bitmap->Width(), expected.Width());
                    ASSERT_EQ(bitmap->Height(), expected.Height());
                    // Rows are compared one at a time, at four bytes a pixel, so nothing is
                    // assumed about how one row follows another in memory.
                    for (int32_t y = 0; y < expected.Height(); ++y)
                        ASSERT_EQ(std::memcmp(bitmap->ScanLine(y), expected.ScanLine(y), size_t(expected.Width()) * 4),
                                  0)
                            << "row " << y;
                }
}

TEST(BuiltInPictures, AMissingResourceLeavesTheStylePainted)
{
    tlv_test::DecodingUserInterface ui;
    auto entry = TSPThemeControl::Create(TSPThemeItemClass::Surface, nullptr);
    // Tried on an entry with no picture first and again after a good load, since the two failures
    // must leave different things behind: no name at all, then the earlier picture's name.
    entry->Background.LoadResourcePicture("DEDODUVOZARIR_NOSUCHPICTURE", "gif");
    EXPECT_EQ(entry->Background.Bitmap(), nullptr);
    EXPECT_EQ(entry->Background.PictureName, "");
    entry->Background.LoadResourcePicture("DEDODUVOZARIR_SURFACEDARK", "gif");
    ASSERT_NE(entry->Background.Bitmap(), nullptr);
    entry->Background.LoadResourcePicture("DEDODUVOZARIR_NOSUCHPICTURE", "gif");
    EXPECT_EQ(entry->Background.PictureName, "DEDODUVOZARIR_SURFACEDARK.gif") << "a failed load changes nothing";
}

// Pixels of the 24 frames move evenly from the off picture to the on picture.
TEST(MeterBlend, EqualPicturesMakeA24FrameStripAndUnequalOnesKeepThePlainBitmap)
{
    tlv_test::DecodingUserInterface ui;
    const TColor off = RGB(0, 0, 0), on = RGB(240, 120, 48), same = RGB(7, 8, 9);
    // The two pictures have the same size and share the top left pixel, which therefore has to
    // keep its colour in all frames. The other pixels go from black to the on colour.
    const auto offPicture = tlv_test::PaintedBitmap(4, 2, [&](int x, int y) { return x == 0 && y == 0 ? same : off; });
    const auto onPicture = tlv_test::PaintedBitmap(4, 2, [&](int x, int y) { return x == 0 && y == 0 ? same : on; });

    auto entry = TSPThemeControl::Create(TSPThemeItemClass::VUMeter, nullptr);
    auto& meter = static_cast<TSPThemeVUMeter&>(*entry);
    meter.SetBlend(true);
    meter.Background.SetPicture(tlv_test::BmpFile(offPicture), "off.bmp");
    meter.Foreground.SetPicture(tlv_test::BmpFile(onPicture), "on.bmp");

    // Run again after each change below, because setting a colour or the transparency must not
    // drop the strip and bring back the plain picture.
    const auto expectStrip = [&] {
        const TBitmap* strip = meter.Background.Bitmap().get();
        ASSERT_NE(strip, nullptr);
        ASSERT_EQ(strip->Width(), 24 * 4);
        ASSERT_EQ(strip->Height(), 2);
        EXPECT_EQ(meter.Background.GetFrameCount(), 24);
        for (int i = 0; i < 24; ++i) {
            SCOPED_TRACE(i);
            // Frame i starts at column 4 * i, so this is its top left pixel, and adding 3 on the
            // lower row gives its bottom right one.
            EXPECT_EQ(strip->Pixel(i * 4, 0), same);
            // The on colour divided by 24 gives steps of 10, 5 and 2 without a remainder, so
            // rounding plays no part. Frame 0 is the off picture; the last, frame 23, is 230, 115,
            // 46, one step short of the on colour.
            EXPECT_EQ(strip->Pixel(i * 4 + 3, 1), RGB(uint8_t(10 * i), uint8_t(5 * i), uint8_t(2 * i)));
        }
    };
    expectStrip();
    meter.Foreground.SetColor(0x123456);
    expectStrip();
    meter.Background.SetTransparent(true);
    expectStrip();

    TSPTheme theme;
    meter.SetName("Blended");
    // The meter is copied into an entry of the LED list, so the Blend flag and both pictures pass
    // through Assign and then through the stream.
    theme.Leds.AddNew()->Assign(meter);
    TMemoryStream s;
    theme.SaveToStream(s);
    // Writing leaves the position behind the last byte, so the stream is rewound before the same
    // object is read.
    s.SetPosition(0);
    TSPTheme read;
    ASSERT_TRUE(read.LoadFromStream(s));
    EXPECT_EQ(read.Leds.Items(0)->Background.GetFrameCount(), 24) << "a loaded meter shows its strip at once";

    // A foreground 5 pixels wide can't be blended with a background 4 wide. The strip has to go,
    // and the style returns to its own bitmap with a frame count of 1; a count left at 24 would
    // cut the 4 pixels into 24 parts.
    meter.Foreground.SetPicture(tlv_test::BmpFile(TBitmap(5, 2)), "wide.bmp");
    ASSERT_NE(meter.Background.Bitmap(), nullptr);
    EXPECT_EQ(meter.Background.Bitmap()->Width(), 4);
    EXPECT_EQ(meter.Background.GetFrameCount(), 1);
}

} // namespace
