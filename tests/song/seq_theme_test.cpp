/*
 * Writes themes to bytes and files, reads them back whole, cut short, damaged or in an older
 * version, and follows their values out to the process's kit look and the global colour set. A
 * read either takes effect or throws and leaves the fields alone. Changes made between BeginUpdate
 * and EndUpdate are reported and passed on once, at the end. The kit look and the colour set are
 * shared by the whole process, so the fixtures put them back after each test.
 */
#include <gtest/gtest.h>

#include "foundation/stream_helpers.h"
#include "fuzz_files.h"
#include "foundation/streams.h"
#include "require_tools.h"
#include "song/seq_theme.h"
#include "test_files.h"
#include "widgets/colour_set.h"
#include "widgets/kit_look.h"

using song::ThemeFields;
using song::TSeqTheme;

namespace {

std::vector<uint8_t> Bytes(const TSeqTheme& theme)
{
    TMemoryStream s;
    theme.WriteToStream(s);
    return {s.Memory(), s.Memory() + s.Size()};
}

// Mixes colours, switches, negative numbers and fonts, and sets both the first and the last
// application value. A reader that loses a sign or stops one value short then shows up in a
// comparison of the fields.
ThemeFields Altered()
{
    ThemeFields f;
    f.TrackBackground = RGB(1, 2, 3);
    f.SelectionType = 0;
    f.AlternateBy = -20;
    f.ClipFont = FontSpec{"Courier", 12, fsItalic, RGB(9, 8, 7)};
    f.AppValues[0] = 42;
    f.AppValues[song::kThemeAppFields - 1] = -5;
    f.AppFonts[3] = FontSpec{"Sans", 7, fsBold, RGB(4, 5, 6)};
    f.LinkedBorder = 3;
    f.UseFontBackground = 0;
    return f;
}

// The theme writes the process's kit look; every test leaves it as it found it.
class SeqThemeTest : public ::testing::Test {
protected:
    void TearDown() override { KitLook() = TKitLook(); }
};

} // namespace

TEST_F(SeqThemeTest, ChunkRoundTripsByteExact)
{
    TSeqTheme a;
    a.Assign(Altered());
    const std::vector<uint8_t> first = Bytes(a);
    ASSERT_EQ(std::string(first.begin(), first.begin() + 4), "SqTm");
    // The tag is followed by a 16-bit version, low byte first, which is 6 for chunks written now.
    EXPECT_EQ(first[4] | first[5] << 8, 6);

    TSeqTheme b;
    TMemoryStream s(first);
    // The result is the number of bytes used, here the whole chunk. Writing the second theme again
    // must then give the same bytes, which also covers anything the field comparison might miss.
    EXPECT_EQ(b.ReadFromStream(s), int64_t(first.size()));
    EXPECT_EQ(b.Fields(), a.Fields());
    EXPECT_EQ(Bytes(b), first);
}

TEST_F(SeqThemeTest, ForeignTagUsesNothing)
{
    TSeqTheme theme;
    TMemoryStream s(std::vector<uint8_t>{'S', 'q', 'T', 'x', 6, 0, 1, 2, 3});
    // A tag that differs in one letter is no error: the result is 0 and the stream stands where it
    // was, so the caller can still read these bytes as something else.
    EXPECT_EQ(theme.ReadFromStream(s), 0);
    EXPECT_EQ(s.Position(), 0);
    EXPECT_EQ(theme.Fields(), TSeqTheme().Fields());
}

TEST_F(SeqThemeTest, TruncatedChunkLeavesTheThemeUnchanged)
{
    TSeqTheme source;
    source.Assign(Altered());
    const std::vector<uint8_t> full = Bytes(source);
    TSeqTheme theme;
    const ThemeFields before = theme.Fields();
    const int32_t changes = theme.ChangeCount;
    // Starts at 4, where the tag is whole and the chunk is recognised as a theme. Every shorter
    // length from there up to one byte less than the full chunk must throw, put the stream back to
    // 0 and change no field.
    for (size_t cut = 4; cut < full.size(); ++cut) {
        TMemoryStream s(std::vector<uint8_t>(full.begin(), full.begin() + std::ptrdiff_t(cut)));
        EXPECT_THROW(theme.ReadFromStream(s), EReadError) << cut;
        EXPECT_EQ(s.Position(), 0) << cut;
        ASSERT_EQ(theme.Fields(), before) << cut;
    }
    // Fields that were changed and then restored would pass the comparison above; the unchanged
    // counter shows that no change was reported along the way.
    EXPECT_EQ(theme.ChangeCount, changes);
}

