/*
 * Checks the fixed-size byte image of the limiter criteria and a small two-byte layout file. The
 * image tests fill a LimiterCriteria from noise or from InitLimiterCriteria, write it out with
 * WriteLimiterCriteria and compare raw bytes, so they pin down both the offsets and the encodings.
 * Noise is used where bytes without a tested meaning must survive. The layout tests point the
 * global ConfigFolder at a temporary directory and put it back afterwards.
 */
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/folders.h"
#include "foundation/limiter_criteria.h"
#include "test_files.h"

namespace {

// The standard fixes the mt19937 sequence, so a seed gives the same image on every platform and a
// failure can be repeated. Each byte is the low eight bits of one draw.
fnd::LimiterImage NoiseImage(uint32_t seed)
{
    std::mt19937 gen(seed);
    fnd::LimiterImage image;
    for (auto& b : image)
        b = uint8_t(gen());
    return image;
}

// The cast to int16_t makes the result signed: bytes 0x00 0xE0 join to 0xE000 and come back as
// -8192.
int Le16(const fnd::LimiterImage& b, int at) { return int16_t(b[size_t(at)] | b[size_t(at) + 1] << 8); }
int Le32(const fnd::LimiterImage& b, int at)
{
    // Each byte is widened to uint32_t before its shift. Otherwise it would promote to int, and a
    // top byte of 0x80 or more would shift into the sign bit.
    return int32_t(uint32_t(b[size_t(at)]) | uint32_t(b[size_t(at) + 1]) << 8 | uint32_t(b[size_t(at) + 2]) << 16 |
                   uint32_t(b[size_t(at) + 3]) << 24);
}

TEST(LimiterCriteria, AnyImageRoundTripsByteForByte)
{
    for (uint32_t seed : {1u, 2u, 3u}) {
        const fnd::LimiterImage image = NoiseImage(seed);
        LimiterCriteria c;
        ASSERT_TRUE(fnd::ReadLimiterCriteria(image, c));
        // Comparing the whole image means that the criteria must also carry bytes no field
        // interprets, and must not tidy a flag such as 0xA7 to 1.
        EXPECT_EQ(fnd::WriteLimiterCriteria(c), image);
    }
}

TEST(LimiterCriteria, AShortImageIsRefusedAndChangesNothing)
{
    LimiterCriteria c;
    c.Tool = 7;
    const fnd::LimiterImage image = NoiseImage(9);
    // One byte less than kSize is already too short. Tool was set beforehand to reveal a reader
    // that fills fields before it checks the length.
    EXPECT_FALSE(fnd::ReadLimiterCriteria(std::span(image).first(LimiterCriteria::kSize - 1), c));
    EXPECT_EQ(c.Tool, 7);
}

// The defaults land at the stored offsets, in the stored encodings.
TEST(LimiterCriteria, DefaultsSitAtTheirStoredOffsets)
{
    LimiterCriteria c;
    InitLimiterCriteria(0, c);
    const fnd::LimiterImage b = fnd::WriteLimiterCriteria(c);
    struct Case {
        int offset, size, value;
    };
    // Chord records are 80 bytes apart from 320 on, so the fifth starts at 640. In the first, the
    // pitch class flags begin at 388, one byte per semitone from C: 392 is class 4, E, and 395 is
    // class 7, G.
    const Case cases[] = {
        {66, 1, 1},
        {67, 1, 1},
        {68, 1, 0xE8},
        {69, 1, 127},
        {73, 1, 1},
        {76, 4, 1},
        {80, 4, 16383},
        {86, 1, 0xE8},
        {91, 1, 1},
        {100, 2, 0},
        {102, 2, 16383},
        {104, 1, 1},
        {111, 1, 1},
        {116, 2, 16383},
        {122, 2, 16383},
        {124, 1, 1},
        {134, 2, 16383},
        {136, 1, 1},
        {138, 2, -8192},
        {140, 2, 8191},
        {142, 1, 1},
        {145, 1, 1},
        {146, 1, 0},
        {148, 1, 0},
        {150, 1, 1},
        {151, 1, 16},
        {152, 1, 1},
        {153, 1, 99},
        {154, 2, 0},
        {156, 2, 1919},
        {159, 1, 0},
        {312, 1, 0},
        {316, 4, 4},
        // the first chord "C Major": name length, value 25, C E G
        {320, 1, 7},
        {386, 2, 25},
        {388, 1, 1},
        {389, 1, 0},
        {392, 1, 1},
        {395, 1, 1},
        // the fifth keeps "Chord1"
        {320 + 4 * 80, 1, 6},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.offset);
        const int got = k.size == 1 ? b[size_t(k.offset)] : k.size == 2 ? Le16(b, k.offset) : Le32(b, k.offset);
        // One-byte values compare unsigned, so 0xE8 is 232. Le16 returns a signed number, so a
        // two-byte value written as 0xFFFF in the table would be compared as -1.
        EXPECT_EQ(got, k.size == 2 && k.value > 0x7FFF ? k.value - 0x10000 : k.value);
    }
    EXPECT_EQ(c.Chords[3].Name(), "G Major");
    // The set indexes 2, 7 and 11 are D, G and B; in the next check 0, 5 and 9 are C, F and A.
    EXPECT_EQ(c.Chords[3].PitchClasses, (std::array<uint8_t, 12>{0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(c.Chords[2].PitchClasses, (std::array<uint8_t, 12>{1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(c.Chords[31].Name(), "Chord1");
}

TEST(LimiterCriteria, ToolDefaultsKeepTheToolPresetNameAndUnlistedBytes)
{
    struct Case {
        int tool;
        bool notes, others, text, velocityFilter, durationFilter, keyFilter;
    };
    const Case cases[] = {
        {0, true, true, true, true, true, true},       {4, true, false, false, true, true, true},
        {14, false, true, false, false, false, false}, {19, true, false, false, true, true, true},
        {20, true, false, false, false, false, true},  {21, true, true, true, true, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.tool);
        LimiterCriteria c;
        // The criteria start from noise, with a different seed for each tool, so that a byte the
        // defaults overwrite is likely to differ from its old value.
        ASSERT_TRUE(fnd::ReadLimiterCriteria(NoiseImage(uint32_t(k.tool) + 5), c));
        const fnd::LimiterImage before = fnd::WriteLimiterCriteria(c);
        c.SetPresetName("Gentle thinning");
        c.Tool = uint8_t(k.tool);
        InitLimiterCriteria(k.tool, c);
        EXPECT_EQ(c.Tool, k.tool);
        EXPECT_EQ(c.PresetName(), "Gentle thinning");
        EXPECT_EQ(c.IncludeNotes != 0, k.notes);
        for (uint8_t f : {c.IncludeKeyAftertouch, c.PressureFilter, c.IncludeControllers, c.IncludePrograms,
                          c.BankFilter, c.IncludeChannelAftertouch, c.IncludeRPN, c.IncludeNRPN, c.NRPNValueFilter,
                          c.IncludePitchBend, c.BendFilter})
            EXPECT_EQ(f != 0, k.others);
        for (uint8_t f : {c.IncludeText, c.IncludeLyrics, c.IncludeSysEx, c.IncludeMCI})
            EXPECT_EQ(f != 0, k.text);
        EXPECT_EQ(c.VelocityFilter != 0, k.velocityFilter);
        EXPECT_EQ(c.DurationFilter != 0, k.durationFilter);
        EXPECT_EQ(c.NoteKeyFilter != 0, k.keyFilter);
        // This holds for tool 14 too: its notes are off, but controllers, programs and bends stay
        // included.
        EXPECT_TRUE(AnyEventKindIncluded(c));
        const fnd::LimiterImage after = fnd::WriteLimiterCriteria(c);
        // These offsets must keep their noise through InitLimiterCriteria. The last two lie behind
        // chord 31, whose record ends at 320 + 32 * 80 = 2880.
        for (size_t at :
             {size_t(74), size_t(75), size_t(113), size_t(149), size_t(158), size_t(313), size_t(2880), size_t(2915)})
            EXPECT_EQ(after[at], before[at]) << at;
    }
}

TEST(LimiterCriteria, NothingIncludedOnceNotesAreOffAndTheRestExcluded)
{
    LimiterCriteria c;
    InitLimiterCriteria(0, c);
    c.IncludeNotes = 0;
    // Switching off notes alone is not enough, as the defaults for tool 0 include other kinds.
    // ExcludeAllButNotes then clears those and must leave IncludeNotes at 0 for the final check to
    // hold.
    EXPECT_TRUE(AnyEventKindIncluded(c));
    ExcludeAllButNotes(c);
    EXPECT_FALSE(AnyEventKindIncluded(c));
}

TEST(LimiterCriteria, NoteTableFillsEveryByte)
{
    // Zeroed first, so an entry that FillNoteTable skipped would show as 0 instead of 3.
    TLimiterNoteTable table{};
    FillNoteTable(3, table);
    for (uint8_t b : table)
        EXPECT_EQ(b, 3);
}

// The layout file lies below the configuration folder.
struct LayoutFileTest : testing::Test {
    tlv_test::TempDir dir;
    // Copied when the fixture is constructed, before SetUp replaces the global. TearDown needs it
    // so that later tests see the former folder.
    std::string oldConfig = ConfigFolder;
    void SetUp() override { ConfigFolder = dir.Path() + "/system/"; }
    void TearDown() override { ConfigFolder = oldConfig; }
};

TEST_F(LayoutFileTest, SavesTwoBytesAndFallsBackToTheDefault)
{
    uint16_t v = 7;
    // With no file yet, loading fails and leaves the 7 alone; the default of 250 comes only from
    // the separate DefaultLayoutValue call.
    EXPECT_FALSE(LoadLayoutValue(v));
    EXPECT_EQ(v, 7);
    DefaultLayoutValue(v);
    EXPECT_EQ(v, 250);

    ASSERT_TRUE(SaveLayoutValue(0x1234));
    // The file holds the low byte first, whatever the machine's byte order.
    EXPECT_EQ(tlv_test::ReadFileBytes(fnd::LayoutFileName()), (std::vector<uint8_t>{0x34, 0x12}));
    EXPECT_TRUE(LoadLayoutValue(v));
    EXPECT_EQ(v, 0x1234);

    // A one-byte file counts as a failed load, and the caller's value must not be half
    // overwritten.
    tlv_test::WriteFileBytes(fnd::LayoutFileName(), {0x01});
    v = 250;
    EXPECT_FALSE(LoadLayoutValue(v));
    EXPECT_EQ(v, 250);
}

} // namespace
