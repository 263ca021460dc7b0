/*
 * Drives plat::IniFile against a settings file in a temporary folder and checks both what its
 * readers return and the exact bytes on disk. Several cases write through one object, then read
 * the raw text or open a second object on the same path, so a value held only in memory would not
 * pass. The last cases count saves with SaveWatch to pin down when a batch reaches the disk and
 * what is left after a save breaks off.
 */
#include <gtest/gtest.h>

#include "platform/ini_file.h"
#include "save_watch.h"
#include "test_files.h"

namespace {

using plat::IniFile;

struct IniFileTest : testing::Test {
    // Members are initialised in the order they are declared, so dir has to stay above path, which
    // asks it for a file name.
    tlv_test::TempDir dir;
    std::string path = dir.File("settings.ini");
};

TEST_F(IniFileTest, MissingFileAndKeysGiveTheDefaults)
{
    IniFile ini(path);
    EXPECT_EQ(ini.ReadString("APP", "NAME", "none"), "none");
    EXPECT_EQ(ini.ReadInteger("APP", "COUNT", 7), 7);
    EXPECT_TRUE(ini.ReadBool("APP", "ON", true));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("APP", "GAIN", 0.5), 0.5);
    // Reading with defaults must not add the section as a side effect.
    EXPECT_FALSE(ini.SectionExists("APP"));
}

TEST_F(IniFileTest, SectionsAndKeysMatchInAnyCaseAndWritesReachTheDiskAtOnce)
{
    IniFile ini(path);
    ASSERT_TRUE(ini.WriteString("Seq", "XZoomValue", "3"));
    EXPECT_EQ(tlv_test::ReadFileText(path), "[Seq]\nXZoomValue=3\n");
    EXPECT_EQ(ini.ReadInteger("SEQ", "xzoomvalue", 0), 3);
    ASSERT_TRUE(ini.WriteInteger("SEQ", "XZOOMVALUE", 4));
    ASSERT_TRUE(ini.WriteBool("seq", "Autosave", true));
    // The first write fixes the spelling. Writing XZOOMVALUE under SEQ changes the value of the
    // existing XZoomValue line in place, and Autosave joins the same [Seq] section instead of
    // opening a [seq] one.
    EXPECT_EQ(tlv_test::ReadFileText(path), "[Seq]\nXZoomValue=4\nAutosave=1\n");
    IniFile other(path);
    EXPECT_TRUE(other.ReadBool("SEQ", "AUTOSAVE", false));
}

TEST_F(IniFileTest, IntegerTextForms)
{
    struct Case {
        const char* text;
        int32_t expected;
    };
    // The default 99 marks refused text. The whole value must be a number, so "12abc" and a bare
    // "0x" give 99. Hex may fill all 32 bits, so "$FFFFFFFF" wraps to -1, while decimal 3000000000
    // lies above the int32_t maximum of 2147483647 and is refused.
    const Case cases[] = {
        {"12", 12},  {"-5", -5}, {"0x1F", 31}, {"0X10", 16},      {"$ff", 255},       {"0x", 99}, {"12abc", 99},
        {"abc", 99}, {"", 99},   {" 7", 7},    {"$FFFFFFFF", -1}, {"3000000000", 99}, {"+8", 8},  {"1.5", 99},
    };
    IniFile ini(path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(ini.WriteString("N", "V", c.text));
        EXPECT_EQ(ini.ReadInteger("N", "V", 99), c.expected);
    }
}

TEST_F(IniFileTest, FloatsUseAPointAndShortestText)
{
    IniFile ini(path);
    ASSERT_TRUE(ini.WriteFloat("F", "A", 1.0));
    // Widened to double, 0.1f is about 0.10000000149, yet the text must be "0.1", the shortest
    // that reads back as the same float.
    ASSERT_TRUE(ini.WriteFloat("F", "B", 0.1f));
    EXPECT_EQ(ini.ReadString("F", "A", ""), "1");
    EXPECT_EQ(ini.ReadString("F", "B", ""), "0.1");
    EXPECT_FLOAT_EQ(float(ini.ReadFloat("F", "B", 0)), 0.1f);
    // A comma is no decimal point here: the value is refused as a whole and the default 2.0 comes
    // back, not the 1 before the comma.
    ASSERT_TRUE(ini.WriteString("F", "C", "1,5"));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("F", "C", 2.0), 2.0);
}