TEST_F(SeqThemeTest, VersionOneChunkKeepsTheApplicationFields)
{
    TLV_NEED_TOOLS(tlv_test::kSystemPython);
    tlv_test::TempDir dir;
    const std::string file = dir.File("v1.sqt");
    ASSERT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, tlv_test::SourcePath("tests/song/theme_chunk.py"), file}),
              0);
    TSeqTheme theme;
    // The theme starts from altered values, so a field that the old chunk lacks can be told from
    // one that was reset to its default.
    ThemeFields start = Altered();
    theme.Assign(start);
    const int64_t used = theme.LoadFromFile(file);
    EXPECT_EQ(used, int64_t(tlv_test::ReadFileBytes(file).size()));
    const ThemeFields& f = theme.Fields();
    // The colours checked here follow the field number n as RGB(n, 2n, 3n), so field 24 is 24, 48,
    // 72. A reader that slips by one field gets a visibly different colour.
    EXPECT_EQ(f.TrackForeground, RGB(1, 2, 3)) << "field 1";
    EXPECT_EQ(f.TrackCommandFontColor, RGB(24, 48, 72)) << "field 24";
    EXPECT_EQ(f.ClipGradients, 0);
    EXPECT_EQ(f.TimelineFontColor, RGB(33, 66, 99)) << "field 33";
    EXPECT_EQ(f.SelectionColor, RGB(45, 90, 135)) << "field 45";
    EXPECT_EQ(f.AlternateBy, 33);
    EXPECT_EQ(f.PanForeground, RGB(70, 140, 210)) << "field 70";
    EXPECT_EQ(f.TimelineFont, (FontSpec{"Verdana", 10, fsBold, RGB(0x30, 0x20, 0x10)}));
    EXPECT_EQ(f.ClipFont.Size, 13);
    // What version one does not carry stays as it was before the load: the first application value
    // is still 42 and LinkedBorder still 3.
    EXPECT_EQ(f.AppValues, start.AppValues);
    EXPECT_EQ(f.AppFonts, start.AppFonts);
    EXPECT_EQ(f.LinkedBorder, start.LinkedBorder);
    EXPECT_EQ(f.UseFontBackground, start.UseFontBackground);
}

TEST_F(SeqThemeTest, BrightnessAndLighten)
{
    TSeqTheme theme;
    theme.Set(&ThemeFields::TrackBackground, RGB(250, 10, 0));
    // Adds 20 to each channel and stops at 255: 250 would become 270 and ends at 255, 10 becomes
    // 30, 0 becomes 20.
    theme.AdjustBrightness(20, false, false);
    EXPECT_EQ(theme.Fields().TrackBackground, RGB(255, 30, 20));
    EXPECT_EQ(theme.Fields().SelectionColor, ThemeFields{}.SelectionColor) << "the selection colour stays";
    theme.Set(&ThemeFields::TrackBackground, RGB(100, 50, 0));
    // With the second argument true the amount works in proportion: 50 halves the channels, so 100
    // becomes 50 and 50 becomes 25.
    theme.AdjustBrightness(50, true, false);
    EXPECT_EQ(theme.Fields().TrackBackground, RGB(50, 25, 0));
    EXPECT_EQ(song::LightenColor(RGB(250, 10, 5), 10), RGB(255, 20, 15));
    // A negative amount darkens and stops at 0: 250 becomes 240, 10 becomes 0, and 5 does not wrap
    // to a high value.
    EXPECT_EQ(song::LightenColor(RGB(250, 10, 5), -10), RGB(240, 0, 0));
}

