/*
 * Checks how themes are stored, read back, copied and listed in menus, mostly by comparing the
 * bytes they save to. A populated theme is the usual source: it is written to memory, read into
 * another theme, and both are saved again and compared. Older stream versions come from a Python
 * script, so the reader is tested against bytes its own writer did not make. Damaged input has to
 * leave the target theme's bytes as they were. The remaining tests cover index wrapping, the
 * defaults of a fader and building the built-in themes with no picture decoder.
 */
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/stream_helpers.h"
#include "require_tools.h"
#include "scripted_user_interface.h"
#include "test_files.h"
#include "themes/builtin_themes.h"
#include "themes/theme.h"

namespace {

// Serves as the equality test for themes: two themes count as equal when they save to the same
// bytes. A field that is not written to the stream would escape such a comparison.
std::vector<uint8_t> Saved(const TSPTheme& theme)
{
    TMemoryStream s;
    theme.SaveToStream(s);
    return s.Bytes();
}

// One entry in every list, styles and kind fields away from their defaults, some pictures.
void Populate(TSPTheme& theme)
{
    // The padding is there to be trimmed: the stream holds just the 11 characters of "Stage
    // Theme", which the offset of the first list count further down relies on.
    theme.SetName("  Stage Theme  ");
    int n = 0;
    for (TSPThemeControlList* list : theme.StreamLists()) {
        TSPThemeControl* entry = list->AddNew();
        // Counts from 1 and feeds the values below, so entries of different lists can't be
        // mistaken for each other. The third list, the knobs, gets the colour 0x030609, shade 3
        // and border shade -3, which also covers a negative 16-bit value.
        entry->SetName("Entry " + std::to_string(++n));
        entry->Background.SetColor(TColor(0x010203 * n));
        entry->Background.SetShade(int16_t(n));
        entry->Foreground.SetBorderShade(int16_t(-n));
        entry->Foreground.SetIgnorePicture(n % 2 == 0);
        entry->Foreground.SetIdleTextColor(0x00A0B0);
        entry->Foreground.Font = FontSpec{"Verdana", 9, fsItalic, 0x112233};
        // Every third list gets a picture, so entries with and without one follow each other in
        // the stream. The bytes are no real image; for n = 3 they are 'p', 'i', 'c', 3 and have to
        // come back unchanged under the name tile3.png.
        if (n % 3 == 0)
            entry->Background.SetPicture(TPictureFile{{'p', 'i', 'c', uint8_t(n)}},
                                         "tile" + std::to_string(n) + ".png");
        // The casts find the entries whose kind has fields beyond the two common styles; entries
        // of other kinds skip both blocks.
        if (auto* fader = dynamic_cast<TSPThemeFader*>(entry)) {
            fader->SetHorizontal(true);
            fader->SetPointerKind(0);
            fader->SetLineWidth(5);
            fader->SetLineColor(0x0000FF);
        }
        if (auto* meter = dynamic_cast<TSPThemeVUMeter*>(entry)) {
            meter->SetBlend(true);
            meter->SetHorizontal(true);
        }
    }
}

TEST(ThemeStream, AThemeWithEveryListAndPicturesReadsBackToTheSameBytes)
{
    TSPTheme theme;
    Populate(theme);
    const auto first = Saved(theme);
    // Tag and version 4 as a little-endian 32-bit number. The length 8 is passed explicitly
    // because the string would otherwise end at the first zero byte.
    ASSERT_EQ(std::string(first.begin(), first.begin() + 8), std::string("SPTT\x04\0\0\0", 8));

    TSPTheme read;
    TMemoryStream s(first);
    ASSERT_TRUE(read.LoadFromStream(s));
    // The reader must use up the whole stream; bytes left over would mean that writer and reader
    // disagree about some field.
    EXPECT_EQ(s.Remaining(), 0);
    EXPECT_EQ(read.Name, "Stage Theme");
    EXPECT_EQ(read.Knobs.Items(0)->Background.PictureName, "tile3.png");
    EXPECT_EQ(read.Knobs.Items(0)->Background.Picture.Bytes, (std::vector<uint8_t>{'p', 'i', 'c', 3}));
    EXPECT_EQ(Saved(read), first);
}

// Version 1 and 2 streams built field by field by an outside program.
constexpr const char* kOldStreamBuilder = R"PY(
import struct, sys
def i32(v): return struct.pack('<i', v)
def i16(v): return struct.pack('<h', v)
def b(v): return struct.pack('<B', v)
def lstr(s): return i32(len(s)) + s.encode()
def str16(s): return i16(len(s) + 1) + b(len(s)) + s.encode()
def font(name, size, colour, style): return b'XfNt' + str16(name) + i16(size) + i32(colour) + b(style << 1) + i16(1)
def style(colour):
    return (b'ZRPPICTX' + str16('') + i32(3) + b(1) + b(0) + b(1) + b(2) + font('Verdana', 9, 0x123456, 1)
            + b(0) + i32(colour) + b(2) + i32(0x111111) + i32(0x222222) + b(2) + b(1))
def entry(name, colour, extra=b''): return lstr(name) + style(colour) + style(colour + 1) + extra
def lst(entries): return i32(len(entries)) + b''.join(entries)
version = int(sys.argv[2])
lists = [lst([entry(' V fader ', 0x010101, b(0) + b(1) + b(0) + i32(3) + i32(0xFF))]), lst([]), lst([]), lst([]),
         lst([entry('Meter', 0x020202, b(1) + b(1))]), lst([]), lst([]), lst([]), lst([])]
if version > 1:
    lists += [lst([]), lst([]), lst([]), lst([entry('Edit', 0x030303)])]
open(sys.argv[1], 'wb').write(b'SPTT' + i32(version) + lstr('  Old theme ') + b''.join(lists) + b'TAIL')
)PY";