TEST_F(IniFileTest, KeepsForeignLinesLineEndingsAndTrimsQuotedValues)
{
    tlv_test::WriteFileText(path, "; comment\r\n[A]\r\nK = \"quoted value\" \r\nOther=1\r\n\r\n[B]\r\nX=2\r\n");
    IniFile ini(path);
    EXPECT_EQ(ini.ReadString("a", "k", ""), "quoted value");
    // The new key goes after the last key of [A] and before the blank line that ends the section;
    // the new section C goes to the end after a blank line of its own. Both take the file's \r\n
    // endings, and the quotes and trailing space of K stay in the file although ReadString drops
    // them.
    ASSERT_TRUE(ini.WriteString("A", "New", "n"));
    ASSERT_TRUE(ini.WriteString("C", "Y", "3"));
    EXPECT_EQ(tlv_test::ReadFileText(path),
              "; comment\r\n[A]\r\nK = \"quoted value\" \r\nOther=1\r\nNew=n\r\n\r\n[B]\r\nX=2\r\n\r\n[C]\r\nY=3\r\n");
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(ini.ReadSection("A"), (std::vector<std::string>{"K", "Other", "New"}));
    ASSERT_TRUE(ini.EraseSection("b"));
    ASSERT_TRUE(ini.DeleteKey("A", "OTHER"));
    EXPECT_FALSE(ini.SectionExists("B"));
    EXPECT_FALSE(ini.ValueExists("A", "Other"));
}

TEST_F(IniFileTest, LongValuesAreCutAndChangesByOthersAreSeen)
{
    IniFile ini(path);
    ASSERT_TRUE(ini.WriteString("L", "V", std::string(3000, 'x')));
    EXPECT_EQ(ini.ReadString("L", "V", "").size(), IniFile::kMaxValueLength);
    IniFile other(path);
    ASSERT_TRUE(other.WriteString("L", "W", "from the other"));
    // ini has already read the file by now, so it has to notice the change made through other; a
    // stale copy would give the default.
    EXPECT_EQ(ini.ReadString("L", "W", ""), "from the other");
}

TEST_F(IniFileTest, AFailedWriteReportsFailureAndKeepsTheFile)
{
    // The parent folder does not exist, so the save has nowhere to go. The read below must then
    // give the default, which shows that the failed value is not kept in memory either.
    IniFile ini(dir.File("missing-folder/settings.ini"));
    EXPECT_FALSE(ini.WriteString("A", "B", "C"));
    EXPECT_EQ(ini.ReadString("A", "B", "none"), "none");
}

TEST_F(IniFileTest, ABatchWritesTheFileOnceWhenTheOutermostScopeEnds)
{
    tlv_test::WriteFileText(path, "[A]\nOld=1\n");
    IniFile ini(path);
    tlv_test::SaveWatch watch;
    {
        IniFile::Batch outer(ini);
        ASSERT_TRUE(ini.WriteInteger("A", "One", 1));
        {
            // The end of this inner scope must not save; the raw file text and the save count are
            // checked after it closes and still show the old state.
            IniFile::Batch inner(ini);
            ASSERT_TRUE(ini.WriteString("B", "Two", "2"));
            ASSERT_TRUE(ini.DeleteKey("A", "Old"));
        }
        // B was added and erased within the same batch, so it never shows up in the saved file.
        ASSERT_TRUE(ini.EraseSection("B"));
        ASSERT_TRUE(ini.WriteBool("C", "Three", true));
        EXPECT_EQ(ini.ReadInteger("a", "one", 0), 1) << "reads see what is pending";
        EXPECT_EQ(tlv_test::ReadFileText(path), "[A]\nOld=1\n");
        EXPECT_EQ(watch.Saves(path), 0);
        // End saves at once and reports the result. The destructor of outer runs after it, so the
        // count is checked again below the scope and must still be 1.
        EXPECT_TRUE(outer.End());
        EXPECT_EQ(watch.Saves(path), 1);
        EXPECT_TRUE(outer.End()) << "a second end does nothing";
    }
    EXPECT_EQ(watch.Saves(path), 1);
    EXPECT_EQ(tlv_test::ReadFileText(path), "[A]\nOne=1\n\n[C]\nThree=1\n");
    IniFile::Batch unchanged(ini);
    EXPECT_TRUE(unchanged.End());
    EXPECT_EQ(watch.Saves(path), 1) << "a batch without changes writes nothing";
}

TEST_F(IniFileTest, AnInterruptedSaveKeepsThePreviousFileAndDropsTheChanges)
{
    const std::string before = "; kept\r\n[A]\r\nK=1\r\n";
    tlv_test::WriteFileText(path, before);
    IniFile ini(path);
    tlv_test::SaveWatch watch;
    watch.BreakAfterTemporary(path);
    EXPECT_FALSE(ini.WriteInteger("A", "K", 2));
    {
        // Inside a batch each write still returns true, because nothing is saved yet; the failure
        // comes out of End. Outside a batch, as just above, the write itself returns false.
        IniFile::Batch batch(ini);
        ASSERT_TRUE(ini.WriteInteger("A", "K", 3));
        ASSERT_TRUE(ini.WriteInteger("A", "L", 4));
        EXPECT_FALSE(batch.End());
    }
    EXPECT_EQ(tlv_test::ReadFileText(path), before);
    // Memory goes back to what the disk holds: K is 1, not the 2 or 3 of the failed saves.
    EXPECT_EQ(ini.ReadInteger("A", "K", 0), 1);
    EXPECT_FALSE(ini.ValueExists("A", "L"));
}

} // namespace