TEST_F(SeqThemeTest, UpdateBracketFiresOneChange)
{
    TSeqTheme theme;
    int32_t changes = 0;
    theme.OnChange = [&] { ++changes; };
    theme.BeginUpdate();
    theme.Set(&ThemeFields::MuteColor, RGB(1, 1, 1));
    theme.Set(&ThemeFields::AlternateBy, 12);
    theme.Set(&ThemeFields::TrackFont, FontSpec{"Sans", 14, fsBold, clBlack});
    EXPECT_EQ(changes, 0);
    theme.EndUpdate();
    EXPECT_EQ(changes, 1);
    // With the track font at size 14 in bold, the small font comes out at size 8 in bold italic.
    EXPECT_EQ(theme.SmallFont().Size, 8);
    EXPECT_EQ(theme.SmallFont().Style, fsBold | fsItalic);
    theme.ResetDefaults();
    // Outside the bracket the reset reports on its own, and once for all the fields it touches.
    EXPECT_EQ(changes, 2);
}

TEST_F(SeqThemeTest, StateFileFollowsTheTheme)
{
    tlv_test::TempDir dir;
    const std::string folder = dir.File("SeqTheme");
    {
        // The inner block destroys the first theme before the second one opens the folder, so the
        // second can know the colour only from the state file.
        TSeqTheme theme(folder);
        theme.Set(&ThemeFields::SoloColor, RGB(7, 7, 7));
    }
    TSeqTheme again(folder);
    EXPECT_EQ(again.Fields().SoloColor, RGB(7, 7, 7));
    // A damaged state file leaves the defaults.
    tlv_test::WriteFileBytes(again.StateFile(), {'S', 'q', 'T', 'm', 6, 0, 1});
    // The damaged file has the right tag and version but ends one byte later. The constructor must
    // cope with that without throwing.
    TSeqTheme damaged(folder);
    EXPECT_EQ(damaged.Fields().SoloColor, ThemeFields{}.SoloColor);
    EXPECT_EQ(damaged.PresetFile("Dark"), folder + "/Dark.sqt");
}

TEST_F(SeqThemeTest, DamagedChunksReadCleanly)
{
    TSeqTheme source;
    source.Assign(Altered());
    tlv_test::FuzzInChild(Bytes(source), 144, tlv_test::FuzzRounds(300), [](const std::vector<uint8_t>& bytes) {
        TSeqTheme theme;
        TMemoryStream s(bytes);
        try {
            theme.ReadFromStream(s);
        } catch (const EReadError&) {
            // A read that throws must leave a fresh theme at its defaults. Only EReadError is
            // caught, so any other exception escapes, and a read that succeeds may give any
            // fields.
            return theme.Fields() == TSeqTheme().Fields();
        }
        return true;
    });
}

TEST_F(SeqThemeTest, ApplicationFieldsReachTheKitAndComeFromIt)
{
    TSeqTheme theme;
    ThemeFields f = theme.Fields();
    // The theme's default is compared with a newly made kit look, not with the shared one, so the
    // check does not depend on what the process has set.
    EXPECT_EQ(TColor(f.AppValues[size_t(song::kThemeAppFields - 1)]), TColor(TKitLook().SpinBorderShade))
        << "the last field is the up-down border option";
    // Field 86, the button colour: the 10th application value (fonts apart).
    f.AppValues[9] = int32_t(RGB(12, 34, 56));
    f.AppFonts[0] = FontSpec{"Serif", 11, fsBold, RGB(1, 2, 3)}; // field 80, the panels' font
    int32_t applied = 0;
    theme.OnApply = [&] { ++applied; };
    // One Assign carries both the colour and the font to the kit, and OnApply is called once for
    // the two together.
    theme.Assign(f);
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(KitLook().Button.Color, RGB(12, 34, 56));
    EXPECT_EQ(KitLook().PanelFont, f.AppFonts[0]);

    // A reset takes the kit's defaults back.
    theme.ResetDefaults();
    EXPECT_EQ(KitLook().Button.Color, TKitLook().Button.Color);
    EXPECT_EQ(TColor(theme.Fields().AppValues[9]), TKitLook().Button.Color);
}

