/*
 * Checks the colour set: loading it from a colour file, its defaults, copying between sets and the
 * names of colours. The file tests build an image in memory with ColourFile, damage or shorten it
 * where needed, write it to a temporary folder and load it into a fresh set. Distinct supplies
 * colours that differ by index, so a colour landing in the wrong place shows up. Together the
 * tests tell apart the editable colours, which files and Assign carry, and ViewColors, which they
 * leave alone.
 */
#include "widgets/colour_set.h"

#include <cstring>
#include <gtest/gtest.h>

#include "test_files.h"

namespace {

// An "envColor.ecl" image: magic, 4 reserved bytes, then the colours little-endian.
std::vector<uint8_t> ColourFile(const std::vector<uint32_t>& colours, const char* magic = "ZQRVCLOR")
{
    // Takes exactly eight characters with no terminator, so a magic passed in must be at least
    // that long.
    std::vector<uint8_t> bytes(magic, magic + 8);
    // The reserved bytes are deliberately not zero: loading has to succeed whatever they hold.
    bytes.insert(bytes.end(), {0xAA, 0xBB, 0xCC, 0xDD});
    for (uint32_t c : colours)
        for (int b = 0; b < 4; ++b)
            bytes.push_back(uint8_t(c >> (8 * b)));
    return bytes;
}

std::vector<uint32_t> Distinct(int count)
{
    // Red carries the index, so entry 9 is RGB(9, 109, 191). The byte casts keep the values
    // distinct for the 25 entries used here.
    std::vector<uint32_t> v;
    for (int i = 0; i < count; ++i)
        v.push_back(RGB(uint8_t(i), uint8_t(100 + i), uint8_t(200 - i)));
    return v;
}

struct LoadCount {
    int changes = 0;
    TMirelColors colours;
    LoadCount()
    {
        // Captures this, so the object must not be copied or moved while its callback is in use.
        colours.OnChange = [this](TMirelColors&) { ++changes; };
    }
};

TEST(ColourSet, GoodFileSetsAllColoursAndNotifiesOnce)
{
    tlv_test::TempDir dir;
    const std::string path = dir.File("envColor.ecl");
    tlv_test::WriteFileBytes(path, ColourFile(Distinct(25)));
    // 8 bytes of magic + 4 reserved + 25 colours of 4 bytes = 112.
    ASSERT_EQ(tlv_test::ReadFileBytes(path).size(), 112u);

    LoadCount t;
    // ViewColors are not part of the file, so this mark must survive the load.
    t.colours.ViewColors[5] = RGB(1, 2, 3);
    ASSERT_TRUE(t.colours.LoadFromFile(path));
    EXPECT_EQ(t.changes, 1);
    const auto expected = Distinct(25);
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(t.colours.Editable(i), expected[size_t(i)]) << TMirelColors::EditorLabel(i);
    // Naming the first and last entries ties the file order to the fields; the loop above goes
    // through Editable alone and would miss a reordering of both.
    EXPECT_EQ(t.colours.Background, expected[0]);
    EXPECT_EQ(t.colours.ScopeBordersAndLines, expected[24]);
    EXPECT_EQ(t.colours.ViewColors[5], RGB(1, 2, 3));
}

TEST(ColourSet, ForeignOrMissingFileChangesNothing)
{
    tlv_test::TempDir dir;
    // Differs from the right magic in its last letter only, so a comparison of fewer than eight
    // characters would let it through.
    tlv_test::WriteFileBytes(dir.File("bad.ecl"), ColourFile(Distinct(25), "ZQRVCLOX"));
    tlv_test::WriteFileBytes(dir.File("tiny.ecl"), {'Z', 'Q', 'R'});
    for (const char* name : {"bad.ecl", "tiny.ecl", "missing.ecl"}) {
        SCOPED_TRACE(name);
        LoadCount t;
        EXPECT_FALSE(t.colours.LoadFromFile(dir.File(name)));
        EXPECT_EQ(t.changes, 0);
        EXPECT_EQ(t.colours.Background, RGB(247, 247, 252));
        EXPECT_EQ(t.colours.GeneratorPlugin, clBtnFace);
    }
}

TEST(ColourSet, ShortFileKeepsTheColoursItDoesNotReach)
{
    tlv_test::TempDir dir;
    auto bytes = ColourFile(Distinct(25));
    bytes.resize(12 + 4 * 10 + 2); // ten colours and half of the eleventh
    tlv_test::WriteFileBytes(dir.File("short.ecl"), bytes);
    LoadCount t;
    ASSERT_TRUE(t.colours.LoadFromFile(dir.File("short.ecl")));
    EXPECT_EQ(t.changes, 1);
    // 12 + 40 + 2 = 54 bytes hold entries 0 to 9 whole. Entry 9 is the last one taken, and the two
    // stray bytes must not produce a half-made colour.
    EXPECT_EQ(t.colours.IvoryPianoKeys, Distinct(25)[9]);
    EXPECT_EQ(t.colours.WaveBackground, clBlack);
    EXPECT_EQ(t.colours.ScopeForeground, RGB(255, 255, 0));
}

TEST(ColourSet, ValuesThatAreNoColourAreSkipped)
{
    tlv_test::TempDir dir;
    auto colours = Distinct(25);
    colours[0] = 0x12345678;  // no colour at all
    colours[1] = 0xFF0000FF;  // a system index past the table
    colours[2] = clBtnShadow; // system colours stay
    colours[3] = 0x80000010;  // the old form of one
    tlv_test::WriteFileBytes(dir.File("odd.ecl"), ColourFile(colours));
    TMirelColors c;
    ASSERT_TRUE(c.LoadFromFile(dir.File("odd.ecl")));
    EXPECT_EQ(c.Background, RGB(247, 247, 252));
    EXPECT_EQ(c.Note, RGB(0, 0, 0));
    EXPECT_EQ(c.NoteMouseDown, clBtnShadow);
    EXPECT_EQ(c.NoteSelected, 0x80000010u);
    // A skipped entry still uses up its four bytes, so entry 4 is read from its own place and not
    // from that of a rejected one.
    EXPECT_EQ(c.NoteSelectedMouseDown, colours[4]);
}

TEST(ColourSet, AssignCopiesTheEditableColoursOnly)
{
    TMirelColors source, target;
    int fired = 0;
    target.OnChange = [&](TMirelColors&) { ++fired; };
    source.WaveForeground = RGB(9, 9, 9);
    source.ViewColors.fill(RGB(7, 7, 7));
    target.ViewColors[0] = RGB(3, 3, 3);
    target.Assign(source);
    EXPECT_EQ(target.WaveForeground, RGB(9, 9, 9));
    EXPECT_EQ(target.ViewColors[0], RGB(3, 3, 3));
    // The source had all view colours at RGB(7, 7, 7), so white here shows that they were not
    // copied.
    EXPECT_EQ(target.ViewColors[4], clWhite);
    // Assign is silent, whereas SetDefaults below notifies; code that needs a redraw after Assign
    // has to see to it itself.
    EXPECT_EQ(fired, 0);
    target.SetDefaults();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(target.WaveForeground, clLime);
}

TEST(ColourSet, SequencerDefaultsLeaveTheOtherColours)
{
    TMirelColors c;
    c.Background = RGB(1, 1, 1);
    c.ScopeBackground = RGB(2, 2, 2);
    c.ViewColors[0] = RGB(3, 3, 3);
    c.SetSequencerDefaults();
    EXPECT_EQ(c.Background, RGB(247, 247, 252));
    EXPECT_EQ(c.ViewColors[0], clBlack);
    // The reset covers the sequencer's colours and ViewColors but leaves the scope colours as they
    // were set.
    EXPECT_EQ(c.ScopeBackground, RGB(2, 2, 2));
}

TEST(ColourSet, ColourNamesAndCardGroups)
{
    EXPECT_STREQ(ColorToIdent(clBtnFace), "clBtnFace");
    EXPECT_STREQ(ColorToIdent(RGB(0, 255, 0)), "clLime");
    EXPECT_EQ(ColorToIdent(RGB(247, 247, 252)), nullptr);
    // If two names shared a value, the lookup could return just one of them and the comparison
    // would fail for the other.
    for (const TColorName& n : ColorNames())
        EXPECT_STREQ(ColorToIdent(n.Value), n.Name); // no value listed twice

    // Sets up the shared CardPanelColors that the checks below read.
    InitCardPanelColors();
    EXPECT_EQ(CardPanelColors.ForCard(2, false).Face, RGB(210, 210, 210));
    EXPECT_EQ(CardPanelColors.ForCard(1, false).Face, RGB(255, 255, 255));
    EXPECT_EQ(CardPanelColors.ForCard(0, false).FaceShade, 38);
    EXPECT_EQ(CardPanelColors.ForCard(1, true).Face, RGB(0, 96, 0));
    EXPECT_EQ(CardPanelColors.WireOutline2, RGB(0, 44, 0));
}

} // namespace