// Reads streams made by the script above, once per version. Version 1 carries nine lists and
// version 2 four more, and the styles in both end before the newer fields. The script takes the
// path as its first argument and the version as its second.
TEST(ThemeStream, OlderVersionsReadWithTheDefaultsOfTheFieldsTheyLack)
{
    TLV_NEED(tlv_test::HaveProgram(tlv_test::kSystemPython), "python3");
    tlv_test::TempDir dir;
    for (const int version : {1, 2}) {
        SCOPED_TRACE(version);
        const std::string path = dir.File("v" + std::to_string(version) + ".theme");
        ASSERT_EQ(
            tlv_test::RunProgram({tlv_test::kSystemPython, "-c", kOldStreamBuilder, path, std::to_string(version)}), 0);
        TMemoryStream s(tlv_test::ReadFileBytes(path));
        TSPTheme theme;
        ASSERT_TRUE(theme.LoadFromStream(s));

        // The script puts these four bytes after the theme. They can be read here only if the
        // reader took neither too much nor too little for its version.
        char tail[4] = {};
        ASSERT_EQ(s.Read(tail, 4), 4);
        EXPECT_EQ(std::string(tail, 4), "TAIL") << "the reader stops at the end of its version's fields";
        EXPECT_EQ(theme.Name, "Old theme");

        auto* fader = dynamic_cast<TSPThemeFader*>(theme.VerticalSliders.Items(0));
        ASSERT_NE(fader, nullptr);
        EXPECT_EQ(fader->Name, "V fader");
        // These five values come from the extra bytes after the fader's two styles, in stream
        // order: 0, 1, 0, then 3 and 0xFF as 32-bit numbers.
        EXPECT_FALSE(fader->Slider);
        EXPECT_TRUE(fader->Horizontal);
        EXPECT_EQ(fader->PointerKind, 0);
        EXPECT_EQ(fader->LineWidth, 3);
        EXPECT_EQ(fader->LineColor, 0xFFu);
        const TSPThemeControlStyle& bg = fader->Background;
        EXPECT_EQ(bg.Color, 0x010101u);
        EXPECT_EQ(bg.FrameCount, 3);
        EXPECT_TRUE(bg.PictureTransparent);
        EXPECT_FALSE(bg.RepeatX);
        EXPECT_TRUE(bg.RepeatY);
        EXPECT_EQ(bg.SplitMode, 2);
        // The script writes the style shifted left by one, so its argument 1 is stored as 2 and
        // has to read as fsBold. The last 1 is the 16-bit number that ends the font.
        EXPECT_EQ(bg.Font, (FontSpec{"Verdana", 9, fsBold, 0x123456, 1}));
        EXPECT_EQ(bg.BorderWidth, 2);
        EXPECT_EQ(bg.BorderHighlight, 0x111111u);
        EXPECT_EQ(bg.BorderShadow, 0x222222u);
        EXPECT_EQ(bg.Alignment, 2);
        EXPECT_EQ(bg.Layout, 1);
        EXPECT_EQ(fader->Foreground.Color, 0x010102u);

        auto* meter = dynamic_cast<TSPThemeVUMeter*>(theme.VerticalMeters.Items(0));
        ASSERT_NE(meter, nullptr);
        EXPECT_TRUE(meter->Blend);
        EXPECT_TRUE(meter->Horizontal);

        if (version == 1) {
            // A version 1 stream ends before the lists that version 2 added, so this one stays
            // empty and the read still succeeds.
            EXPECT_EQ(theme.ValueEdits.Count(), 0);
            continue;
        }
        TSPThemeControl* edit = theme.ValueEdits.Items(0);
        ASSERT_NE(edit, nullptr);
        // The script writes none of these four fields, so the values are the reader's defaults.
        EXPECT_EQ(edit->Foreground.IdleTextColor, 0xEEEEEEu);
        EXPECT_EQ(edit->Foreground.Shade, 0);
        EXPECT_EQ(edit->Foreground.BorderShade, 0);
        EXPECT_FALSE(edit->Foreground.IgnorePicture);
    }
}