// The clip editors paint with the global colour set; the theme's own clip-editor fields
// reach it on every change, whoever makes the change.
class ClipEditorColours : public SeqThemeTest {
protected:
    // Makes the global colour set if the process has none yet, and notes that in own. The copy in
    // saved lets the destructor put an existing set back, while a set made here is freed again.
    ClipEditorColours()
    {
        if (!GlobalColors) {
            CreateGlobalColors();
            own = true;
        }
        saved = *GlobalColors;
    }
    ~ClipEditorColours() override
    {
        if (own)
            FreeGlobalColors();
        else
            *GlobalColors = saved;
    }
    // Translates a field number into its place among the application values. The reference points
    // into f, so it must not be used after f is gone.
    static int32_t& Field(ThemeFields& f, int32_t field) { return f.AppValues[size_t(song::AppSlot(field))]; }
    bool own = false;
    TMirelColors saved;
};

TEST_F(ClipEditorColours, AThemeReadFromAFileReachesTheClipEditors)
{
    TSeqTheme source;
    ThemeFields f = source.Fields();
    // Fields 186 to 192 are seven colours of the set itself, and 193 to 204 are its twelve view
    // values. Testing both ends of each group catches a mapping that is shifted by one.
    Field(f, 186) = int32_t(RGB(1, 2, 3)); // background, the first
    Field(f, 192) = int32_t(RGB(4, 5, 6)); // ivory keys, the last of the set's own
    Field(f, 193) = -40;                   // the view gradient, the first view value
    Field(f, 204) = int32_t(RGB(7, 8, 9)); // the last view value
    source.Assign(f);
    const std::vector<uint8_t> bytes = Bytes(source);
    *GlobalColors = TMirelColors();

    // Assigning the source had already changed the global set, which is why it was put back to its
    // defaults. Whatever is found there now comes from this read.
    TSeqTheme theme;
    TMemoryStream s(bytes);
    ASSERT_GT(theme.ReadFromStream(s), 0);
    EXPECT_EQ(GlobalColors->Background, RGB(1, 2, 3));
    EXPECT_EQ(GlobalColors->IvoryPianoKeys, RGB(4, 5, 6));
    // The gradient is a signed number kept in a colour slot, so it is turned back into an integer
    // for the comparison.
    EXPECT_EQ(int32_t(GlobalColors->ViewColors.front()), -40);
    EXPECT_EQ(GlobalColors->ViewColors.back(), RGB(7, 8, 9));
    EXPECT_EQ(GlobalColors->Selection, TMirelColors().Selection) << "colours the theme does not keep stay";

    // Inside an update the set waits for its end.
    theme.BeginUpdate();
    theme.Set(&ThemeFields::SoloColor, RGB(1, 1, 1));
    // Read after the Set above, so g already has the new solo colour and assigning it does not
    // undo that change.
    ThemeFields g = theme.Fields();
    Field(g, 187) = int32_t(RGB(9, 9, 9));
    theme.Assign(g);
    EXPECT_NE(GlobalColors->Note, RGB(9, 9, 9));
    theme.EndUpdate();
    EXPECT_EQ(GlobalColors->Note, RGB(9, 9, 9));
}

TEST_F(ClipEditorColours, DefaultsAreTheColourSetsOwnClipEditorColours)
{
    TSeqTheme theme;
    ThemeFields f = theme.Fields();
    for (int32_t field = 186; field <= 204; ++field)
        Field(f, field) = 0;
    theme.Assign(f);
    // Proves that the zeros reached the global set. Otherwise the checks after the reset could
    // pass although the reset had passed nothing on.
    ASSERT_EQ(GlobalColors->Note, TColor(0));

    theme.ResetDefaults();
    const TMirelColors defaults;
    // Starts from the theme's own fields and replaces just the clip-editor ones with the colour
    // set's defaults, so a difference can only lie in those.
    ThemeFields expected = theme.Fields();
    song::TakeClipEditorColours(expected, defaults);
    EXPECT_EQ(theme.Fields(), expected);
    // Guards against a comparison of zeros with zeros, which would hold even if no default had
    // been taken.
    EXPECT_NE(Field(expected, 186), 0);
    for (TColor TMirelColors::*c :
         {&TMirelColors::Background, &TMirelColors::Note, &TMirelColors::NoteMouseDown, &TMirelColors::MajorLines,
          &TMirelColors::MinorLines, &TMirelColors::EbonyPianoKeys, &TMirelColors::IvoryPianoKeys})
        EXPECT_EQ(GlobalColors->*c, defaults.*c);
    EXPECT_EQ(GlobalColors->ViewColors, defaults.ViewColors);
}
