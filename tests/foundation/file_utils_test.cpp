/*
 * Tests text, bit, folder and link helpers, mostly against real files in a temporary directory.
 * Searches are checked for the file they return and for how they behave on repeated folders, link
 * loops, the root and cancellation. Where a search may ask the user, a scripted interface supplies
 * the answers, and a hook replaces the chooser for several hits. Paths are built with a trailing
 * slash kept in f, so names can be appended directly.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

#include "foundation/application_hooks.h"
#include "foundation/file_utils.h"
#include "restore_hooks.h"
#include "scripted_user_interface.h"
#include "test_files.h"

namespace {

// ASSERT_TRUE returns from this helper only, so a failure is recorded but the calling test
// continues.
void MakeFolder(const std::string& path) { ASSERT_TRUE(fnd::ForceFolders(path)); }

TEST(FileUtilsTest, NumberAndNameTexts)
{
    struct Case {
        std::string got, expected;
    };
    // Zeros are trimmed only after a decimal point, which is why "120" and "10" keep theirs. -2.25
    // with one decimal is an exact tie and goes to the even digit, -2.2. CutAtNul cuts first and
    // trims afterwards; the length 13 keeps the NUL in its input.
    const Case cases[] = {
        {TrimZeros("2.50"), "2.5"},
        {TrimZeros("3.000"), "3"},
        {TrimZeros("120"), "120"},
        {TrimZeros("10"), "10"},
        {TrimZeros("0.000"), "0"},
        {FormatFloatTrim("0.000", 1.5), "1.5"},
        {FormatFloatTrim("0", 10), "10"}, // not "1"
        {FormatFloatTrim("0.00", 0), "0"},
        {FormatFloatTrim("0.0", -2.25), "-2.2"},
        {FormatFloatTrim("#,##0.0", 1234567.0), "1,234,567"},
        {SafeFileName("a/b:c"), "a_b_c"},
        {SafeFileName("?\\*\"<>|ok"), "_______ok"},
        {CutAtNul(std::string("  name\0junk  ", 13)), "name"},
        {FileNameNoExt("/x/y/take.1.wav"), "take.1"},
        {FileNameNoExt(""), ""},
        {ChangeFileNameKeepFolder("/x/y/song.cmc", ".bak"), "/x/y/song.bak"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected);
}

TEST(FileUtilsTest, HexAndBits)
{
    EXPECT_EQ(HexToInt("ff"), 255);
    // A character that is not a hex digit counts as 0: 1 * 16 + 0 = 16.
    EXPECT_EQ(HexToInt("1G"), 16);
    // Eight digits fill the 32-bit result, so the top bit makes it negative.
    EXPECT_EQ(HexToInt(" FFFFFFFF "), -1);
    EXPECT_TRUE(IsHexDigit('a'));
    EXPECT_FALSE(IsHexDigit('g'));
    EXPECT_EQ(HexDigitValue('z'), 0);

    uint8_t bits[3] = {};
    SetBit(0, true, bits);
    // Bits are numbered from the lowest bit of the first byte: bit 9 is bit 1 of byte 1, value 2,
    // and bit 23 is bit 7 of byte 2.
    SetBit(9, true, bits);
    SetBit(23, true, bits);
    EXPECT_EQ(bits[0], 1);
    EXPECT_EQ(bits[1], 2);
    EXPECT_EQ(bits[2], 0x80);
    SetBit(9, false, bits);
    EXPECT_FALSE(BitIsSet(9, bits));
    uint8_t out[2] = {0xFF, 0xFF};
    const uint8_t src[2] = {0b10110000, 0b00000101};
    // Eight bits are taken from bit 4 on. The upper half of src[0], 1011, becomes the lower half
    // of the output, and the lower half of src[1], 0101, becomes the upper half.
    EXPECT_EQ(CopyBits(src, out, 4, 8), 8);
    EXPECT_EQ(out[0], 0b01011011);
    EXPECT_EQ(out[1], 0xFF); // bits past count untouched
}

TEST(FileUtilsTest, ListingDeletingAndNaming)
{
    tlv_test::TempDir dir;
    const std::string f = dir.Path() + "/";
    tlv_test::WriteFileText(f + "Take1.wav", "x");
    tlv_test::WriteFileText(f + "Take2.wav", "x");
    tlv_test::WriteFileText(f + "Loop.WAV", "x");
    tlv_test::WriteFileText(f + "notes.txt", "x");
    MakeFolder(f + "sub.wav");
    MakeFolder(f + ".hidden");

    // Numbers 1 and 2 are taken, so 3 is the first free one. A folder that does not exist gives a
    // fixed name without a path.
    EXPECT_EQ(UniqueFileName("Take", dir.Path(), ".wav"), f + "Take3.wav");
    EXPECT_EQ(UniqueFileName("Take", f + "nowhere/", ".wav"), "AName.wav");

    std::vector<std::string> names;
    ListFiles(names, f + "*.wav");
    // Directory order is unspecified, so the names are sorted. The pattern ignores case and
    // matches folders as well, hence Loop.WAV and sub.wav.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Loop.WAV", "Take1.wav", "Take2.wav", "sub.wav"}));
    names.clear();
    ListSubFolders(names, dir.Path());
    // Folders whose name starts with a dot are left out.
    EXPECT_EQ(names, std::vector<std::string>{"sub.wav"});

    DeleteFilesInFolder(f, "*.wav");
    EXPECT_FALSE(tlv_test::ReadFileText(f + "notes.txt").empty());
    struct stat st {};
    EXPECT_NE(stat((f + "Take1.wav").c_str(), &st), 0);
    EXPECT_NE(stat((f + "Loop.WAV").c_str(), &st), 0);
    EXPECT_EQ(stat((f + "sub.wav").c_str(), &st), 0); // folders stay
}

TEST(FileUtilsTest, SizeAndMagic)
{
    tlv_test::TempDir dir;
    tlv_test::WriteFileText(dir.File("a.bin"), "MThd0000rest");
    tlv_test::WriteFileText(dir.File("short"), "MThd");
    EXPECT_EQ(FileSizeOf(dir.File("a.bin")), 12);
    // A missing file has size 0, the same as an empty one, so the size alone does not prove
    // existence.
    EXPECT_EQ(FileSizeOf(dir.File("none")), 0);
    EXPECT_TRUE(FileHasMagic(dir.File("a.bin"), "MThd0000"));
    EXPECT_FALSE(FileHasMagic(dir.File("a.bin"), "RIFF0000"));
    // The file has four bytes and the magic needs eight; a matching start is not enough.
    EXPECT_FALSE(FileHasMagic(dir.File("short"), "MThd0000"));
    EXPECT_FALSE(FileHasMagic(dir.File("none"), "MThd0000"));
}

TEST(FileUtilsTest, FindFileInFoldersSearchesTheTreeAndSurvivesLinkLoops)
{
    tlv_test::TempDir dir;
    const std::string f = dir.Path() + "/";
    MakeFolder(f + "a/deep/er");
    tlv_test::WriteFileText(f + "a/deep/er/kick.wav", "x");
    // The link points back to the top folder, so a walk that follows it would go round again.
    ASSERT_EQ(symlink(f.c_str(), (f + "a/loop").c_str()), 0);
    EXPECT_EQ(FindFileInFolders("/gone/kick.wav", dir.Path()), f + "a/deep/er/kick.wav");
    // A failed search returns the name it was given, unlike LocateFile, which returns an empty
    // string.
    EXPECT_EQ(FindFileInFolders("/gone/snare.wav", dir.Path()), "/gone/snare.wav");
}

struct LocateFileTest : testing::Test {
    tlv_test::TempDir dir;
    std::string f = dir.Path() + "/";
    tlv_test::ScriptedUserInterface ui;
};

TEST_F(LocateFileTest, NestedFoldersAreSearchedOnceAndOneHitIsTaken)
{
    MakeFolder(f + "A/sub");
    tlv_test::WriteFileText(f + "A/sub/bank.wtb", "x");
    // A/ contains A/sub/ and is listed twice, so the same file can be reached along several
    // routes. It must count as one hit.
    EXPECT_EQ(LocateFile("/old/place/bank.wtb", {f + "A/", f + "A/sub/", f + "A/"}, true), f + "A/sub/bank.wtb");
}

TEST_F(LocateFileTest, SeveralHitsGoToTheChooser)
{
    MakeFolder(f + "one");
    MakeFolder(f + "two");
    tlv_test::WriteFileText(f + "one/x.scd", "1");
    tlv_test::WriteFileText(f + "two/x.scd", "2");
    std::vector<std::string> offered;
    // The hook installed below captures locals by reference and must not stay in place after this
    // test.
    const tlv_test::RestoreHooks restore{fnd::Hooks()};
    fnd::Hooks().FoundFilesChooser = [&](const std::vector<std::string>& files, std::string& chosen) {
        offered = files;
        // Picking the last entry shows that the chooser's answer is returned.
        chosen = files.back();
        return true;
    };
    const std::string got = LocateFile("x.scd", {f}, false);
    EXPECT_EQ(offered.size(), 2u);
    EXPECT_EQ(got, offered.back());
}

TEST_F(LocateFileTest, NothingFoundAsksTheUserWhoPicksTheFile)
{
    tlv_test::WriteFileText(f + "picked.sf2", "x");
    ui.ExpectMessage("The system needed file lost.sf2 but it did not exist in any of the program folders.\r\n "
                     "Would you like to try to find it yourself ?",
                     mrYes, mtConfirmation)
        .ExpectOpenFile(true, f + "picked.sf2");
    // The last argument allows asking the user. With false, a failed search returns an empty
    // string without a prompt.
    EXPECT_EQ(LocateFile("/nowhere/lost.sf2", {f}, true), f + "picked.sf2");
    ui.ExpectMessage("lost.sf2", mrNo);
    EXPECT_EQ(LocateFile("/nowhere/lost.sf2", {f}, true), "");
    EXPECT_EQ(LocateFile("/nowhere/lost.sf2", {f}, false), "");
}

TEST_F(LocateFileTest, TheRootIsNeverSearchedAndTheUserCanStopTheWalk)
{
    MakeFolder(f + "deep/er");
    tlv_test::WriteFileText(f + "deep/er/take.wav", "x");
    // Named at the root, searched in the given folder only: each folder walked is reported.
    EXPECT_EQ(LocateFile("/take.wav", {"/", "/take.wav", f}, false), f + "deep/er/take.wav");
    for (const std::string& line : ui.StepLog())
        if (line.rfind("progress 50 ", 0) == 0) {
            // The prefix is 12 characters long, so the rest of the line is the folder walked. The
            // added x turns it into a file name, because IsInsideFolder judges the folder that
            // holds a file.
            EXPECT_TRUE(fnd::IsInsideFolder(line.substr(12) + "x", f)) << line;
        }
    EXPECT_EQ(LocateFile("/take.wav", {"/"}, false), "");
    // Cancelled inside an outer step, the walk stops before it reaches the file.
    const plat::ProgressStep outer(0, "Opening", "Opening");
    ui.RequestCancel();
    EXPECT_EQ(LocateFile("/take.wav", {f}, false), "");
}

TEST(FileUtilsTest, InsideAFolderByRealPath)
{
    tlv_test::TempDir dir;
    const std::string f = dir.Path() + "/";
    MakeFolder(f + "rec/sub");
    MakeFolder(f + "recent");
    ASSERT_EQ(symlink((f + "recent").c_str(), (f + "rec/out").c_str()), 0);
    struct Case {
        std::string path;
        bool inside;
    };
    // Paths are resolved before comparing, so .. and the link rec/out lead to recent and count as
    // outside, and sharing the letters "rec" is not enough. The file itself need not exist, but
    // its folder must: rec/none is refused.
    const Case cases[] = {
        {f + "rec/a.wav", true},       {f + "rec/sub/a.wav", true},
        {f + "recent/a.wav", false},   {f + "rec/../recent/a.wav", false},
        {f + "rec/out/a.wav", false},  {"a.wav", false},
        {f + "rec/none/a.wav", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fnd::IsInsideFolder(c.path, f + "rec"), c.inside) << c.path;
    EXPECT_FALSE(fnd::IsInsideFolder(f + "rec/a.wav", ""));
}

TEST(LinksTest, WebAndMailLinks)
{
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectOpenUrl("http://example.org", true)
        .ExpectOpenUrl("https://example.org/x", true)
        .ExpectOpenUrl("mailto:me@example.org", true)
        .ExpectMessage("Bad website address .", mrOk)
        .ExpectMessage("Bad e-mail address .", mrOk);
    OpenWebLink("example.org");
    OpenWebLink("https://example.org/x");
    OpenMailLink(" me@example.org ");
    OpenWebLink("  ");
    OpenMailLink("");
    EXPECT_EQ(ui.Prompts()[0].text, "http://example.org");
}

} // namespace