TEST(ThemeStream, AForeignTagLeavesTheThemeAsItWas)
{
    TSPTheme theme;
    Populate(theme);
    const auto before = Saved(theme);
    TMemoryStream s(std::vector<uint8_t>{'S', 'P', 'T', 'X', 4, 0, 0, 0});
    EXPECT_FALSE(theme.LoadFromStream(s));
    // Just the tag is consumed. A wrong tag gives false rather than an exception, and it is judged
    // before anything in the theme changes.
    EXPECT_EQ(s.Position(), 4);
    EXPECT_EQ(Saved(theme), before);
}

TEST(ThemeStream, ReadingAppendsToTheListsAndTakesTheStreamsName)
{
    TSPTheme source;
    Populate(source);
    TSPTheme theme;
    theme.SetName("Mine");
    theme.Knobs.AddNew()->SetName("Own knob");
    TMemoryStream s(Saved(source));
    ASSERT_TRUE(theme.LoadFromStream(s));
    // One own knob plus one from the stream: loading adds behind the existing entries, while the
    // name is replaced.
    ASSERT_EQ(theme.Knobs.Count(), 2);
    EXPECT_EQ(theme.Knobs.Items(0)->Name, "Own knob");
    EXPECT_EQ(theme.Knobs.Items(1)->Name, source.Knobs.Items(0)->Name);
    EXPECT_EQ(theme.Name, "Stage Theme");
}

// Every damaged form of a good stream fails with a read error and changes nothing.
TEST(ThemeStream, DamagedStreamsFailCleanlyAndLeaveTheThemeUnchanged)
{
    TSPTheme source;
    Populate(source);
    const auto good = Saved(source);

    TSPTheme theme;
    theme.SetName("Kept");
    theme.Labels.AddNew()->SetName("Kept label");
    const auto before = Saved(theme);
    const auto expectUnchanged = [&] { ASSERT_EQ(Saved(theme), before); };

    // Cuts the good stream at each length short of the full one. Under 4 bytes there is no
    // complete tag, so the load returns false; from 4 on the tag matches and the missing rest has
    // to raise EReadError.
    for (size_t size = 0; size < good.size(); ++size) {
        TMemoryStream s(std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(size)));
        bool loaded = false;
        if (size < 4)
            loaded = theme.LoadFromStream(s);
        else
            EXPECT_THROW(theme.LoadFromStream(s), EReadError) << "cut at " << size;
        EXPECT_FALSE(loaded);
        expectUnchanged();
    }

    // A list count far beyond the bytes: the first list's count follows the header and name.
    auto huge = good;
    const size_t firstCount = 8 + 4 + 11; // tag, version, name "Stage Theme"
    ASSERT_GT(huge.size(), firstCount + 4);
    // Little-endian 0x7FFFFFFF, the largest positive 32-bit count, so a check for negative counts
    // alone would not stop it.
    const uint8_t claim[4] = {0xFF, 0xFF, 0xFF, 0x7F};
    std::copy(std::begin(claim), std::end(claim), huge.begin() + std::ptrdiff_t(firstCount));
    TMemoryStream hugeStream(huge);
    EXPECT_THROW(theme.LoadFromStream(hugeStream), EReadError);
    expectUnchanged();

    // The fixed seed gives the same damage on each run, so the trial number in a failure is enough
    // to repeat it.
    std::mt19937 random(25);
    for (int trial = 0; trial < 300; ++trial) {
        auto bytes = good;
        // Changes up to four bytes, leaving the tag alone so that the reader gets past it. Some
        // changes, such as one inside a colour, still make a readable stream, so a successful load
        // is accepted. Any exception other than EReadError leaves the loop and fails the test.
        for (int flips = 0; flips < 4; ++flips)
            bytes[4 + random() % (bytes.size() - 4)] = uint8_t(random());
        TSPTheme scratch;
        TMemoryStream s(bytes);
        try {
            scratch.LoadFromStream(s);
        } catch (const EReadError&) {
            // The scratch theme is new in each trial, so being unchanged means saving to the same
            // bytes as an empty theme.
            EXPECT_EQ(Saved(scratch), Saved(TSPTheme{})) << "trial " << trial;
        }
    }
}

TEST(ThemeFile, SavedFilesLoadAndMissingFilesAreReported)
{
    tlv_test::TempDir dir;
    TSPTheme theme;
    Populate(theme);
    ASSERT_TRUE(theme.SaveToFile(dir.File("stage.theme")));

    TSPThemes themes;
    TSPTheme* loaded = themes.AddFromFile(dir.File("stage.theme"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Saved(*loaded), Saved(theme));

    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("missing.theme", mrOk);
    EXPECT_EQ(themes.AddFromFile(dir.File("missing.theme")), nullptr);
    // The failed load must not leave an empty theme in the list.
    EXPECT_EQ(themes.Count(), 1);
}

TEST(ThemeCopy, CopyFromReplacesEveryListWithCopiesKeepingEveryStyleField)
{
    TSPTheme source;
    Populate(source);
    TSPTheme copy;
    // Two surfaces against the source's one: unlike loading, copying has to clear the list first,
    // or the saved bytes would differ.
    copy.Surfaces.AddNew()->SetName("Old");
    copy.Surfaces.AddNew();
    copy.CopyFrom(source);
    EXPECT_EQ(Saved(copy), Saved(source));
    EXPECT_TRUE(copy.HorizontalSliders.Items(0)->Foreground.IgnorePicture);
    EXPECT_NE(copy.HorizontalSliders.Items(0), source.HorizontalSliders.Items(0));
}

TEST(ThemeControlList, GetControlWrapsIndexesPastTheEnd)
{
    TSPTheme theme;
    // An empty list has to be caught before the index is wrapped, since a remainder by zero is
    // undefined.
    EXPECT_EQ(theme.Knobs.GetControl(0), nullptr);
    for (int i = 0; i < 3; ++i)
        theme.Knobs.AddNew();
    struct Case {
        int32_t index;
        int32_t entry; // -1: none
    };
    // The wrap follows the C++ remainder, which keeps the sign of the index. With three entries 7
    // gives 1 and -3 gives 0, but -4 gives -1, which is no entry. Items does not wrap, as the last
    // two checks show.
    const Case cases[] = {{0, 0}, {2, 2}, {3, 0}, {7, 1}, {-3, 0}, {-1, -1}, {-4, -1}, {-6, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(theme.Knobs.GetControl(c.index), c.entry < 0 ? nullptr : theme.Knobs.Items(c.entry));
    }
    EXPECT_EQ(theme.Knobs.Items(3), nullptr);
    EXPECT_EQ(theme.Knobs.Items(-1), nullptr);
}

TEST(ThemeMenus, OnlyTheCurrentItemIsChecked)
{
    TSPThemes themes;
    for (const char* name : {"A", "B", "C", "D"})
        themes.Add(std::make_unique<TSPTheme>())->SetName(name);
    int clicked = -1;
    TMenuItemModel menu;
    // The first number is the tag of the first item and the second is the tag to check.
    themes.FillMenu(menu, 0, 2, [&](const TMenuItemModel& item) { clicked = item.Tag; });
    ASSERT_EQ(menu.Items.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(menu.Items[i]->Caption, std::string(1, char('A' + i)));
        EXPECT_EQ(menu.Items[i]->Tag, int32_t(i));
        EXPECT_EQ(menu.Items[i]->Checked, i == 2);
    }
    menu.Items[3]->OnClick(*menu.Items[3]);
    EXPECT_EQ(clicked, 3);

    TMenuItemModel offset;
    // With a base of 100 the current value 101 marks the second item, so it is compared with the
    // tags and not with the positions.
    themes.FillMenu(offset, 100, 101, {});
    EXPECT_EQ(offset.Items[0]->Tag, 100);
    EXPECT_TRUE(offset.Items[1]->Checked);

    TSPTheme theme;
    theme.Knobs.AddNew()->SetName("k0");
    theme.Knobs.AddNew()->SetName("k1");
    TMenuItemModel entries;
    theme.Knobs.FillMenu(entries, 0, {});
    ASSERT_EQ(entries.Items.size(), 2u);
    EXPECT_TRUE(entries.Items[0]->Checked);
    EXPECT_FALSE(entries.Items[1]->Checked);
    EXPECT_EQ(entries.Items[1]->Caption, "k1");
}

TEST(ThemeEntries, AFaderStartsAsASliderWithTheKnobsStyles)
{
    auto fader = TSPThemeControl::Create(TSPThemeItemClass::Fader, nullptr);
    const auto& f = static_cast<const TSPThemeFader&>(*fader);
    EXPECT_TRUE(f.Slider);
    EXPECT_EQ(f.PointerKind, 1);
    EXPECT_EQ(f.LineColor, 0xFFFFFFu);
    EXPECT_EQ(f.Foreground.Color, 0xFFFFFFu) << "the knob rows applied while Slider was still false";
    // Creation applied the defaults before Slider became true, which left the foreground at
    // 0xFFFFFF. Applying them again now that it is true selects the slider's colour.
    fader->SetDefaults();
    EXPECT_EQ(f.Foreground.Color, 0x999999u);
}

} // namespace

namespace {

// Without a decoder no picture can be read: every entry is still there and paints itself.
TEST(BuiltInThemesWithoutPictures, EveryEntryIsStillAddedWithoutABitmap)
{
    TSPThemes list;
    CreateBuiltInThemes(list);
    ASSERT_EQ(list.Count(), 5);
    const TSPTheme& theme = *list.Items(0);
    EXPECT_EQ(theme.Knobs.Count(), 3);
    EXPECT_EQ(theme.Knobs.Items(0)->Background.Bitmap(), nullptr);
    EXPECT_EQ(theme.Knobs.Items(0)->Background.PictureName, "");
    // The frame count is set even though no picture was loaded, so it does not show that a bitmap
    // exists.
    EXPECT_EQ(theme.Knobs.Items(0)->Background.FrameCount, 48);
}

} // namespace
